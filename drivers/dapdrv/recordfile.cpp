// Block records in the host's layout file: head (marker, version, length),
// then the fields of the type in file order. The field lists are one table
// that the writer and the reader share; entries carry the versions of the
// file in which they stand.
#include <algorithm>
#include <cstring>
#include <vector>

#include "catalogue.h"
#include "recordfile.h"

namespace dap {

namespace {

// Lays down which fields of the block records stand in the layout file, in what order, with what
// size and in which versions. The macros turn a struct member into a FileField row that pairs its
// place in memory with its size in the file, and L joins each array of rows with its length.
// RecordFields returns the list that the type's catalogue row points to; TailCountField,
// TailItemBytes and TailLimit answer from the same row for the items that follow the fixed fields.
// No file is read or written here, so changing a row changes the format for writer and reader
// alike.
#define FLD(T, kind, field, ...) FileField{FieldKind::kind, static_cast<uint16_t>(offsetof(T, field)), __VA_ARGS__}
// The number after the field is its size in the file, and the optional arguments are the first and
// last version. I16(DA, nOutputNo, 138, kOld) becomes a row of 2 bytes for versions 138 to 199;
// without versions, __VA_OPT__ leaves out the comma as well.
#define I16(T, f, ...) FLD(T, I16, f, 2 __VA_OPT__(,) __VA_ARGS__)
#define I32(T, f, ...) FLD(T, I32, f, 4 __VA_OPT__(,) __VA_ARGS__)
#define F64(T, f, ...) FLD(T, F64, f, 8 __VA_OPT__(,) __VA_ARGS__)
#define VU(T, f, ...) FLD(T, VU, f, 14 __VA_OPT__(,) __VA_ARGS__)
// The size n is written by hand and not taken from the member, so it must agree with the array in
// the struct.
#define RAW(T, f, n, ...) FLD(T, Bytes, f, n __VA_OPT__(,) __VA_ARGS__)
// Spreads one old descriptor over six rows, 2 + 2 + 4 * 8 = 36 bytes in the file. Each row carries
// the same version range, so the descriptor is there as a whole or not at all.
#define OLDDESC(T, f, lo, hi) I16(T, f.n1, lo, hi), I16(T, f.n2, lo, hi), F64(T, f.d[0], lo, hi), \
    F64(T, f.d[1], lo, hi), F64(T, f.d[2], lo, hi), F64(T, f.d[3], lo, hi)
// The count word belongs to the file and not to a struct member, hence the offset of 0.
#define COUNT(lo) FileField{FieldKind::LeadCount, 0, 2, lo}
// Offset and size are 0 because the items' size and count differ by type; they come from the tail
// entry of the catalogue row.
#define TAIL FileField{FieldKind::Tail, 0, 0}

// Used as the upper version of a row, and that version is included: rows ending here are followed
// by rows that begin at 200.
constexpr int16_t kOld = 199;  // the last version before the count words and the newer descriptors

using W = TDapWaveformPars; using DA = TDapDAOutPars; using AD = TDapADChannelPars; using LI = TDapLimitPars;
using WA = TDapWaitPars; using FF = TDapFFTPars; using AV = TDapAveragePars; using AL = TDapAlarmPars;
using DO = TDapDigOutPars; using DI = TDapDigInPars; using DB = TDapDecibelPars; using SK = TDapSkipPars;
using EX = TDapExtractPars; using CP = TDapCopyPars; using PI = TDapPIDPars; using LO = TDapLogicPars;
using TI = TDapTimingPars; using PC = TDapPulsecountPars; using EP = TDapExpressionPars; using TH = TDapThermoPars;
using MA = TDapMathPars; using ST = TDapStatPars; using IP = TDapInterpolPars; using ME = TDapMergePars;
using SE = TDapSeparatePars; using TG = TDapTGenPars; using TC = TDapTControlPars; using TL = TDapTLogicPars;
using PK = TDapPeakPars; using RA = TDapRangePars; using FI = TDapFilterPars; using TF = TDapTransferPars;
using CT = TDapCounterPars; using FR = TDapFreePars; using SA = TDapStatusPars; using QU = TDapQuadPars;
using PP = TDapPipePars; using FM = TDapFindMaxPars; using PW = TDapPWMPars;

// The order of the rows is the order in the file, while offsetof finds the member in memory.
// Struct members may therefore move without touching the file, but swapping two rows makes
// existing files unreadable.
const FileField kWaveform[] = {I16(W, nWaveform), OLDDESC(W, old, 0, kOld), VU(W, vuFrequency), VU(W, vuAmplitude)};
// Versions 138 to 199 hold both nOutputNo and the channel list, in that order; from 200 on the
// list stands without the number.
const FileField kDAOut[] = {I16(DA, nExpOut), I16(DA, wFlags), I16(DA, nOutputNo, 138, kOld),
                            RAW(DA, szChanList, 256, 138)};
// The 64 bytes are the 32 two-byte entries that ListChannels walks through.
const FileField kADChannel[] = {I16(AD, nGainId),      I16(AD, nChannels), I16(AD, nInputTypeId),
                                OLDDESC(AD, old, 0, kOld), RAW(AD, awChanList, 64), I32(AD, lPackSize)};
const FileField kLimit[] = {I16(LI, nLimitMode), VU(LI, vuLow),      VU(LI, vuHigh), I16(LI, nHystMode),
                            VU(LI, vuHystLow),   VU(LI, vuHystHigh), I16(LI, wFlags)};
const FileField kWait[] = {I32(WA, lPreTrigger), I32(WA, lPostTrigger)};
const FileField kFFT[] = {I16(FF, nFFTMode), I16(FF, nFftSize, 0, kOld), I16(FF, nWindowId), I16(FF, wFlags)};
const FileField kAverage[] = {I16(AV, nAverageModeId), I16(AV, nCount), I16(AV, nOld, 0, kOld), I16(AV, wFlags)};
const FileField kAlarm[] = {I16(AL, nAlarmModeId), VU(AL, vuLow), VU(AL, vuHigh), I16(AL, nBit), I16(AL, nResetMs)};
const FileField kDigOut[] = {I16(DO, nPort), I16(DO, wFlags)};
// Files before version 204 hold no lPackSize, so a record from one gets no value for it from the
// file.
const FileField kDigIn[] = {I16(DI, nPort), I32(DI, lPackSize, 204)};
const FileField kDecibel[] = {I16(DB, nDecibelFactor), VU(DB, vuZeroDb)};
// lOld and nBeginSkip overlap: versions 137 to 199 hold both, older ones just lOld and newer ones
// just nBeginSkip.
const FileField kSkip[] = {I16(SK, nTake), I16(SK, nSkip), I16(SK, wFlags), I32(SK, lOld, 0, kOld),
                           I16(SK, nBeginSkip, 137)};
const FileField kExtract[] = {I16(EX, nBit)};
const FileField kCopy[] = {I16(CP, nOutputs), I16(CP, wFlags)};
const FileField kPID[] = {VU(PI, vuSetpoint), VU(PI, vuP), VU(PI, vuI), VU(PI, vuD),
                          VU(PI, vuReserved[0]), VU(PI, vuReserved[1]), I16(PI, wFlags)};
const FileField kLogic[] = {I16(LO, wNegEdgeMask), I16(LO, wPosEdgeMask), RAW(LO, anReserved, 6)};
const FileField kTiming[] = {VU(TI, vuWindow), F64(TI, dOld, 0, kOld), I16(TI, wFlags)};
const FileField kPulsecount[] = {I16(PC, nBit), I16(PC, wFlags)};
const FileField kExpression[] = {I16(EP, nInputs), RAW(EP, szExpression, 100)};
const FileField kThermo[] = {I16(TH, nElementIdx), I16(TH, nColdTemp), I16(TH, nADGain), I16(TH, wFlags)};
const FileField kMath[] = {I16(MA, nFunctionId), VU(MA, vuParam), I16(MA, wFlags)};
const FileField kStat[] = {I16(ST, nFunctionId), I16(ST, nOld, 0, kOld), I16(ST, wFlags)};
// The count word leads and the tail closes the list. From version 200 the points start after 2 + 3
// * 2 + 126 = 134 bytes of fields, before that after 132. The reserved bytes have to stay, as they
// hold the place of what follows.
const FileField kInterpol[] = {COUNT(200), I16(IP, nPoints), I16(IP, nUnit), I16(IP, nFirstLine),
                               RAW(IP, abReserved, 126), TAIL};
const FileField kMerge[] = {I16(ME, nInputs)};
const FileField kSeparate[] = {I16(SE, nOutputs)};
const FileField kTGen[] = {VU(TG, vuDivider), I16(TG, wFlags)};
const FileField kTControl[] = {I16(TC, nFunctionId), VU(TC, vuCount)};
const FileField kTLogic[] = {I16(TL, nFunctionId), I16(TL, nInputs), VU(TL, vuWindow)};
const FileField kPeak[] = {I16(PK, nFunctionId), I16(PK, wFlags), I16(PK, nRangeModeId), VU(PK, vuLow), VU(PK, vuHigh)};
const FileField kRange[] = {I16(RA, nRangeModeId), VU(RA, vuLow), VU(RA, vuHigh)};
// As with the interpolation points, the tail must remain the last row, since its length varies
// from record to record.
const FileField kFilter[] = {COUNT(200),          I16(FI, nFilterTypeId),  I16(FI, wFlags),
                             I16(FI, nReduction), I16(FI, nCoeffs),        I16(FI, nScaling),
                             RAW(FI, anReserved, 4), F64(FI, dRun),        RAW(FI, abReserved90, 90),
                             RAW(FI, abReserved32, 32), TAIL};
const FileField kTransfer[] = {I16(TF, nSourceId), I16(TF, nScaling), I16(TF, nLimit1), I16(TF, nLimit2)};
const FileField kCounter[] = {I16(CT, nFunctionId), I16(CT, nCounter), I16(CT, wFlags), OLDDESC(CT, old, 0, kOld),
                              I16(CT, nInputEntry, 0, kOld), I32(CT, lPackSize)};
const FileField kFree[] = {COUNT(200),        I16(FR, nInputs),  I16(FR, nOutputs),         I16(FR, nTrigInputs),
                           I16(FR, nTrigOutputs), I16(FR, nSection), I16(FR, nTextLen), RAW(FR, abReserved, 32), TAIL};
const FileField kStatus[] = {I16(SA, nIntervalMs), I32(SA, lReserved), I16(SA, wFlags)};
const FileField kQuad[] = {I16(QU, nPortId), I16(QU, nChannels), I16(QU, nFunctionId), OLDDESC(QU, old, 0, kOld),
                           I16(QU, nInputEntry, 0, kOld), I16(QU, wFlags), I32(QU, lPackSize, 204)};
// lValues has two rows on one offset: up to version 199 an unsigned 16-bit word, from 200 on a
// 32-bit value. The version ranges neither overlap nor leave a gap, so a file holds the field
// exactly once. Change one bound and the other must follow.
const FileField kPipe[] = {I32(PP, lValues, 200), FLD(PP, U16, lValues, 2, 0, kOld), I16(PP, nChannels),
                           I16(PP, nXUnit), I16(PP, nYUnit), F64(PP, dXDelta), F64(PP, dXOffset),
                           F64(PP, dYOffsDisp), F64(PP, dYRangeDisp), F64(PP, dYOffsRaw), F64(PP, dYRangeRaw),
                           I16(PP, wFlags), I16(PP, nPipeSize, 138)};
const FileField kFindMax[] = {I16(FM, nRegionModeId), I32(FM, lFrom), I32(FM, lTo), I16(FM, wFlags)};
const FileField kPWM[] = {VU(PW, vuLow), VU(PW, vuHigh), I16(PW, nPulseLen), I16(PW, nBit), I16(PW, wFlags)};

// N is taken from the array itself, so a row added above is counted without further work. The list
// points to the array and does not copy it.
template <size_t N>
constexpr FieldList L(const FileField (&a)[N]) { return FieldList{a, N}; }

}  // namespace

// These lists stand outside the unnamed namespace, unlike the arrays they point to. A new record
// type needs its array, its list here and a catalogue row that points to the list.
const FieldList kWaveformFields = L(kWaveform);
const FieldList kDAOutFields = L(kDAOut);
const FieldList kADChannelFields = L(kADChannel);
const FieldList kLimitFields = L(kLimit);
const FieldList kWaitFields = L(kWait);
const FieldList kFFTFields = L(kFFT);
const FieldList kAverageFields = L(kAverage);
const FieldList kAlarmFields = L(kAlarm);
const FieldList kDigOutFields = L(kDigOut);
const FieldList kDigInFields = L(kDigIn);
const FieldList kDecibelFields = L(kDecibel);
const FieldList kSkipFields = L(kSkip);
const FieldList kExtractFields = L(kExtract);
const FieldList kCopyFields = L(kCopy);
const FieldList kPIDFields = L(kPID);
const FieldList kLogicFields = L(kLogic);
const FieldList kTimingFields = L(kTiming);
const FieldList kPulsecountFields = L(kPulsecount);
const FieldList kExpressionFields = L(kExpression);
const FieldList kThermoFields = L(kThermo);
const FieldList kMathFields = L(kMath);
const FieldList kStatFields = L(kStat);
const FieldList kInterpolFields = L(kInterpol);
const FieldList kMergeFields = L(kMerge);
const FieldList kSeparateFields = L(kSeparate);
const FieldList kTGenFields = L(kTGen);
const FieldList kTControlFields = L(kTControl);
const FieldList kTLogicFields = L(kTLogic);
const FieldList kPeakFields = L(kPeak);
const FieldList kRangeFields = L(kRange);
const FieldList kFilterFields = L(kFilter);
const FieldList kTransferFields = L(kTransfer);
const FieldList kCounterFields = L(kCounter);
const FieldList kFreeFields = L(kFree);
const FieldList kStatusFields = L(kStatus);
const FieldList kQuadFields = L(kQuad);
const FieldList kPipeFields = L(kPipe);
const FieldList kFindMaxFields = L(kFindMax);
const FieldList kPWMFields = L(kPWM);

FieldList RecordFields(LONG type) {
  const TDapTypeRow* row = TypeRow(type);
  // An unknown type and a type without fields both give a null pointer with length 0, so a loop
  // over the result simply does nothing.
  return row != nullptr && row->fields != nullptr ? *row->fields : FieldList{nullptr, 0};
}

// Returns a pointer into the caller's record, through which the count can be read or set; it is
// valid as long as the record is. Null means that the type is unknown or has no tail, so test it
// before use. The record itself is not checked and must be large enough to hold the count.
int16_t* TailCountField(LONG type, void* record) {
  const TDapTypeRow* row = TypeRow(type);
  if (row == nullptr || row->tail.itemBytes == 0) return nullptr;
  return reinterpret_cast<int16_t*>(static_cast<char*>(record) + row->tail.countOffset);
}

int TailItemBytes(LONG type) {
  const TDapTypeRow* row = TypeRow(type);
  // A result of 0 stands for an unknown type as well as for one without a tail; test for it before
  // dividing by the item size.
  return row != nullptr ? row->tail.itemBytes : 0;
}

int TailLimit(LONG type) {
  const TDapTypeRow* row = TypeRow(type);
  // An unknown type gives 0, so no items are allowed for it.
  return row != nullptr ? row->tail.limit : 0;
}

}  // namespace dap
