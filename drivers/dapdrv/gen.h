// The board program generator: turns the run's block list and pipe table
// into one DAPL program, sent line by line through DapCommand.
#pragma once

#include <string>

#include "catalogue.h"
#include "records.h"
#include "runtables.h"

namespace dap {

// State of one generation.
struct GenState {
  int nIP = 0, nOut = 0, nPro = 0, nFromPC = 0, nDAExp = 0;
  int daExpMin = 63, daExpMax = 0, digMin = 63, digMax = 0;
  bool needSH = false, needCTL0 = false, needCTL1 = false, needB3 = false, needB7 = false, needCJC = false;
  LONG lBinOutPipeId = -1;
  LONG lBinOutCount = 0;
  double dInTimeUs = 0, dOutTimeUs = 0, dInexactRate = 0;
  bool failed = false;  // a check refused the diagram
};
GenState& Gen();

// The program of the run. 0: a check failed, nothing was started and the
// texts are empty; else 1 when the program has an input, processing or
// output section (startText names them, ioText the input and output
// sections, each ending with CR LF), 0 when it has none.
int ProgramGenerate(std::string& startText, std::string& ioText);

// The names of the input and output sections of the run's program (what
// Pause stops and starts).
std::string& IoText();

// Utility routines.
int32_t lRawValue(const TDapValueUnit& item, bool clamp);
int nFftExponent(int32_t n);
int nPipeIndex(LONG id);
void PipeDescCopy(LONG from, LONG to);
std::string OutputPipeName(LONG id);
// The entry-time text: two digits after the point, more when the value is
// below one (0.05 gives 0.050). The buffer holds at least 400 bytes.
char* DecimalText(double value, char* buffer);
int fClockCheck(int nIn, int nOut);

// Pins of a block of the run (input pins 1000 + i, output pins 1100 + j).
LONG PinId(const TDapBlockEntry& b, LPARAM pin);
// The pipe at the pin; null when the pin is open.
TDapPipe* PinPipe(const TDapBlockEntry& b, LPARAM pin);
// A pipe's name in the program; a tied pipe without one of its own has
// the name of the pipe it is tied to.
std::string PipeName(const TDapPipe& p);
// The pipe's name; empty when the pin is open.
std::string PinName(const TDapBlockEntry& b, LPARAM pin);
// The name under which a command writes the pipe at the output pin.
std::string PinOutName(const TDapBlockEntry& b, LPARAM pin);
// Copies the descriptor of the pipe at one pin to the pipe at another.
void PinDescCopy(const TDapBlockEntry& b, LPARAM from, LPARAM to);
LONG InputCount(const TDapBlockEntry& b);
LONG OutputCount(const TDapBlockEntry& b);
// The block's title (its window text, at most 64 characters).
std::string BlockTitle(HWND host);
// "INSIDE" for the range mode 140, else "OUTSIDE".
const char* InsideText(int16_t mode);

// Sections (input, processing and output) and the per-block commands.
bool InputSection();
void ProcessingSection();
void OutputSection();
void CompactPipes();
void BlockCommands(LONG index);
void FreeTextEmit(const TDapBlockEntry& b, void* record);
void ExpressionEmit(const TDapBlockEntry& b, const TDapExpressionPars& e);
// Whether the expression block's term reads as one expression whose pin
// references name the block's inputs; else false with what is wrong, as
// the message says it.
bool ExpressionFits(const TDapExpressionPars& e, std::string* reason);

// The parts of the program that differ by block type (the catalogue names
// each type's functions). The section a block runs in, decided and counted
// from its record:
void ADChannelClassify(TDapBlockEntry& b, void* record);
void CounterClassify(TDapBlockEntry& b, void* record);
void QuadClassify(TDapBlockEntry& b, void* record);
void DAOutClassify(TDapBlockEntry& b, void* record);
void DigOutClassify(TDapBlockEntry& b, void* record);
void ThermoClassify(TDapBlockEntry& b, void* record);
void FreeClassify(TDapBlockEntry& b, void* record);
// What a block makes of the pipe into it:
void TransferConsumes(TDapPipe& p, void* record, bool& declare, std::string& suffix);
void DAOutConsumes(TDapPipe& p, void* record, bool& declare, std::string& suffix);
void DigOutConsumes(TDapPipe& p, void* record, bool& declare, std::string& suffix);
void SeparateConsumes(TDapPipe& p, void* record, bool& declare, std::string& suffix);
void PipeConsumes(TDapPipe& p, void* record, bool& declare, std::string& suffix);
// What a block makes of the pipe out of it:
ProducedPipe InputProduces(const void* record);
ProducedPipe SeparateProduces(const void* record);
ProducedPipe CounterProduces(const void* record);
ProducedPipe FFTProduces(const void* record);
ProducedPipe PulsecountProduces(const void* record);
ProducedPipe TimingProduces(const void* record);
ProducedPipe MathProduces(const void* record);
ProducedPipe StatProduces(const void* record);
// The variables and vectors of a block:
void PIDDeclares(LONG index, const TDapBlockEntry& b, void* record);
void PulsecountDeclares(LONG index, const TDapBlockEntry& b, void* record);
void ThermoDeclares(LONG index, const TDapBlockEntry& b, void* record);
void InterpolDeclares(LONG index, const TDapBlockEntry& b, void* record);
void FilterDeclares(LONG index, const TDapBlockEntry& b, void* record);
// The commands of a block in the processing section: the sources and the
// signal-processing blocks (gencmd_signal.cpp),
void WaveformCommands(LONG index, const TDapBlockEntry& b, void* record);
void LimitCommands(LONG index, const TDapBlockEntry& b, void* record);
void FFTCommands(LONG index, const TDapBlockEntry& b, void* record);
void AverageCommands(LONG index, const TDapBlockEntry& b, void* record);
void DecibelCommands(LONG index, const TDapBlockEntry& b, void* record);
void SkipCommands(LONG index, const TDapBlockEntry& b, void* record);
void PIDCommands(LONG index, const TDapBlockEntry& b, void* record);
void ThermoCommands(LONG index, const TDapBlockEntry& b, void* record);
void MathCommands(LONG index, const TDapBlockEntry& b, void* record);
void StatCommands(LONG index, const TDapBlockEntry& b, void* record);
void InterpolCommands(LONG index, const TDapBlockEntry& b, void* record);
void RangeCommands(LONG index, const TDapBlockEntry& b, void* record);
void FilterCommands(LONG index, const TDapBlockEntry& b, void* record);
void TransferCommands(LONG index, const TDapBlockEntry& b, void* record);
void FindMaxCommands(LONG index, const TDapBlockEntry& b, void* record);
void PWMCommands(LONG index, const TDapBlockEntry& b, void* record);
// the trigger, routing, output, counter and free blocks (gencmd_route.cpp).
void DAOutCommands(LONG index, const TDapBlockEntry& b, void* record);
void WaitCommands(LONG index, const TDapBlockEntry& b, void* record);
void AlarmCommands(LONG index, const TDapBlockEntry& b, void* record);
void DigOutCommands(LONG index, const TDapBlockEntry& b, void* record);
void ExtractCommands(LONG index, const TDapBlockEntry& b, void* record);
void CopyCommands(LONG index, const TDapBlockEntry& b, void* record);
void PrivateTCommands(LONG index, const TDapBlockEntry& b, void* record);
void LogicCommands(LONG index, const TDapBlockEntry& b, void* record);
void TimingCommands(LONG index, const TDapBlockEntry& b, void* record);
void PulsecountCommands(LONG index, const TDapBlockEntry& b, void* record);
void ExpressionCommands(LONG index, const TDapBlockEntry& b, void* record);
void MergeCommands(LONG index, const TDapBlockEntry& b, void* record);
void SeparateCommands(LONG index, const TDapBlockEntry& b, void* record);
void TGenCommands(LONG index, const TDapBlockEntry& b, void* record);
void TControlCommands(LONG index, const TDapBlockEntry& b, void* record);
void TLogicCommands(LONG index, const TDapBlockEntry& b, void* record);
void PeakCommands(LONG index, const TDapBlockEntry& b, void* record);
void CounterCommands(LONG index, const TDapBlockEntry& b, void* record);
void FreeCommands(LONG index, const TDapBlockEntry& b, void* record);
void QuadCommands(LONG index, const TDapBlockEntry& b, void* record);
void PipeCommands(LONG index, const TDapBlockEntry& b, void* record);

// Shorthands of the command groups.
namespace gencmd {
// The pipe of a pin, or a scratch record for an open pin, so that the
// descriptor rules can be written without a test at every line.
TDapPipe& Pipe(const TDapBlockEntry& b, LPARAM pin);
inline std::string N(const TDapBlockEntry& b, LPARAM pin) { return PinName(b, pin); }
inline const char* C(const std::string& s) { return s.c_str(); }
inline int Raw(const TDapValueUnit& v) { return lRawValue(v, true); }
template <class T>
T& As(void* record) {
  return *static_cast<T*>(record);
}
}  // namespace gencmd

}  // namespace dap
