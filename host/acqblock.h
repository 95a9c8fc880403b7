// The block interface of the host's acquisition module: the exports every
// block plug-in offers, the data packet, the simulation frame, the host
// window messages (ACQM_), the results (ACQR_), the block record and the
// named-parameter (remote-control) records.
//
// Records are little-endian and packed with their padding spelled out; the
// handle-sized fields follow the bitness of the plug-in, so each record is
// pinned below for the architecture it is built for.
#pragma once

#include <windows.h>
#include <winplat/lfile.h>

#include <cstddef>

// ---------------------------------------------------------------------------
// Data packet: one movable global-memory block, the header followed by the
// values (float32 unless nValueKind says otherwise), interleaved by channel:
// value k of channel c at index k * nChannels + c.

#pragma pack(push, 1)

struct TAcqPacketHeader {
  LONG nValues;    // values in the packet, all channels together
  LONG nXUnit;     // host unit code of the x axis
  LONG nYUnit;     // host unit code of the values
  BYTE abPad12[4];
  double dXStart;  // x of the first value
  double dXDelta;  // x step between two values of one channel
  double dYOffset; // lower end of the value range
  double dYRange;  // width of the value range
  LONG nChannels;  // interleaved channels
  WORD nValueKind; // 0: float32 values on a linear x axis
  BYTE abPad54[2];
  double dRawFactor;
  LONG nRawOffset;
#if !defined(__i386__)
  BYTE abPad68[4];
#endif
  UINT_PTR uReserved;  // copied with the header
  DWORD nStamp;
};

struct TAcqPacket {
  TAcqPacketHeader header;
  float afValues[1];  // nValues of them
};

#pragma pack(pop)

// Bits of nValueKind with a meaning for the x axis.
constexpr WORD kAcqValueKindThirdOctave = 1u << 3;
constexpr WORD kAcqValueKindOctave = 1u << 4;

// The most values of a packet the host hands out (ACQM_PACKETALLOC).
constexpr LONG kAcqMostPacketValues = 64 * 1024 * 1024;

// Bytes of a packet of n float32 values.
constexpr SIZE_T AcqPacketBytes(SIZE_T nValues) { return sizeof(TAcqPacketHeader) + 4 * nValues; }

static_assert(offsetof(TAcqPacketHeader, nValues) == 0);
static_assert(offsetof(TAcqPacketHeader, nXUnit) == 4);
static_assert(offsetof(TAcqPacketHeader, nYUnit) == 8);
static_assert(offsetof(TAcqPacketHeader, dXStart) == 16);
static_assert(offsetof(TAcqPacketHeader, dXDelta) == 24);
static_assert(offsetof(TAcqPacketHeader, dYOffset) == 32);
static_assert(offsetof(TAcqPacketHeader, dYRange) == 40);
static_assert(offsetof(TAcqPacketHeader, nChannels) == 48);
static_assert(offsetof(TAcqPacketHeader, nValueKind) == 52);
static_assert(offsetof(TAcqPacketHeader, dRawFactor) == 56);
static_assert(offsetof(TAcqPacketHeader, nRawOffset) == 64);
#if defined(__i386__)
static_assert(offsetof(TAcqPacketHeader, uReserved) == 68);
static_assert(offsetof(TAcqPacketHeader, nStamp) == 72);
static_assert(sizeof(TAcqPacketHeader) == 76);
static_assert(offsetof(TAcqPacket, afValues) == 76);
#else
static_assert(offsetof(TAcqPacketHeader, uReserved) == 72);
static_assert(offsetof(TAcqPacketHeader, nStamp) == 80);
static_assert(sizeof(TAcqPacketHeader) == 84);
static_assert(offsetof(TAcqPacket, afValues) == 84);
#endif

// ---------------------------------------------------------------------------
// Simulation frame of one Simulation call: packet handles waiting at the
// inputs, the input pin states, the output slots (0 = free) and the output
// pin states. A pin state below 0: the pin is not connected; otherwise the
// id of its connection.

constexpr int kAcqMaxPins = 32;

struct TAcqSimFrame {
  HGLOBAL ahInput[kAcqMaxPins];
  LONG anInputState[kAcqMaxPins];
  HGLOBAL ahOutput[kAcqMaxPins];
  LONG anOutputState[kAcqMaxPins];
};

