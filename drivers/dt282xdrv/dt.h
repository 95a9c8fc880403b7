// dt282xdrv inside: board registers, the model table, module state and the
// pieces set-up and runs share.
#pragma once

#include <drvcommon.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace dt {

using drv::Get;
using drv::Put;

// Register offsets from the base port.
enum Register : uint16_t { kAdControl = 0, kChannelList = 2, kAdData = 4, kDaControl = 6, kDaData = 8, kDigital = 10,
                           kSupervisor = 12, kTimer = 14 };

// TDrvBoard fields of this driver.
enum BoardField : size_t {
  kBdShared = 0, kBdModel = 6, kBdInUse = 7, kBdOutUse = 8, kBdBase = 9, kBdTimerSingle = 11, kBdMaxRate = 13,
  kBdImage = 15, kBdTimerDma = 17, kBdClock = 19, kBdShift = 21, kBdDma1 = 24, kBdDma2 = 25, kBdIrq = 26,
  kBdIrqCell = 27, kBdDual = 31, kBdDiff = 42, kBdDmaChoice = 60, kBdCoding = 78, kBdIrqChoice = 96,
  kBdInRange = 114, kBdOutRange = 132, kBdText = 150,
};
// TDrvChannel (input) fields.
enum InField : size_t { kInWord = 6, kInInvert = 11, kInShift = 24, kInClear = 42, kInListCount = 60,
                        kInListBoard = 63, kInDescriptor = 78, kInRecord = 96, kInCell = 86 };
// TDrvOutChannel fields.
enum OutField : size_t { kOutRef0 = 0, kOutRef1 = 1, kOutRef4 = 4, kOutBoard = 6, kOutNumber = 7, kOutKind = 11,
                         kOut30 = 30, kOutShift = 48, kOutClear = 66, kOutListCount = 66, kOutListBoard = 69,
                         kOutListDigital = 70, kOutListDac = 71 };
// TDrvSharedBlock.
enum SharedField : size_t { kShFlags = 0, kShToggle = 3, kShPrepared = 4, kShField8 = 8, kShAdError = 12 };

struct Model {
  int gains;  // bit mask of allowed gain indexes
  int shift;
  int seLimit, diLimit;  // -1 = no check
  int ranges;            // bit mask of allowed input ranges
  WORD timer;
  WORD maxRate;  // kHz
  bool dac;
};
const Model* ModelOf(int model);  // null outside 0..11
double GainFactor(int index);

// Errors. Codes are one below their message numbers; one message at most
// between open and close, none while the host's silent flag is set.
enum Error : int {
  eSameBase = 1, eSameIrq = 2, eRange = 3, eChannelLimit = 4, eBitNumber = 5, eByteNumber = 6, eRoom = 7,
  eNoBoard = 8, eDacModel = 9, eDacNumber = 10, eHighInput = 11, eLowInput = 12, eSameDma = 14, eRate = 16,
  eDmaAlloc = 17, eDmaProgram = 18, eNoRecordByte = 19, eSharedAlloc = 20, eDigitalMode3 = 21,
  eDigitalMode2 = 22, eNoFileName = 23, eNoValues = 25, eGain = 26, eModel11Few = 29, eModel11Zero = 30,
  eOutMode3 = 31, eOutMode2 = 32, eOutMode1 = 33, eRefused40 = 34, eRefused44 = 35, eNoDma = 36,
  eNoDmaRec = 37, eCycleEnded = 38, eInMode1 = 40, eDacNotReady = 41, eDmaEntries = 42, eAdStuck = 44, eKind = 50,
};
constexpr WORD kBusyMessage = 44;
void Fail(const void* call, int error, const std::string& text = std::string());
void Busy(const void* call, const BYTE* board, int group);

drv::MessageModule& Messages();

// Records.
BYTE* Call(const void* group);     // input groups: +25
BYTE* OutCall(const void* group);  // output groups: +23
BYTE* Board(const BYTE* list, int number);
BYTE* InEntry(const BYTE* group, int j);
BYTE* OutEntry(const BYTE* group, int j);
BYTE* Shared(const BYTE* board);
uint16_t Base(const BYTE* board);
using drv::UnitName;

// Ports.
uint16_t In(const BYTE* board, Register r);
void Out(const BYTE* board, Register r, uint16_t v);
void Or(const BYTE* board, Register r, uint16_t bits);
void And(const BYTE* board, Register r, uint16_t mask);

// Shared-block flags (interrupt-time code reads and writes them).
uint8_t Flags(const BYTE* board);
void SetFlags(const BYTE* board, uint8_t bits);
void ClearFlags(const BYTE* board, uint8_t bits);

// Set-up (dtsetup.cpp).
void Open(void* call);
void Close(void* call);
void Hardware(BYTE* list);
void InputSetup(BYTE* group);
void OutputSetup(BYTE* group);
void OutputStep(BYTE* group);
void OutputKinds(BYTE* group);
void Release(BYTE* list);
uint16_t SingleConversion(uint16_t base, uint16_t word, bool* timedOut);
void WINAPI InputCycle(void* group);
void WINAPI OutputCycle(void* group);

// Runs (dtrun.cpp).
struct TimerWord {
  WORD word;
  double actual;
};
TimerWord DtTimerWord(double seconds);
void PrepareDma(BYTE* group, int* error);
void Start(BYTE* run);
void InputStep(BYTE* group);
void Stop(BYTE* run);
void ChannelProps(BYTE* group);
void WINAPI ContinuousHandler();
void WINAPI RecordingHandler();

}  // namespace dt

extern "C" DLLEXPORT void WINAPI IntZyklusHolen005(void* group);
