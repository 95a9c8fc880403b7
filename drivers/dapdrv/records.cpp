// Record memory: the value-with-unit rules, the head sizes, the defaults of
// new records and the resizing of the variable tails.
#include <cmath>
#include <cstring>

#include "records.h"

namespace dap {

double VuGet(const TDapValueUnit& vu) {
  switch (vu.nUnit) {
    case eDapUnitInt16: case eDapUnitInt32: case eDapUnitSamples: return vu.lValue;
    case eDapUnitVolt: case eDapUnitVoltDA: case eDapUnitHertz: case eDapUnitPeriodMs: return vu.dValue;
    default: return 0;
  }
}

void VuSet(TDapValueUnit& vu, double value) {
  switch (vu.nUnit) {
    case eDapUnitInt16: case eDapUnitInt32: case eDapUnitSamples:
      // Truncated toward zero, kept within the field.
      if (!(value == value)) value = 0;
      vu.lValue = value >= 2147483647.0 ? 2147483647 : value <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(value);
      break;
    case eDapUnitVolt: case eDapUnitVoltDA: case eDapUnitHertz: case eDapUnitPeriodMs:
      vu.dValue = value;
      break;
    default:
      break;
  }
}

SIZE_T RecordHeadSize(LONG type) {
  switch (type) {
    case eDapWaveform: return sizeof(TDapWaveformPars);
    case eDapDAOut: return sizeof(TDapDAOutPars);
    case eDapADChannel: return sizeof(TDapADChannelPars);
    case eDapLimit: return sizeof(TDapLimitPars);
    case eDapWait: return sizeof(TDapWaitPars);
    case eDapFFT: return sizeof(TDapFFTPars);
    case eDapAverage: return sizeof(TDapAveragePars);
    case eDapAlarm: return sizeof(TDapAlarmPars);
    case eDapDigOut: return sizeof(TDapDigOutPars);
    case eDapDigIn: return sizeof(TDapDigInPars);
    case eDapDecibel: return sizeof(TDapDecibelPars);
    case eDapSkip: return sizeof(TDapSkipPars);
    case eDapExtract: return sizeof(TDapExtractPars);
    case eDapCopy: case eDapPrivateT: return sizeof(TDapCopyPars);
    case eDapPID: return sizeof(TDapPIDPars);
    case eDapLogic: return sizeof(TDapLogicPars);
    case eDapTiming: return sizeof(TDapTimingPars);
    case eDapPulsecount: return sizeof(TDapPulsecountPars);
    case eDapExpression: return sizeof(TDapExpressionPars);
    case eDapThermo: return sizeof(TDapThermoPars);
    case eDapMath: return sizeof(TDapMathPars);
    case eDapStat: return sizeof(TDapStatPars);
    case eDapInterpol: return kTailOffset;
    case eDapMerge: return sizeof(TDapMergePars);
    case eDapSeparate: return sizeof(TDapSeparatePars);
    case eDapTGen: return sizeof(TDapTGenPars);
    case eDapTControl: return sizeof(TDapTControlPars);
    case eDapTLogic: return sizeof(TDapTLogicPars);
    case eDapPeak: return sizeof(TDapPeakPars);
    case eDapRange: return sizeof(TDapRangePars);
    case eDapFilter: return kTailOffset;
    case eDapTransfer: return sizeof(TDapTransferPars);
    case eDapCounter: return sizeof(TDapCounterPars);
    case eDapFree: return kTailOffset;
    case eDapStatus: return sizeof(TDapStatusPars);
    case eDapQuad: return sizeof(TDapQuadPars);
    case eDapPipe: return sizeof(TDapPipePars);
    case eDapFindMax: return sizeof(TDapFindMaxPars);
    case eDapPWM: return sizeof(TDapPWMPars);
    default: return 0;  // Datei, Verwerfen and unknown types
  }
}

namespace {

SIZE_T TailItemSize(LONG type) {
  return type == eDapInterpol ? sizeof(TDapPoint) : type == eDapFilter ? 2 : type == eDapFree ? 1 : 0;
}

// Fills a zero-filled record with the defaults of the type.
void SetDefaults(LONG type, void* r) {
  const int32_t pack = HostPacketSize();
  switch (type) {
    case eDapWaveform: {
      auto* p = static_cast<TDapWaveformPars*>(r);
      p->vuFrequency = Vu(eDapUnitHertz, 10.0);
      p->vuAmplitude = Vu(eDapUnitVolt, 4.9);
      break;
    }
    case eDapDAOut: {
      auto* p = static_cast<TDapDAOutPars*>(r);
      p->wFlags = 0x3;
      strcpy_s(p->szChanList, sizeof p->szChanList, "0,1,2,3");
      break;
    }
    case eDapADChannel: {
      auto* p = static_cast<TDapADChannelPars*>(r);
      p->nGainId = 130;
      p->nChannels = 1;
      p->nInputTypeId = 123;
      p->awChanList[0] = 1;  // channel 0, last entry
      p->lPackSize = pack;
      break;
    }
    case eDapLimit: {
      auto* p = static_cast<TDapLimitPars*>(r);
      p->nLimitMode = 140;
      p->vuLow = Vu(eDapUnitInt16, 0);
      p->vuHigh = Vu(eDapUnitInt16, 32767);
      break;
    }
    case eDapWait: static_cast<TDapWaitPars*>(r)->lPostTrigger = 1024; break;
    case eDapFFT: {
      auto* p = static_cast<TDapFFTPars*>(r);
      p->wFlags = 1;
      p->nFFTMode = 5;
      p->nWindowId = 170;
      break;
    }
    case eDapAverage: {
      auto* p = static_cast<TDapAveragePars*>(r);
      p->nAverageModeId = 181;
      p->nCount = 8;
      break;
    }
    case eDapAlarm: {
      auto* p = static_cast<TDapAlarmPars*>(r);
      p->nAlarmModeId = 140;
      p->vuLow = Vu(eDapUnitInt16, 0);
      p->vuHigh = Vu(eDapUnitInt16, 32767);
      p->nResetMs = -1;
      break;
    }
    case eDapDigOut: static_cast<TDapDigOutPars*>(r)->wFlags = 1; break;
    case eDapDigIn: static_cast<TDapDigInPars*>(r)->lPackSize = pack; break;
    case eDapDecibel: {
      auto* p = static_cast<TDapDecibelPars*>(r);
      p->nDecibelFactor = 100;
      p->vuZeroDb = Vu(eDapUnitInt16, 32767);
      break;
    }
    case eDapSkip: static_cast<TDapSkipPars*>(r)->nTake = static_cast<uint16_t>(pack); break;
    case eDapCopy: case eDapPrivateT: static_cast<TDapCopyPars*>(r)->nOutputs = 2; break;
    case eDapPID: {
      auto* p = static_cast<TDapPIDPars*>(r);
      p->vuSetpoint = Vu(eDapUnitVolt, 1.0);
      p->vuP = p->vuI = p->vuD = Vu(eDapUnitInt16, 1000);
      break;
    }
    case eDapLogic: static_cast<TDapLogicPars*>(r)->wPosEdgeMask = 1; break;
    case eDapTiming: static_cast<TDapTimingPars*>(r)->vuWindow = Vu(eDapUnitPeriodMs, 1000.0); break;
    case eDapExpression: {
      auto* p = static_cast<TDapExpressionPars*>(r);
      p->nInputs = 2;
      strcpy_s(p->szExpression, sizeof p->szExpression, "E1+E2");
      break;
    }
    case eDapThermo: {
      auto* p = static_cast<TDapThermoPars*>(r);
      p->nColdTemp = 200;
      p->nADGain = 100;
      break;
    }
    case eDapMath: {
      auto* p = static_cast<TDapMathPars*>(r);
      p->nFunctionId = 360;
      p->vuParam = Vu(eDapUnitInt16, -1);
      break;
    }
    case eDapStat: static_cast<TDapStatPars*>(r)->nFunctionId = 370; break;
    case eDapInterpol: {
      auto* p = static_cast<TDapInterpolPars*>(r);
      p->nPoints = 5;
      p->nUnit = eDapUnitVolt;
      p->nFirstLine = 1;
      const double f = AdLsb();
      const double counts[5] = {-327680, -165360, 0, 165360, 327670};
      for (int i = 0; i < 5; ++i) {
        float v = static_cast<float>(std::trunc(counts[i] * f) * 0.1);
        InterpolPoints(r)[i] = TDapPoint{v, v};
      }
      break;
    }
    case eDapMerge: static_cast<TDapMergePars*>(r)->nInputs = 2; break;
    case eDapSeparate: static_cast<TDapSeparatePars*>(r)->nOutputs = 2; break;
    case eDapTGen: static_cast<TDapTGenPars*>(r)->vuDivider = Vu(eDapUnitSamples, 100); break;
    case eDapTControl: {
      auto* p = static_cast<TDapTControlPars*>(r);
      p->nFunctionId = 390;
      p->vuCount = Vu(eDapUnitSamples, 100);
      break;
    }
    case eDapTLogic: {
      auto* p = static_cast<TDapTLogicPars*>(r);
      p->nFunctionId = 395;
      p->nInputs = 2;
      p->vuWindow = Vu(eDapUnitSamples, 0);
      break;
    }
    case eDapPeak: {
      auto* p = static_cast<TDapPeakPars*>(r);
      p->nFunctionId = 411;
      p->nRangeModeId = 140;
      p->vuLow = Vu(eDapUnitInt16, -32768);
      p->vuHigh = Vu(eDapUnitInt16, 32767);
      break;
    }
    case eDapRange: {
      auto* p = static_cast<TDapRangePars*>(r);
      p->nRangeModeId = 140;
      p->vuLow = Vu(eDapUnitInt16, -32768);
      p->vuHigh = Vu(eDapUnitInt16, 32767);
      break;
    }
    case eDapFilter: {
      auto* p = static_cast<TDapFilterPars*>(r);
      p->nFilterTypeId = 401;
      p->nReduction = 1;
      p->nCoeffs = 7;
      p->nScaling = 1;
      const int16_t coeffs[7] = {698, 0, -8858, 16384, -8858, 0, 698};
      std::memcpy(FilterCoeffs(r), coeffs, sizeof coeffs);
      break;
    }
    case eDapTransfer: {
      auto* p = static_cast<TDapTransferPars*>(r);
      p->nSourceId = 435;
      p->nScaling = 1;
      break;
    }
    case eDapCounter: {
      auto* p = static_cast<TDapCounterPars*>(r);
      p->nFunctionId = 430;
      p->lPackSize = pack;
      break;
    }
    case eDapFree: {
      auto* p = static_cast<TDapFreePars*>(r);
      p->nInputs = 2;
      p->nOutputs = 1;
      p->nSection = 1;
      p->nTextLen = 100;
      strcpy_s(FreeText(r), 100, "A1=E1+E2");
      break;
    }
    case eDapStatus: static_cast<TDapStatusPars*>(r)->nIntervalMs = 1000; break;
    case eDapQuad: {
      auto* p = static_cast<TDapQuadPars*>(r);
      p->nPortId = 460;
      p->nChannels = 1;
      p->nFunctionId = 430;
      p->lPackSize = pack;
      break;
    }
    case eDapPipe: {
      auto* p = static_cast<TDapPipePars*>(r);
      p->wFlags = 0xC;
      p->lValues = 1024;
      p->nChannels = 1;
      p->nXUnit = 1;
      p->nYUnit = 5;
      p->dXDelta = 1.0;
      p->dYOffsDisp = p->dYOffsRaw = -10;
      p->dYRangeDisp = p->dYRangeRaw = 20;
      p->nPipeSize = 32768;
      break;
    }
    case eDapFindMax: {
      auto* p = static_cast<TDapFindMaxPars*>(r);
      p->nRegionModeId = 142;
      p->lTo = 1;
      break;
    }
    case eDapPWM: {
      auto* p = static_cast<TDapPWMPars*>(r);
      p->vuLow = Vu(eDapUnitInt16, 0);
      p->vuHigh = Vu(eDapUnitInt16, 32767);
      p->nPulseLen = 100;
      break;
    }
    default:
      break;
  }
}

int DefaultTailItems(LONG type) { return type == eDapInterpol ? 5 : type == eDapFilter ? 7 : type == eDapFree ? 100 : 0; }

}  // namespace

HLOCAL NewDefaultRecord(LONG type) {
  SIZE_T head = RecordHeadSize(type);
  if (head == 0) return nullptr;
  HLOCAL h = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, head + TailItemSize(type) * DefaultTailItems(type));
  if (h == nullptr) return nullptr;
  if (void* r = LocalLock(h)) {
    SetDefaults(type, r);
    LocalUnlock(h);
  }
  return h;
}

bool ResizeTail(HLOCAL& handle, LONG type, int n) {
  SIZE_T item = TailItemSize(type);
  if (item == 0 || n < 0) return false;
  HLOCAL h = LocalReAlloc(handle, kTailOffset + item * static_cast<SIZE_T>(n), LMEM_MOVEABLE | LMEM_ZEROINIT);
  if (h == nullptr) return false;
  handle = h;
  return true;
}

}  // namespace dap
