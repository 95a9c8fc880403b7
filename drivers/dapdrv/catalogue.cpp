// The block catalogue: one row per block type with what the parts of the
// driver look up by the type, the pin texts that follow the records, and
// GetInfo.
#include <cstddef>
#include <iterator>
#include <string>

#include "catalogue.h"
#include "gen.h"
#include "recordcheck.h"
#include "recordfile.h"
#include "remote.h"

namespace dap {

namespace {

// Appends the pins 1..n: the letter and the number while the number is
// below letterBelow, the number alone after.
void AppendPins(std::string& text, char letter, int n, int letterBelow) {
  for (int i = 1; i <= n; ++i) {
    if (i < letterBelow) text += letter;
    text += std::to_string(i) + ",";
  }
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

template <class T>
const T& As(const void* record) {
  return *static_cast<const T*>(record);
}
// The pins by one bit of the record's flags.
template <class T, unsigned bit>
std::string ByFlag(const void* record, const char* set, const char* clear) {
  return (As<T>(record).wFlags & bit) ? set : clear;
}

// The pin texts of the blocks whose pins follow their records (counts
// within their ranges).

std::string WaveformPins(const void* r, const char* pins) { return As<TDapWaveformPars>(r).nWaveform == 5 ? ";A," : pins; }

std::string FFTPins(const void* r, const char* pins) {
  static const char* const modes[] = {"rE,;rA,iA,", "rE,iE,;rA,iA,", "rE,iE,;rA,", "rE,iE,;rA,iA,",
                                      "rE,;Pw,",    "rE,;Am,",       "rE,;Am,Ph,", "rE,;Pw,",
                                      "rE,rA,;rC,iC,", "rE,rA,;Pw,rC,iC,", "E1,E2,;A,"};
  const int m = As<TDapFFTPars>(r).nFFTMode;
  return m >= 0 && m <= 10 ? modes[m] : pins;
}

// Kopieren and Private T.
std::string CopyPins(const void* r, const char*) {
  const auto& p = As<TDapCopyPars>(r);
  const bool triggers = p.wFlags & 1;
  std::string t = triggers ? "T,;" : "E,;";
  AppendPins(t, triggers ? 'T' : 'A', Clamp(p.nOutputs, 0, 32), 10);
  return t;
}

std::string PIDPins(const void* r, const char*) { return ByFlag<TDapPIDPars, 2>(r, "X,;Y,", "X,So,;Y,"); }
std::string PulsecountPins(const void* r, const char*) {
  return ByFlag<TDapPulsecountPars, 1>(r, "E,S,Tr,;A,", "E,S,;A,");
}

// The inputs E1 to En, then the output.
std::string InputsPins(int n) {
  std::string t;
  AppendPins(t, 'E', Clamp(n, 0, 32), 10);
  return t + ";A,";
}
std::string ExpressionPins(const void* r, const char*) { return InputsPins(As<TDapExpressionPars>(r).nInputs); }
std::string MergePins(const void* r, const char*) { return InputsPins(As<TDapMergePars>(r).nInputs); }

std::string ThermoPins(const void* r, const char*) { return ByFlag<TDapThermoPars, 2>(r, "E,Of,;A,", "E,;A,"); }

std::string MathPins(const void* r, const char*) {
  const auto& p = As<TDapMathPars>(r);
  if (p.nFunctionId == 361) return "rE,iE,;A,";
  if (p.nFunctionId == 363) return "rE,iE,;AM,PH,";
  if (p.nFunctionId == 364 && (p.wFlags & 1)) return "E,T,;A,";
  return "E,;A,";
}

std::string StatPins(const void* r, const char*) { return ByFlag<TDapStatPars, 1>(r, "E,;A,S,", "E,;A,"); }

std::string SeparatePins(const void* r, const char*) {
  std::string t = "E,;";
  AppendPins(t, 'A', Clamp(As<TDapSeparatePars>(r).nOutputs, 0, 32), 10);
  return t;
}

std::string TGenPins(const void* r, const char*) { return ByFlag<TDapTGenPars, 1>(r, "E,;T,", ";T,"); }

std::string TLogicPins(const void* r, const char*) {
  std::string t;
  const int n = Clamp(As<TDapTLogicPars>(r).nInputs, 0, 32);
  for (int i = 1; i <= n; ++i) t += "T" + std::to_string(i % 10) + ",";
  return t + ";T,";
}

std::string TransferPins(const void* r, const char* pins) {
  return As<TDapTransferPars>(r).nSourceId == 436 ? "Pw,rC,iC,;Am,Ph," : pins;
}

std::string FreePins(const void* r, const char*) {
  const auto& p = As<TDapFreePars>(r);
  const int in = Clamp(p.nInputs, 0, 8), out = Clamp(p.nOutputs, 0, 8);
  std::string t;
  for (int i = 1; i <= in; ++i) {
    if (i < 9) t += i <= in - p.nTrigInputs ? 'E' : 'T';
    t += std::to_string(i) + ",";
  }
  t += ";";
  for (int j = 1; j <= out; ++j) {
    if (j < 9) t += j <= out - p.nTrigOutputs ? 'A' : 'T';
    t += std::to_string(j) + ",";
  }
  return t;
}

std::string QuadPins(const void* r, const char*) {
  const int n = As<TDapQuadPars>(r).nChannels;
  if (n < 1 || n > 4) return ";";
  std::string t = ";";
  AppendPins(t, 'A', n, 10);
  return t;
}

std::string FindMaxPins(const void* r, const char*) { return ByFlag<TDapFindMaxPars, 1>(r, "E,;A,S,", "E,;A,"); }
std::string PWMPins(const void* r, const char*) { return ByFlag<TDapPWMPars, 1>(r, "E,S,;A,", "E,;A,"); }

// The variable tails: interpolation points (X, Y f32), filter
// coefficients (i16) and the free block's text.
constexpr TailLayout kPointsTail{offsetof(TDapInterpolPars, nPoints), 8, kMaxInterpolPoints};
constexpr TailLayout kCoeffsTail{offsetof(TDapFilterPars, nCoeffs), 2, kMaxFilterCoeffs};
constexpr TailLayout kTextTail{offsetof(TDapFreePars, nTextLen), 1, kMaxFreeText, true};

constexpr TypeOffer kBoard = TypeOffer::BoardClass;

// One row per block type, in the order of the type numbers.
constexpr TDapTypeRow kTypes[] = {
    {.type = eDapWaveform, .longName = "Generator", .shortName = "Generator", .pins = "AM,FM,;A,",
     .pinsOf = WaveformPins, .fields = &kWaveformFields, .keys = &kWaveformKeys, .commands = WaveformCommands},
    {.type = eDapDAOut, .longName = "D/A-Kanal", .shortName = "D/A", .pins = "E,;", .offer = kBoard,
     .fields = &kDAOutFields, .afterRead = DAOutAfterRead, .rules = DAOutRules, .keyGroup = &kOutputGroupKeys,
     .keys = &kDAOutKeys, .classify = DAOutClassify, .consumes = DAOutConsumes, .commands = DAOutCommands},
    {.type = eDapADChannel, .longName = "A/D-Kanal", .shortName = "A/D", .pins = ";A,", .fields = &kADChannelFields,
     .afterRead = ADChannelAfterRead, .rules = ADChannelRules, .keyGroup = &kInputGroupKeys, .keys = &kADChannelKeys,
     .outputs = OutputPipes::FromAD, .classify = ADChannelClassify, .produces = InputProduces},
    {.type = eDapLimit, .longName = "Grenzwert", .shortName = "Grenzwert", .pins = "E,;T,", .fields = &kLimitFields,
     .rules = LimitRules, .keys = &kLimitKeys, .commands = LimitCommands},
    {.type = eDapWait, .longName = "Warten", .shortName = "Warten", .pins = "E,T,;A,", .fields = &kWaitFields,
     .keys = &kWaitKeys, .commands = WaitCommands},
    {.type = eDapFFT, .longName = "FFT", .shortName = "FFT", .pins = "E,;A,", .pinsOf = FFTPins,
     .fields = &kFFTFields, .afterRead = FFTAfterRead, .keys = &kFFTKeys, .produces = FFTProduces,
     .commands = FFTCommands},
    {.type = eDapAverage, .longName = "Mittelung", .shortName = "Mittelung", .pins = "E,;A,",
     .fields = &kAverageFields, .afterRead = AverageAfterRead, .keys = &kAverageKeys, .commands = AverageCommands},
    {.type = eDapAlarm, .longName = "Alarmbit", .shortName = "Alarm", .pins = "E,;", .fields = &kAlarmFields,
     .keys = &kAlarmKeys, .commands = AlarmCommands},
    {.type = eDapDigOut, .longName = "Digitalausgang", .shortName = "Dig-Aus", .pins = "E,;", .offer = kBoard,
     .fields = &kDigOutFields, .keyGroup = &kOutputGroupKeys, .keys = &kDigOutKeys, .classify = DigOutClassify,
     .consumes = DigOutConsumes, .commands = DigOutCommands},
    {.type = eDapDigIn, .longName = "Digitaleingang", .shortName = "Dig-Ein", .pins = ";A,", .offer = kBoard,
     .fields = &kDigInFields, .keyGroup = &kInputGroupKeys, .keys = &kDigInKeys, .category = eDapCatInput,
     .produces = InputProduces},
    {.type = eDapDecibel, .longName = "Dezibelskalierung", .shortName = "Dezibel", .pins = "E,;db,",
     .fields = &kDecibelFields, .keys = &kDecibelKeys, .commands = DecibelCommands},
    {.type = eDapSkip, .longName = "Abschnitt", .shortName = "Abschnitt", .pins = "E,;A,", .fields = &kSkipFields,
     .afterRead = SkipAfterRead, .keys = &kSkipKeys, .commands = SkipCommands},
    {.type = eDapExtract, .longName = "Bitauswahl", .shortName = "Bit", .pins = "E,;B,", .fields = &kExtractFields,
     .keys = &kExtractKeys, .commands = ExtractCommands},
    {.type = eDapCopy, .longName = "Kopieren", .shortName = "Kopieren", .pins = "E,;", .pinsOf = CopyPins,
     .fields = &kCopyFields, .outputs = OutputPipes::TiedTriggers, .commands = CopyCommands},
    {.type = eDapPID, .longName = "PID-Regler", .shortName = "PID", .pins = "X,So,;Y,", .pinsOf = PIDPins,
     .fields = &kPIDFields, .keys = &kPIDKeys, .declares = PIDDeclares, .commands = PIDCommands},
    {.type = eDapLogic, .longName = "Digitaltrigger", .shortName = "D-Trigger", .pins = "E,;T,", .offer = kBoard,
     .fields = &kLogicFields, .keys = &kLogicKeys, .commands = LogicCommands},
    {.type = eDapTiming, .longName = "Triggerzeittakt", .shortName = "T-Zeittakt", .pins = "T,;A,",
     .fields = &kTimingFields, .keys = &kTimingKeys, .produces = TimingProduces, .commands = TimingCommands},
    {.type = eDapPulsecount, .longName = "Pulsz\xe4hler", .shortName = "Pulse", .pins = "E,S,;A,",
     .pinsOf = PulsecountPins, .fields = &kPulsecountFields, .keys = &kPulsecountKeys,
     .produces = PulsecountProduces, .declares = PulsecountDeclares, .commands = PulsecountCommands},
    {.type = eDapExpression, .longName = "Berechnungsterm", .shortName = "Term", .pins = ";A,",
     .pinsOf = ExpressionPins, .fields = &kExpressionFields, .afterRead = ExpressionAfterRead,
     .keys = &kExpressionKeys, .commands = ExpressionCommands},
    {.type = eDapThermo, .longName = "Thermoelement", .shortName = "Thermo", .pins = "E,;A,", .pinsOf = ThermoPins,
     .fields = &kThermoFields, .rules = ThermoRules, .keys = &kThermoKeys, .classify = ThermoClassify,
     .declares = ThermoDeclares, .commands = ThermoCommands},
    {.type = eDapMath, .longName = "Mathematik", .shortName = "Math", .pins = "E,;A,", .pinsOf = MathPins,
     .fields = &kMathFields, .keys = &kMathKeys, .produces = MathProduces, .commands = MathCommands},
    {.type = eDapStat, .longName = "Statistik", .shortName = "Statistik", .pins = "E,;A,", .pinsOf = StatPins,
     .fields = &kStatFields, .keys = &kStatKeys, .produces = StatProduces, .commands = StatCommands},
    {.type = eDapInterpol, .longName = "Interpolation", .shortName = "Interpol", .pins = "E,;A,",
     .fields = &kInterpolFields, .tail = kPointsTail, .rules = InterpolRules, .declares = InterpolDeclares,
     .commands = InterpolCommands},
    {.type = eDapMerge, .longName = "Sammeln", .shortName = "Sammeln", .pins = ";A,", .pinsOf = MergePins,
     .fields = &kMergeFields, .commands = MergeCommands},
    {.type = eDapSeparate, .longName = "Verteilen", .shortName = "Verteilen", .pins = "E,;", .pinsOf = SeparatePins,
     .fields = &kSeparateFields, .consumes = SeparateConsumes, .produces = SeparateProduces,
     .commands = SeparateCommands},
    {.type = eDapTGen, .longName = "Triggergenerator", .shortName = "T-Gen", .pins = ";T,", .pinsOf = TGenPins,
     .fields = &kTGenFields, .keys = &kTGenKeys, .commands = TGenCommands},
    {.type = eDapTControl, .longName = "Triggerkontrolle", .shortName = "T-Control", .pins = "T,;T,",
     .fields = &kTControlFields, .keys = &kTControlKeys, .commands = TControlCommands},
    {.type = eDapTLogic, .longName = "Triggerlogik", .shortName = "T-Logik", .pins = ";T,", .pinsOf = TLogicPins,
     .fields = &kTLogicFields, .keys = &kTLogicKeys, .commands = TLogicCommands},
    {.type = eDapPeak, .longName = "Spitzenwerte", .shortName = "Spitzen", .pins = "E,;T,", .fields = &kPeakFields,
     .keys = &kPeakKeys, .commands = PeakCommands},
    {.type = eDapRange, .longName = "Bereichsgrenzen", .shortName = "Bereich", .pins = "E,;A,",
     .fields = &kRangeFields, .keys = &kRangeKeys, .commands = RangeCommands},
    {.type = eDapFilter, .longName = "FIR-Filter", .shortName = "Filter", .pins = "E,;A,", .fields = &kFilterFields,
     .tail = kCoeffsTail, .rules = FilterRules, .keys = &kFilterKeys, .declares = FilterDeclares,
     .commands = FilterCommands},
    {.type = eDapTransfer, .longName = "Transferfunktion", .shortName = "Transfer", .pins = "rE,iE,rA,iA,;Am,Ph,",
     .pinsOf = TransferPins, .fields = &kTransferFields, .keys = &kTransferKeys, .consumes = TransferConsumes,
     .commands = TransferCommands},
    {.type = eDapCounter, .longName = "Counter/Timer", .shortName = "Counter", .pins = ";A,", .offer = kBoard,
     .fields = &kCounterFields, .keyGroup = &kInputGroupKeys, .keys = &kCounterKeys, .classify = CounterClassify,
     .produces = CounterProduces, .commands = CounterCommands},
    {.type = eDapPrivateT, .longName = "Private T", .shortName = "Private T", .pins = "E,;", .pinsOf = CopyPins,
     .offer = TypeOffer::Never, .outputs = OutputPipes::Tied, .commands = PrivateTCommands},
    {.type = eDapFree, .longName = "Frei", .shortName = "Frei", .pins = ";", .pinsOf = FreePins,
     .fields = &kFreeFields, .tail = kTextTail, .afterRead = FreeAfterRead, .rules = FreeRules,
     .classify = FreeClassify, .commands = FreeCommands},
    {.type = eDapStatus, .longName = "Status", .shortName = "Status", .pins = ";A,", .fields = &kStatusFields,
     .keys = &kStatusKeys, .category = eDapCatNone},
    {.type = eDapQuad, .longName = "Quadraturdecoder", .shortName = "Quad-In", .pins = ";", .pinsOf = QuadPins,
     .offer = kBoard, .fields = &kQuadFields, .keyGroup = &kInputGroupKeys, .keys = &kQuadKeys,
     .classify = QuadClassify, .produces = CounterProduces, .commands = QuadCommands},
    {.type = eDapPipe, .longName = "Pipeinfo", .shortName = "Pipe", .pins = "E,;A,", .fields = &kPipeFields,
     .afterRead = PipeAfterRead, .keys = &kPipeKeys, .outputs = OutputPipes::Tied, .category = eDapCatNone,
     .consumes = PipeConsumes, .commands = PipeCommands},
    {.type = eDapFindMax, .longName = "Maximalwert", .shortName = "Maximalwert", .pins = "E,;A,",
     .pinsOf = FindMaxPins, .fields = &kFindMaxFields, .keys = &kFindMaxKeys, .commands = FindMaxCommands},
    {.type = eDapFile, .longName = "Datei", .shortName = "Datei", .pins = "E,;", .offer = TypeOffer::Never,
     .category = eDapCatNone},
    {.type = eDapPWM, .longName = "PWM", .shortName = "PWM", .pins = "E,;A,", .pinsOf = PWMPins,
     .fields = &kPWMFields, .keys = &kPWMKeys, .commands = PWMCommands},
    {.type = eDapDiscard, .longName = "Verwerfen", .shortName = "Verwerfen", .pins = "E,;", .category = eDapCatNone},
};

constexpr bool RowsInTypeOrder() {
  for (int i = 0; i < kDapTypeCount; ++i)
    if (kTypes[i].type != kDapFirstType + i) return false;
  return true;
}
static_assert(std::size(kTypes) == kDapTypeCount && RowsInTypeOrder());

LONG_PTR Text(const std::string& text) {
  Dap().infoText = text;
  return reinterpret_cast<LONG_PTR>(Dap().infoText.c_str());
}

}  // namespace

const TDapTypeRow* TypeRow(LONG type) {
  return type >= kDapFirstType && type <= kDapLastType ? &kTypes[type - kDapFirstType] : nullptr;
}

const char* BlockTypeName(LONG type) {
  const TDapTypeRow* row = TypeRow(type);
  return row != nullptr ? row->longName : "";
}

}  // namespace dap

using namespace dap;

LONG_PTR dap::BlockInfo(LONG nType, LONG nItem, HLOCAL h, LONG a) {
  const TDapTypeRow* row = TypeRow(nType);
  switch (nItem) {
    case 1: return kDapTypeCount;
    case 2:
      if (row == nullptr) return -1;
      return Text(DapString(1000) + "-" + row->longName);
    case 3: return row != nullptr ? reinterpret_cast<LONG_PTR>(row->shortName) : -1;
    case 4: {
      if (row == nullptr) return -1;
      // Datei and Verwerfen own no record.
      if (h == nullptr || RecordHeadSize(nType) == 0) return reinterpret_cast<LONG_PTR>(row->pins);
      RecordLock<const char> record(h);
      if (!record || LocalSize(h) < RecordHeadSize(nType)) return reinterpret_cast<LONG_PTR>(row->pins);
      return Text(row->pinsOf != nullptr ? row->pinsOf(record.get(), row->pins) : row->pins);
    }
    case 5: return kAcqInterfaceVersion;
    case 6:
      if (row != nullptr && row->offer == TypeOffer::Never) return 0;
      if (row != nullptr && row->offer == TypeOffer::BoardClass) return Dap().lBoardClass == 1 ? 0 : -1;
      return 1;
    case 7: return 1;
    case 11: return (a == 1100 && (Dap().globals.lModeFlags & kModeIntPackets)) ? -2 : -1;
    case 15: return 0x80FFFF;
    case 16: return 0;
    case 101: return eDapPrivateT;
    default: return -1;
  }
}
