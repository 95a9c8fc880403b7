// The EDAS driver's device side: one EDAS 1002E-1 unit with its session,
// shared sample buffer and task scheduler (TEdas), the list of configured
// units (TEdasList), the vendor-library wrapper, and the driver's texts and
// error reporting.
#pragma once

#include <windows.h>
#include <npci/npci_w32.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace edas {

// A text of at most N characters stored as one length byte and N
// characters (the bytes behind the text zero).
template <int N>
struct TShortString {
  BYTE len = 0;
  char text[N] = {};
  std::string Get() const { return std::string(text, len <= N ? len : N); }
  void Set(const std::string& s) {
    size_t n = s.size() < static_cast<size_t>(N) ? s.size() : N;
    std::memset(text, 0, N);
    std::memcpy(text, s.data(), n);
    len = static_cast<BYTE>(n);
  }
};
static_assert(sizeof(TShortString<15>) == 16 && sizeof(TShortString<80>) == 81 && sizeof(TShortString<30>) == 31);

// The shared sample buffer of a unit: every read and write goes through it.
constexpr int kDatenPufferWords = 32001;
// Scans a single analog-input read may take: 16 channels each fit the buffer.
constexpr LONG kMaxPaketSizeAI = kDatenPufferWords / 16;

// Task types of the scheduler.
enum : SHORT { kTaskAI = 1, kTaskAO = 2, kTaskDI = 3, kTaskDO = 4, kTaskHSAI = 5, kTaskNone = 6 };
// Task states.
enum : SHORT { kWorking = 1, kReady = 2, kFetching = 4 };
// Answers of TaskRequest.
enum : SHORT { kAnswerNothing = 0, kAnswerNotNow = 1, kAnswerServe = 3, kAnswerBusy = 5 };

class TEdas {
 public:
  SHORT TaskResult = kWorking;
  SHORT TaskInProgress = kTaskNone;
  TShortString<15> sgName;
  TShortString<15> sgEdasIPNummer;
  TShortString<15> sgClientIPNummer;
  LONG lhSession = 0;
  TSysInfo SysInfo{};
  LONG nPaketSizeAIHS = 0;
  LONG nPaketSizeAI = 0;
  LONG nPaketSizeAO = 0;
  LONG lOffsetResCount = 0;
  LONG lPakGesCount = 0;
  LONG lXCount = 0;
  LONG lSamplesGesamt = 0;
  LONG lOffset = 0;
  LONG nHsaiSchuesse = 0;
  LONG nHsaiStop = 0;
  LONG nClusterSize = 0;
  SHORT DatenPuffer[kDatenPufferWords] = {};
  WORD uDIDaten = 0;
  WORD uDODaten = 0;
  WORD uAccessed = 0;
  WORD uAIAccessors = 0, uAOAccessors = 0, uDIAccessors = 0, uDOAccessors = 0, uHSAIAccessors = 0;
  TAIListItem aAIList[16] = {};
  TAOListItem aAOList[2] = {};
  LONG nDIPort = 0;
  LONG nDOPort = 0;
  LONG nPufAOKanal = 0;
  TBufferInfo PufferInfo{};
  WORD uStatus = 0;
  BYTE aDIOPortBelegt[2] = {};
  TDIOListItem aDIOConfList[2] = {};
  LONG nDIOCount = 0;

  void AssignConfig(const TEdas& other);
  void Initialize();
  void Connect();
  void DisConnect();
  WORD uAccessors(SHORT task) const;
  SHORT NextTask(SHORT task) const;
  SHORT TaskRequest(SHORT requested, LONG port);
  void HerunterFahren();

 private:
  void NextTaskAfter(SHORT task);
  SHORT HsaiRequest();
};

// Units by name: names compared without regard to case, duplicates
// allowed, the units owned.
class TEdasList {
 public:
  TEdasList() = default;
  TEdasList(const TEdasList&) = delete;
  TEdasList& operator=(const TEdasList&) = delete;
  int Count() const { return static_cast<int>(m_entries.size()); }
  const std::string& Name(int i) const { return m_entries[i].first; }
  void SetName(int i, const std::string& name) { m_entries[i].first = name; }
  TEdas* Unit(int i) const { return m_entries[i].second.get(); }
  int IndexOf(const std::string& name) const;
  TEdas* Find(const std::string& name) const;
  int Add(const std::string& name, std::unique_ptr<TEdas> unit);
  void Delete(int i);
  void Clear() { m_entries.clear(); }
  // Appends a copy of every unit of the source.
  void Assign(const TEdasList& source);

