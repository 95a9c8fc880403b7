// The processing and output sections of the board program and the pipe
// tables the cycle transfer reads and writes with.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gen.h"

namespace dap {

namespace {

// Words of one FSMERGE block: the largest divisor of the packet's word
// count not above 4096 that holds whole values.
long MergeBlockSize(const TDapPipe& p) {
  // A value takes bWordSize / 2 words, so 3000 values of 4 bytes make a total of 6000 words. An
  // empty packet or a word size under 2 gives the fixed size 1024.
  const long w = p.bWordSize / 2;
  const long total = static_cast<long>(p.lPacketSize) * w;
  if (total <= 0 || w <= 0) return 1024;
  // The search starts at the first divisor whose quotient is below 4096: 6000 words start at d = 2
  // and give 3000 at once.
  long d = total / 4096 + 1;
  long size = total / d;
  // A size counts when d divides the total without remainder and the block ends on a value
  // boundary. 4097 values of two words are 8194 words: d starts at 3 and stops at 17 with 482
  // words.
  for (int steps = 0; size * d != total || size % w != 0; ++steps) {
    // A total with few divisors could keep the loop going up to d = total / w, so after 1000 steps
    // it settles for 1024.
    if (steps >= 1000) return 1024;
    ++d;
    size = total / d;
  }
  return size;
}

void ColdJunction() {
  // The factor turns raw A/D steps into steps of 0.001, as a fraction over 32767, with 0.5 added
  // to round. With dAdLsb at 10.0 / 65536 it comes to 4999.85 and is sent as 5000.
  const long factor = static_cast<long>(32767 * Run().dAdLsb / 0.001 + 0.5);
  DapCommand("  PCJC1 = PCJC0 * %ld / %d\r\n", factor, 32767);
  DapCommand("  INTERP (PCJC1, XCJC, YCJC, PCJC2)\r\n");
  DapCommand("  PCJC3 = PCJC2 / 10\r\n");
  DapCommand("  PVALUE (PCJC3, VCJC)\r\n");
}

void FromHost() {
  RunTables& r = Run();
  // The table is rebuilt from nothing on each call, in the same order in which the pipe names go
  // into the command.
  r.binIn.clear();
  DapCommand(Gen().nFromPC == 1 ? "  SEPARATE ($BININ" : "  SEPARATEF ($BININ");
  for (const TDapPipe& p : r.pipes) {
    if (p.bKind != kPipeFromHost) continue;
    DapCommand(",%s", PipeName(p).c_str());
    // The table gets a copy, and RawScaling is handed that copy rather than the entry in pipes.
    r.binIn.push_back(p);
    RawScaling(r.binIn.back());
  }
  DapCommand(")\r\n");
}

void ToHost() {
  const RunTables& r = Run();
  const GenState& g = Gen();
  // With one pipe left for the host no merging of several pipes is needed, so the pipe is looked
  // up by lBinOutPipeId and sent on alone.
  if (g.lBinOutCount == 1) {
    for (const TDapPipe& p : r.pipes) {
      if (p.lPipeId != g.lBinOutPipeId) continue;
      // COPY serves 2-byte values, and A/D pipes whose channel count equals nIP; any other single
      // pipe goes through MERGE.
      const bool copy = ((p.lPipeFlags & kPipeFromAD) && g.nIP == p.lChannels) || p.bWordSize == 2;
      DapCommand(copy ? "  COPY(%s, $BINOUT)\r\n" : "  MERGE(%s, $BINOUT)\r\n", PipeName(p).c_str());
      break;
    }
    return;
  }
  const bool fsmerge = (Dap().lBoardFlags & kBoardFSMerge) != 0;
  // FSMERGE takes a block size after each pipe name, MERGEF takes names alone. Every entry ends
  // with a comma, which the closing " $BINOUT)" relies on.
  DapCommand(fsmerge ? "  FSMERGE(\"NO_HEADER\"," : "  MERGEF (");
  for (const TDapPipe& p : r.pipes) {
    if (p.bKind != kPipeToHost) continue;
    if (fsmerge)
      DapCommand("%s, %ld,", PipeName(p).c_str(), MergeBlockSize(p));
    else
      DapCommand("%s,", PipeName(p).c_str());
  }
  DapCommand(" $BINOUT)\r\n");
}

}  // namespace

// The order matters: the block commands run before the test of lBinOutCount, because
// OutputPipeName lowers that count when a block writes straight into $BINOUT. If the count has
// reached 0 by then, ToHost has nothing left to send and is skipped.
void ProcessingSection() {
  RunTables& r = Run();
  GenState& g = Gen();
  DapCommand("PDEF PRO\r\n");
  if (g.needCJC) ColdJunction();
  for (size_t i = 0; i < r.blocks.size(); ++i) {
    PipeDrain(Dap().hSysOut, true);
    BlockCommands(static_cast<LONG>(i));
  }
  if (g.nFromPC != 0) FromHost();
  if (g.lBinOutCount != 0) ToHost();
  DapCommand("END\r\n");
}

// Writes one SET line for each clocked output block, then the time, cycle and update settings. The
// SET lines are counted on the way, since the digital outputs and the clock check depend on the
// count.
void OutputSection() {
  const DapModule& d = Dap();
  const RunTables& r = Run();
  GenState& g = Gen();
  DapCommand("ODEF OUT %d\r\n", g.nOut);
  if (d.globals.lOutputWait > 0) DapCommand("OUTPUTWAIT %d\r\n", static_cast<int>(d.globals.lOutputWait));
  int lines = 0;
  for (const TDapBlockEntry& b : r.blocks) {
    if (b.lType == eDapDAOut) {
      RecordLock<TDapDAOutPars> p(b.hParams);
      // Bit 0 marks an output that takes part in the output section; blocks without it, or whose
      // record can't be locked, get no SET line and aren't counted.
      if (!p || !(p->wFlags & 1)) continue;
      // Bit 3 selects the B form; otherwise bit 2 chooses between A1 and A0.
      if (p->wFlags & 8)
        DapCommand("  SET OP%d B\r\n", p->nOutputNo);
      else
        DapCommand("  SET OP%d A%d\r\n", p->nOutputNo, (p->wFlags & 4) ? 1 : 0);
      ++lines;
    } else if (b.lType == eDapDigOut) {
      RecordLock<TDapDigOutPars> p(b.hParams);
      if (!p || !(p->wFlags & 1)) continue;
      // A digital output is numbered by the SET lines written so far, so after two analog lines it
      // becomes OP2. The order of the blocks therefore decides the number.
      DapCommand("  SET OP%d B\r\n", lines);
      ++lines;
    }
  }
  // This has to follow the loop, as it needs the final number of SET lines.
  if (g.nDAExp != 0) fClockCheck(1, lines * g.nDAExp * 4);
  // DecimalText is given no buffer size. The largest double has 309 digits before the point, which
  // fits here with sign, point and decimals.
  char text[400];
  DapCommand("  TIME %s\r\n", DecimalText(g.dOutTimeUs, text));
  const uint32_t mode = d.globals.lModeFlags;
  // Both the flag and a positive count are required; the default count of -1 writes no CYCLE line.
  if (d.globals.lCycleValues > 0 && (mode & kModeCyclic)) DapCommand("  CYCLE %ld\r\n", static_cast<long>(d.globals.lCycleValues));
  if (mode & kModeBurst) DapCommand("  UPDATE BURST\r\n");
  if (mode & kModeContinuous) DapCommand("  UPDATE CONTINUOUS\r\n");
  if (mode & kModeExtOutClock) DapCommand("  CLOCK EXTERNAL\r\n");
  DapCommand("END\r\n");
}

// Reduces the pipe table to the pipes that go to the host, keeping their order. Indexes and
// pointers into the old table, such as results of nPipeIndex or PinPipe and the lLink values
// PipeName follows, don't fit the new one.
void CompactPipes() {
  RunTables& r = Run();
  std::vector<TDapPipe> toHost;
  for (TDapPipe& p : r.pipes) {
    if (p.bKind != kPipeToHost) continue;
    toHost.push_back(std::move(p));
    RawScaling(toHost.back());
  }
  r.pipes = std::move(toHost);
}

// Looks up the block's type and hands its locked record to the command writer of that type. A type
// without a row or writer, or a record that can't be locked, adds nothing to the program.
void BlockCommands(LONG index) {
  const TDapBlockEntry& b = Run().blocks[static_cast<size_t>(index)];
  const TDapTypeRow* row = TypeRow(b.lType);
  if (row == nullptr || row->commands == nullptr) return;
  // The lock has to last through the call below, which works on the record's memory directly.
  RecordLock<char> rec(b.hParams);
  if (!rec) return;
  row->commands(index, b, rec.get());
}

namespace {

// The text with pin references replaced by pipe names: a reference is one
// of the letters, then a digit 1..8 (a pin beyond the block's pins names
// no pipe and is left out).
void SendWithPins(const char* text, size_t length, const TDapBlockEntry& b, const char* inputs, const char* outputs,
                  LONG nInputs, LONG nOutputs) {
  // Reading ends at the length or at a zero byte, whichever comes first, so a text that fills its
  // field needs no terminator.
  for (size_t i = 0; i < length && text[i] != 0; ++i) {
    const char c = text[i];
    // A letter in the last position has no digit after it and is sent as plain text.
    const char next = i + 1 < length ? text[i + 1] : 0;
    const bool digit = next >= '1' && next <= '8';
    const int pin = next - '1';
    // For "E3" the pin index is 2. With three inputs the name of that input's pipe is sent; with
    // two, both characters are dropped.
    if (digit && std::strchr(inputs, c) != nullptr) {
      if (pin < nInputs) DapCommand("%s", PinName(b, AcqInputPin(pin)).c_str());
      ++i;
    } else if (digit && outputs != nullptr && std::strchr(outputs, c) != nullptr) {
      if (pin < nOutputs) DapCommand("%s", PinName(b, AcqOutputPin(pin)).c_str());
      ++i;
    } else {
      // Sending through %c keeps a % in the text, which is also an operator in expressions, from
      // being read as a format.
      DapCommand("%c", c);
    }
  }
  DapCommand("\r\n");
}

}  // namespace

void FreeTextEmit(const TDapBlockEntry& b, void* record) {
  const auto* f = static_cast<const TDapFreePars*>(record);
  if (f->nInputs > 0)
    for (int j = 0; j < f->nOutputs; ++j) PinDescCopy(b, AcqInputPin(0), AcqOutputPin(j));
  // The text lies behind kTailOffset in the record. The comparison comes before the subtraction
  // because the sizes are unsigned and a short record would otherwise wrap to a huge room.
  const SIZE_T room = LocalSize(b.hParams) > kTailOffset ? LocalSize(b.hParams) - kTailOffset : 0;
  const size_t length = std::min<size_t>(room, f->nTextLen > 0 ? static_cast<size_t>(f->nTextLen) : 0);
  SendWithPins(FreeText(record), length, b, "EI", "AO", f->nInputs, f->nOutputs);
}

namespace {

// A reader of the expression's syntax: operands (numbers, pin references,
// names, names with arguments in parentheses), the unary operators + - ~,
// the binary operators + - * / % & | ^ << >>, parentheses, blanks.
class ExpressionReader {
 public:
  explicit ExpressionReader(const std::string& text) : m_text(text) {}
  // True when the whole text is one expression; else false with the
  // position (from 1) where reading failed.
  bool Read(size_t* where) {
    // Blanks are skipped after the expression, and anything still left over makes the text
    // invalid.
    const bool ok = Expression() && (Blanks(), m_at == m_text.size());
    *where = m_at + 1;
    return ok;
  }