#if defined(__i386__)
static_assert(offsetof(TAcqSimFrame, anInputState) == 128);
static_assert(offsetof(TAcqSimFrame, ahOutput) == 256);
static_assert(offsetof(TAcqSimFrame, anOutputState) == 384);
static_assert(sizeof(TAcqSimFrame) == 512);
#else
static_assert(offsetof(TAcqSimFrame, anInputState) == 256);
static_assert(offsetof(TAcqSimFrame, ahOutput) == 384);
static_assert(offsetof(TAcqSimFrame, anOutputState) == 640);
static_assert(sizeof(TAcqSimFrame) == 768);
#endif

// ---------------------------------------------------------------------------
// Results of Simulation, InitSim and Starten.

enum : LONG {
  ACQR_OK = 1,
  ACQR_UNCONNECTED = 2,
  ACQR_NODATA = 8,
  ACQR_ERROR = 512,
};

// ---------------------------------------------------------------------------
// Host window messages: sent with SendMessageA to the host window that
// SetInit kind 1 handed over.

#ifndef WM_USER
#define WM_USER 0x0400
#endif

enum : UINT {
  ACQM_BLOCKCOUNT = WM_USER + 100,         // 1124: blocks in the diagram
  ACQM_LINKCOUNT = WM_USER + 101,          // 1125: connections in the diagram
  ACQM_RATEGET = WM_USER + 102,            // 1126: -> TAcqRateRecord*
  ACQM_PACKETSIZEGET = WM_USER + 103,      // 1127: default values per channel; wParam != 0 sets it
  ACQM_LOGICHIGHGET = WM_USER + 104,       // 1128: -> float* logic true
  ACQM_LOGICLOWGET = WM_USER + 105,        // 1129: -> float* logic false
  ACQM_LOGICTHRESHOLDGET = WM_USER + 106,  // 1130: -> float* threshold
  ACQM_PINCONNECTION = WM_USER + 107,      // 1131: wParam host block id, lParam pin code -> connection id, < 0 open
  ACQM_PACKETALLOC = WM_USER + 110,        // 1134: wParam value kind, lParam values -> packet handle or 0
  ACQM_PACKETFREE = WM_USER + 111,         // 1135: wParam packet handle -> 0
  ACQM_UOMTEXT = WM_USER + 113,            // 1137: wParam unit code, lParam 0/1 -> const char*
  ACQM_NUMBERTOTEXT = WM_USER + 114,       // 1138: wParam format code, lParam double* -> const char*
  ACQM_FILESELECT = WM_USER + 116,         // 1140: wParam owner, lParam path buffer -> 0 cancelled
  ACQM_HEADERCOPY = WM_USER + 119,         // 1143: wParam source packet, lParam locked destination
  ACQM_PRINTFGET = WM_USER + 121,          // 1145: -> TAcqPrintfFn
  ACQM_SCANFGET = WM_USER + 122,           // 1146: -> TAcqScanfFn
  ACQM_STAMPGET = WM_USER + 127,           // 1151: -> packet stamp
  ACQM_HELP = WM_USER + 129,               // 1153: help of the open block dialog
  ACQM_DAPIOSECTIONS = WM_USER + 130,      // 1154: a board program with I/O sections was written
  ACQM_INPUTCOUNT = WM_USER + 164,         // 1188: wParam host block id -> input pins
  ACQM_OUTPUTCOUNT = WM_USER + 165,        // 1189: wParam host block id -> output pins
  ACQM_PINNAME = WM_USER + 166,            // 1190: wParam host block id, lParam pin code -> const char*
  ACQM_BLOCKTYPE = WM_USER + 167,          // 1191: wParam host block id -> block type
  ACQM_PROFILEPATH = WM_USER + 169,        // 1193: lParam buffer (MAX_PATH) <- the host's profile path
};

static_assert(ACQM_BLOCKCOUNT == 1124 && ACQM_PINCONNECTION == 1131 && ACQM_PACKETALLOC == 1134);
static_assert(ACQM_HEADERCOPY == 1143 && ACQM_HELP == 1153 && ACQM_BLOCKTYPE == 1191 && ACQM_PROFILEPATH == 1193);

// Pin codes of ACQM_PINCONNECTION and ACQM_PINNAME.
constexpr LPARAM AcqInputPin(int i) { return 1000 + i; }
constexpr LPARAM AcqOutputPin(int j) { return 1100 + j; }

