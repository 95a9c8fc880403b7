// The sheet cursor, the value slots and the parsers of the import.
#include "xlsimport.h"

#include "xlscache.h"
#include "xlstext.h"

#include <windows.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace xls {

namespace {

// A refused variable access ends the configuration with its code.
void Must(int32_t code) {
  // Thrown as long because handlers match the exact type: catch (long) does not take an int32_t,
  // which is an int.
  if (code != 0) throw static_cast<long>(code);
}

}  // namespace

// A slot takes one value at a time. The three setters need an empty slot, so a reader has to call
// Reset before it stores the next cell. The getters convert nothing: asking for another kind than
// the stored one throws a string literal.
void ToDataVar::NumberSet(double v) {
  if (kind_ != eEmpty) throw "ToDataVar: access violation while trying to set Double";
  kind_ = eNumber;
  number_ = v;
}
void ToDataVar::TextSet(std::u16string v) {
  if (kind_ != eEmpty) throw "ToDataVar: access violation while trying to set String";
  kind_ = eText;
  text_ = std::move(v);
}
void ToDataVar::CommandSet(int32_t v) {
  if (kind_ != eEmpty) throw "ToDataVar: access violation while trying to set Command";
  kind_ = eCommand;
  command_ = v;
}
double ToDataVar::NumberGet() const {
  if (kind_ != eNumber) throw "ToDataVar: access violation while trying to get Double";
  return number_;
}
// The reference points into the slot, so it must not be kept once the slot takes another text or
// is gone.
const std::u16string& ToDataVar::TextGet() const {
  if (kind_ != eText) throw "ToDataVar: access violation while trying to get String";
  return text_;
}
int32_t ToDataVar::CommandGet() const {
  if (kind_ != eCommand) throw "ToDataVar: access violation while trying to get Command";
  return command_;
}

// Needs only the variables; Attach has to follow, since it uses the sheet name, begin cell and
// direction set here. A refused access throws at once and leaves the later fields unset.
void ToSheetCursor::Configure(const ToKelVarShell& variables, int32_t channels) {
  int32_t column = 1, row = 1;
  Must(variables.BeginCellPositionGet(column, row));
  firstColumn_ = column_ = column;
  firstRow_ = row_ = row;
  Must(variables.SheetGet(sheet_));
  int32_t count = 0;
  Must(variables.ChnCountGet(count));
  // A stored count of 0 sets no width, and the caller's number of channels becomes the length of a
  // line.
  cellsPerLine_ = count != 0 ? count : channels;
  int32_t order = 0;
  Must(variables.ChnOrderGet(order));
  // Order 0 puts the channels side by side in a row; with another value they lie below each other
  // in a column.
  alongRows_ = order == 0;
}

int32_t ToSheetCursor::Attach(ToCashDB* cache) {
  cache_ = cache;
  if (!cache->SheetSelectByName(AnsiFromWide(sheet_))) return 3;
  // Lines from the begin cell to the end of the sheet: 10 rows with begin row 3 give 10 - 3 + 1 =
  // 8. A begin cell beyond the sheet gives 0 or less, so AtEnd holds from the start.
  lines_ = alongRows_ ? cache->RowsCountGet() - firstRow_ + 1 : cache->ColCountGet() - firstColumn_ + 1;
  return 0;
}

// Without a cache the cursor counts as ended, which keeps the reads below from using the null
// pointer.
bool ToSheetCursor::AtEnd() const {
  return cache_ == nullptr || (alongRows_ ? row_ - firstRow_ >= lines_ : column_ - firstColumn_ >= lines_);
}

// With 3 cells per line from column 2 the cursor visits columns 2, 3 and 4, then returns to 2 one
// row further down.
void ToSheetCursor::Advance() {
  if (alongRows_) {
    if (++column_ - firstColumn_ >= cellsPerLine_) {
      column_ = firstColumn_;
      ++row_;
    }
  } else if (++row_ - firstRow_ >= cellsPerLine_) {
    row_ = firstRow_;
    ++column_;
  }
}

int32_t ToSheetCursor::Skip() {
  if (AtEnd()) return eEnd;
  Advance();
  return eDone;
}

int32_t ToSheetCursor::TextRead(std::u16string& text) {
  if (AtEnd()) return eEnd;
  std::string cell;
  cache_->CellTextGet(row_, column_, cell);
  text = WideFromAnsi(cell);
  Advance();
  return eDone;
}