 private:
  std::vector<std::pair<std::string, std::unique_ptr<TEdas>>> m_entries;
};

// --- vendor library ---------------------------------------------------------

// The repetitions while the library answers busy end after this many calls
// or this many milliseconds, whichever comes first; the call then counts as
// failed with the library's busy error.
constexpr int kNpciMaxRepeats = 1000;
constexpr DWORD kNpciMaxRepeatMs = 5000;
constexpr LONG kNpciBusyError = 801;

// The library's answer; above 0 the error box (or the log line in a run).
LONG NpciCall(LONG result, const char* function);
// Calls `call` until it answers something else than busy, each answer
// through NpciCall when `report` is set; bounded as above.
template <class F>
LONG NpciRepeat(const char* function, F call, bool report = true);
void NpciInit();
void NpciDeinit();
bool EdasProbe(HWND owner, const std::string& edasIp, const std::string& clientIp);

// The library's functions, bound by name at first use. A function the
// library lacks answers the error FUNCTION LOOKUP.
struct TNpci {
  TnInitSW nInitSW;
  TnSWDeinit nSWDeinit;
  TnSessionBegin nSessionBegin;
  TnSessionEnd nSessionEnd;
  TnSYSInquire nSYSInquire;
  TnAIRead nAIRead;
  TnAOWrite nAOWrite;
  TnDIORead nDIORead;
  TnDIOWrite nDIOWrite;
  TnAIHSStatus nAIHSStatus;
  TnAIHSRead nAIHSRead;
  TnAIHSEnable nAIHSEnable;
  TnAIHSConfigureList nAIHSConfigureList;
  TnAIConfigureList nAIConfigureList;
  TnAOConfigureList nAOConfigureList;
  TnDIOConfigureList nDIOConfigureList;
  TnFrequencyToRGCounts nFrequencyToRGCounts;
  TnRGConfigure nRGConfigure;
  TnRGEnable nRGEnable;
  TnVoltsToCounts nVoltsToCounts;
  TnTRIGConfigure nTRIGConfigure;
  TnIOLock nIOLock;
};
const TNpci& Npci();

// --- texts and error reporting ---------------------------------------------

// Text 20000 + n of the string table (Windows-1252), at most 255 characters.
std::string EdasText(int n);
// String n itself (the vendor library's error texts).
std::string ResText(int n);
std::string EdasCaption(const std::string& text);
std::string BlankStrip(const std::string& text);
std::string IntText(long n);
std::string FloatText(int decimals, double value);
// Decimal text to a number; false (after the message) when it is none.
bool nStr2Int(const std::string& text, LONG* value);
double rStr2Doub(const std::string& text);

// A failure for the user: a box while no measurement runs, a line of the
// error log while one runs.
int EdasErrorShow(const std::string& text);
int EdasErrorShowOwned(HWND owner, const std::string& text);
void ErrorLogAdd(const std::string& text);
void NpciErrorShow(LONG number, const char* function);
// The log of the run, shown after the global Stoppen.
void ErrorListShow();
// Help of a dialog (the host's help for this library, by context).
void EdasHelp(int context);

// The driver's state shared by the entry, the units and the blocks (the
// host window, its version and the menu base are in the framework's
// environment object, BlockEnv).
struct TDriverState {
  bool MeasuringFlag = false;
  std::unique_ptr<TEdasList> EdasList;
  // Sorted, duplicates ignored.
  std::unique_ptr<std::set<std::string>> ErrorLog;
};
TDriverState& Driver();

// Texts of the refusals: blocks a unit cannot serve together, a rate a
// unit cannot run, and (the table's additions to the driver's own) a run
// that would overrun the sample buffer or the port list.
enum : int {
  kTextSeveralHighSpeed = 33,
  kTextHighSpeedRate = 35,
  kTextThirdDigital = 153,
  kTextPacketSize = 154,
  kTextAOTooLong = 155,
  kTextBusyBound = 156,
};

// --- implementation of the template ---

LONG NpciRepeatBoundHit(const char* function, bool report);

template <class F>
LONG NpciRepeat(const char* function, F call, bool report) {
  DWORD start = GetTickCount();
  for (int i = 0;; ++i) {
    LONG r = call();
    if (report) NpciCall(r, function);
    if (r != kNpciBusy) return r;
    if (i + 1 >= kNpciMaxRepeats || GetTickCount() - start > kNpciMaxRepeatMs) return NpciRepeatBoundHit(function, report);
  }
}

}  // namespace edas
