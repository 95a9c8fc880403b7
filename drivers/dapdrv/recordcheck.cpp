// The ranges of the record fields: what the block dialogs and the named
// parameters let a record hold. A record from a layout file or changed in
// memory is held against them before it is used, so that no board program
// is written from a value its commands cannot take.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "catalogue.h"
#include "recordcheck.h"

namespace dap {

namespace {

// Decides whether a block record may be used: RecordInRange takes the kRanges rows of the record's
// type, reads each field by its byte offset and tests it with Within, then calls the rule function
// named in the type's catalogue row. The first failure ends the search and fills a RangeFault,
// which RangeFaultShow puts into a message. The order counts: the rule functions cast the raw
// bytes to a record struct, so they rely on the size check and the field ranges having passed. A
// Kind settles both how many bytes are read and how lo and hi are understood.
enum class Kind : uint8_t {
  I16,    // int16 within lo..hi
  I32,    // int32 within lo..hi
  Set,    // int16: lo + n for every bit n of the mask hi
  Unit,   // the unit of a TDapValueUnit: the codes of the mask hi
};

// One row of the table. The field is found by its offset alone, so one loop serves all record
// types; a type may have several rows, and a field may have more than one.
struct FieldRange {
  LONG type;
  uint16_t offset;
  Kind kind;
  int32_t lo, hi;
  // Passed on to RangeFault as a bare pointer, so it must outlive the fault; the rows use string
  // literals.
  const char* label;
};

// Turns a list of bit numbers into a mask, at compile time for a constant table: 0, 1, 2 gives 1 +
// 2 + 4 = 7. Keep the numbers within 0..30, because Within refuses anything from 31 up.
constexpr int32_t Bits(std::initializer_list<int> bits) {
  int32_t m = 0;
  for (int b : bits) m |= 1 << b;
  return m;
}

// T must be the struct that records of this type really have: the macro takes the offset from T
// and the row's key from type, and nothing ties the two together.
#define R16(T, type, f, lo, hi, label) FieldRange{type, offsetof(T, f), Kind::I16, lo, hi, label}
#define R32(T, type, f, lo, hi, label) FieldRange{type, offsetof(T, f), Kind::I32, lo, hi, label}
// The allowed values last: the offsets from the base (SET) or the unit codes (UNIT).
#define SET(T, type, f, base, label, ...) FieldRange{type, offsetof(T, f), Kind::Set, base, Bits({__VA_ARGS__}), label}
// The offset is moved on to nUnit inside the value-unit, and lo is 0, so the unit code itself is
// the bit number. The number beside the unit is not tested by such a row; where it has limits, it
// needs an R32 row of its own on lValue.
#define UNIT(T, type, f, label, ...) \
  FieldRange{type, static_cast<uint16_t>(offsetof(T, f) + offsetof(TDapValueUnit, nUnit)), Kind::Unit, 0, Bits({__VA_ARGS__}), label}

// The largest int32, so a row with this upper end in effect tests the lower end alone.
constexpr int32_t kMost32 = 2147483647;

// Rows of one type are tested from top to bottom and the first failure is the one reported, so a
// unit row placed before its lValue row is named first. A literal is split after a hex escape when
// the next letter is a hex digit too: unsplit, the "e" after \xdf would be read as part of the
// escape.
const FieldRange kRanges[] = {
    R16(TDapWaveformPars, eDapWaveform, nWaveform, 0, 5, "Signalform"),
    UNIT(TDapWaveformPars, eDapWaveform, vuFrequency, "Frequenz", eDapUnitHertz, eDapUnitPeriodMs, eDapUnitSamples),
    UNIT(TDapWaveformPars, eDapWaveform, vuAmplitude, "Amplitude", eDapUnitVolt, eDapUnitVoltDA, eDapUnitInt16),
    R16(TDapDAOutPars, eDapDAOut, nExpOut, 0, 63, "Erweiterungskanal"),
    SET(TDapADChannelPars, eDapADChannel, nGainId, 130, "Verst\xe4rkung", 0, 1, 2, 3),
    R16(TDapADChannelPars, eDapADChannel, nChannels, 1, 32, "Kanalzahl"),
    SET(TDapADChannelPars, eDapADChannel, nInputTypeId, 123, "Eingangsart", 0, 1, 2),
    R32(TDapADChannelPars, eDapADChannel, lPackSize, 0, kAcqMostPacketValues, "Paketgr\xf6\xdf" "e"),
    SET(TDapLimitPars, eDapLimit, nLimitMode, 140, "Grenzwertart", 0, 1),
    UNIT(TDapLimitPars, eDapLimit, vuLow, "untere Grenze", eDapUnitInt16, eDapUnitVolt, eDapUnitVoltDA),
    UNIT(TDapLimitPars, eDapLimit, vuHigh, "obere Grenze", eDapUnitInt16, eDapUnitVolt, eDapUnitVoltDA),
    R32(TDapWaitPars, eDapWait, lPreTrigger, 0, kMost32, "Vortrigger"),
    R32(TDapWaitPars, eDapWait, lPostTrigger, 0, kMost32, "Nachtrigger"),
    R16(TDapFFTPars, eDapFFT, nFFTMode, 0, 10, "FFT-Art"),
    SET(TDapFFTPars, eDapFFT, nWindowId, 170, "Fenster", 0, 1, 2, 3, 4),
    SET(TDapAveragePars, eDapAverage, nAverageModeId, 180, "Mittelungsart", 0, 1, 2),
    R16(TDapAveragePars, eDapAverage, nCount, 1, 32767, "Anzahl"),
    SET(TDapAlarmPars, eDapAlarm, nAlarmModeId, 140, "Alarmart", 0, 1),
    R16(TDapAlarmPars, eDapAlarm, nBit, 0, 15, "Bit"),
    R16(TDapAlarmPars, eDapAlarm, nResetMs, -1, 32767, "R\xfc" "cksetzzeit"),
    R16(TDapDigOutPars, eDapDigOut, nPort, 0, 63, "Port"),
    R16(TDapDigInPars, eDapDigIn, nPort, 0, 7, "Port"),
    R32(TDapDigInPars, eDapDigIn, lPackSize, 0, kAcqMostPacketValues, "Paketgr\xf6\xdf" "e"),
    UNIT(TDapDecibelPars, eDapDecibel, vuZeroDb, "0 dB", eDapUnitInt16, eDapUnitInt32),
    R16(TDapExtractPars, eDapExtract, nBit, 0, 15, "Bit"),
    R16(TDapCopyPars, eDapCopy, nOutputs, 2, 32, "Ausg\xe4nge"),
    R16(TDapCopyPars, eDapPrivateT, nOutputs, 2, 32, "Ausg\xe4nge"),
    UNIT(TDapPIDPars, eDapPID, vuSetpoint, "Sollwert", eDapUnitInt16, eDapUnitVolt),
    UNIT(TDapPIDPars, eDapPID, vuP, "P-Anteil", eDapUnitInt16),
    UNIT(TDapPIDPars, eDapPID, vuI, "I-Anteil", eDapUnitInt16),
    UNIT(TDapPIDPars, eDapPID, vuD, "D-Anteil", eDapUnitInt16),
    UNIT(TDapTimingPars, eDapTiming, vuWindow, "Zeitfenster", eDapUnitSamples, eDapUnitPeriodMs),
    R16(TDapPulsecountPars, eDapPulsecount, nBit, 0, 15, "Bit"),
    R16(TDapExpressionPars, eDapExpression, nInputs, 1, 8, "Eing\xe4nge"),
    R16(TDapThermoPars, eDapThermo, nElementIdx, 0, 9, "Element-Typ"),
    SET(TDapMathPars, eDapMath, nFunctionId, 360, "Funktion", 0, 1, 2, 3, 4, 5),
    UNIT(TDapMathPars, eDapMath, vuParam, "Parameter", eDapUnitInt16),
    SET(TDapStatPars, eDapStat, nFunctionId, 370, "Funktion", 0, 1, 2, 3),
    R16(TDapInterpolPars, eDapInterpol, nPoints, 1, kMaxInterpolPoints, "St\xfctzstellen"),
    SET(TDapInterpolPars, eDapInterpol, nUnit, 0, "Einheit", eDapUnitInt16, eDapUnitVolt),
    R16(TDapMergePars, eDapMerge, nInputs, 2, 32, "Eing\xe4nge"),
    R16(TDapSeparatePars, eDapSeparate, nOutputs, 2, 32, "Ausg\xe4nge"),
    UNIT(TDapTGenPars, eDapTGen, vuDivider, "Periode", eDapUnitSamples),
    R32(TDapTGenPars, eDapTGen, vuDivider.lValue, 1, kMost32, "Periode"),
    SET(TDapTControlPars, eDapTControl, nFunctionId, 390, "Funktion", 0, 1, 2),
    UNIT(TDapTControlPars, eDapTControl, vuCount, "Anzahl", eDapUnitSamples),
    R32(TDapTControlPars, eDapTControl, vuCount.lValue, 0, kMost32, "Anzahl"),
    SET(TDapTLogicPars, eDapTLogic, nFunctionId, 395, "Funktion", 0, 1),
    R16(TDapTLogicPars, eDapTLogic, nInputs, 2, 32, "Eing\xe4nge"),
    UNIT(TDapTLogicPars, eDapTLogic, vuWindow, "Zeitfenster", eDapUnitSamples),
    R32(TDapTLogicPars, eDapTLogic, vuWindow.lValue, 0, kMost32, "Zeitfenster"),
    SET(TDapPeakPars, eDapPeak, nFunctionId, 410, "Funktion", 0, 1, 2),
    SET(TDapPeakPars, eDapPeak, nRangeModeId, 140, "Bereich", 0, 1),
    SET(TDapRangePars, eDapRange, nRangeModeId, 140, "Bereich", 0, 1),
    SET(TDapFilterPars, eDapFilter, nFilterTypeId, 400, "Filtertyp", 0, 1, 2),
    R16(TDapFilterPars, eDapFilter, nReduction, 1, 32767, "Reduktion"),
    R16(TDapFilterPars, eDapFilter, nCoeffs, 1, kMaxFilterCoeffs, "Koeffizienten"),
    R16(TDapFilterPars, eDapFilter, nScaling, 1, 32767, "Skalierungsfaktor"),
    SET(TDapTransferPars, eDapTransfer, nSourceId, 435, "Quelle", 0, 1),
    SET(TDapCounterPars, eDapCounter, nFunctionId, 430, "Funktion", 0, 1),
    R16(TDapCounterPars, eDapCounter, nCounter, 0, 9, "Counter"),
    R32(TDapCounterPars, eDapCounter, lPackSize, 0, kAcqMostPacketValues, "Paketgr\xf6\xdf" "e"),
    R16(TDapFreePars, eDapFree, nInputs, 0, 8, "Eing\xe4nge"),
    R16(TDapFreePars, eDapFree, nOutputs, 0, 8, "Ausg\xe4nge"),
    R16(TDapFreePars, eDapFree, nSection, 0, 1, "Abschnitt"),
    R16(TDapFreePars, eDapFree, nTextLen, 1, kMaxFreeText, "Textl\xe4nge"),
    R16(TDapStatusPars, eDapStatus, nIntervalMs, 1, 32767, "Intervall"),
    SET(TDapQuadPars, eDapQuad, nPortId, 460, "Port", 0, 1, 2, 4, 5, 6),
    R16(TDapQuadPars, eDapQuad, nChannels, 1, 4, "Kanalzahl"),
    SET(TDapQuadPars, eDapQuad, nFunctionId, 430, "Funktion", 0, 1),
    R32(TDapQuadPars, eDapQuad, lPackSize, 0, kAcqMostPacketValues, "Paketgr\xf6\xdf" "e"),
    R32(TDapPipePars, eDapPipe, lValues, 1, kMost32, "Werte"),
    R16(TDapPipePars, eDapPipe, nChannels, 1, 32767, "Kanalzahl"),
    SET(TDapFindMaxPars, eDapFindMax, nRegionModeId, 140, "Bereich", 0, 1, 2),
    R16(TDapPWMPars, eDapPWM, nBit, 0, 15, "Bit"),
};

// Copies the bytes out instead of casting the pointer, so the field need not be aligned. The
// record must reach past the field, which the size check in RecordInRange sees to.
long FieldValue(const char* record, const FieldRange& f) {
  int16_t s;
  int32_t l;
  if (f.kind == Kind::I32) {
    std::memcpy(&l, record + f.offset, 4);
    return l;
  }
  // The other three kinds are 16 bits wide. The value is signed: the bytes FF FF give -1, which is
  // how nResetMs can meet its lower end of -1.
  std::memcpy(&s, record + f.offset, 2);
  return s;
}

bool Within(const FieldRange& f, long v) {
  switch (f.kind) {
    case Kind::I16: case Kind::I32: return v >= f.lo && v <= f.hi;
    // The tests on v come first so that the shift count stays within 0..30. The quad port has lo
    // 460 and bits 0, 1, 2, 4, 5, 6, a mask of 119: 464 shifts by 4, leaves 7 and passes; 463
    // shifts by 3, leaves 14, whose lowest bit is 0, and is refused.
    case Kind::Set: case Kind::Unit: return v >= f.lo && v - f.lo < 31 && ((f.hi >> (v - f.lo)) & 1) != 0;
  }
  return false;
}

// The channels the A/D block's list covers, up to its last entry; 0 when
// the list has no last entry or a range runs backwards.
int ListChannels(const TDapADChannelPars& a) {
  int channels = 0;
  for (int k = 0; k < 32; ++k) {
    const uint16_t e = a.awChanList[k];
    // In an entry, bit 0 marks the last one, bit 1 says that it closes a range begun by the entry
    // before, and the rest is the channel number. The first entry has nothing before it, so it
    // counts as a single channel even with bit 1 set.
    if (k > 0 && (e & 2)) {
      const int from = a.awChanList[k - 1] >> 2, to = e >> 2;
      if (to <= from) return 0;
      // The range's first channel was already counted with the entry before, so the difference is
      // enough: entries 0 and 31 (channel 7, range, last) give 1 + 7 = 8 channels.
      channels += to - from;
    } else {
      channels += 1;
    }
    if (e & 1) return channels;
  }
  return 0;
}

}  // namespace

// What a single field's range does not say.

bool DAOutRules(const char* record, SIZE_T, RangeFault* fault) {
  const auto* d = reinterpret_cast<const TDapDAOutPars*>(record);
  // Exactly one of bits 1, 2 and 3 must be set: flags of 4 count one converter and pass, while 6
  // counts two and 0 counts none, and both are refused.
  const int converters = ((d->wFlags >> 1) & 1) + ((d->wFlags >> 2) & 1) + ((d->wFlags >> 3) & 1);
  if (converters != 1) *fault = RangeFault{"Wandler", d->wFlags};
  return converters == 1;
}

bool ADChannelRules(const char* record, SIZE_T, RangeFault* fault) {
  const auto* a = reinterpret_cast<const TDapADChannelPars*>(record);
  const int n = ListChannels(*a);
  // nChannels has already been held to 1..32, so the 0 of a malformed list cannot match it and is
  // refused here too. The fault carries the list's count, not nChannels.
  if (n != a->nChannels) {
    *fault = RangeFault{"Kanalliste", n};
    return false;
  }
  // The channels' packet is one host packet.
  if (!InputPacketFits(a->nChannels, a->lPackSize)) {
    *fault = RangeFault{"Paketgr\xf6\xdf" "e", static_cast<long>(a->lPackSize)};
    return false;
  }
  return true;
}

bool LimitRules(const char* record, SIZE_T, RangeFault* fault) {
  // An explicit hysteresis is none, inside or outside.
  const auto* l = reinterpret_cast<const TDapLimitPars*>(record);
  // With bit 1 of the flags clear, nHystMode is not looked at and may hold any value.
  const bool ok = !(l->wFlags & 2) || l->nHystMode == 0 || l->nHystMode == 140 || l->nHystMode == 141;
  if (!ok) *fault = RangeFault{"Hysterese", l->nHystMode};
  return ok;
}

bool ThermoRules(const char* record, SIZE_T, RangeFault* fault) {
  const auto* t = reinterpret_cast<const TDapThermoPars*>(record);
  if (t->nADGain == 0) *fault = RangeFault{"Verst\xe4rkung", 0};
  return t->nADGain != 0;
}

bool InterpolRules(const char* record, SIZE_T bytes, RangeFault* fault) {
  // The points' X values rise strictly (as far as the record holds points).
  const auto* p = reinterpret_cast<const TDapInterpolPars*>(record);
  // The comparison guards the unsigned subtraction, which would wrap to a huge count for a record
  // that ends before the tail. Left-over bytes that make no whole point are dropped by the
  // division.
  const SIZE_T room = bytes > kTailOffset ? (bytes - kTailOffset) / sizeof(TDapPoint) : 0;
  // nPoints is at least 1 by its range row, so the cast to the unsigned SIZE_T cannot turn a
  // negative count into a huge one.
  const int n = static_cast<int>(std::min<SIZE_T>(static_cast<SIZE_T>(p->nPoints), room));
  const TDapPoint* points = InterpolPoints(const_cast<char*>(record));
  for (int k = 1; k < n; ++k) {
    // Equal X values are refused as well as falling ones. The fault counts points from 1, so a
    // clash between points[0] and points[1] names point 2.
    if (!(points[k].fX > points[k - 1].fX)) {
      *fault = RangeFault{"St\xfctzstelle", k + 1};
      return false;
    }
  }
  return true;
}

bool FilterRules(const char* record, SIZE_T, RangeFault* fault) {
  const auto* f = reinterpret_cast<const TDapFilterPars*>(record);
  // The range row knows just the fixed limit; the limit for versions below 500 depends on the
  // Dap() state at the time of the call, so the same record can pass or fail with another board
  // version.
  const int most = Dap().lDaplVersion < 500 ? 256 : kMaxFilterCoeffs;
  if (f->nCoeffs > most) *fault = RangeFault{"Koeffizienten", f->nCoeffs};
  return f->nCoeffs <= most;
}

bool FreeRules(const char* record, SIZE_T, RangeFault* fault) {
  const auto* f = reinterpret_cast<const TDapFreePars*>(record);
  // The trigger inputs are a share of nInputs: with 3 inputs, 0 to 3 may be trigger inputs. The
  // outputs below follow the same rule.
  if (f->nTrigInputs < 0 || f->nTrigInputs > f->nInputs) {
    *fault = RangeFault{"Triggereing\xe4nge", f->nTrigInputs};
    return false;
  }
  if (f->nTrigOutputs < 0 || f->nTrigOutputs > f->nOutputs) {
    *fault = RangeFault{"Triggerausg\xe4nge", f->nTrigOutputs};
    return false;
  }
  return true;
}

bool InputPacketFits(long long channels, long long perChannel) {
  // The signs are tested first, since two negative counts would multiply to a positive product.
  // The product is formed in long long, where two 32-bit counts cannot overflow. A count of 0
  // fits.
  return channels >= 0 && perChannel >= 0 && channels * perChannel <= kAcqMostPacketValues;
}

bool RecordInRange(LONG type, const void* record, SIZE_T bytes, RangeFault* fault) {
  const SIZE_T head = RecordHeadSize(type);
  if (head == 0) return true;  // no record
  // Must stay ahead of the field loop, which reads at fixed offsets without looking at bytes
  // again. The fault's value is the size that was passed in.
  if (record == nullptr || bytes < head) {
    *fault = RangeFault{"Parameterblock", static_cast<long>(bytes)};
    return false;
  }
  const char* r = static_cast<const char*>(record);
  for (const FieldRange& f : kRanges) {
    if (f.type != type) continue;
    const long v = FieldValue(r, f);
    if (!Within(f, v)) {
      *fault = RangeFault{f.label, v};
      return false;
    }
  }
  const TDapTypeRow* row = TypeRow(type);
  // Types without a catalogue row or without a rule function are done once their ranges hold. A
  // rule function fills the fault itself when it returns false.
  return row == nullptr || row->rules == nullptr || row->rules(r, bytes, fault);
}

void RangeFaultShow(HWND owner, const std::string& block, const RangeFault& fault) {
  nDapMessageBox(owner, MB_ICONEXCLAMATION, 1003, 1086, fault.label, fault.value, block.c_str());
}

}  // namespace dap