// The cursor stays on a text cell, so that the caller can fetch the same cell with TextRead. Other
// cells are passed over even if they do not fit, and then value is unchanged.
int32_t ToSheetCursor::NumberRead(double& value) {
  if (AtEnd()) return eEnd;
  const uint32_t type = cache_->CellTypeGet(row_, column_);
  if (type == eCellText) return eIsText;
  if (type == eCellNumber) value = cache_->CellNumberGet(row_, column_);
  Advance();
  return type == eCellNumber ? eDone : eNoFit;
}

// A text cell is consumed here too, unlike in NumberRead, so the next channel still finds its own
// column.
int32_t ToSheetCursor::DateRead(double& value) {
  if (AtEnd()) return eEnd;
  const uint32_t type = cache_->CellTypeGet(row_, column_);
  if (type == eCellDate) value = cache_->CellNumberGet(row_, column_);
  Advance();
  return type == eCellDate ? eDone : eNoFit;
}

int32_t ToSheetCursor::LineTextRead(std::u16string& text) {
  if (AtEnd()) return eEnd;
  text.clear();
  const int32_t* along = alongRows_ ? &column_ : &row_;
  const int32_t first = alongRows_ ? firstColumn_ : firstRow_;
  // Advance jumps to the next line after the last cell, so the loop ends by the offset k and not
  // by the position.
  for (int32_t k = *along - first; k < cellsPerLine_; ++k) {
    // Cells past the end of the mask count as used: an empty mask takes the whole line. Unused
    // cells are still stepped over.
    const bool used = static_cast<size_t>(k) >= mask_.size() || mask_[static_cast<size_t>(k)];
    if (used) {
      switch (cache_->CellTypeGet(row_, column_)) {
        case eCellText: {
          std::string cell;
          cache_->CellStringGet(row_, column_, cell);
          text += WideFromAnsi(cell);
          break;
        }
        case eCellNumber: {
          char buf[64];
          // The C locale keeps the decimal point a dot. %g gives six significant digits, so
          // 1234.5678 becomes 1234.57.
          _snprintf_l(buf, sizeof buf, "%g", _get_c_numeric_locale(), cache_->CellNumberGet(row_, column_));
          text += WideFromAnsi(buf);
          break;
        }
        case eCellDate: text += u"<date>"; break;
        default: break;
      }
    }
    Advance();
  }
  return eDone;
}

