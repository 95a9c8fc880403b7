// The block catalogue: one row per block type with what the parts of the
// driver look up by the type, the pin texts that follow the records, and
// GetInfo.
#include <cstddef>
#include <iterator>
#include <string>

#include "catalogue.h"
#include "dialogs.h"
#include "gen.h"
#include "recordcheck.h"
#include "recordfile.h"
#include "remote.h"

namespace dap {

namespace {

// Appends the pins 1..n: the letter and the number while the number is
// below letterBelow, the number alone after.
void AppendPins(std::string& text, char letter, int n, int letterBelow) {
  // Each pin ends with its own comma, so further pins or a semicolon can follow directly. An n of
  // zero or less appends nothing.
  for (int i = 1; i <= n; ++i) {
    // With letter 'A', n 11 and letterBelow 10 the text gains "A1," to "A9,", then "10,11,", so no
    // label grows beyond two characters for the counts of up to 32 used here.
    if (i < letterBelow) text += letter;
    text += std::to_string(i) + ",";
  }
}

// The lower bound is tested first, so the result lies within lo and hi as long as lo is not above
// hi. The pin functions use it to keep a count read from a record from growing the text without
// limit.
int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Views the raw record as T with no check of type or size. The caller must pass a record of the
// matching type that holds at least the fields read. BlockInfo checks the size before it calls a
// pin function, and the catalogue row pairs the function with the type. The reference is good only
// while the record stays locked.
template <class T>
const T& As(const void* record) {
  return *static_cast<const T*>(record);
}
// The pins by one bit of the record's flags.
template <class T, unsigned bit>
std::string ByFlag(const void* record, const char* set, const char* clear) {
  // The template argument is a mask, not a bit number: 1 tests the lowest bit and 2 the one above
  // it.
  return (As<T>(record).wFlags & bit) ? set : clear;
}

// The pin texts of the blocks whose pins follow their records (counts
// within their ranges).

std::string WaveformPins(const void* r, const char* pins) {
  // Waveform 5 has no inputs, so AM and FM drop out. Every other value keeps the row's own text.
  return As<TDapWaveformPars>(r).nWaveform == 5 ? ";A," : pins;
}

// The mode indexes the table directly, so the order of the texts is the numbering of the modes.
// Mode 6, for example, gives "rE,;Am,Ph,", one input and two outputs.
std::string FFTPins(const void* r, const char* pins) {
  static const char* const modes[] = {"rE,;rA,iA,", "rE,iE,;rA,iA,", "rE,iE,;rA,", "rE,iE,;rA,iA,",
                                      "rE,;Pw,",    "rE,;Am,",       "rE,;Am,Ph,", "rE,;Pw,",
                                      "rE,rA,;rC,iC,", "rE,rA,;Pw,rC,iC,", "E1,E2,;A,"};
  const int m = As<TDapFFTPars>(r).nFFTMode;
  // The bound 10 is the last index of the eleven texts and must move with the table. A mode
  // outside it, negative ones included, falls back to the row's text.
  return m >= 0 && m <= 10 ? modes[m] : pins;
}

// Kopieren and Private T.
std::string CopyPins(const void* r, const char*) {
  // Two catalogue rows share this function, so the record of Private T must hold wFlags and
  // nOutputs at the same places as TDapCopyPars.
  const auto& p = As<TDapCopyPars>(r);
  const bool triggers = p.wFlags & 1;
  // The semicolon parts the inputs from the outputs. With three outputs the result is
  // "E,;A1,A2,A3,", or "T,;T1,T2,T3," when bit 0 is set.
  std::string t = triggers ? "T,;" : "E,;";
  AppendPins(t, triggers ? 'T' : 'A', Clamp(p.nOutputs, 0, 32), 10);
  return t;
}

// Mask 2 set takes the input So away; clear gives the same text as the row's fixed pins.
std::string PIDPins(const void* r, const char*) { return ByFlag<TDapPIDPars, 2>(r, "X,;Y,", "X,So,;Y,"); }
// Bit 0 adds the third input Tr.
std::string PulsecountPins(const void* r, const char*) {
  return ByFlag<TDapPulsecountPars, 1>(r, "E,S,Tr,;A,", "E,S,;A,");
}

// The inputs E1 to En, then the output.
std::string InputsPins(int n) {
  std::string t;
  // Two inputs give "E1,E2,;A,". A count of zero or less leaves ";A,", which is also the fixed
  // text of the rows that use this.
  AppendPins(t, 'E', Clamp(n, 0, 32), 10);
  return t + ";A,";
}
// Expression and Merge keep their counts in different records, so each reads its own type and
// shares only the building of the text.
std::string ExpressionPins(const void* r, const char*) { return InputsPins(As<TDapExpressionPars>(r).nInputs); }
std::string MergePins(const void* r, const char*) { return InputsPins(As<TDapMergePars>(r).nInputs); }

// Mask 2 adds the second input Of.
std::string ThermoPins(const void* r, const char*) { return ByFlag<TDapThermoPars, 2>(r, "E,Of,;A,", "E,;A,"); }

// The pins depend on the function first. The flag is looked at for function 364 alone, so bit 0
// set under another function changes nothing here.
std::string MathPins(const void* r, const char*) {
  const auto& p = As<TDapMathPars>(r);
  if (p.nFunctionId == 361) return "rE,iE,;A,";
  // The same two inputs as 361, but with two outputs, AM and PH.
  if (p.nFunctionId == 363) return "rE,iE,;AM,PH,";
  if (p.nFunctionId == 364 && (p.wFlags & 1)) return "E,T,;A,";
  return "E,;A,";
}

// Bit 0 adds a second output S, after the semicolon; the input stays as it is.
std::string StatPins(const void* r, const char*) { return ByFlag<TDapStatPars, 1>(r, "E,;A,S,", "E,;A,"); }

std::string SeparatePins(const void* r, const char*) {
  std::string t = "E,;";
  // The input is fixed and only the outputs are counted: two give "E,;A1,A2,", and zero leaves
  // "E,;", the row's own text.
  AppendPins(t, 'A', Clamp(As<TDapSeparatePars>(r).nOutputs, 0, 32), 10);
  return t;
}

// Bit 0 set gives the generator an input E; clear leaves it with the output alone.
std::string TGenPins(const void* r, const char*) { return ByFlag<TDapTGenPars, 1>(r, "E,;T,", ";T,"); }

// Labels stay two characters long by keeping only the last digit of the number, where AppendPins
// would drop the letter instead.
std::string TLogicPins(const void* r, const char*) {
  std::string t;
  const int n = Clamp(As<TDapTLogicPars>(r).nInputs, 0, 32);
  // Twelve inputs give T1 to T9, then T0, T1 and T2. Labels repeat from the eleventh on, so a pin
  // is told by its position and not by its label.
  for (int i = 1; i <= n; ++i) t += "T" + std::to_string(i % 10) + ",";
  return t + ";T,";
}

// Source 436 takes a power and a complex pair in place of the two complex inputs; the outputs Am
// and Ph are the same in both texts.
std::string TransferPins(const void* r, const char* pins) {
  return As<TDapTransferPars>(r).nSourceId == 436 ? "Pw,rC,iC,;Am,Ph," : pins;
}

// The trigger pins come last on each side, and the numbering runs on through them. Three inputs
// with one trigger input and two outputs with one trigger output give "E1,E2,T3,;A1,T2,".
std::string FreePins(const void* r, const char*) {
  const auto& p = As<TDapFreePars>(r);
  // Both sides are held to 0 to 8, whatever the record says, before the loops run.
  const int in = Clamp(p.nInputs, 0, 8), out = Clamp(p.nOutputs, 0, 8);
  std::string t;
  for (int i = 1; i <= in; ++i) {
    // The first in - nTrigInputs pins get E and the rest T. With in 3 and one trigger input, pins
    // 1 and 2 pass the test and pin 3 does not. A trigger count as large as in, or larger, makes
    // them all T.
    if (i < 9) t += i <= in - p.nTrigInputs ? 'E' : 'T';
    t += std::to_string(i) + ",";
  }
  t += ";";
  for (int j = 1; j <= out; ++j) {
    // The same split for the outputs, with A for the plain ones.
    if (j < 9) t += j <= out - p.nTrigOutputs ? 'A' : 'T';
    t += std::to_string(j) + ",";
  }
  return t;
}

std::string QuadPins(const void* r, const char*) {
  const int n = As<TDapQuadPars>(r).nChannels;
  // A channel count outside 1 to 4 yields no pins at all instead of being clamped to the nearest
  // bound as in the other functions.
  if (n < 1 || n > 4) return ";";
  std::string t = ";";
  // Two channels give ";A1,A2,". The count is at most 4, so each pin keeps its letter.
  AppendPins(t, 'A', n, 10);
  return t;
}

// Bit 0 adds a second output S, as in StatPins.
std::string FindMaxPins(const void* r, const char*) { return ByFlag<TDapFindMaxPars, 1>(r, "E,;A,S,", "E,;A,"); }
// Here bit 0 adds an input S, before the semicolon, and not an output.
std::string PWMPins(const void* r, const char*) { return ByFlag<TDapPWMPars, 1>(r, "E,S,;A,", "E,;A,"); }

// The variable tails: interpolation points (X, Y f32), filter
// coefficients (i16) and the free block's text.
constexpr TailLayout kPointsTail{offsetof(TDapInterpolPars, nPoints), 8, kMaxInterpolPoints};
// A tail of n coefficients takes 2 * n bytes, where n is read from nCoeffs in the head. The offset
// is taken from the struct, so it follows when fields move.
constexpr TailLayout kCoeffsTail{offsetof(TDapFilterPars, nCoeffs), 2, kMaxFilterCoeffs};
// One byte for each character, with the count in nTextLen. The last value marks the tail as text.
constexpr TailLayout kTextTail{offsetof(TDapFreePars, nTextLen), 1, kMaxFreeText, true};

// For rows whose answer to item 6 depends on the board in use; BlockInfo looks at the board class
// on each call.
constexpr TypeOffer kBoard = TypeOffer::BoardClass;

// One row per block type, in the order of the type numbers.
constexpr TDapTypeRow kTypes[] = {
    {.type = eDapWaveform, .longName = "Generator", .shortName = "Generator", .pins = "AM,FM,;A,",
     .pinsOf = WaveformPins,
     .record = &kWaveformDefaults, .fields = &kWaveformFields,
     .keys = &kWaveformKeys, .dialog = "waveform", .dialogProc = WaveformDlg,
     .commands = WaveformCommands},
    {.type = eDapDAOut, .longName = "D/A-Kanal", .shortName = "D/A", .pins = "E,;", .offer = kBoard,
     .record = &kDAOutDefaults, .fields = &kDAOutFields, .afterRead = DAOutAfterRead, .rules = DAOutRules,
     .keyGroup = &kOutputGroupKeys, .keys = &kDAOutKeys, .dialog = "dachannel", .dialogProc = DAOutDlg,
     .classify = DAOutClassify, .consumes = DAOutConsumes, .commands = DAOutCommands},
    {.type = eDapADChannel, .longName = "A/D-Kanal", .shortName = "A/D", .pins = ";A,",
     .record = &kADChannelDefaults, .fields = &kADChannelFields, .afterRead = ADChannelAfterRead,
     .rules = ADChannelRules,
     .keyGroup = &kInputGroupKeys, .keys = &kADChannelKeys, .dialog = "adchannel", .dialogProc = ADChannelDlg,
     .outputs = OutputPipes::FromAD, .classify = ADChannelClassify, .produces = InputProduces},
    {.type = eDapLimit, .longName = "Grenzwert", .shortName = "Grenzwert", .pins = "E,;T,",
     .record = &kLimitDefaults, .fields = &kLimitFields, .rules = LimitRules,
     .keys = &kLimitKeys, .dialog = "limit", .dialogProc = LimitDlg,
     .commands = LimitCommands},
    {.type = eDapWait, .longName = "Warten", .shortName = "Warten", .pins = "E,T,;A,",
     .record = &kWaitDefaults, .fields = &kWaitFields,
     .keys = &kWaitKeys, .dialog = "wait", .dialogProc = WaitDlg,
     .commands = WaitCommands},
    {.type = eDapFFT, .longName = "FFT", .shortName = "FFT", .pins = "E,;A,", .pinsOf = FFTPins,
     .record = &kFFTDefaults, .fields = &kFFTFields, .afterRead = FFTAfterRead,
     .keys = &kFFTKeys, .dialog = "fft", .dialogProc = FftDlg,
     .produces = FFTProduces, .commands = FFTCommands},
    {.type = eDapAverage, .longName = "Mittelung", .shortName = "Mittelung", .pins = "E,;A,",
     .record = &kAverageDefaults, .fields = &kAverageFields, .afterRead = AverageAfterRead,
     .keys = &kAverageKeys, .dialog = "average", .dialogProc = AverageDlg,
     .commands = AverageCommands},
    {.type = eDapAlarm, .longName = "Alarmbit", .shortName = "Alarm", .pins = "E,;",
     .record = &kAlarmDefaults, .fields = &kAlarmFields,
     .keys = &kAlarmKeys, .dialog = "alarm", .dialogProc = AlarmDlg,
     .commands = AlarmCommands},
    {.type = eDapDigOut, .longName = "Digitalausgang", .shortName = "Dig-Aus", .pins = "E,;", .offer = kBoard,
     .record = &kDigOutDefaults, .fields = &kDigOutFields,
     .keyGroup = &kOutputGroupKeys, .keys = &kDigOutKeys, .dialog = "digout", .dialogProc = DigOutDlg,
     .classify = DigOutClassify, .consumes = DigOutConsumes, .commands = DigOutCommands},
    {.type = eDapDigIn, .longName = "Digitaleingang", .shortName = "Dig-Ein", .pins = ";A,", .offer = kBoard,
     .record = &kDigInDefaults, .fields = &kDigInFields,
     .keyGroup = &kInputGroupKeys, .keys = &kDigInKeys, .dialog = "digin", .dialogProc = DigInDlg,
     .category = eDapCatInput, .produces = InputProduces},
    {.type = eDapDecibel, .longName = "Dezibelskalierung", .shortName = "Dezibel", .pins = "E,;db,",
     .record = &kDecibelDefaults, .fields = &kDecibelFields,
     .keys = &kDecibelKeys, .dialog = "decibel", .dialogProc = DecibelDlg,
     .commands = DecibelCommands},
    {.type = eDapSkip, .longName = "Abschnitt", .shortName = "Abschnitt", .pins = "E,;A,",
     .record = &kSkipDefaults, .fields = &kSkipFields, .afterRead = SkipAfterRead,
     .keys = &kSkipKeys, .dialog = "skip", .dialogProc = SkipDlg,
     .commands = SkipCommands},
    {.type = eDapExtract, .longName = "Bitauswahl", .shortName = "Bit", .pins = "E,;B,",
     .record = &kExtractDefaults, .fields = &kExtractFields,
     .keys = &kExtractKeys, .dialog = "extract", .dialogProc = ExtractDlg,
     .commands = ExtractCommands},
    {.type = eDapCopy, .longName = "Kopieren", .shortName = "Kopieren", .pins = "E,;", .pinsOf = CopyPins,
     .record = &kCopyDefaults, .fields = &kCopyFields,
     .dialog = "copy", .dialogProc = CopyDlg,
     .outputs = OutputPipes::TiedTriggers, .commands = CopyCommands},
    {.type = eDapPID, .longName = "PID-Regler", .shortName = "PID", .pins = "X,So,;Y,", .pinsOf = PIDPins,
     .record = &kPIDDefaults, .fields = &kPIDFields,
     .keys = &kPIDKeys, .dialog = "pid", .dialogProc = PidDlg,
     .declares = PIDDeclares, .commands = PIDCommands},
    {.type = eDapLogic, .longName = "Digitaltrigger", .shortName = "D-Trigger", .pins = "E,;T,", .offer = kBoard,
     .record = &kLogicDefaults, .fields = &kLogicFields,
     .keys = &kLogicKeys, .dialog = "logic", .dialogProc = LogicDlg,
     .commands = LogicCommands},
    {.type = eDapTiming, .longName = "Triggerzeittakt", .shortName = "T-Zeittakt", .pins = "T,;A,",
     .record = &kTimingDefaults, .fields = &kTimingFields,
     .keys = &kTimingKeys, .dialog = "timing", .dialogProc = TimingDlg,
     .produces = TimingProduces, .commands = TimingCommands},
    {.type = eDapPulsecount, .longName = "Pulsz\xe4hler", .shortName = "Pulse", .pins = "E,S,;A,",
     .pinsOf = PulsecountPins,
     .record = &kPulsecountDefaults, .fields = &kPulsecountFields,
     .keys = &kPulsecountKeys, .dialog = "pulsecount", .dialogProc = PulsecountDlg,
     .produces = PulsecountProduces, .declares = PulsecountDeclares, .commands = PulsecountCommands},
    {.type = eDapExpression, .longName = "Berechnungsterm", .shortName = "Term", .pins = ";A,",
     .pinsOf = ExpressionPins,
     .record = &kExpressionDefaults, .fields = &kExpressionFields, .afterRead = ExpressionAfterRead,
     .keys = &kExpressionKeys, .dialog = "expression", .dialogProc = ExpressionDlg,
     .commands = ExpressionCommands},
    {.type = eDapThermo, .longName = "Thermoelement", .shortName = "Thermo", .pins = "E,;A,", .pinsOf = ThermoPins,
     .record = &kThermoDefaults, .fields = &kThermoFields, .rules = ThermoRules,
     .keys = &kThermoKeys, .dialog = "thermo", .dialogProc = ThermoDlg,
     .classify = ThermoClassify, .declares = ThermoDeclares, .commands = ThermoCommands},
    {.type = eDapMath, .longName = "Mathematik", .shortName = "Math", .pins = "E,;A,", .pinsOf = MathPins,
     .record = &kMathDefaults, .fields = &kMathFields,
     .keys = &kMathKeys, .dialog = "math", .dialogProc = MathDlg,
     .produces = MathProduces, .commands = MathCommands},
    {.type = eDapStat, .longName = "Statistik", .shortName = "Statistik", .pins = "E,;A,", .pinsOf = StatPins,
     .record = &kStatDefaults, .fields = &kStatFields,
     .keys = &kStatKeys, .dialog = "stat", .dialogProc = StatDlg,
     .produces = StatProduces, .commands = StatCommands},
    {.type = eDapInterpol, .longName = "Interpolation", .shortName = "Interpol", .pins = "E,;A,",
     .record = &kInterpolDefaults, .fields = &kInterpolFields, .tail = kPointsTail, .rules = InterpolRules,
     .dialog = "interpol", .dialogProc = InterpolDlg,
     .declares = InterpolDeclares, .commands = InterpolCommands},
    {.type = eDapMerge, .longName = "Sammeln", .shortName = "Sammeln", .pins = ";A,", .pinsOf = MergePins,
     .record = &kMergeDefaults, .fields = &kMergeFields,
     .dialog = "merge", .dialogProc = MergeDlg,
     .commands = MergeCommands},
    {.type = eDapSeparate, .longName = "Verteilen", .shortName = "Verteilen", .pins = "E,;", .pinsOf = SeparatePins,
     .record = &kSeparateDefaults, .fields = &kSeparateFields,
     .dialog = "separate", .dialogProc = SeparateDlg,
     .consumes = SeparateConsumes, .produces = SeparateProduces, .commands = SeparateCommands},
    {.type = eDapTGen, .longName = "Triggergenerator", .shortName = "T-Gen", .pins = ";T,", .pinsOf = TGenPins,
     .record = &kTGenDefaults, .fields = &kTGenFields,
     .keys = &kTGenKeys, .dialog = "tgen", .dialogProc = TGenDlg,
     .commands = TGenCommands},
    {.type = eDapTControl, .longName = "Triggerkontrolle", .shortName = "T-Control", .pins = "T,;T,",
     .record = &kTControlDefaults, .fields = &kTControlFields,
     .keys = &kTControlKeys, .dialog = "tcontrol", .dialogProc = TControlDlg,
     .commands = TControlCommands},
    {.type = eDapTLogic, .longName = "Triggerlogik", .shortName = "T-Logik", .pins = ";T,", .pinsOf = TLogicPins,
     .record = &kTLogicDefaults, .fields = &kTLogicFields,
     .keys = &kTLogicKeys, .dialog = "tlogic", .dialogProc = TLogicDlg,
     .commands = TLogicCommands},
    {.type = eDapPeak, .longName = "Spitzenwerte", .shortName = "Spitzen", .pins = "E,;T,",
     .record = &kPeakDefaults, .fields = &kPeakFields,
     .keys = &kPeakKeys, .dialog = "peak", .dialogProc = PeakDlg,
     .commands = PeakCommands},
    {.type = eDapRange, .longName = "Bereichsgrenzen", .shortName = "Bereich", .pins = "E,;A,",
     .record = &kRangeDefaults, .fields = &kRangeFields,
     .keys = &kRangeKeys, .dialog = "Range", .dialogProc = RangeDlg,
     .commands = RangeCommands},
    {.type = eDapFilter, .longName = "FIR-Filter", .shortName = "Filter", .pins = "E,;A,",
     .record = &kFilterDefaults, .fields = &kFilterFields, .tail = kCoeffsTail, .rules = FilterRules,
     .keys = &kFilterKeys, .dialog = "filter", .dialogProc = FilterDlg,
     .declares = FilterDeclares, .commands = FilterCommands},
    {.type = eDapTransfer, .longName = "Transferfunktion", .shortName = "Transfer", .pins = "rE,iE,rA,iA,;Am,Ph,",
     .pinsOf = TransferPins,
     .record = &kTransferDefaults, .fields = &kTransferFields,
     .keys = &kTransferKeys, .dialog = "transfer", .dialogProc = TransferDlg,
     .consumes = TransferConsumes, .commands = TransferCommands},
    {.type = eDapCounter, .longName = "Counter/Timer", .shortName = "Counter", .pins = ";A,", .offer = kBoard,
     .record = &kCounterDefaults, .fields = &kCounterFields,
     .keyGroup = &kInputGroupKeys, .keys = &kCounterKeys, .dialog = "counter", .dialogProc = CounterDlg,
     .classify = CounterClassify, .produces = CounterProduces, .commands = CounterCommands},
    {.type = eDapPrivateT, .longName = "Private T", .shortName = "Private T", .pins = "E,;", .pinsOf = CopyPins,
     .offer = TypeOffer::Never,
     .record = &kPrivateTDefaults,
     .outputs = OutputPipes::Tied, .commands = PrivateTCommands},
    {.type = eDapFree, .longName = "Frei", .shortName = "Frei", .pins = ";", .pinsOf = FreePins,
     .record = &kFreeDefaults, .fields = &kFreeFields, .tail = kTextTail, .afterRead = FreeAfterRead,
     .rules = FreeRules,
     .dialog = "free", .dialogProc = FreeDlg,
     .classify = FreeClassify, .commands = FreeCommands},
    {.type = eDapStatus, .longName = "Status", .shortName = "Status", .pins = ";A,",
     .record = &kStatusDefaults, .fields = &kStatusFields,
     .keys = &kStatusKeys, .dialog = "status", .dialogProc = StatusDlg,
     .category = eDapCatNone},
    {.type = eDapQuad, .longName = "Quadraturdecoder", .shortName = "Quad-In", .pins = ";", .pinsOf = QuadPins,
     .offer = kBoard,
     .record = &kQuadDefaults, .fields = &kQuadFields,
     .keyGroup = &kInputGroupKeys, .keys = &kQuadKeys, .dialog = "quad", .dialogProc = QuadDlg,
     .classify = QuadClassify, .produces = CounterProduces, .commands = QuadCommands},
    {.type = eDapPipe, .longName = "Pipeinfo", .shortName = "Pipe", .pins = "E,;A,",
     .record = &kPipeDefaults, .fields = &kPipeFields, .afterRead = PipeAfterRead,
     .keys = &kPipeKeys, .dialog = "pipe", .dialogProc = PipeDlg,
     .outputs = OutputPipes::Tied, .category = eDapCatNone, .consumes = PipeConsumes, .commands = PipeCommands},
    {.type = eDapFindMax, .longName = "Maximalwert", .shortName = "Maximalwert", .pins = "E,;A,",
     .pinsOf = FindMaxPins,
     .record = &kFindMaxDefaults, .fields = &kFindMaxFields,
     .keys = &kFindMaxKeys, .dialog = "findmax", .dialogProc = FindMaxDlg,
     .commands = FindMaxCommands},
    {.type = eDapFile, .longName = "Datei", .shortName = "Datei", .pins = "E,;", .offer = TypeOffer::Never,
     .category = eDapCatNone},
    {.type = eDapPWM, .longName = "PWM", .shortName = "PWM", .pins = "E,;A,", .pinsOf = PWMPins,
     .record = &kPWMDefaults, .fields = &kPWMFields,
     .keys = &kPWMKeys, .dialog = "pwm", .dialogProc = PWMDlg,
     .commands = PWMCommands},
    {.type = eDapDiscard, .longName = "Verwerfen", .shortName = "Verwerfen", .pins = "E,;",
     .category = eDapCatNone},
};

// TypeRow finds a row by subtraction, so row i must describe type kDapFirstType + i. A row in the
// wrong place stops the build here, where it would otherwise answer with another type's names,
// record and commands.
constexpr bool RowsInTypeOrder() {
  for (int i = 0; i < kDapTypeCount; ++i)
    if (kTypes[i].type != kDapFirstType + i) return false;
  return true;
}
// The size is tested first, so with a row missing the && ends before the loop can index past the
// table. A new type needs its row and the matching kDapTypeCount together.
static_assert(std::size(kTypes) == kDapTypeCount && RowsInTypeOrder());

// Keeps the text in the driver's state and returns a pointer into it, because the argument is
// often a temporary that is gone once the call ends. The next call overwrites the same string, so
// a caller must copy the text before it asks for another.
LONG_PTR Text(const std::string& text) {
  Dap().infoText = text;
  return reinterpret_cast<LONG_PTR>(Dap().infoText.c_str());
}

}  // namespace

// The row belongs to the constant table, so the pointer stays valid and nobody frees it. The first
// type maps to index 0; the range test must come before the subtraction is used, since any number
// can arrive from outside.
const TDapTypeRow* TypeRow(LONG type) {
  return type >= kDapFirstType && type <= kDapLastType ? &kTypes[type - kDapFirstType] : nullptr;
}

// The result is never null, so it can go straight into a text; callers who must tell an unknown
// type apart can use TypeRow.
const char* BlockTypeName(LONG type) {
  const TDapTypeRow* row = TypeRow(type);
  return row != nullptr ? row->longName : "";
}

}  // namespace dap

