// Small routines of the program generator: raw values, FFT sizes, pipes
// by connection and pin, and the number text of the entry times.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gen.h"

namespace dap {

// The state is built on the first call and shared by all callers for the life of the program.
GenState& Gen() {
  static GenState state;
  return state;
}

// Turns a value with its unit into the raw number for the board. Integer units take lValue as it
// stands; the others convert dValue, so 2.5 volts at an LSB of 10.0 / 65536 become 16384.
int32_t lRawValue(const TDapValueUnit& item, bool clamp) {
  const RunTables& r = Run();
  double v = 0;
  bool integer = false;
  switch (item.nUnit) {
    case eDapUnitInt16: case eDapUnitInt32: case eDapUnitSamples: integer = true; break;
    // A step size of 0 gives 0 rather than a division by zero.
    case eDapUnitVolt: v = r.dAdLsb != 0 ? item.dValue / r.dAdLsb : 0; break;
    case eDapUnitVoltDA: v = r.dDaLsb != 0 ? item.dValue / r.dDaLsb : 0; break;
    // A frequency becomes the number of output values in one period: at a rate of 1000, 50 Hz
    // gives 20, the same as a period of 20 ms below.
    case eDapUnitHertz: v = item.dValue != 0 ? r.dOutputRateRun / item.dValue : 0; break;
    case eDapUnitPeriodMs: v = r.dOutputRateRun * item.dValue / 1000; break;
    default: break;
  }
  int64_t raw = item.lValue;
  if (!integer) {
    // Truncated toward zero; a value beyond 32 bits or not a number is held at the ends.
    if (!std::isfinite(v)) v = 0;
    // The limits are applied before the cast, since converting a double outside the integer's
    // range is undefined.
    v = std::clamp(std::trunc(v), -2147483648.0, 2147483647.0);
    raw = static_cast<int64_t>(v);
  }
  // On request the result is also held in the 16-bit range, and this covers the integer units too.
  if (clamp) raw = std::clamp<int64_t>(raw, -32768, 32767);
  return static_cast<int32_t>(raw);
}

// Counts how often n can be halved, which is the exponent of the largest power of two not above n:
// 1000 gives 9. The result stays between 2 and 11, or 13 when lFFTMode is at least 1; zero and
// negative sizes give 2.
int nFftExponent(int32_t n) {
  int k = 0;
  for (uint32_t m = n > 0 ? static_cast<uint32_t>(n) : 0; m > 1; m >>= 1) ++k;
  k = std::max(k, 2);
  return std::min(k, Dap().lFFTMode < 1 ? 11 : 13);
}

// The loop runs to the end, so of several pipes with the same id the last one is found; -1 means
// none.
int nPipeIndex(LONG id) {
  const std::vector<TDapPipe>& pipes = Run().pipes;
  int found = -1;
  for (size_t i = 0; i < pipes.size(); ++i)
    if (pipes[i].lPipeId == id) found = static_cast<int>(i);
  return found;
}

// Copies what describes the data, but not id, name, kind or word size, which stay the target's
// own. An unconnected or unknown pipe on either side leaves everything as it was.
void PipeDescCopy(LONG from, LONG to) {
  if (from < 0 || to < 0) return;
  int a = nPipeIndex(from), b = nPipeIndex(to);
  if (a < 0 || b < 0) return;
  const TDapPipe& s = Run().pipes[static_cast<size_t>(a)];
  TDapPipe& t = Run().pipes[static_cast<size_t>(b)];
  t.lPacketSize = s.lPacketSize;
  t.lXUnit = s.lXUnit;
  t.lYUnit = s.lYUnit;
  t.dXStart = s.dXStart;
  t.dXDelta = s.dXDelta;
  t.dYOffset = s.dYOffset;
  t.dYRange = s.dYRange;
  t.dRangeLow = s.dRangeLow;
  t.dRangeSpan = s.dRangeSpan;
  t.lChannels = s.lChannels;
}

// This has a side effect: naming the $BINOUT pipe takes one off lBinOutCount, so call it once for
// each output actually written.
std::string OutputPipeName(LONG id) {
  GenState& g = Gen();
  // The test for id >= 0 keeps an unconnected pin from matching a negative lBinOutPipeId.
  if (id == g.lBinOutPipeId && id >= 0) {
    --g.lBinOutCount;
    return "$BINOUT";
  }
  int i = nPipeIndex(id);
  return i < 0 ? std::string() : PipeName(Run().pipes[static_cast<size_t>(i)]);
}

// Writes two decimals without rounding to them, so 12.345 becomes "12.34". Below 1 it writes the
// first two digits after the leading zeros instead, so 0.00123 becomes "0.0012" and small times
// don't vanish.
char* DecimalText(double value, char* buffer) {
  // The digits of |value| with ten after the point; the separator is
  // whatever the run time writes between them.
  char digits[400];
  snprintf(digits, sizeof digits, "%.10f", std::isfinite(value) ? std::fabs(value) : 0.0);
  size_t point = 0;
  while (digits[point] >= '0' && digits[point] <= '9') ++point;
  const char* fraction = digits[point] != 0 ? digits + point + 1 : digits + point;
  char* out = buffer;
  if (value < 0) *out++ = '-';
  if (point == 1 && digits[0] == '0') {
    // The point lies before the first digit: 0, the point, the zeros up to
    // the first digit, then two digits.
    size_t zeros = 0;
    while (fraction[zeros] == '0') ++zeros;
    // For 0 all ten decimals count as zeros; resetting the count gives "0.00".
    if (fraction[zeros] == 0) zeros = 0;  // the value is 0
    *out++ = '0';
    *out++ = '.';
    for (size_t i = 0; i < zeros; ++i) *out++ = '0';
    // If the first digit is the tenth decimal there is none after it, and a '0' fills the place.
    for (size_t i = 0; i < 2; ++i) *out++ = fraction[zeros + i] != 0 ? fraction[zeros + i] : '0';
  } else {
    std::memcpy(out, digits, point);
    out += point;
    *out++ = '.';
    *out++ = fraction[0] != 0 ? fraction[0] : '0';
    *out++ = fraction[0] != 0 && fraction[1] != 0 ? fraction[1] : '0';
  }
  *out = 0;
  return buffer;
}

// The callers treat a negative id as a pin without a connection.
LONG PinId(const TDapBlockEntry& b, LPARAM pin) {
  return static_cast<LONG>(lHostMessage(ACQM_PINCONNECTION, reinterpret_cast<WPARAM>(b.hHostBlock), pin));
}

// The pointer leads into the pipe table and is good only until that table is changed, as by
// CompactPipes.
TDapPipe* PinPipe(const TDapBlockEntry& b, LPARAM pin) {
  LONG id = PinId(b, pin);
  if (id < 0) return nullptr;
  int i = nPipeIndex(id);
  return i < 0 ? nullptr : &Run().pipes[static_cast<size_t>(i)];
}

// A pipe without a name takes that of the pipe it links to, over several links if need be. The
// step limit ends a ring of links, and the result may then be empty.
std::string PipeName(const TDapPipe& p) {
  const std::vector<TDapPipe>& pipes = Run().pipes;
  const TDapPipe* r = &p;
  for (size_t steps = 0; r->szPipeName.empty() && r->lLink >= 0 && static_cast<size_t>(r->lLink) < pipes.size() &&
                         steps < pipes.size();
       ++steps)
    r = &pipes[static_cast<size_t>(r->lLink)];
  return r->szPipeName;
}

std::string PinName(const TDapBlockEntry& b, LPARAM pin) {
  const TDapPipe* p = PinPipe(b, pin);
  return p ? PipeName(*p) : std::string();
}

// Goes through OutputPipeName and so may lower lBinOutCount; PinName gives the name without that
// effect.
std::string PinOutName(const TDapBlockEntry& b, LPARAM pin) {
  LONG id = PinId(b, pin);
  return id < 0 ? std::string() : OutputPipeName(id);
}

void PinDescCopy(const TDapBlockEntry& b, LPARAM from, LPARAM to) { PipeDescCopy(PinId(b, from), PinId(b, to)); }

LONG InputCount(const TDapBlockEntry& b) {
  return static_cast<LONG>(lHostMessage(ACQM_INPUTCOUNT, reinterpret_cast<WPARAM>(b.hHostBlock), 0));
}

LONG OutputCount(const TDapBlockEntry& b) {
  return static_cast<LONG>(lHostMessage(ACQM_OUTPUTCOUNT, reinterpret_cast<WPARAM>(b.hHostBlock), 0));
}

// Titles longer than 64 characters are cut, as GetWindowTextA keeps the last byte for the zero.
std::string BlockTitle(HWND host) {
  char title[65] = {};
  GetWindowTextA(host, title, sizeof title);
  return title;
}

// An unconnected pin yields a blank stand-by pipe, so callers can read and write without a test.
// It is shared and cleared on each such call: nothing written to it lasts, and two references to
// it are the same object.
TDapPipe& gencmd::Pipe(const TDapBlockEntry& b, LPARAM pin) {
  static TDapPipe scratch;
  TDapPipe* p = PinPipe(b, pin);
  if (p != nullptr) return *p;
  scratch = TDapPipe{};
  return scratch;
}

const char* InsideText(int16_t mode) { return mode == 140 ? "INSIDE" : "OUTSIDE"; }

}  // namespace dap
