// The DAP board driver: module state and the services its parts share.
//
// The driver turns the DAP blocks of a diagram into work on a DAP board: it
// keeps one parameter record per block (a local-memory handle, which is the
// block handle), talks to the board through the four pipes of the board
// maker's library and answers the host's block interface.
#pragma once

#include <windows.h>
#include <host/acqblock.h>
#include <devsim/dapio32.h>

#include <cstdarg>
#include <cstdint>
#include <string>

namespace dap {

// ---------------------------------------------------------------------------
// Global parameters of a run (the record the host keeps in its layout file).

struct TDapGlobalPars {
  int16_t nVersion;
  int32_t lValueCount;     // values per input entry, -1 unlimited
  uint32_t lModeFlags;     // bits 0..15 hardware trigger (210 off, 211 one-shot, 212 gated), flags from bit 16
  int32_t lCycleValues;    // values per output cycle, -1 not cyclic
  double dSampleRate;      // Hz, 0 = the host's rate
  double dOutputRate;      // Hz, 0 = the sampling rate
  int32_t lTransferBuffer;  // most bytes one cycle reads from $BinOut
  int32_t lOutputWait;
};

// The same as the record in the host's layout file: packed, little-endian.
#pragma pack(push, 1)
struct TDapGlobalParsFile {
  int16_t nVersion;
  int32_t lValueCount;
  uint32_t lModeFlags;
  int32_t lCycleValues;
  double dSampleRate;
  double dOutputRate;
  int32_t lTransferBuffer;
  int32_t lOutputWait;
};
#pragma pack(pop)
static_assert(sizeof(TDapGlobalParsFile) == 38);
static_assert(offsetof(TDapGlobalParsFile, lValueCount) == 2);
static_assert(offsetof(TDapGlobalParsFile, lModeFlags) == 6);
static_assert(offsetof(TDapGlobalParsFile, lCycleValues) == 10);
static_assert(offsetof(TDapGlobalParsFile, dSampleRate) == 14);
static_assert(offsetof(TDapGlobalParsFile, dOutputRate) == 22);
static_assert(offsetof(TDapGlobalParsFile, lTransferBuffer) == 30);
static_assert(offsetof(TDapGlobalParsFile, lOutputWait) == 34);

constexpr int16_t kDapVersion = 206;
constexpr uint32_t kModeExtInClock = 1u << 16;
constexpr uint32_t kModeExtOutClock = 1u << 17;
constexpr uint32_t kModeTaskSwitch = 1u << 18;
constexpr uint32_t kModeContinuous = 1u << 19;
constexpr uint32_t kModeBurst = 1u << 20;
constexpr uint32_t kModeCyclic = 1u << 21;
constexpr uint32_t kModeFastTransfer = 1u << 22;
constexpr uint32_t kModeIntPackets = 1u << 23;
constexpr uint32_t kModeExactRate = 1u << 24;

// Bits of lBoardFlags.
constexpr uint32_t kBoardRunActive = 1u << 0;
constexpr uint32_t kBoardCommandLog = 1u << 1;
constexpr uint32_t kBoardSampleHold = 1u << 2;
constexpr uint32_t kBoardCounter = 1u << 4;
constexpr uint32_t kBoardDiagnostics = 1u << 5;
constexpr uint32_t kBoardFSMerge = 1u << 6;
constexpr uint32_t kBoardAinExpand = 1u << 7;

// The block table of the package: slots 1 to kBlockSlots - 1 (slot 0 is never used).
constexpr int kBlockSlots = 500;
// The handle of a Verwerfen block, which owns no record.
inline const HLOCAL kDiscardRecord = reinterpret_cast<HLOCAL>(1);
constexpr SIZE_T kCommandLogSize = 50000;

// Everything the driver keeps between calls (one instance per process).
struct DapModule {
  HINSTANCE hInstance = nullptr;
  char szDrive[_MAX_DRIVE] = {};
  char szDir[_MAX_DIR] = {};
  char szName[_MAX_FNAME] = {};
  char szExt[_MAX_EXT] = {};
  char szDataPath[MAX_PATH] = {};
  HWND hHostWindow = nullptr;
  LONG lHostVersion = 0;
  char szIniPath[288] = {};
  WORD wMenuCommand = 0;
  char szScratch[1000] = {};
  HGLOBAL hRunBlocks = nullptr;  // the run's block list

  // Board settings (ini section "DAP").
  LONG lADRange = 2, lDARange = 2, lDacExpand = 0, lDigExpand = 0;
  LONG lColdChannel = -1, lColdAverage = 100;
  char szUNCName[256] = "DAP0";
  uint32_t lBoardFlags = 0;
  // Board identity (the board's answer to HELLO and DAP.CAP).
  LONG lDaplVersion = 500;
  char szBoardName[32] = {};
  char szBoardType[32] = {};
  char szCapPath[MAX_PATH] = {};
  double dTimeMinIn = 1.3, dTimeMinOut = 3.0, dTimeMax = 104856, dTimeIncrement = 0.1;
  WORD wRanges = 0;
  double dMaximumGain = 500;
  LONG lBoardClass = 0;
  LONG lFFTMode = 1;
  LONG fBoardBusy = 0;
  // The four pipes (0 = closed).
  DWORD hSysIn = 0, hSysOut = 0, hBinIn = 0, hBinOut = 0;
  HGLOBAL hCommandLog = nullptr;