 private:
  static bool Letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
  static bool Digit(char c) { return c >= '0' && c <= '9'; }
  // The end of the text reads as '\0'. Callers test for it before strchr, which would otherwise
  // find the terminator of its own list.
  char Peek() const { return m_at < m_text.size() ? m_text[m_at] : '\0'; }
  void Blanks() {
    while (Peek() == ' ' || Peek() == '\t') ++m_at;
  }
  // Operators are read from left to right without precedence, since the syntax is checked here and
  // nothing is computed.
  bool Expression() {
    if (!Unary()) return false;
    for (;;) {
      Blanks();
      const char c = Peek();
      // A shift needs the same character twice. A single < ends the expression, so "a<b" fails in
      // Read at position 2.
      const bool shift = (c == '<' || c == '>') && m_at + 1 < m_text.size() && m_text[m_at + 1] == c;
      if (shift) {
        m_at += 2;
      } else if (c != '\0' && std::strchr("+-*/%&|^", c) != nullptr) {
        ++m_at;
      } else {
        return true;
      }
      if (!Unary()) return false;
    }
  }
  bool Unary() {
    Blanks();
    if (Peek() != '\0' && std::strchr("+-~", Peek()) != nullptr) {
      ++m_at;
      return Unary();
    }
    return Operand();
  }
  bool Operand() {
    Blanks();
    const char c = Peek();
    if (c == '(') {
      ++m_at;
      if (!Expression()) return false;
      Blanks();
      if (Peek() != ')') return false;
      ++m_at;
      return true;
    }
    // At least one digit is needed on either side of the point: "1." and ".5" pass, "." alone
    // doesn't.
    if (Digit(c) || c == '.') {
      bool digits = false;
      while (Digit(Peek())) ++m_at, digits = true;
      if (Peek() == '.') {
        ++m_at;
        while (Digit(Peek())) ++m_at, digits = true;
      }
      return digits;
    }
    // Pin references such as E1 need no rule of their own, as they read like names.
    if (!Letter(c)) return false;
    while (Letter(Peek()) || Digit(Peek())) ++m_at;
    Blanks();
    if (Peek() != '(') return true;
    ++m_at;  // a name with its arguments
    Blanks();
    // An empty argument list is accepted, but after a comma another expression must follow, so
    // "f(a,)" is refused.
    if (Peek() == ')') return ++m_at, true;
    for (;;) {
      if (!Expression()) return false;
      Blanks();
      if (Peek() == ')') return ++m_at, true;
      if (Peek() != ',') return false;
      ++m_at;
    }
  }