// The host's global sampling record (ACQM_RATEGET); only its first field is
// relied on.
struct TAcqRateRecord {
  double dRate;  // default sampling rate in Hz
};

// The host's number formatting and scanning (ACQM_PRINTFGET, ACQM_SCANFGET).
// Format: a printf conversion for one double ("%g"). Scan: nonzero when a
// number was read.
typedef int (*TAcqPrintfFn)(char* buffer, const char* format, double value);
typedef int (*TAcqScanfFn)(const char* text, const char* format, double* value);

// ---------------------------------------------------------------------------
// Exports. Every block plug-in offers these fifteen functions.

enum TAcqSetInitKind : LONG {
  eACQHOSTWINDOW = 1,  // p: host window, a: host version
  eACQMENUBASE = 2,    // a: first command id of the plug-in's menu, b: item before which it may insert
  eACQRELEASE = 3,     // before the library is unloaded
};

enum TAcqInfoItem : LONG {
  eACQINFOTYPECOUNT = 1,
  eACQINFOLONGNAME = 2,
  eACQINFOSHORTNAME = 3,
  eACQINFOPORTS = 4,
  eACQINFOVERSION = 5,
  eACQINFOLAYERPORTS = 8,
  eACQINFOHELP = 9,
  eACQINFOPORTCOUNT = 10,
  eACQINFOVALUE = 11,
  eACQINFOCOLOR = 15,
};

constexpr LONG kAcqInterfaceVersion = 404;

// A block handle is the address of the block object as a pointer-sized
// integer; a host block id is the handle of the block's window in the host's
// diagram (its window text is the block's title).
typedef LONG_PTR ACQBLOCK;

extern "C" {
typedef LONG_PTR(WINAPI* TAcqSetInit)(LONG nKind, void* p, LONG_PTR a, LONG_PTR b);
typedef LONG_PTR(WINAPI* TAcqGetInfo)(HWND hHostBlock, LONG nType, LONG nItem, ACQBLOCK hBlock, LONG a, LONG b);
typedef LONG_PTR(WINAPI* TAcqCommand)(HWND hWnd, LONG nCommand, LONG_PTR value);
typedef ACQBLOCK(WINAPI* TAcqGetParameters)(HWND hOwner, LONG nType, ACQBLOCK hBlock, LONG_PTR value);
typedef LONG_PTR(WINAPI* TAcqSaveParameters)(HWND hHostBlock, LONG nType, ACQBLOCK hBlock, HFILE hFile);
typedef ACQBLOCK(WINAPI* TAcqRestoreParameters)(HWND hHostBlock, LONG nType, LONG_PTR value, HFILE hFile);
typedef HGLOBAL(WINAPI* TAcqGetGlobalPars)(LONG a, LONG b);
typedef LONG_PTR(WINAPI* TAcqSetGlobalPars)(HGLOBAL hPars, LONG a, LONG b);
// InitSim, Starten, Stoppen: block handle 0 is the global call for the
// whole diagram (before the blocks for InitSim, after them for Stoppen).
typedef LONG_PTR(WINAPI* TAcqRunControl)(HWND hHostBlock, LONG nType, ACQBLOCK hBlock, LONG a, LONG b);
typedef LONG_PTR(WINAPI* TAcqPause)(HWND hHostBlock, LONG nType, ACQBLOCK hBlock, LONG nPause, LONG b);
typedef LONG_PTR(WINAPI* TAcqSimulation)(HWND hHostBlock, LONG nType, ACQBLOCK hBlock, HGLOBAL hFrame, LONG b);
typedef LONG_PTR(WINAPI* TAcqDestroyBlock)(HWND hHostBlock, LONG nType, ACQBLOCK hBlock);
typedef LONG_PTR(WINAPI* TAcqRemoteControl)(HWND hHostBlock, ACQBLOCK hBlock, HGLOBAL hValue, WORD nCode,
                                            HGLOBAL hRequest);
}

// The export names, in the order the host binds them.
constexpr const char* kAcqExportNames[] = {
    "SetInit",  "GetInfo", "Command", "GetParameters", "SaveParameters", "RestoreParameters",
    "GetGlobalPars", "SetGlobalPars", "InitSim", "Starten", "Pause", "Simulation", "Stoppen",
    "DestroyBlock", "lRemoteControl"};
static_assert(sizeof kAcqExportNames / sizeof kAcqExportNames[0] == 15);

