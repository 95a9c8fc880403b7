// The host's single-entry driver interface (the 32-bit drivers of ISA
// boards): the entry, its function codes, the host records as byte images
// with fixed offsets, the service table slots and the host function
// pointers of the information record.
//
// The records are packed, host-owned and full of odd offsets; both sides
// reach their fields through the accessors below (byte copies, so no field
// is ever read misaligned). Addresses in the records are 32-bit: the
// interface exists in the 32-bit build only.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>

static_assert(sizeof(void*) == 4, "the single-entry driver interface is a 32-bit interface");

namespace drv {

// Function codes of the entry.
enum Code : DWORD {
  eDrvOpen = 0,
  eDrvHardware = 1,
  eDrvInputSetup = 2,
  eDrvOutputSetup = 3,
  eDrvChannelQuery = 5,
  eDrvStart = 6,
  eDrvInputStep = 7,
  eDrvOutputStep = 8,
  eDrvStop = 9,
  eDrvOutputKinds = 11,
  eDrvChannelProps = 12,
  eDrvRelease = 13,
  eDrvClose = 14,
};

using Entry = void(WINAPI*)(DWORD code, void* record);

// Record sizes.
constexpr size_t kCallSize = 30;
constexpr size_t kHostInfoSize = 264;
constexpr size_t kBoardListSize = 18;
constexpr size_t kBoardSize = 240;
constexpr size_t kGroupSize = 29;
constexpr size_t kChannelSize = 101;
constexpr size_t kOutChannelSize = 106;
constexpr size_t kHostBoardCfgSize = 316;
constexpr size_t kHostChannelSlotSize = 84;
constexpr size_t kSharedBlockSize = 13;

// TDrvCall
enum CallField : size_t { kCallServices = 0, kCallHostInfo = 4, kCallCookie = 8, kCallLanguage = 14,
                          kCallValue = 18, kCallCycleValue = 26 };
// TDrvHostInfo
enum HostInfoField : size_t {
  kInfoSilent = 4, kInfoBoardCfg = 8, kInfoBoardCount = 12, kInfoTriggerBase = 25, kInfoRecordByte = 31,
  kInfoRecordWanted = 43, kInfoRefuse = 47, kInfoAbort = 51, kInfoTriggerIndex = 113, kInfoTables119 = 119,
  kInfoTables123 = 123, kInfoFileName = 223, kInfoWait = 235, kInfoFreeMemory = 239, kInfoText = 243,
  kInfoLock = 255, kInfoOpenPorts = 259,
};
// TDrvBoardList
enum BoardListField : size_t { kListCount = 4, kListBoards = 10, kListCall = 14 };
// TDrvChannelGroup
enum GroupField : size_t { kGroupNumber = 0, kGroupSub = 1, kGroupList = 4, kGroupCount = 9, kGroupMode = 11,
                           kGroupCycle = 15, kGroupChannels = 19, kGroupOutCall = 23, kGroupCall = 25 };
// TDrvChannel (shared part)
enum ChannelField : size_t { kChBoard = 0, kChNumber = 1, kChKind = 5, kChOption = 6 };
constexpr size_t kBoardName = 222;

// Service table slots (byte offsets).
enum Service : size_t {
  sInScale = 0x08, sOutScale = 0x0C, sGroupInterval = 0x18, sChannelName = 0x1C, sUnitName = 0x2C,
  sRecordedChannel = 0x30, sSampleInterval = 0x34, sDmaValues = 0x38, sRateText = 0x40, sRefuse44 = 0x44,
  sRecordAccept = 0x5C, sRoom = 0x60, sRunFeatures = 0x68, sOpenFlags = 0x7C, sSlotPosition = 0x80,
  sSort = 0x84, sChannelEdit = 0x9C, sRecorded = 0xA0, sRecordFile = 0xA4, sSetupMayGo = 0xAC,
  sNextGroup = 0xB0, sValueReady = 0xC4, sNextOutput = 0xC8, sRecordEnded = 0xCC, sStopAsked = 0xD0,
  sWait = 0xD8, sSetupBegins = 0xDC, sCycleValue = 0xF8, sCycleEnd = 0xFC, sCycleEnded = 0x100,
  sCycleOutput = 0x104, sDmaAlloc = 0x118, sDmaFree = 0x11C, sDmaPrepare = 0x120, sDmaUnprepare = 0x124,
  sDmaProgram = 0x130, sIrqInstall = 0x138, sIrqRemove = 0x13C, sDmaStop = 0x15C, sDmaNextScan = 0x168,
  sSharedPrepare = 0x174, sBlockAlloc = 0x178, sBlockFree = 0x17C, sRecOpen = 0x180, sRecStart = 0x188,
  sRecRunning = 0x1A4, sRecEnd = 0x1A8, sDmaIrqInstall = 0x1AC, sDmaIrqRemove = 0x1B0, sDmaSwitch = 0x1B4,
  sRecBytes = 0x1B8, sBoardSetup = 0x1C0,
};
constexpr size_t kServiceTableSize = 0x1C4;

// Records passed by value.
struct Bytes8 { BYTE b[8]; };
struct Bytes18 { BYTE b[18]; };
struct Bytes20 { BYTE b[20]; };
struct Bytes28 { BYTE b[28]; };
struct Bytes104 { BYTE b[104]; };
static_assert(sizeof(Bytes18) == 18 && sizeof(Bytes104) == 104);

// The comparison function of the host sort (service 0x84): true when the
// first entry goes before the second.
using SortCompare = BOOL(WINAPI*)(Bytes104 first, Bytes104 second);
// Interrupt-time handlers: no arguments, no result.
using Handler = void(WINAPI*)();
using CycleRoutine = void(WINAPI*)(void* group);

// Accessors.
template <class T>
inline T Get(const void* base, size_t offset) {
  T v;
  std::memcpy(&v, static_cast<const BYTE*>(base) + offset, sizeof v);
  return v;
}
template <class T>
inline void Put(void* base, size_t offset, T v) {
  std::memcpy(static_cast<BYTE*>(base) + offset, &v, sizeof v);
}
template <class T = BYTE>
inline T* Ptr(const void* base, size_t offset) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(Get<DWORD>(base, offset)));
}
inline void PutPtr(void* base, size_t offset, const void* p) {
  Put<DWORD>(base, offset, static_cast<DWORD>(reinterpret_cast<uintptr_t>(p)));
}
inline BYTE* At(void* base, size_t offset) { return static_cast<BYTE*>(base) + offset; }
inline const BYTE* At(const void* base, size_t offset) { return static_cast<const BYTE*>(base) + offset; }

// Short strings: a length byte and up to 255 characters.
inline std::string GetShort(const void* base, size_t offset, size_t maxChars = 255) {
  const BYTE* p = At(base, offset);
  size_t n = p[0] < maxChars ? p[0] : maxChars;
  return std::string(reinterpret_cast<const char*>(p + 1), n);
}
inline void PutShort(void* base, size_t offset, const std::string& text, size_t maxChars = 255) {
  BYTE* p = At(base, offset);
  size_t n = text.size() < maxChars ? text.size() : maxChars;
  p[0] = static_cast<BYTE>(n);
  std::memcpy(p + 1, text.data(), n);
}

// A service of the table by its slot, with the argument types the slot
// takes (8- and 16-bit arguments widened to 32 bits).
template <class R, class... A>
inline R CallService(const void* table, size_t slot, A... args) {
  using F = R(WINAPI*)(A...);
  F f = reinterpret_cast<F>(Get<DWORD>(table, slot));
  return f(args...);
}
// Boolean results count in their low byte.
inline bool Yes(BOOL b) { return (static_cast<DWORD>(b) & 0xFF) != 0; }

}  // namespace drv
