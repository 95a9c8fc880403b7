// The typed accessors.
#include "xlsvarshell.h"

#include "xlstext.h"

#include <host/hostdata.h>
#include <winplat/grid.h>

#include <charconv>
#include <cstring>
#include <stdexcept>

namespace xls {

namespace {

// Reads into a LONG of its own, because the named functions take an untyped pointer and out must
// keep its value when the read is refused.
int32_t IntGet(const char* name, int32_t& out) {
  LONG v = 0;
  const LONG r = VariableGet(name, &v);
  if (r == eVarDone) out = v;
  return r;
}
// The value is copied into a LONG since VariableSet reads that many bytes through the untyped
// pointer.
int32_t IntSet(const char* name, int32_t value) {
  LONG v = value;
  return VariableSet(name, &v);
}
int32_t TextGet(const char* name, std::u16string& out) {
  // The buffer is larger than the 254 that the table gives for its longest texts, and it is zeroed
  // so that it starts as a valid empty text.
  char buf[512] = {};
  const LONG r = VariableGet(name, buf);
  if (r == eVarDone) out = WideFromAnsi(buf);
  return r;
}
// The converted string is a temporary that lives until VariableSet has returned. It is passed as a
// C string, so a zero character inside the text ends it.
int32_t TextSet(const char* name, const std::u16string& value) { return VariableSet(name, AnsiFromWide(value).c_str()); }
int32_t IntElementGet(const char* name, int32_t i, int32_t& out) {
  LONG v = 0;
  const LONG r = VariableIndexGet(name, i, &v);
  if (r == eVarDone) out = v;
  return r;
}
int32_t IntElementSet(const char* name, int32_t i, int32_t value) {
  LONG v = value;
  return VariableIndexSet(name, i, &v);
}
int32_t TextElementGet(const char* name, int32_t i, std::u16string& out) {
  char buf[512] = {};
  const LONG r = VariableIndexGet(name, i, buf);
  if (r == eVarDone) out = WideFromAnsi(buf);
  return r;
}
// For "EXCELChnType" the text should already be the English name, as ChnTypeIndexSet supplies it;
// no translation takes place on this way.
int32_t TextElementSet(const char* name, int32_t i, const std::u16string& value) {
  return VariableIndexSet(name, i, AnsiFromWide(value).c_str());
}

// The element count of a list reader.
int32_t ListCount(int32_t fixed, const char* countVar, int32_t& n) {
  // Without a count variable the fixed length applies; otherwise the variable is read at each
  // call, and its refusal becomes the result of the list reader.
  if (countVar == nullptr) {
    n = fixed;
    return eVarDone;
  }
  return IntGet(countVar, n);
}

// Collects the elements in a local list and moves it to the caller only when all were read, so a
// refusal halfway leaves the caller's list as it was. A count of 0 succeeds with an empty list.
template <class T, class G>
int32_t ListGet(const char* name, int32_t fixed, const char* countVar, std::vector<T>& list, G get) {
  int32_t n = 0;
  if (int32_t r = ListCount(fixed, countVar, n); r != eVarDone) return r;
  std::vector<T> read;
  for (int32_t i = 0; i < n; ++i) {
    T v{};
    if (int32_t r = get(name, i, v); r != eVarDone) return r;
    read.push_back(v);
  }
  list = std::move(read);
  return eVarDone;
}

// Writes from the last element down to the first; the fixed-length lists
// of the export switches always write their whole length.
template <class T, class S>
int32_t ListSet(const char* name, int32_t fixed, const char* countVar, const std::vector<T>& list, S set) {
  // The names are compared as well as the lengths, because other arrays share these lengths:
  // EXCELColAddReal also has 6 elements but is written only as far as its list goes.
  const bool always = countVar == nullptr && (fixed == 2 || fixed == 6 || fixed == 5) &&
                      (std::strcmp(name, "EXCELExpTxt") == 0 || std::strcmp(name, "EXCELExpVal") == 0 ||
                       std::strcmp(name, "EXCELExpInt") == 0);
  // For EXCELExpVal a list of 2 still gives n = 6: elements 5 to 2 are set to 0, then 1 and 0 to
  // the list's values. A list of 8 loses its last two. The count variable is neither read nor set
  // here, so for more than 256 channels EXCELChnCount has to be raised first to make room in the
  // per-channel arrays.
  const int32_t n = always ? fixed : static_cast<int32_t>(list.size());
  // Starting at the highest index means that a list too long for the array is refused at the first
  // write, before lower elements have been changed.
  for (int32_t i = n - 1; i >= 0; --i) {
    const T v = static_cast<size_t>(i) < list.size() ? list[static_cast<size_t>(i)] : T{};
    if (int32_t r = set(name, i, v); r != eVarDone) return r;
  }
  return eVarDone;
}

// Blanks are skipped by hand because from_chars accepts none. It leaves v alone when it finds no
// number or one out of range, so " 7" gives 7, "12x" gives 12, and "x" or an empty piece gives 0.
int32_t ReadDecimal(const std::string& piece) {
  size_t k = 0;
  while (k < piece.size() && (piece[k] == ' ' || piece[k] == '\t')) ++k;
  long v = 0;
  std::from_chars(piece.data() + k, piece.data() + piece.size(), v);
  return static_cast<int32_t>(v);
}

}  // namespace

// The stem forms both the member's name and the variable's: ChnCount gives ChnCountGet and
// "EXCELChnCount". The compiler cannot check that string against kVarTable; a wrong stem only
// shows as a refused call at run time.
#define XLS_DEF_INT(stem)                                                                   \
  int32_t ToKelVarShell::stem##Get(int32_t& out) const { return IntGet("EXCEL" #stem, out); } \
  int32_t ToKelVarShell::stem##Set(int32_t value) const { return IntSet("EXCEL" #stem, value); }
#define XLS_DEF_TEXT(stem)                                                                          \
  int32_t ToKelVarShell::stem##Get(std::u16string& out) const { return TextGet("EXCEL" #stem, out); } \
  int32_t ToKelVarShell::stem##Set(const std::u16string& value) const { return TextSet("EXCEL" #stem, value); }
// The element forms pass i on unchanged, counted from 0. The last two arguments serve the list
// forms: either n is the length and countVar is null, or countVar names the variable with the
// count and n is 0.
#define XLS_DEF_INT_ARRAY(stem, n, countVar)                                                          \
  int32_t ToKelVarShell::stem##Get(int32_t i, int32_t& out) const {                                   \
    return IntElementGet("EXCEL" #stem, i, out);                                                      \
  }                                                                                                   \
  int32_t ToKelVarShell::stem##Set(int32_t i, int32_t value) const {                                  \
    return IntElementSet("EXCEL" #stem, i, value);                                                    \
  }                                                                                                   \
  int32_t ToKelVarShell::stem##ListGet(IntList& list) const {                                         \
    return ListGet("EXCEL" #stem, n, countVar, list, IntElementGet);                                  \
  }                                                                                                   \
  int32_t ToKelVarShell::stem##ListSet(const IntList& list) const {                                   \
    return ListSet("EXCEL" #stem, n, countVar, list, IntElementSet);                                  \
  }
#define XLS_DEF_TEXT_ARRAY(stem, n, countVar)                                                         \
  int32_t ToKelVarShell::stem##Get(int32_t i, std::u16string& out) const {                            \
    return TextElementGet("EXCEL" #stem, i, out);                                                     \
  }                                                                                                   \
  int32_t ToKelVarShell::stem##Set(int32_t i, const std::u16string& value) const {                    \
    return TextElementSet("EXCEL" #stem, i, value);                                                   \
  }                                                                                                   \
  int32_t ToKelVarShell::stem##ListGet(TextList& list) const {                                        \
    return ListGet("EXCEL" #stem, n, countVar, list, TextElementGet);                                 \
  }                                                                                                   \
  int32_t ToKelVarShell::stem##ListSet(const TextList& list) const {                                  \
    return ListSet("EXCEL" #stem, n, countVar, list, TextElementSet);                                 \
  }
// The same lists produce the declarations in the class, so a new variable needs one entry in a
// list there and its row in kVarTable, not a member written by hand.
XLS_INT_SCALARS(XLS_DEF_INT)
XLS_TEXT_SCALARS(XLS_DEF_TEXT)
XLS_INT_ARRAYS(XLS_DEF_INT_ARRAY)
XLS_TEXT_ARRAYS(XLS_DEF_TEXT_ARRAY)

int32_t ToKelVarShell::ChnTypeIndexGet(int32_t i, int32_t& out) const {
  std::u16string text;
  if (int32_t r = ChnTypeGet(i, text); r != eVarDone) return r;
  xls::TextList english;
  TextListFromResource(&english, kIdsChnTypesEnglish);
  // A text missing from the list sets out to -1 and still returns eVarDone, so callers must test
  // the code as well as the result.
  out = TextListFindNoCase(english, AnsiFromWide(text));
  return eVarDone;
}

int32_t ToKelVarShell::ChnTypeIndexSet(int32_t i, int32_t code) const {
  xls::TextList english;
  TextListFromResource(&english, kIdsChnTypesEnglish);
  // The limit is the actual length of the resource list. The check precedes any write, so the
  // element keeps its text when the exception is thrown.
  if (code < 0 || static_cast<size_t>(code) >= english.size()) throw std::invalid_argument("channel type");
  return ChnTypeSet(i, WideFromAnsi(english[static_cast<size_t>(code)]));
}

int32_t ToKelVarShell::ChnTypeCodeListGet(TypeList& list) const {
  int32_t n = 0;
  if (int32_t r = ChnCountGet(n); r != eVarDone) return r;
  return ChnTypeCodeListGet(list, n);
}

int32_t ToKelVarShell::ChnTypeCodeListGet(TypeList& list, int32_t count) const {
  TypeList read;
  for (int32_t i = 0; i < count; ++i) {
    int32_t code = 0;
    if (int32_t r = ChnTypeIndexGet(i, code); r != eVarDone) return r;
    // An unknown text enters the list as -1, which is none of the named channel types.
    read.push_back(static_cast<TcChannelType>(code));
  }
  list = std::move(read);
  return eVarDone;
}

int32_t ToKelVarShell::ChnTypeCodeListSet(const TypeList& list) const {
  // Written from the end like ListSet. A code such as -1 makes ChnTypeIndexSet throw, and by then
  // the elements behind it have already been written.
  for (int32_t i = static_cast<int32_t>(list.size()) - 1; i >= 0; --i) {
    if (int32_t r = ChnTypeIndexSet(i, list[static_cast<size_t>(i)]); r != eVarDone) return r;
  }
  return eVarDone;
}

int32_t ToKelVarShell::DatCombNumbersGet(int32_t k, IntList& list) const {
  std::u16string text;
  if (int32_t r = DatCombGet(k, text); r != eVarDone) return r;
  // Cleared only after the read succeeded, so a refusal keeps the caller's numbers. The text "1,
  // 3,x" then gives 1, 3 and 0; an empty text gives an empty list.
  list.clear();
  xls::TextList pieces;
  TextListSplit(AnsiFromWide(text), ',', &pieces);
  for (const std::string& p : pieces) list.push_back(ReadDecimal(p));
  return eVarDone;
}

int32_t ToKelVarShell::DatCombNumbersSet(int32_t k, const IntList& list) const {
  std::string text;
  // The numbers 1, 3 and 12 become "1,3,12"; an empty list writes an empty text.
  for (size_t n = 0; n < list.size(); ++n) {
    if (n > 0) text += ',';
    text += std::to_string(list[n]);
  }
  return DatCombSet(k, WideFromAnsi(text));
}

int32_t ToKelVarShell::BeginCellPositionGet(int32_t& column, int32_t& row) const {
  std::u16string wide;
  // Any refusal is reported as -1 here, whatever code the reader gave.
  if (BeginCellGet(wide) != eVarDone) return -1;
  std::string text = AnsiFromWide(wide);
  const size_t first = text.find_first_not_of(' ');
  const size_t last = text.find_last_not_of(' ');
  // Trims spaces at both ends; a text of spaces alone becomes empty and so counts as A1 below.
  text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (text.empty()) text = "A1";
  // The parser expects a range, so the cell is given as both corners: " b3 " becomes "B3", then
  // "B3..B3", and yields column 2 and row 3.
  const std::string range = text + ".." + text;
  CGXRange cell;
  // A text that is no cell of a worksheet is refused rather than handed on
  // as row or column 0.
  if (!CGXFormulaSheet::TextToRange(range.c_str(), cell) || cell.right > 256 || cell.bottom > 65536) return -1;
  column = static_cast<int32_t>(cell.left);
  row = static_cast<int32_t>(cell.top);
  return eVarDone;
}

// The leading :: selects the host's global function, which this member of the same name would
// otherwise hide.
int32_t ToKelVarShell::NoValueGet(double& value) const {
  ::NoValueGet(&value);
  return eVarDone;
}

}  // namespace xls
