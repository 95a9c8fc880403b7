// Channel formats and date/time combinations.
#include "xlsformats.h"

#include "xlstext.h"

#include <algorithm>

namespace xls {

namespace {

// Moves a channel's format and the date/time channel groups between memory and the host variables.
// Both classes work through a ToKelVarShell and pass the result codes to Check, which throws a
// nonzero code as long. Nothing is rolled back: a throw part-way leaves the members, or the
// variables, already set as they are. Channel numbers are 0-based in memory and 1-based in the
// combination variables, so reading subtracts one and writing adds one.
void Check(int32_t result) {
  if (result != 0) throw static_cast<long>(result);
}

CString Ansi(const std::u16string& text) { return CString(AnsiFromWide(text)); }
std::u16string Wide(const CString& text) { return WideFromAnsi(text.str()); }

}  // namespace

// --- formats ----------------------------------------------------------------

void ToFormatType::Reset() {
  type = eNumeric;
  decimalSeparator = 0;
  exponentChars = "e,E";
}

void ToFormatType::NumericSet(int32_t separator, const CString& exponent) {
  type = eNumeric;
  decimalSeparator = separator;
  exponentChars = exponent;
}

void ToFormatType::TextChannelSet() {
  type = eText;
  textTarget = eTargetChannel;
}

// Only the fields of the chosen target change: compress is stored for a file alone, and the name
// is dropped for a text channel.
void ToFormatType::TextTargetSet(int32_t target, const CString& name, int32_t compress) {
  type = eText;
  textTarget = target;
  if (target == eTargetVariable) textVarName = name;
  if (target == eTargetFile) {
    textFileName = name;
    textCompress = compress;
  }
}

int32_t ToFormatType::NumericGet(int32_t& separator, CString& exponent) const {
  if (type != eNumeric) return 0;
  separator = decimalSeparator;
  exponent = exponentChars;
  return 1;
}

int32_t ToFormatType::TextGet(int32_t& target, CString& varName, CString& fileName, int32_t& compress) const {
  if (type != eText) return 0;
  target = textTarget;
  varName = textVarName;
  fileName = textFileName;
  // A compress flag left over from an earlier file target is reported as 0 once the target is
  // something else. The two names are returned whatever the target.
  compress = textCompress != 0 && textTarget == eTargetFile ? 1 : 0;
  return 1;
}

int32_t ToFormatType::cChannelFormatTypeGet() const {
  switch (type) {
    case -1: return -1;
    case eNumeric: return eChnNumeric;
    case eDateTime: return eChnDateTime;
    case eText: return textTarget == eTargetChannel ? eChnTextChannel : eChnText;
    case eIgnored: return eChnIgnore;
    default: throw "ToFormatType:cChannelFormatTypeGet(): Unknown type!";
  }
}

void ToFormatType::VariablesRead(const ToKelVarShell& access, int32_t i) {
  // A code without its own case, numeric included, leaves the switch and is read as numeric.
  int32_t code = -1;
  Check(access.ChnTypeIndexGet(i, code));
  switch (code) {
    case eChnTextChannel:
      type = eText;
      textTarget = eTargetChannel;
      return;
    case eChnText: {
      type = eText;
      int32_t store = 0;
      Check(access.TextStoreGet(i, store));
      std::u16string name;
      // A positive store value means a variable; zero or a negative one means a file.
      if (store > 0) {
        textTarget = eTargetVariable;
        Check(access.TextNameGet(i, name));
        textVarName = Ansi(name);
      } else {
        textTarget = eTargetFile;
        Check(access.TextFileGet(i, name));
        textFileName = Ansi(name);
        int32_t compress = 0;
        Check(access.TextCmprsGet(i, compress));
        textCompress = compress != 0 ? 1 : 0;
      }
      return;
    }
    case eChnDateTime: type = eDateTime; return;
    case eChnIgnore: type = eIgnored; return;
    default: break;
  }
  type = eNumeric;
  std::u16string text;
  Check(access.DecSepGet(i, text));
  // Any text other than a single comma counts as the point.
  decimalSeparator = text == u"," ? 1 : 0;
  Check(access.DecExpGet(i, text));
  if (text.empty()) {
    exponentChars = "e,E";
    return;
  }
  // Both "e" and "E" become "e,E". A text without upper and lower case stays single, as both forms
  // are then equal. Writing takes only the first character, so "e,E" goes back as "e".
  CString lower = Ansi(text), upper = lower;
  lower.MakeLower();
  upper.MakeUpper();
  exponentChars = lower == upper ? lower : lower + "," + upper;
}

void ToFormatType::VariablesWrite(const ToKelVarShell& access, int32_t i) const {
  // The type index is computed before the access, so an unknown type throws before any variable is
  // touched.
  Check(access.ChnTypeIndexSet(i, cChannelFormatTypeGet()));
  if (type == eNumeric) {
    Check(access.DecSepSet(i, decimalSeparator == 1 ? u"," : u"."));
    Check(access.DecExpSet(i, Wide(exponentChars.Left(1))));
    return;
  }
  // Date/time, ignored and text channel formats are complete with the type index alone.
  if (type != eText || (textTarget != eTargetVariable && textTarget != eTargetFile)) return;
  Check(access.TextStoreSet(i, textTarget == eTargetVariable ? 1 : 0));
  if (textTarget == eTargetVariable) {
    Check(access.TextNameSet(i, Wide(textVarName)));
  } else {
    Check(access.TextFileSet(i, Wide(textFileName)));
    Check(access.TextCmprsSet(i, textCompress));
  }
}

// --- date/time combinations -------------------------------------------------

bool ToDateCombinationList::Equal(const Combination& a, const Combination& b) {
  // With equal sizes, checking one direction is enough as long as no channel repeats within a
  // combination: {2,5} equals {5,2}.
  if (a.size() != b.size()) return false;
  for (int32_t c : a) {
    if (std::find(b.begin(), b.end(), c) == b.end()) return false;
  }
  return true;
}

// The copy constructor comes through here too, so passing a list by value also drops combinations
// of fewer than two channels.
ToDateCombinationList& ToDateCombinationList::operator=(const ToDateCombinationList& other) {
  if (this == &other) return *this;
  combinations_.clear();
  for (const Combination& c : other.combinations_) {
    if (c.size() > 1) combinations_.push_back(c);
  }
  return *this;
}

// On failure index keeps its old value. Excluding a position lets DateCombChannelRemove compare a
// stored combination with the others without finding itself.
bool ToDateCombinationList::DateCombFind(const Combination& list, int32_t excluded, int32_t& index) const {
  for (size_t i = 0; i < combinations_.size(); ++i) {
    if (static_cast<int32_t>(i) != excluded && Equal(combinations_[i], list)) {
      index = static_cast<int32_t>(i);
      return true;
    }
  }
  return false;
}

int32_t ToDateCombinationList::DateCombExists(const Combination& list) const {
  int32_t index = 0;
  return DateCombFind(list, -1, index) ? 1 : 0;
}

void ToDateCombinationList::DateCombAdd(const Combination& list) {
  if (!DateCombExists(list)) combinations_.push_back(list);
}

int32_t ToDateCombinationList::DateCombContains(int32_t channel) const {
  for (const Combination& c : combinations_) {
    if (std::find(c.begin(), c.end(), channel) != c.end()) return 1;
  }
  return 0;
}

void ToDateCombinationList::DateCombChannelRemove(int32_t channel) {
  size_t i = 0;
  while (i < combinations_.size()) {
    Combination& c = combinations_[i];
    if (std::find(c.begin(), c.end(), channel) == c.end()) {
      ++i;
      continue;
    }
    std::erase(c, channel);
    int32_t other = 0;
    // Removing channel 2 from {0,1,2} and {0,1} turns the first into {0,1}; it equals the second
    // and is erased, while the second stays.
    if (c.size() < 2 || DateCombFind(c, static_cast<int32_t>(i), other)) {
      // The next combination moves into the freed position.
      combinations_.erase(combinations_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    ++i;
  }
}

void ToDateCombinationList::VariablesRead(const ToKelVarShell& access) {
  DateCombRemoveAll();
  int32_t count = 0;
  Check(access.DatCountGet(count));
  for (int32_t i = 0; i < count; ++i) {
    ToKelVarShell::IntList numbers;
    Check(access.DatCombNumbersGet(i, numbers));
    // Skipped entries close up, so a combination's position here can differ from its index in the
    // variables. Unlike DateCombAdd, reading does not look for duplicates.
    if (numbers.size() < 2) continue;
    for (int32_t& n : numbers) --n;
    combinations_.push_back(std::move(numbers));
  }
}

void ToDateCombinationList::VariablesWrite(const ToKelVarShell& access) const {
  Check(access.DatCountSet(DateCombCountGet()));
  for (size_t i = 0; i < combinations_.size(); ++i) {
    // The shift to 1-based numbers is made on a copy, so the stored combination {0,2} is written
    // as 1 and 3 but stays unchanged.
    ToKelVarShell::IntList numbers = combinations_[i];
    for (int32_t& n : numbers) ++n;
    Check(access.DatCombNumbersSet(static_cast<int32_t>(i), numbers));
  }
}

}  // namespace xls
