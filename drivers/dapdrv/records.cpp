// Record memory: the value-with-unit rules, the head sizes, the defaults of
// new records and the resizing of the variable tails.
#include <cmath>
#include <cstring>
#include <iterator>

#include "catalogue.h"
#include "records.h"

namespace dap {

// The unit selects which member counts, so the other may hold a stale value without effect. An
// unknown unit reads as 0.
double VuGet(const TDapValueUnit& vu) {
  switch (vu.nUnit) {
    case eDapUnitInt16: case eDapUnitInt32: case eDapUnitSamples: return vu.lValue;
    case eDapUnitVolt: case eDapUnitVoltDA: case eDapUnitHertz: case eDapUnitPeriodMs: return vu.dValue;
    default: return 0;
  }
}

// Writes just the member that the unit selects and keeps the unit itself. With an unknown unit
// nothing is stored.
void VuSet(TDapValueUnit& vu, double value) {
  switch (vu.nUnit) {
    case eDapUnitInt16: case eDapUnitInt32: case eDapUnitSamples:
      // Truncated toward zero, kept within the field.
      if (!(value == value)) value = 0;
      // NaN was replaced above because it fails both comparisons and would reach the cast, which
      // is undefined for it. For example, 2.9 gives 2, -2.9 gives -2 and 1e10 gives 2147483647.
      vu.lValue = value >= 2147483647.0 ? 2147483647 : value <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(value);
      break;
    case eDapUnitVolt: case eDapUnitVoltDA: case eDapUnitHertz: case eDapUnitPeriodMs:
      vu.dValue = value;
      break;
    default:
      break;
  }
}

namespace {

// Builds a default head at compile time: zero-filled, then the fields the
// type's dialog presets.
template <class T, class Set>
constexpr T Preset(Set set) {
  // The empty braces zero every field, so a preset names just the fields that start at something
  // else.
  T record{};
  set(record);
  return record;
}
// Count and Real fill the member that VuGet reads for the unit: Count suits the integer and sample
// units, Real suits volts, hertz and milliseconds. A mismatched pair would read back as 0.
constexpr TDapValueUnit Count(int16_t unit, int32_t value) { return TDapValueUnit{unit, 0.0, value}; }
constexpr TDapValueUnit Real(int16_t unit, double value) { return TDapValueUnit{unit, value, 0}; }
// The bounds of a range, level or pulse block: raw 16-bit values from low
// up to the top of the range.
template <class T>
constexpr void Int16Bounds(T& p, int32_t low) {
  p.vuLow = Count(eDapUnitInt16, low);
  p.vuHigh = Count(eDapUnitInt16, 32767);
}
template <size_t N>
constexpr void Text(char (&field)[N], const char* text) {
  // Stops one short of the field's size, and the terminator is the zero that Preset left there.
  // The field must therefore be zero on entry.
  for (size_t i = 0; i + 1 < N && text[i] != 0; ++i) field[i] = text[i];
}

// What only the host and the board settings give at run time: the host's
// packet size, and interpolation points on the configured A/D range.
template <class T>
void HostPackSize(void* r) { static_cast<T*>(r)->lPackSize = HostPacketSize(); }
void SkipTakesOnePacket(void* r) { static_cast<TDapSkipPars*>(r)->nTake = static_cast<uint16_t>(HostPacketSize()); }
// Needs a tail of at least five points, which kInterpolDefaults provides through its item count.
void InterpolPointsOnRange(void* r) {
  const double f = AdLsb();
  const double counts[5] = {-327680, -165360, 0, 165360, 327670};
  for (int i = 0; i < 5; ++i) {
    // The counts are ten times the raw value, so truncating and then multiplying by 0.1 keeps one
    // decimal. If AdLsb() gave 10/32768, the first point would be -100 * 0.1 = -10.0, and the last
    // 99.997, cut to 99, would give 9.9.
    float v = static_cast<float>(std::trunc(counts[i] * f) * 0.1);
    // X and Y start equal, so the preset curve maps each point to itself.
    InterpolPoints(r)[i] = TDapPoint{v, v};
  }
}

// The number of entries must match nCoeffs in kFilter and the item count in kFilterDefaults.
constexpr int16_t kFilterCoeffs[7] = {698, 0, -8858, 16384, -8858, 0, 698};
// Sized to the full 100 bytes that NewDefaultRecord copies. The bytes after the text are zero and
// end the string.
constexpr char kFreeText[100] = "A1=E1+E2";

// Stores the address of the head, not a copy, so the head must have static storage, as the presets
// below do.
template <class T>
constexpr RecordDefaults Fixed(const T& head, void (*fill)(void*) = nullptr) {
  return RecordDefaults{&head, sizeof(T), 0, nullptr, fill};
}
// A null tail leaves the items zero until fill writes them. The item count must agree with the
// count field in the head, as nothing here compares the two.
template <class T>
constexpr RecordDefaults WithTail(const T& head, int items, const void* tail, void (*fill)(void*) = nullptr) {
  return RecordDefaults{&head, sizeof(T), items, tail, fill};
}

constexpr auto kWaveform = Preset<TDapWaveformPars>([](auto& p) {
  p.vuFrequency = Real(eDapUnitHertz, 10.0);
  p.vuAmplitude = Real(eDapUnitVolt, 4.9);
});
constexpr auto kDAOut = Preset<TDapDAOutPars>([](auto& p) {
  // Includes bit 0x2, the bit that DAOutAfterRead sets for an nExpOut of 0, which is the value
  // left here.
  p.wFlags = 0x3;
  Text(p.szChanList, "0,1,2,3");
});
constexpr auto kADChannel = Preset<TDapADChannelPars>([](auto& p) {
  // The id that ADChannelAfterRead falls back to for the smallest maximum gain, so its caps never
  // alter this preset.
  p.nGainId = 130;
  p.nChannels = 1;
  p.nInputTypeId = 123;
  p.awChanList[0] = 1;  // channel 0, last entry
});
constexpr auto kLimit = Preset<TDapLimitPars>([](auto& p) {
  p.nLimitMode = 140;
  Int16Bounds(p, 0);
});
constexpr auto kWait = Preset<TDapWaitPars>([](auto& p) { p.lPostTrigger = 1024; });
constexpr auto kFFT = Preset<TDapFFTPars>([](auto& p) {
  p.wFlags = 1;
  // The highest mode that FFTAfterRead lets through when the module's lFFTMode is 0.
  p.nFFTMode = 5;
  p.nWindowId = 170;
});
constexpr auto kAverage = Preset<TDapAveragePars>([](auto& p) {
  p.nAverageModeId = 181;
  p.nCount = 8;
});
constexpr auto kAlarm = Preset<TDapAlarmPars>([](auto& p) {
  p.nAlarmModeId = 140;
  Int16Bounds(p, 0);
  p.nResetMs = -1;
});
constexpr auto kDigOut = Preset<TDapDigOutPars>([](auto& p) { p.wFlags = 1; });
constexpr auto kDigIn = Preset<TDapDigInPars>([](auto&) {});
constexpr auto kDecibel = Preset<TDapDecibelPars>([](auto& p) {
  p.nDecibelFactor = 100;
  p.vuZeroDb = Count(eDapUnitInt16, 32767);
});
// Stays all zero here, because nTake depends on the host's packet size and is set by
// SkipTakesOnePacket.
constexpr auto kSkip = Preset<TDapSkipPars>([](auto&) {});
constexpr auto kExtract = Preset<TDapExtractPars>([](auto&) {});
constexpr auto kCopy = Preset<TDapCopyPars>([](auto& p) { p.nOutputs = 2; });
constexpr auto kPID = Preset<TDapPIDPars>([](auto& p) {
  p.vuSetpoint = Real(eDapUnitVolt, 1.0);
  // All three share the raw 16-bit unit, so the value sits in lValue and dValue stays 0.
  p.vuP = p.vuI = p.vuD = Count(eDapUnitInt16, 1000);
});
constexpr auto kLogic = Preset<TDapLogicPars>([](auto& p) { p.wPosEdgeMask = 1; });
constexpr auto kTiming = Preset<TDapTimingPars>([](auto& p) { p.vuWindow = Real(eDapUnitPeriodMs, 1000.0); });
constexpr auto kPulsecount = Preset<TDapPulsecountPars>([](auto&) {});
constexpr auto kExpression = Preset<TDapExpressionPars>([](auto& p) {
  p.nInputs = 2;
  Text(p.szExpression, "E1+E2");
});
constexpr auto kThermo = Preset<TDapThermoPars>([](auto& p) {
  p.nColdTemp = 200;
  p.nADGain = 100;
});
constexpr auto kMath = Preset<TDapMathPars>([](auto& p) {
  p.nFunctionId = 360;
  p.vuParam = Count(eDapUnitInt16, -1);
});
constexpr auto kStat = Preset<TDapStatPars>([](auto& p) { p.nFunctionId = 370; });
constexpr auto kInterpol = Preset<TDapInterpolPars>([](auto& p) {
  // Must equal the five items of kInterpolDefaults and the five points that InterpolPointsOnRange
  // writes.
  p.nPoints = 5;
  p.nUnit = eDapUnitVolt;
  p.nFirstLine = 1;
});
constexpr auto kMerge = Preset<TDapMergePars>([](auto& p) { p.nInputs = 2; });
constexpr auto kSeparate = Preset<TDapSeparatePars>([](auto& p) { p.nOutputs = 2; });
constexpr auto kTGen = Preset<TDapTGenPars>([](auto& p) { p.vuDivider = Count(eDapUnitSamples, 100); });
constexpr auto kTControl = Preset<TDapTControlPars>([](auto& p) {
  p.nFunctionId = 390;
  p.vuCount = Count(eDapUnitSamples, 100);
});
constexpr auto kTLogic = Preset<TDapTLogicPars>([](auto& p) {
  p.nFunctionId = 395;
  p.nInputs = 2;
  p.vuWindow = Count(eDapUnitSamples, 0);
});
constexpr auto kPeak = Preset<TDapPeakPars>([](auto& p) {
  p.nFunctionId = 411;
  p.nRangeModeId = 140;
  // Starts from the lowest 16-bit value, so the preset bounds span the whole range, while the
  // limit, alarm and pulse presets start from 0.
  Int16Bounds(p, -32768);
});
constexpr auto kRange = Preset<TDapRangePars>([](auto& p) {
  p.nRangeModeId = 140;
  Int16Bounds(p, -32768);
});
constexpr auto kFilter = Preset<TDapFilterPars>([](auto& p) {
  p.nFilterTypeId = 401;
  p.nReduction = 1;
  // Matches the seven entries of kFilterCoeffs, which become the tail.
  p.nCoeffs = 7;
  p.nScaling = 1;
});
constexpr auto kTransfer = Preset<TDapTransferPars>([](auto& p) {
  p.nSourceId = 435;
  p.nScaling = 1;
});
constexpr auto kCounter = Preset<TDapCounterPars>([](auto& p) { p.nFunctionId = 430; });
constexpr auto kFree = Preset<TDapFreePars>([](auto& p) {
  p.nInputs = 2;
  p.nOutputs = 1;
  p.nSection = 1;
  // Counts the whole text buffer with its zero bytes, not the length of the string in it.
  p.nTextLen = 100;
});
constexpr auto kStatus = Preset<TDapStatusPars>([](auto& p) { p.nIntervalMs = 1000; });
constexpr auto kQuad = Preset<TDapQuadPars>([](auto& p) {
  p.nPortId = 460;
  p.nChannels = 1;
  p.nFunctionId = 430;
});
constexpr auto kPipe = Preset<TDapPipePars>([](auto& p) {
  p.wFlags = 0xC;
  p.lValues = 1024;
  p.nChannels = 1;
  p.nXUnit = 1;
  p.nYUnit = 5;
  p.dXDelta = 1.0;
  p.dYOffsDisp = p.dYOffsRaw = -10;
  p.dYRangeDisp = p.dYRangeRaw = 20;
  // The same size that PipeAfterRead gives to records from before version 138. It is one past the
  // int16 maximum and so needs the unsigned field.
  p.nPipeSize = 32768;
});
constexpr auto kFindMax = Preset<TDapFindMaxPars>([](auto& p) {
  p.nRegionModeId = 142;
  p.lTo = 1;
});
constexpr auto kPWM = Preset<TDapPWMPars>([](auto& p) {
  Int16Bounds(p, 0);
  p.nPulseLen = 100;
});

}  // namespace

const RecordDefaults kWaveformDefaults = Fixed(kWaveform);
const RecordDefaults kDAOutDefaults = Fixed(kDAOut);
// The packet size is known at run time, so the fill function sets it in each new record. The
// digital input, counter and quad defaults do the same.
const RecordDefaults kADChannelDefaults = Fixed(kADChannel, HostPackSize<TDapADChannelPars>);
const RecordDefaults kLimitDefaults = Fixed(kLimit);
const RecordDefaults kWaitDefaults = Fixed(kWait);
const RecordDefaults kFFTDefaults = Fixed(kFFT);
const RecordDefaults kAverageDefaults = Fixed(kAverage);
const RecordDefaults kAlarmDefaults = Fixed(kAlarm);
const RecordDefaults kDigOutDefaults = Fixed(kDigOut);
const RecordDefaults kDigInDefaults = Fixed(kDigIn, HostPackSize<TDapDigInPars>);
const RecordDefaults kDecibelDefaults = Fixed(kDecibel);
const RecordDefaults kSkipDefaults = Fixed(kSkip, SkipTakesOnePacket);
const RecordDefaults kExtractDefaults = Fixed(kExtract);
const RecordDefaults kCopyDefaults = Fixed(kCopy);
const RecordDefaults kPIDDefaults = Fixed(kPID);
const RecordDefaults kLogicDefaults = Fixed(kLogic);
const RecordDefaults kTimingDefaults = Fixed(kTiming);
const RecordDefaults kPulsecountDefaults = Fixed(kPulsecount);
const RecordDefaults kExpressionDefaults = Fixed(kExpression);
const RecordDefaults kThermoDefaults = Fixed(kThermo);
const RecordDefaults kMathDefaults = Fixed(kMath);
const RecordDefaults kStatDefaults = Fixed(kStat);
// The tail is null because the points depend on the A/D range. NewDefaultRecord makes room for
// five, and the fill function computes them.
const RecordDefaults kInterpolDefaults = WithTail(kInterpol, 5, nullptr, InterpolPointsOnRange);
const RecordDefaults kMergeDefaults = Fixed(kMerge);
const RecordDefaults kSeparateDefaults = Fixed(kSeparate);
const RecordDefaults kTGenDefaults = Fixed(kTGen);
const RecordDefaults kTControlDefaults = Fixed(kTControl);
const RecordDefaults kTLogicDefaults = Fixed(kTLogic);
const RecordDefaults kPeakDefaults = Fixed(kPeak);
const RecordDefaults kRangeDefaults = Fixed(kRange);
const RecordDefaults kFilterDefaults = WithTail(kFilter, 7, kFilterCoeffs);
const RecordDefaults kTransferDefaults = Fixed(kTransfer);
const RecordDefaults kCounterDefaults = Fixed(kCounter, HostPackSize<TDapCounterPars>);
// Shares the copy block's preset, so changing kCopy changes the new records of both types.
const RecordDefaults kPrivateTDefaults = Fixed(kCopy);
// The 100 items are text bytes, equal to both nTextLen and the size of kFreeText.
const RecordDefaults kFreeDefaults = WithTail(kFree, 100, kFreeText);
const RecordDefaults kStatusDefaults = Fixed(kStatus);
const RecordDefaults kQuadDefaults = Fixed(kQuad, HostPackSize<TDapQuadPars>);
const RecordDefaults kPipeDefaults = Fixed(kPipe);
const RecordDefaults kFindMaxDefaults = Fixed(kFindMax);
const RecordDefaults kPWMDefaults = Fixed(kPWM);

namespace {

// The type's row when the type owns a record, else null.
const TDapTypeRow* RecordRow(LONG type) {
  // Tests the row as well as its record, so the callers below can pass a type unknown to the
  // catalogue.
  const TDapTypeRow* row = TypeRow(type);
  return row != nullptr && row->record != nullptr ? row : nullptr;
}

}  // namespace

SIZE_T RecordHeadSize(LONG type) {
  const TDapTypeRow* row = RecordRow(type);
  if (row == nullptr) return 0;  // Datei, Verwerfen and unknown types
  // A type with a tail reports the fixed tail offset instead of the size of its struct. The free
  // block's struct is far shorter than 256 bytes, and the gap up to the tail stays unused.
  return row->tail.itemBytes != 0 ? kTailOffset : row->record->headBytes;
}

// Returns an unlocked handle that the caller owns.
HLOCAL NewDefaultRecord(LONG type) {
  const TDapTypeRow* row = RecordRow(type);
  if (row == nullptr) return nullptr;
  const RecordDefaults& d = *row->record;
  const SIZE_T head = RecordHeadSize(type);
  // Seven filter coefficients of 2 bytes make a tail of 14, so that record takes 256 + 14 = 270
  // bytes.
  const SIZE_T tail = row->tail.itemBytes * static_cast<SIZE_T>(d.tailItems);
  HLOCAL h = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, head + tail);
  if (h == nullptr) return nullptr;
  if (auto* r = static_cast<char*>(LocalLock(h))) {
    // Copies the struct's own size, which for a type with a tail is less than head. The bytes in
    // between stay zero from the allocation.
    std::memcpy(r, d.head, d.headBytes);
    if (d.tail != nullptr) std::memcpy(r + head, d.tail, tail);
    // Comes last, because its run-time values must overwrite the preset bytes copied above.
    if (d.fill != nullptr) d.fill(r);
    LocalUnlock(h);
  }
  return h;
}

// Leaves the count field inside the record as it was, so the caller must set it to match n.
// Pointers taken from an earlier lock must not be used afterwards, since the block may have moved.
bool ResizeTail(HLOCAL& handle, LONG type, int n) {
  const TDapTypeRow* row = RecordRow(type);
  const SIZE_T item = row != nullptr ? row->tail.itemBytes : 0;
  // Refuses types without a tail and negative counts. An n of 0 is accepted and leaves just the
  // 256-byte head.
  if (item == 0 || n < 0) return false;
  // Bytes added by growing are zero, and the items that still fit keep their values.
  HLOCAL h = LocalReAlloc(handle, kTailOffset + item * static_cast<SIZE_T>(n), LMEM_MOVEABLE | LMEM_ZEROINIT);
  if (h == nullptr) return false;
  // The caller's handle is replaced only on success, because after a failure the old block is
  // still valid and must not be lost.
  handle = h;
  return true;
}

}  // namespace dap