// Rewrites the text in C notation and converts that. With separator ',' and exponent 'd',
// "1.234,5D2" loses its dot, splits into 1234, 5 and 2, and 1234.5E2 gives 123450. The target is
// written only on success.
bool NumberSyntax(const std::u16string& cellText, const ToNumberRules& rules, double* value) {
  std::string text;
  for (char16_t c : cellText) {
    if (c >= 128) return false;
    // The text is lowered before it is compared, so the rules must hold the exponent letter in
    // lower case.
    text.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  for (char c : text) {
    if (rules.accepted.find(c) == std::string::npos) return false;
  }
  std::string kept;
  for (char c : text) {
    if (rules.removed.find(c) == std::string::npos) kept.push_back(c);
  }
  // Pieces between the letters; an empty last piece is dropped.
  auto split = [](const std::string& s, char at, std::string* a, std::string* b) {
    std::vector<std::string> pieces;
    size_t start = 0;
    // Runs one past the end so that the last piece is stored as well.
    for (size_t i = 0; i <= s.size(); ++i) {
      if (i == s.size() || s[i] == at) {
        pieces.push_back(s.substr(start, i - start));
        start = i + 1;
      }
    }
    // "5e" is read as 5 with exponent 0, while "1e2e3" has three pieces and fails.
    if (pieces.size() > 1 && pieces.back().empty()) pieces.pop_back();
    if (pieces.size() > 2) return false;
    *a = pieces[0];
    *b = pieces.size() == 2 ? pieces[1] : "0";
    return true;
  };
  std::string mantissa, exponent, whole, fraction;
  if (!split(kept, rules.exponent, &mantissa, &exponent)) return false;
  // A number needs a digit before its exponent: an empty text, blanks or
  // a lone sign hold no value.
  if (mantissa.find_first_of("0123456789") == std::string::npos) return false;
  if (!split(mantissa, rules.separator, &whole, &fraction)) return false;
  // Takes off one leading sign; a second one, as in "+-1" or "--1", fails. A sign in the fraction
  // is caught by the digit test below.
  auto sign = [](std::string& s, bool* negative) {
    *negative = false;
    if (!s.empty() && s[0] == '-') {
      *negative = true;
      s.erase(0, 1);
    }
    if (s.find('-') != std::string::npos) return false;
    if (!s.empty() && s[0] == '+') {
      if (*negative) return false;
      s.erase(0, 1);
    }
    return s.find('+') == std::string::npos;
  };
  bool negative = false, negativeExponent = false;
  if (!sign(whole, &negative) || !sign(exponent, &negativeExponent)) return false;
  for (std::string* part : {&whole, &fraction, &exponent}) {
    // ",5" has an empty whole part and becomes 0.5.
    if (part->empty()) *part = "0";
    if (part->find_first_not_of("0123456789") != std::string::npos) return false;
  }
  const std::string number =
      (negative ? "-" : "") + whole + "." + fraction + "E" + (negativeExponent ? "-" : "") + exponent;
  char* end = nullptr;
  const double v = _strtod_l(number.c_str(), &end, _get_c_numeric_locale());
  // An overflow such as 1e999 converts to infinity and is refused.
  if (end == nullptr || *end != '\0' || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

// Command 0 is what the receivers take as the end of the data. The slot must be empty, so callers
// reset it first.
void ToDataChannel::EndSet() {
  finished_ = true;
  slot_.CommandSet(0);
}

// At the end only finished_ is set and the slot stays empty, without the end command that the
// DataRead methods store.
void ToDataChannel::TextRead() {
  slot_.Reset();
  std::u16string text;
  if (cursor_->TextRead(text) == ToSheetCursor::eEnd) {
    finished_ = true;
    return;
  }
  slot_.TextSet(std::move(text));
}

void ToDataChannel::Skip() {
  if (cursor_->Skip() == ToSheetCursor::eEnd) finished_ = true;
}

void ToDataChannel::NumberParse(const ToNumberRules& rules, const char* failure, bool floatRange) {
  slot_.Reset();
  double value = 0.0;
  switch (cursor_->NumberRead(value)) {
    case ToSheetCursor::eDone: slot_.NumberSet(value); return;
    case ToSheetCursor::eEnd: EndSet(); return;
    case ToSheetCursor::eIsText: {
      std::u16string text;
      // NumberRead did not move past the text cell, so this reads the same cell and then advances.
      if (cursor_->TextRead(text) != ToSheetCursor::eDone) throw failure;
      // Numbers from texts keep double precision, as number cells do; a
      // numeric channel takes them within the single-precision range.
      constexpr double kFloatLimit = 3.4028234663852886e38;
      if (NumberSyntax(text, rules, &value) && (!floatRange || std::fabs(value) <= kFloatLimit)) slot_.NumberSet(value);
      return;
    }
    default: return;
  }
}

void ToDataChannel::NumberRead(const ToNumberRules& rules) {
  NumberParse(rules, "ToDataChannel:NumberRead: the parser failed to return the value as string", false);
}

ToDigitChannel::ToDigitChannel(ToSheetCursor* cursor, char separator, char exponent) : ToDataChannel(cursor) {
  rules_.separator = separator;
  rules_.exponent = exponent;
  rules_.removed = std::string("' ") + (separator != '.' ? '.' : ',');
  // The removed characters must be accepted too, because NumberSyntax tests the text before it
  // takes them out.
  rules_.accepted = std::string("0123456789-+") + separator + exponent + rules_.removed;
}

void ToDigitChannel::DataRead() {
  NumberParse(rules_, "ToDigitChannel:DataRead: the parser failed to return the value as string", true);
}

void ToTextChannel::DataRead() {
  slot_.Reset();
  std::u16string text;
  if (cursor_->TextRead(text) == ToSheetCursor::eEnd) {
    EndSet();
    return;
  }
  // An empty cell holds no text: NoValue in a numbered text channel.
  if (!text.empty()) slot_.TextSet(std::move(text));
}

void ToDateChannel::DataRead() {
  slot_.Reset();
  double value = 0.0;
  switch (cursor_->DateRead(value)) {
    case ToSheetCursor::eDone: slot_.NumberSet(value); return;
    case ToSheetCursor::eEnd: EndSet(); return;
    // A cell that is no date leaves the slot empty, which the date receiver takes as invalid.
    default: return;
  }
}

void ToIgnoreChannel::DataRead() {
  slot_.Reset();
  if (cursor_->Skip() == ToSheetCursor::eEnd) EndSet();
}

}  // namespace xls