// ---------------------------------------------------------------------------
// Block record in the host's layout file: written with _lwrite at the
// file's position, read back with _lread in the same order.

#pragma pack(push, 1)
struct TAcqBlockRecord {
  DWORD dwLength;   // length word; readers never rely on it
  DWORD dwVersion;  // 402 in the packet-handling package
  // the block's fields follow
};
#pragma pack(pop)
static_assert(sizeof(TAcqBlockRecord) == 8);
constexpr DWORD kAcqRecordVersion = 402;

// ---------------------------------------------------------------------------
// Remote control (named parameters). All records are movable global memory
// owned by the host; the block locks them only while it works on them.

enum TAcqParamCode : WORD {
  eACQPARAMCOUNT = 10,     // request: parameter count
  eACQPARAMCLEAR = 20,     // request: command count
  eACQPARAMDESCRIBE = 30,  // request: fill the parameter descriptors
  eACQCMDDESCRIBE = 40,    // request: fill the command descriptions
  eACQPARAMGET = 50,       // value record: write the value
  eACQPARAMSET = 60,       // value record: read the value
  eACQCMDRUN = 70,         // command call record: run the command
};

enum TAcqParamType : WORD {
  eACQTYPEDOUBLE = 16,
  eACQTYPEINT = 32,
  eACQTYPETEXT = 48,
  eACQTYPEBOOL = 65,
};

constexpr int kAcqParamNameSize = 17;
constexpr int kAcqCommandNameSize = 33;

#pragma pack(push, 1)

struct TAcqRemoteRequest {
  DWORD nParams;           // code 10
  HGLOBAL hParamDescs;     // TAcqParamDesc[nParams], filled by code 30
  DWORD nCommands;         // code 20
  HGLOBAL hCommandDescs;   // command descriptions, filled by code 40
};

struct TAcqParamDesc {
  char szName[kAcqParamNameSize];
  WORD nType;  // TAcqParamType
  DWORD dwReserved19;
  DWORD dwReserved23;
};

// Value record of codes 50 and 60: the value is an int32 (types 32 and 65),
// a double (16) or a text (48, kAcqParamTextSize bytes with its terminator).
struct TAcqParamValue {
  char szName[36];
  void* pValue;
};
constexpr int kAcqParamTextSize = 256;

// Command description (code 40): one per command, each followed by its
// parameter entries.
struct TAcqCommandParamDesc {
  char szName[kAcqParamNameSize];
  WORD nType;
};
struct TAcqCommandDesc {
  char szName[kAcqCommandNameSize];
  WORD nParams;
  // TAcqCommandParamDesc[nParams] follow
};

// Command call record (code 70): the command's name, its parameter count and
// one entry per parameter with the address of its value.
struct TAcqCommandArg {
  char szName[19];
  void* pValue;
#if defined(__i386__)
  BYTE abPad[4];
#endif
};
struct TAcqCommandCall {
  char szName[kAcqCommandNameSize];
  WORD nParams;
  // TAcqCommandArg[nParams] follow
};

#pragma pack(pop)

static_assert(sizeof(TAcqParamDesc) == 27);
static_assert(offsetof(TAcqParamDesc, nType) == 17);
static_assert(offsetof(TAcqParamDesc, dwReserved19) == 19);
static_assert(offsetof(TAcqParamDesc, dwReserved23) == 23);
static_assert(offsetof(TAcqParamValue, pValue) == 36);
static_assert(sizeof(TAcqCommandParamDesc) == 19);
static_assert(sizeof(TAcqCommandDesc) == 35);
static_assert(sizeof(TAcqCommandCall) == 35);
static_assert(offsetof(TAcqCommandArg, pValue) == 19);
static_assert(sizeof(TAcqCommandArg) == 27);
#if defined(__i386__)
static_assert(offsetof(TAcqRemoteRequest, hParamDescs) == 4);
static_assert(offsetof(TAcqRemoteRequest, nCommands) == 8);
static_assert(offsetof(TAcqRemoteRequest, hCommandDescs) == 12);
static_assert(sizeof(TAcqRemoteRequest) == 16);
#else
static_assert(offsetof(TAcqRemoteRequest, hParamDescs) == 4);
static_assert(offsetof(TAcqRemoteRequest, nCommands) == 12);
static_assert(offsetof(TAcqRemoteRequest, hCommandDescs) == 16);
static_assert(sizeof(TAcqRemoteRequest) == 24);
#endif