  // Held by reference, so the text must outlive the reader.
  const std::string& m_text;
  size_t m_at = 0;
};

}  // namespace

bool ExpressionFits(const TDapExpressionPars& e, std::string* reason) {
  // The field may be full without a terminating zero, hence the bounded length.
  const std::string text(e.szExpression, strnlen(e.szExpression, sizeof e.szExpression));
  // Every pin reference the board program gets (as ExpressionEmit reads
  // them) names one of the block's inputs.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    // The search is purely textual, like the replacement in SendWithPins: in a name such as
    // "STEP1" the "P1" counts as a pin reference here because it would be replaced there too.
    if (std::strchr("EIP", text[i]) == nullptr || text[i] == '\0' || text[i + 1] < '1' || text[i + 1] > '8') continue;
    if (text[i + 1] - '1' >= e.nInputs) {
      *reason = "nennt den Eingang " + text.substr(i, 2) + ", der Block hat " + std::to_string(e.nInputs) + " Eing\xe4nge";
      return false;
    }
    ++i;
  }
  size_t where = 0;
  if (!ExpressionReader(text).Read(&where)) {
    *reason = text.empty() ? std::string("ist leer") : "ist an Stelle " + std::to_string(where) + " nicht lesbar";
    return false;
  }
  return true;
}

// Writes one line, the name of the first output pipe, "=" and the expression. There are no output
// letters, so A and O stay ordinary text.
void ExpressionEmit(const TDapBlockEntry& b, const TDapExpressionPars& e) {
  DapCommand("  %s=", PinName(b, AcqOutputPin(0)).c_str());
  SendWithPins(e.szExpression, sizeof e.szExpression, b, "EIP", nullptr, e.nInputs, 0);
  if (PinId(b, AcqInputPin(0)) >= 0) PinDescCopy(b, AcqInputPin(0), AcqOutputPin(0));
}

}  // namespace dap
