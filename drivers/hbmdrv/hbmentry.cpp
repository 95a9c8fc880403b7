// The driver frame: information callback, variables and commands, the
// device-API start and scan, messages and debug output.
#include <windows.h>
#include <host/hostdata.h>
#include <host/hostmsg.h>
#include <kelframe/frame.h>
#include <kelframe/helpers.h>
#include <kelframe/msgsession.h>
#include <kelframe/tableframe.h>

#include <cstdarg>
#include <cstring>

#include "hbmdrv.h"

namespace hbm {

namespace {

// The position in this table is the variable's index: eKelGETITEM adds it to kKelVarIdBase and
// eKelGETITEMINFO looks it up again. The count below is kept by hand and must match the rows,
// since it is the bound for both.
const TVarInfo aVarInfo[] = {
    {"ErrorHBM", eKelVARTYPELONG, 0, 0, "0", "-1", "0"},
    {"HBMUMaxDev", eKelVARTYPELONG, 0, 0, "1", "1", "1000"},
};
constexpr LONG lNumOfVariables = 2;

// The first text is the command's name in the host, the second the exported function behind it;
// they differ for SetHBMDebugLevel, which calls SetDebugLevel. The number before the braces is the
// parameter count and must agree with the function's signature. A new row also needs
// lNumOfCommands raised.
const TCmdInfo aCmdInfo[] = {
    {"SetHBMDebugLevel", "SetDebugLevel", 0, 1, {{"", eKelVARTYPELONG}}},
    {"DoDisconnect", "DoDisconnect", 0, 0, {}},
    {"DoNotDisconnect", "DoNotDisconnect", 0, 0, {}},
    {"DoConfig", "DoConfig", 0, 0, {}},
    {"DoNotConfig", "DoNotConfig", 0, 0, {}},
    {"SetHBMAPIDbgLvl", "SetHBMAPIDbgLvl", 0, 1, {{"", eKelVARTYPELONG}}},
    {"ThreadHBM", "ThreadHBM", 0, 1, {{"", eKelVARTYPELONG}}},
    {"ScanHBM", "ScanHBM", 0, 1, {{"", eKelVARTYPELONG}}},
    {"TestHBM", "TestHBM", 0, 1, {{"", eKelVARTYPESTRING}}},
    {"InitHBM", "InitHBM", 0, 0, {}},
    {"TerminateHBM", "TerminateHBM", 0, 0, {}},
};
constexpr LONG lNumOfCommands = 11;

// The array sizes include the terminator, so a name may have 16 characters and a function name 32.
// lSubType is added to eKelSVDRIVER to form the item kind.
struct TSVDriverInfo {
  char szName[17];
  char szUserIFct[33];
  char szMeasFct[33];
  LONG lSubType;
};
const TSVDriverInfo aSVDriverInfo[] = {{"HBMVorlan", "HBMVorlanUserIFct", "HBMVorlanMeasFct", 5}};
constexpr LONG lNumOfSVDrivers = 1;
constexpr LONG lNumOfFilters = 0;
constexpr LONG kSVDriverIdBase = 0x600000;

constexpr const char* kDllName = "hbmdrv.dll";
constexpr const char* kCompany = "Vorlan Messtechnik GmbH";
constexpr const char* kAddress = "Messweg 12, 70565 Stuttgart";
constexpr const char* kPhone = "+49 711 555 0100, Fax +49 711 555 0199";
constexpr const char* kVersion = "1, 2, 16, 0";

kelframe::TableFrame& Frame() {
  static kelframe::TableFrame frame({.aVarInfo = aVarInfo, .lNumOfVariables = lNumOfVariables,
                                     .aCmdInfo = aCmdInfo, .lNumOfCommands = lNumOfCommands,
                                     .szOwnFileName = "hbmdrv.so"});
  return frame;
}

}  // namespace

std::string VersionText() {
  std::string v;
  for (const char* p = kVersion; *p != '\0'; ++p) {
    // A comma and the blank after it become one dot, the extra ++p skipping the blank: "1, 2"
    // turns into "1.2".
    if (p[0] == ',' && p[1] == ' ') {
      v.push_back('.');
      ++p;
    } else {
      v.push_back(*p);
    }
  }
  return Format("HBMVorlan Version: %s 64bit", v.c_str());
}

namespace {

// ahMessage has ten places, so handles 0 to 9 have a module; for others the message functions pass
// 0.
LONG MessageModule() {
  State& s = S();
  return s.hMsgrHandle >= 0 && s.hMsgrHandle < static_cast<LONG>(s.ahMessage.size()) ? s.ahMessage[s.hMsgrHandle] : 0;
}

}  // namespace

State& S() {
  static State state;
  return state;
}

double NoValue() {
  double v = 0;
  NoValueGet(&v);
  return v;
}

// True means that the object exists; the result of Init is not part of the answer. Unlike InitHBM
// this neither waits nor sets blnHBMInitialized or the debug level.
bool EnsureApi() {
  State& s = S();
  if (s.spInterface) return true;
  HRESULT hr = s.spInterface.CoCreateInstance(CLSID_Exlib, IID_IExlib);
  if (FAILED(hr) || !s.spInterface) {
    Debug(4, "HBM: device API not available (0x%08X)", static_cast<unsigned>(hr));
    return false;
  }
  LONG result = 0;
  s.spInterface->Init(NoValue(), &result);
  return true;
}

void ApiDebugLevel() {
  State& s = S();
  if (s.spInterface) s.spInterface->SetDebugLevel(s.wAPIDebugLevel);
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // The measuring call uses up its argument list, so it works on a copy and the original stays
  // usable for the writing call.
  va_copy(copy, args);
  int n = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  // size() + 1 lets vsnprintf put its terminator on the string's own one; with the plain size the
  // last character would be lost.
  if (n > 0) vsnprintf(out.data(), out.size() + 1, format, args);
  va_end(args);
  return out;
}

// With the initial wDebugLevel of 0, level 0 messages appear and higher ones do not; a negative
// level silences those too. Text beyond 1023 characters is cut.
void Debug(int minLevel, const char* format, ...) {
  if (S().wDebugLevel < minLevel) return;
  va_list args;
  va_start(args, format);
  char text[1024];
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  OutputDebugStringA(text);
}

void ErrorMessage(const std::string& text) {
  State& s = S();
  nMsgrErrorExt(static_cast<WORD>(s.hMsgrHandle), MessageModule(), 3, text.c_str(), 1);
}

// The English choice holds for one message: a caller that wants English again must set
// iLanguageKey to something other than 2 before the next call.
void ErrorMessage2(const std::string& german, const std::string& english) {
  State& s = S();
  ErrorMessage(s.iLanguageKey == 2 ? german : english);
  s.iLanguageKey = 2;
}

void WarningMessage(const std::string& text) {
  nMsgrWarningExt(static_cast<WORD>(S().hMsgrHandle), MessageModule(), 24, 0, text.c_str(), 1);
}

void InfoMessage(const std::string& text) {
  MsgrInfoExt(static_cast<WORD>(S().hMsgrHandle), MessageModule(), 24, text.c_str(), 1);
}

void LogLine(const std::string& text) { MsgrWriteLogW(static_cast<WORD>(S().hMsgrHandle), Wide(text).c_str(), 0); }

std::u16string Wide(const std::string& ansi) {
  // MultiByteToWideChar treats a length of 0 as an error, so the empty text is answered
  // beforehand. With an explicit length no terminator is converted.
  if (ansi.empty()) return std::u16string();
  int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::u16string out(n > 0 ? static_cast<size_t>(n) : 0, u'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), out.data(), n);
  return out;
}

std::string Narrow(const WCHAR* wide) {
  if (wide == nullptr || *wide == 0) return std::string();
  int n = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide, -1, out.data(), n, nullptr, nullptr);
  // The length -1 made n include the terminator: "abc" gives n = 4, and the resize leaves the 3
  // real characters.
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

Bstr::Bstr(const std::string& ansi) {
  std::u16string w = Wide(ansi);
  b_ = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

// A null BSTR has length 0 and gives an empty text. This is no code page conversion: a character
// above 0xFF loses its high byte, so 0x20AC becomes 0xAC.
std::string FromBstr(BSTR b) {
  std::string out;
  for (UINT i = 0, n = SysStringLen(b); i < n; ++i) {
    if (b[i] != 0) out.push_back(static_cast<char>(b[i] & 0xFF));
  }
  return out;
}

// A field filled to its last byte has no terminator, so the search for one stops at size.
std::string FixedText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// An empty file gives the same result as one that cannot be opened; callers that must tell them
// apart need another test.
std::string ReadWholeFile(const std::string& windowsPath) {
  HANDLE h = CreateFileA(windowsPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::string();
  std::string text;
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) text.append(buf, got);
  CloseHandle(h);
  return text;
}

// An existing file is emptied on opening, so its old content is gone even when the write then
// fails. A short write also counts as failure.
bool WriteWholeFile(const std::string& windowsPath, const std::string& text) {
  HANDLE h = CreateFileA(windowsPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
  CloseHandle(h);
  return ok;
}

// The 0 makes Windows choose the number and create the file, which reserves the name. The file
// stays on disk until the caller deletes it. sSystemTempDir must be set, which eKelSTARTUP does.
std::string UniqueTempFile(const char* prefix) {
  char name[MAX_PATH + 1] = {};
  if (GetTempFileNameA(S().sSystemTempDir.c_str(), prefix, 0, name) == 0) return std::string();
  return name;
}

}  // namespace hbm

using namespace hbm;

extern "C" {

DLLEXPORT void WINAPI InitHBM(void);

// Dispatches on the low word of the command. Each path returns 1, unknown commands and
// out-of-range items included, so the return value does not tell the host whether OutParaV was
// filled.
DLLEXPORT LONG_PTR WINAPI KelCallBack(HANDLE, UINT uCommandV, LPARAM InParaV, LPVOID OutParaV) {
  State& s = S();
  switch (static_cast<WORD>(uCommandV)) {
    case eKelSTARTUP: {
      // The handle comes first because the message functions use it to find the module opened
      // here.
      s.hMsgrHandle = hMsgrGet();
      if (s.hMsgrHandle >= 0 && s.hMsgrHandle < static_cast<LONG>(s.ahMessage.size())) {
        kelframe::MessageModuleOpen(static_cast<WORD>(s.hMsgrHandle), "hbmdrv", &s.ahMessage[s.hMsgrHandle]);
      }
      Debug(0, "%s", VersionText().c_str());
      char temp[MAX_PATH] = {};
      DWORD n = GetEnvironmentVariableA("TEMP", temp, sizeof temp);
      // Both calls return the needed size when the buffer is too small, so n >= sizeof temp means
      // that temp holds no usable path. TEMP has priority, and the system's temp path is the
      // fallback.
      if (n == 0 || n >= sizeof temp) n = GetTempPathA(sizeof temp, temp);
      s.sSystemTempDir = n > 0 && n < sizeof temp ? std::string(temp, n) : std::string();
      if (s.sSystemTempDir.empty() || (s.sSystemTempDir.back() != '\\' && s.sSystemTempDir.back() != '/')) {
        s.sSystemTempDir += "\\";
      }
      s.iLanguageKey = 1;
      Frame().KelVariablesInit();
      s.bHasExecKelExit = false;
      // InitHBM sleeps for five seconds when the device API is present, so the host's startup
      // waits that long here.
      InitHBM();
      return 1;
    }
    case eKelEXIT:
      // A repeated eKelEXIT must not close the variables twice; eKelSTARTUP clears the flag again.
      if (!s.bHasExecKelExit) {
        s.bHasExecKelExit = true;
        Frame().KelVariablesExit();
      }
      return 1;
    case eKelGETDLLINFO: {
      kelframe::FillDllTexts(static_cast<TDLLInfo*>(OutParaV),
                             {.szCompany = kCompany, .szAddress = kAddress, .szPhone = kPhone},
                             lNumOfSVDrivers + lNumOfFilters + lNumOfCommands + lNumOfVariables);
      return 1;
    }
    case eKelGETITEM: {
      auto* item = static_cast<TItemInfo*>(OutParaV);
      LPARAM n = InParaV;
      // Items are numbered from 1 across the three tables: 1 and 2 are variables, 3 to 13
      // commands, 14 the driver. So n = 3 gives command index 3 - 2 - 1 = 0, and n = 14 gives
      // driver index 14 - 2 - 11 - 1 = 0.
      if (item == nullptr || n < 1 || n > lNumOfVariables + lNumOfCommands + lNumOfSVDrivers) return 1;
      if (n <= lNumOfVariables) {
        LONG i = static_cast<LONG>(n - 1);
        kelframe::FillItem(item, aVarInfo[i].szName, eKelVARIABLE, kKelVarIdBase + i);
      } else if (n <= lNumOfVariables + lNumOfCommands) {
        LONG i = static_cast<LONG>(n - lNumOfVariables - 1);
        kelframe::FillItem(item, aCmdInfo[i].szName, eKelCOMMAND, kKelCmdIdBase + i);
      } else {
        LONG i = static_cast<LONG>(n - lNumOfVariables - lNumOfCommands - 1);
        kelframe::FillItem(item, aSVDriverInfo[i].szName, static_cast<SHORT>(eKelSVDRIVER + aSVDriverInfo[i].lSubType),
                           kSVDriverIdBase + i);
      }
      Debug(6, "HBM item %ld: %s", static_cast<long>(n), item->szName);
      return 1;
    }
    case eKelGETITEMINFO: {
      // The high word holds the item kind, the low word the index within that kind's table,
      // counted from 0 and not from 1 as in eKelGETITEM. The mask rules out negative values, so
      // the upper bound is enough of a check.
      LONG kind = static_cast<LONG>((InParaV >> 16) & 0xFFFF);
      LONG index = static_cast<LONG>(InParaV & 0xFFFF);
      if (OutParaV == nullptr) return 1;
      if (kind == eKelVARIABLE && index < lNumOfVariables) {
        const TVarInfo& v = aVarInfo[index];
        kelframe::FillVarDescr(static_cast<TVarDescr*>(OutParaV), v.nType, v.lRows, v.lColumns, kDllName,
                               "fVariableDo");
      } else if (kind == eKelCOMMAND && index < lNumOfCommands) {
        const TCmdInfo& c = aCmdInfo[index];
        kelframe::FillCmdDescr(static_cast<TCmdDescr*>(OutParaV), kDllName, c.szFunction, c.nFlags, c.nNumOfParams,
                               c.aParam);
      } else if (kind == eKelSVDRIVER && index < lNumOfSVDrivers) {
        auto* d = static_cast<TSVDriverDescr*>(OutParaV);
        KelStrCopy(d->szDllName, "");
        KelStrCopy(d->szFunction, "");
        KelStrCopy(d->szUserIFct, aSVDriverInfo[index].szUserIFct);
        KelStrCopy(d->szMeasFct, aSVDriverInfo[index].szMeasFct);
        d->lFlags = 0x18000;
        d->lVersion = 201;
      }
      return 1;
    }
    default:
      return 1;
  }
}

DLLEXPORT LONG WINAPI fVariableDo(HANDLE hKelInstP, LONG_PTR hVarNumberV, UINT uActionV, LONG lRowV, LONG lColumnV,
                                  LPVOID ValueP) {
  if (static_cast<WORD>(uActionV) == 81) return 1;  // accepted, no effect
  return Frame().fVariableDo(hKelInstP, hVarNumberV, uActionV, lRowV, lColumnV, ValueP);
}

DLLEXPORT void WINAPI SetDebugLevel(LONG n) {
  // The level is narrowed to SHORT, so 65536 becomes 0. The message below already follows the new
  // level.
  S().wDebugLevel = static_cast<SHORT>(n);
  Debug(0, "HBM wDebugLevel: %i", static_cast<int>(S().wDebugLevel));
}

// Stores the level without passing it on; the device API receives it with the next ApiDebugLevel
// or InitHBM.
DLLEXPORT void WINAPI SetHBMAPIDbgLvl(LONG n) { S().wAPIDebugLevel = static_cast<SHORT>(n); }

DLLEXPORT void WINAPI DoDisconnect(void) {
  S().blnDisconnect = true;
  Debug(1, "blnDisconnect = true");
}

DLLEXPORT void WINAPI DoNotDisconnect(void) {
  S().blnDisconnect = false;
  Debug(1, "blnDisconnect = false");
}

DLLEXPORT void WINAPI DoConfig(void) {
  S().blnDoConfig = true;
  Debug(1, "blnDoConfig = true");
}

DLLEXPORT void WINAPI DoNotConfig(void) {
  S().blnDoConfig = false;
  Debug(1, "blnDoConfig = false");
}

// Replaces an existing device-API object with a new one. The flag is cleared first, so a failed
// creation leaves it false and spInterface empty, and a later EnsureApi tries again.
DLLEXPORT void WINAPI InitHBM(void) {
  State& s = S();
  s.blnHBMInitialized = false;
  s.spInterface.Release();
  HRESULT hr = s.spInterface.CoCreateInstance(CLSID_Exlib, IID_IExlib);
  if (FAILED(hr) || !s.spInterface) {
    Debug(0, "HbmAPIDll.dll ist nicht auffindbar!");
    return;
  }
  LONG result = 0;
  s.spInterface->Init(NoValue(), &result);
  s.spInterface->SetDebugLevel(s.wAPIDebugLevel);
  // Blocks the calling thread for five seconds; blnHBMInitialized becomes true after the wait, not
  // before it.
  Sleep(5000);
  s.blnHBMInitialized = true;
}

// Terminate needs the object, so it comes before Release. Without an object this just clears the
// flag. A later EnsureApi creates a new object.
DLLEXPORT void WINAPI TerminateHBM(void) {
  State& s = S();
  if (s.spInterface) {
    LONG result = 0;
    s.spInterface->Terminate(&result);
  }
  s.spInterface.Release();
  s.blnHBMInitialized = false;
}

DLLEXPORT void WINAPI ThreadHBM(LONG StackSize) {
  State& s = S();
  // ErrorHBM reports the outcome to the host: 0 for success, -1 for failure. It is set to 0 first
  // so that an earlier failure does not linger.
  LONG zero = 0, failed = -1;
  Frame().lVariableSet("ErrorHBM", &zero);
  // Starting at -1 makes a missing device API count as a failure.
  LONG result = -1;
  if (s.spInterface) s.spInterface->ThreadStackSizeSet(StackSize, &result);
  if (result < 0) {
    Frame().lVariableSet("ErrorHBM", &failed);
    Debug(1, "Stacksize %i FAILED", static_cast<int>(StackSize));
  } else {
    Debug(1, "Stacksize %i worked", static_cast<int>(StackSize));
  }
}

// Found devices are appended to HBMDeviceList, which is not emptied here. The call blocks: 6
// seconds at the start, then 1.1 seconds after each of up to six attempts, 12.6 seconds at most
// plus the scans themselves.
DLLEXPORT void WINAPI ScanHBM(LONG) {
  State& s = S();
  if (!EnsureApi()) {
    Debug(0, "HbmAPIDll.dll ist nicht auffindbar!");
    return;
  }
  s.spInterface->SetDebugLevel(9);
  LONG result = 0;
  s.spInterface->Init(NoValue(), &result);
  Sleep(6000);
  for (int attempt = 0; attempt < 6; ++attempt) {
    SAFEARRAY* rows = nullptr;
    LONG count = 0;
    Bstr family("all");
    s.spInterface->Scan(family, &rows, &count, &result);
    LONG upper = -1;
    // The rows are read just when the array is two-dimensional with columns 0 to 3, as the loop
    // below takes name, serial number, address and family by position.
    bool fourColumns = rows != nullptr && SafeArrayGetDim(rows) == 2 &&
                       SUCCEEDED(SafeArrayGetUBound(rows, 2, &upper)) && upper == 3;
    LONG rowsUpper = -1;
    if (rows != nullptr) SafeArrayGetUBound(rows, 1, &rowsUpper);
    // Both count and the array's real bound limit the loop: a count of 5 with rowsUpper = 3 reads
    // rows 0 to 3. If the bound cannot be read, rowsUpper stays -1 and no row is taken.
    for (LONG i = 0; fourColumns && i < count && i <= rowsUpper; ++i) {
      std::string texts[4];
      for (LONG k = 0; k < 4; ++k) {
        LONG idx[2] = {i, k};
        BSTR t = nullptr;
        if (SUCCEEDED(SafeArrayGetElement(rows, idx, &t))) texts[k] = FromBstr(t);
        // SafeArrayGetElement hands out a copy of the string that the caller owns. After a failed
        // read t is null, which SysFreeString ignores, and the text stays empty.
        SysFreeString(t);
      }
      HBMDevice d;
      d.Name = texts[0];
      d.SerialNumber = texts[1];
      d.IPAddress = texts[2];
      d.Family = texts[3];
      // tolower is undefined for negative values, hence the cast to unsigned char first.
      for (char& c : d.Family) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
      Debug(1, "Client: Name: %s Family: %s SerNr: %s IP: %s", d.Name.c_str(), d.Family.c_str(),
            d.SerialNumber.c_str(), d.IPAddress.c_str());
      s.HBMDeviceList.push_back(std::move(d));
    }
    SafeArrayDestroy(rows);
    Sleep(1100);
    // A positive count ends the attempts, even when the rows did not have the expected shape.
    if (count > 0) break;
  }
}

// Has no effect, but aCmdInfo names this function, so the export must exist.
DLLEXPORT void WINAPI TestHBM(char*) {}

}  // extern "C"