using namespace dap;

// The item number picks the question, and the result is either a number or a pointer cast to
// LONG_PTR. The handle is read for item 4 only and a for item 11 only. An item that is not listed
// answers -1.
LONG_PTR dap::BlockInfo(LONG nType, LONG nItem, HLOCAL h, LONG a) {
  // May be null here, since some items do not depend on a type. Each case that uses the row tests
  // it first.
  const TDapTypeRow* row = TypeRow(nType);
  switch (nItem) {
    case 1: return kDapTypeCount;
    case 2:
      if (row == nullptr) return -1;
      // The name is put together on each call, so it goes through Text and lasts only until the
      // next text answer.
      return Text(DapString(1000) + "-" + row->longName);
    // Points into the constant catalogue, so unlike the name of item 2 it outlasts later calls.
    case 3: return row != nullptr ? reinterpret_cast<LONG_PTR>(row->shortName) : -1;
    // Answers with the pins of one block if its record can be read, else with the fixed pins of
    // its type. Only an unknown type gives -1.
    case 4: {
      if (row == nullptr) return -1;
      // Datei and Verwerfen own no record.
      if (h == nullptr || RecordHeadSize(nType) == 0) return reinterpret_cast<LONG_PTR>(row->pins);
      // The lock object lives to the end of this case, so the pin function has finished reading
      // and Text has stored the result before it is destroyed.
      RecordLock<const char> record(h);
      // The pin functions cast the record without a check of their own, so a block smaller than
      // the type's head must stop here. LocalSize returns 0 when it fails, which also ends in the
      // fixed pins.
      if (!record || LocalSize(h) < RecordHeadSize(nType)) return reinterpret_cast<LONG_PTR>(row->pins);
      // Types without a pin function pass their fixed text through Text as well, so this answer
      // sits in the shared string too.
      return Text(row->pinsOf != nullptr ? row->pinsOf(record.get(), row->pins) : row->pins);
    }
    case 5: return kAcqInterfaceVersion;
    // The file block gives 0 on any board. The D/A output gives 0 on a board of class 1 and -1 on
    // others, and the A/D channel gives 1. A type outside the catalogue also falls through to 1,
    // so this item does not show whether a type exists.
    case 6:
      if (row != nullptr && row->offer == TypeOffer::Never) return 0;
      if (row != nullptr && row->offer == TypeOffer::BoardClass) return Dap().lBoardClass == 1 ? 0 : -1;
      return 1;
    case 7: return 1;
    // -2 needs both the argument 1100 and the mode flag; either one alone gives -1, the same as an
    // unknown item.
    case 11: return (a == 1100 && (Dap().globals.lModeFlags & kModeIntPackets)) ? -2 : -1;
    case 15: return 0x80FFFF;
    case 16: return 0;
    // Hands out the number of the type whose row is marked Never, so a caller can learn it
    // although item 6 answers 0 for it.
    case 101: return eDapPrivateT;
    default: return -1;
  }
}
