// The parameter records of the DAP block types. A record is one movable
// local-memory block, zero-filled when made; its handle is the block
// handle. Choices are stored as the control ids of the dialog's radio
// buttons. "Old" fields hold what records of earlier versions carried (the
// program generator reuses them at run time); reserved bytes are carried
// through the file.
#pragma once

#include <cstdint>

#include "dap.h"

namespace dap {

enum TDapBlockType : LONG {
  eDapWaveform = 5000, eDapDAOut, eDapADChannel, eDapLimit, eDapWait, eDapFFT, eDapAverage, eDapAlarm,
  eDapDigOut, eDapDigIn, eDapDecibel, eDapSkip, eDapExtract, eDapCopy, eDapPID, eDapLogic, eDapTiming,
  eDapPulsecount, eDapExpression, eDapThermo, eDapMath, eDapStat, eDapInterpol, eDapMerge, eDapSeparate,
  eDapTGen, eDapTControl, eDapTLogic, eDapPeak, eDapRange, eDapFilter, eDapTransfer, eDapCounter,
  eDapPrivateT, eDapFree, eDapStatus, eDapQuad, eDapPipe, eDapFindMax, eDapFile, eDapPWM, eDapDiscard,
};
constexpr LONG kDapFirstType = eDapWaveform;
constexpr LONG kDapLastType = eDapDiscard;
constexpr int kDapTypeCount = kDapLastType - kDapFirstType + 1;
static_assert(kDapTypeCount == 42);

enum TDapUnit : int16_t {
  eDapUnitInt16 = 0, eDapUnitInt32, eDapUnitVolt, eDapUnitVoltDA, eDapUnitHertz, eDapUnitPeriodMs, eDapUnitSamples,
};

struct TDapValueUnit {
  int16_t nUnit;
  double dValue;
  int32_t lValue;
};
// The item as a real number by its unit; storing one by its unit.
double VuGet(const TDapValueUnit& vu);
void VuSet(TDapValueUnit& vu, double value);
inline TDapValueUnit Vu(int16_t unit, double value) {
  TDapValueUnit vu{unit, 0, 0};
  VuSet(vu, value);
  return vu;
}

// The old descriptor area of source records.
struct TDapOldDescriptor {
  int16_t n1, n2;
  double d[4];
};

struct TDapWaveformPars { int16_t nWaveform; TDapOldDescriptor old; TDapValueUnit vuFrequency, vuAmplitude; };
struct TDapDAOutPars { uint16_t wFlags; int16_t nExpOut; int16_t nOutputNo; char szChanList[256]; };
struct TDapADChannelPars {
  int16_t nGainId, nChannels, nInputTypeId; TDapOldDescriptor old; uint16_t awChanList[32]; int32_t lPackSize;
};
struct TDapLimitPars {
  uint16_t wFlags; int16_t nLimitMode; TDapValueUnit vuLow, vuHigh; int16_t nHystMode; TDapValueUnit vuHystLow, vuHystHigh;
};
struct TDapWaitPars { int32_t lPreTrigger, lPostTrigger; };
struct TDapFFTPars { uint16_t wFlags; int16_t nFFTMode, nFftSize, nWindowId; };
struct TDapAveragePars { uint16_t wFlags; int16_t nAverageModeId, nCount, nOld; double dRun; };
struct TDapAlarmPars { int16_t nAlarmModeId; TDapValueUnit vuLow, vuHigh; int16_t nBit, nResetMs; };
struct TDapDigOutPars { uint16_t wFlags; int16_t nPort, nOutputNo; };
struct TDapDigInPars { int16_t nPort; int16_t nDesc; double dDesc[4]; int32_t lPackSize; };
struct TDapDecibelPars { int16_t nDecibelFactor; TDapValueUnit vuZeroDb; };
struct TDapSkipPars { uint16_t wFlags; uint16_t nTake, nSkip; int32_t lOld; uint16_t nBeginSkip; };
struct TDapExtractPars { int16_t nBit; };
struct TDapCopyPars { uint16_t wFlags; int16_t nOutputs; };
struct TDapPIDPars { uint16_t wFlags; TDapValueUnit vuSetpoint, vuP, vuI, vuD, vuReserved[2]; };
struct TDapLogicPars { uint16_t wNegEdgeMask, wPosEdgeMask; int16_t anReserved[3]; };
struct TDapTimingPars { uint16_t wFlags; TDapValueUnit vuWindow; double dOld; };
struct TDapPulsecountPars { uint16_t wFlags; int16_t nBit; double dRun; };
struct TDapExpressionPars { int16_t nInputs; char szExpression[100]; };
struct TDapThermoPars { uint16_t wFlags; int16_t nElementIdx, nColdTemp, nADGain; };
struct TDapMathPars { uint16_t wFlags; int16_t nFunctionId; TDapValueUnit vuParam; };
struct TDapStatPars { uint16_t wFlags; int16_t nFunctionId, nOld; };
struct TDapInterpolPars { int16_t nPoints, nUnit, nFirstLine; uint8_t abReserved[126]; };  // then nPoints (X, Y) f32
struct TDapMergePars { int16_t nInputs; };
struct TDapSeparatePars { int16_t nOutputs; };
struct TDapTGenPars { uint16_t wFlags; TDapValueUnit vuDivider; };
struct TDapTControlPars { int16_t nFunctionId; TDapValueUnit vuCount; };
struct TDapTLogicPars { int16_t nFunctionId, nInputs; TDapValueUnit vuWindow; };
struct TDapPeakPars { uint16_t wFlags; int16_t nFunctionId, nRangeModeId; TDapValueUnit vuLow, vuHigh; };
struct TDapRangePars { uint16_t wFlags; int16_t nRangeModeId; TDapValueUnit vuLow, vuHigh; double dRun; };
struct TDapFilterPars {
  uint16_t wFlags; int16_t nFilterTypeId, nReduction, nCoeffs, nScaling; int16_t anReserved[2]; double dRun;
  uint8_t abReserved90[90], abReserved32[32];
};  // then nCoeffs i16
struct TDapTransferPars { int16_t nSourceId, nScaling, nLimit1, nLimit2; };
struct TDapCounterPars {
  uint16_t wFlags; int16_t nFunctionId, nCounter; TDapOldDescriptor old; int16_t nInputEntry; int32_t lPackSize;
};
struct TDapFreePars {
  int16_t nInputs, nOutputs, nTrigInputs, nTrigOutputs, nSection, nTextLen; uint8_t abReserved[32];
};  // then szText[nTextLen]
struct TDapStatusPars { uint16_t wFlags; int16_t nIntervalMs; int32_t lReserved; };
struct TDapQuadPars {
  uint16_t wFlags; int16_t nPortId, nChannels, nFunctionId; TDapOldDescriptor old; int16_t nInputEntry; int32_t lPackSize;
};
struct TDapPipePars {
  uint16_t wFlags; int32_t lValues; int16_t nChannels, nXUnit, nYUnit;
  double dXOffset, dXDelta, dYOffsDisp, dYRangeDisp, dYOffsRaw, dYRangeRaw; uint16_t nPipeSize;
};
struct TDapFindMaxPars { uint16_t wFlags; int16_t nRegionModeId; int32_t lFrom, lTo; };
struct TDapPWMPars { uint16_t wFlags; TDapValueUnit vuLow, vuHigh; int16_t nPulseLen, nBit; };

// The tails of the three variable records.
struct TDapPoint {
  float fX, fY;
};
constexpr int kMaxInterpolPoints = 2048;
constexpr int kMaxFilterCoeffs = 1024;
constexpr int kMaxFreeText = 32767;
constexpr SIZE_T kTailOffset = 256;  // the tail of a variable record starts here, past every head
static_assert(sizeof(TDapInterpolPars) <= kTailOffset && sizeof(TDapFilterPars) <= kTailOffset &&
              sizeof(TDapFreePars) <= kTailOffset);
inline TDapPoint* InterpolPoints(void* record) {
  return reinterpret_cast<TDapPoint*>(static_cast<char*>(record) + kTailOffset);
}
inline int16_t* FilterCoeffs(void* record) {
  return reinterpret_cast<int16_t*>(static_cast<char*>(record) + kTailOffset);
}
inline char* FreeText(void* record) { return static_cast<char*>(record) + kTailOffset; }

// What a new record of a type holds: its preset head, the items of its
// tail with their preset bytes (null: zero, or filled at run time), and
// what only the host and the board settings give at run time.
struct RecordDefaults {
  const void* head;
  SIZE_T headBytes;
  int tailItems;
  const void* tail;
  void (*fill)(void* record);
};
// The defaults of the types that own a record (the catalogue names each
// type's).
extern const RecordDefaults kWaveformDefaults, kDAOutDefaults, kADChannelDefaults, kLimitDefaults, kWaitDefaults,
    kFFTDefaults, kAverageDefaults, kAlarmDefaults, kDigOutDefaults, kDigInDefaults, kDecibelDefaults, kSkipDefaults,
    kExtractDefaults, kCopyDefaults, kPIDDefaults, kLogicDefaults, kTimingDefaults, kPulsecountDefaults,
    kExpressionDefaults, kThermoDefaults, kMathDefaults, kStatDefaults, kInterpolDefaults, kMergeDefaults,
    kSeparateDefaults, kTGenDefaults, kTControlDefaults, kTLogicDefaults, kPeakDefaults, kRangeDefaults,
    kFilterDefaults, kTransferDefaults, kCounterDefaults, kPrivateTDefaults, kFreeDefaults, kStatusDefaults,
    kQuadDefaults, kPipeDefaults, kFindMaxDefaults, kPWMDefaults;

// Bytes of a record's head (0 for the types without a record).
SIZE_T RecordHeadSize(LONG type);
// A new record of the type with the defaults of its dialog; 0 when the
// type has none or memory runs out.
HLOCAL NewDefaultRecord(LONG type);
// Resizes a variable record's tail to n items (points, coefficients or
// text bytes); false when memory runs out (the record stays as it was).
bool ResizeTail(HLOCAL& handle, LONG type, int n);

// Locks a record for the time of one access.
template <class T>
class RecordLock {
 public:
  explicit RecordLock(HLOCAL h) : h_(h), p_(h ? static_cast<T*>(LocalLock(h)) : nullptr) {}
  ~RecordLock() {
    if (p_ != nullptr) LocalUnlock(h_);
  }
  RecordLock(const RecordLock&) = delete;
  RecordLock& operator=(const RecordLock&) = delete;
  // Unlocks before the lock goes (the handle may then be freed).
  void reset() {
    if (p_ != nullptr) LocalUnlock(h_);
    p_ = nullptr;
  }
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  HLOCAL h_;
  T* p_;
};

}  // namespace dap