  TDapGlobalPars globals = {};
  int16_t nDapFileVersion = kDapVersion;
  LONG lMaxChannel = 511;  // highest channel the channel-list parser accepts
  std::string infoText;    // text answers of GetInfo
};

DapModule& Dap();

// ---------------------------------------------------------------------------
// Frame services.

LRESULT lHostMessage(UINT message, WPARAM wParam, LPARAM lParam);
// The entry of the driver's string table (at most size - 1 bytes).
int DapLoadString(UINT id, char* buffer, int size);
std::string DapString(UINT id);
int nDapMessageBox(HWND owner, UINT style, UINT captionId, UINT textId, ...);
char* DapNumberText(double value, char* text, int size, LONG format);
// Where DialogCenter puts a dialog of that size on a screen of that size.
void DialogCenterPosition(int width, int height, int screenWidth, int screenHeight, int* x, int* y);
LONG nDapHelpShow(HWND window, LONG x, LONG contextId, const char* baseName, LONG y);
// The host's default packet size (values per channel).
LONG HostPacketSize();

// ---------------------------------------------------------------------------
// Board and pipes.

int nBoardInit(HWND owner);
// Parses the board's answer to HELLO; false when it names no DAPL version.
bool ParseHello(const char* text, LONG* version, char* boardName, size_t nameSize);
void ReadCapabilities();
// Asks the board whether a measurement runs on it; sets fBoardBusy when one does.
void CheckBoardRunning();
void ReadBoardSettings();
void PipesOpen();
bool fPipesOpen();
void PipesClose();
LONG DapCommand(const char* format, ...) __attribute__((format(printf, 1, 2)));
LONG DapSendText(const char* text);
void PipeDrain(DWORD pipe, bool show);
void ErrorQueuesShow(DWORD pipe);
LONG lPipeAvail(DWORD h);
LONG lPipeFree(DWORD h);
LONG lPipeWrite(DWORD h, const void* buffer, LONG count);
void DelayMs(DWORD ms);
LONG lGainFromId(LONG id);
// Appends the text to the command log (made when missing); stops at the
// log's end, which stays terminated.
void CommandLogAppend(const char* text);

// ---------------------------------------------------------------------------
// Global parameters.

void GlobalParsDefaults();
// Volts per A/D step of the configured input range.
double AdLsb();

// ---------------------------------------------------------------------------
// What the driver answers through the block framework (the package in
// dapentry.cpp calls these with the block's record; a handle the framework
// holds no block for comes as a null record).

LONG_PTR BlockInfo(LONG nType, LONG nItem, HLOCAL hRecord, LONG a);  // GetInfo, catalogue.cpp
LONG_PTR MenuCommand(HWND hWnd, LONG nCommand);  // Command, blockdlg.cpp
// The block's dialog on its record (null: a new record); the record the
// dialog leaves, or null for a type without a dialog's record.
HLOCAL RecordEdit(HWND hOwner, LONG nType, HLOCAL hRecord);  // GetParameters, blockdlg.cpp
void RecordSave(LONG nType, HLOCAL hRecord, HFILE hFile);  // SaveParameters, recordio.cpp
// One block record from the layout file: its new record, the handle 1 for
// a Verwerfen block (which has none), or null.
HLOCAL RecordRead(LONG nType, HFILE hFile);  // RestoreParameters, recordio.cpp
HGLOBAL GlobalParsGet();  // GetGlobalPars, globals.cpp
LONG_PTR GlobalParsSet(HGLOBAL hPars);  // SetGlobalPars, globals.cpp
LONG_PTR RunInit(HWND hHostBlock, LONG nType, HLOCAL hRecord, LONG a);  // InitSim, runtables.cpp
LONG_PTR RunStart(HWND hHostBlock, LONG nType, HLOCAL hRecord);  // Starten, control.cpp
LONG_PTR RunPause(HWND hHostBlock, LONG nPause);  // Pause, control.cpp
LONG_PTR RunCycle(HWND hHostBlock, LONG nType, HLOCAL hRecord, TAcqSimFrame* frame);  // Simulation, transfer.cpp
LONG_PTR RunStop(HWND hHostBlock);  // Stoppen, control.cpp

// ---------------------------------------------------------------------------
// Named parameters.

LONG RemoteDispatch(LONG type, HLOCAL handle, HGLOBAL value, WORD code, HGLOBAL request);

}  // namespace dap
