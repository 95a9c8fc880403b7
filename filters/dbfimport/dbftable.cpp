#include "dbftable.h"

#include <kelframe/filetext.h>


#include "selecttoken.h"

#include <winplat/decimal.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>

namespace {

bool IsWhite(BYTE c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A word token as a field name: words run through blanks, so "A , B" gives
// "A " first; a field name never ends in a blank.
void NameOfWord(const char* word, char* name, size_t size) {
  size_t n = std::strlen(word);
  while (n > 0 && IsWhite(static_cast<BYTE>(word[n - 1]))) --n;
  if (n >= size) n = size - 1;
  std::memcpy(name, word, n);
  name[n] = '\0';
}

bool SameName(const char* a, const char* b) { return _stricmp(a, b) == 0; }

// Field number n (from 1) as a 0-based index, or -1 when out of range.
int FieldByNumber(LONG n, const ToDbfLayout& layout) {
  if (n < 1 || n > static_cast<LONG>(layout.aFields.size())) return -1;
  return static_cast<int>(n - 1);
}

void SelectIfText(int index, const ToDbfLayout& layout, ToDbfCommentPlan& plan) {
  if (layout.aFields[index].cType == 'C') plan.aFields.push_back(index);
}

}  // namespace

bool DbfIsNumericType(char type) { return type == 'N' || type == 'F' || type == 'L' || type == 'D'; }

int DbfReadHeader(ToMemMappedFileRead& reader, ToDbfLayout& layout) {
  layout = ToDbfLayout{};
  BYTE header[kDbfHeaderSize];
  if (reader.Read(header, kDbfHeaderSize) < kDbfHeaderSize) return eDbfReadError;
  if (header[0] != kDbfVersion) return eDbfNotDbase;
  layout.dwRecordCount = static_cast<DWORD>(header[4]) | static_cast<DWORD>(header[5]) << 8 |
                         static_cast<DWORD>(header[6]) << 16 | static_cast<DWORD>(header[7]) << 24;
  const DWORD headerLength = static_cast<DWORD>(header[8]) | static_cast<DWORD>(header[9]) << 8;

  DWORD offset = 0;
  for (;;) {
    BYTE b = 0;
    if (reader.Read(&b, 1) < 1) return eDbfReadError;
    if (b == kDbfFieldTableEnd) break;
    reader.Seek(4, 1);
    BYTE d[kDbfDescriptorSize];
    if (reader.Read(d, kDbfDescriptorSize) < kDbfDescriptorSize) return eDbfReadError;
    ToDbfField f{};
    const size_t nameLen = strnlen(reinterpret_cast<const char*>(d), kDbfNameSize - 1);
    std::memcpy(f.szName, d, nameLen);
    f.cType = static_cast<char>(d[11]);
    f.nLength = d[16];
    f.dwOffset = offset;
    offset += f.nLength;
    try {
      layout.aFields.push_back(f);
    } catch (const std::bad_alloc&) {
      layout.aFields.clear();
      return eDbfNoMemory;
    }
    if (DbfIsNumericType(f.cType)) ++layout.nNumericFields;
  }
  if (layout.nNumericFields == 0) {
    layout.aFields.clear();
    return eDbfNoNumericField;
  }
  layout.dwRecordLength = 1 + offset;
  // Writers that pad the header after the terminator say where the
  // records begin in the header length.
  if (headerLength >= reader.Position() && headerLength <= reader.Size())
    reader.Seek(3, headerLength - reader.Position());
  layout.qwDataStart = reader.Position();
  return eDbfOk;
}

LONG DbfRecordCapacity(const ToDbfLayout& layout, ToMemMappedFileRead::Offset fileSize) {
  const ToMemMappedFileRead::Offset room = fileSize > layout.qwDataStart ? fileSize - layout.qwDataStart : 0;
  ToMemMappedFileRead::Offset fit = room / layout.dwRecordLength;
  if (fit > layout.dwRecordCount) fit = layout.dwRecordCount;
  if (fit > 0x7FFFFFFF) fit = 0x7FFFFFFF;
  return static_cast<LONG>(fit);
}

TDbfSlot DbfNextSlot(ToMemMappedFileRead& reader, const ToDbfLayout& layout, const BYTE** fields) {
  if (reader.AtEnd()) return TDbfSlot::Truncated;
  const BYTE flag = *reader.Current();
  reader.Seek(3, 1);
  if (flag != kDbfDataRecord && flag != kDbfDeletedRecord) {
    return flag == kDbfEndOfData ? TDbfSlot::EndOfData : TDbfSlot::Stray;
  }
  const DWORD fieldBytes = layout.dwRecordLength - 1;
  if (reader.Left() < fieldBytes) {
    reader.Seek(1, 0);
    return TDbfSlot::Truncated;
  }
  *fields = reader.Current();
  reader.Seek(3, fieldBytes);
  return flag == kDbfDataRecord ? TDbfSlot::Data : TDbfSlot::Deleted;
}

bool DbfParseNumber(const BYTE* text, size_t length, double* value) {
  const char* p = reinterpret_cast<const char*>(text);
  const char* end = p + strnlen(p, length);
  while (p < end && IsWhite(static_cast<BYTE>(*p))) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
    // "%lf" takes no second sign
    if (p < end && (*p == '+' || *p == '-')) return false;
  }
  double v = 0.0;
  const auto r = winplat::ParseDecimal(p, end, v);
  if (r.ec == std::errc::invalid_argument || r.ptr == p) return false;
  // The number must take the whole field, blanks aside: "1,200.00" is no
  // number rather than 1.
  for (const char* q = r.ptr; q < end; ++q)
    if (!IsWhite(static_cast<BYTE>(*q))) return false;
  // Out of range: the infinity or the denormal/zero that "%lf" gives.
  if (r.ec == std::errc::result_out_of_range) {
    char buffer[kDbfTextBuffer];
    const size_t n = std::min(static_cast<size_t>(r.ptr - p), sizeof(buffer) - 1);
    std::memcpy(buffer, p, n);
    buffer[n] = '\0';
    v = _strtod_l(buffer, nullptr, _get_c_numeric_locale());
  }
  if (negative) v = -v;
  if (v > -kDbfZeroBand && v < kDbfZeroBand) v = 0.0;
  *value = v;
  return true;
}

int DbfLogicalValue(char c) {
  switch (c) {
    case 'F': case 'f': case 'N': case 'n':
      return 0;
    case 'T': case 't': case 'Y': case 'y': case 'J': case 'j':
      return 1;
    default:
      return -1;
  }
}

void DbfFieldText(const BYTE* field, size_t length, char* buffer, size_t maxChars) {
  size_t n = strnlen(reinterpret_cast<const char*>(field), length);
  while (n > 0 && IsWhite(field[n - 1])) --n;
  const std::string text = kelframe::AnsiFromFileText(std::string_view(reinterpret_cast<const char*>(field), n));
  n = std::min(text.size(), maxChars);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

int DbfFindSelectedField(const char* selection, const ToDbfLayout& layout) {
  ToSelectionTokenizer tok;
  tok.Start(selection);
  if (!tok.Next()) return -1;
  if (tok.IsPunct('#')) {
    LONG n = 0;
    if (!tok.Next() || !tok.GetInt(&n)) return -1;
    const int index = FieldByNumber(n, layout);
    return index >= 0 && layout.aFields[index].cType == 'C' ? index : -1;
  }
  while (tok.IsWord()) {
    char name[ToSelectionTokenizer::kTextSize];
    NameOfWord(tok.GetText(), name, sizeof(name));
    int found = -1;
    for (size_t i = 0; i < layout.aFields.size() && found < 0; ++i)
      if (SameName(layout.aFields[i].szName, name)) found = static_cast<int>(i);
    if (found < 0) return -1;
    if (layout.aFields[found].cType == 'C') return found;
    // a field of another type: the next name is asked
    if (!tok.Next() || !tok.IsPunct(',')) return -1;
    if (!tok.Next()) return -1;
  }
  return -1;
}

ToDbfCommentPlan DbfPlanComments(const char* selection, const ToDbfLayout& layout) {
  ToDbfCommentPlan plan;
  ToSelectionTokenizer tok;
  tok.Start(selection);
  if (!tok.Next()) return plan;
  for (;;) {
    if (tok.IsPunct('#')) {
      if (!tok.Next()) {
        plan.eOutcome = ToDbfCommentPlan::eClearVariable;  // "#" with neither a number nor "("
        return plan;
      }
      LONG n = 0;
      if (tok.GetInt(&n)) {
        const int index = FieldByNumber(n, layout);
        if (index < 0) {
          plan.eOutcome = ToDbfCommentPlan::eClearVariable;
          return plan;
        }
        SelectIfText(index, layout, plan);
        // a "," starts a further field selection; anything else ends it
        if (tok.Next() && tok.IsPunct(',') && tok.Next()) continue;
        return plan;
      }
      if (!tok.IsPunct('(')) {
        plan.eOutcome = ToDbfCommentPlan::eClearVariable;
        return plan;
      }
      // a group: numbers, each optionally after "#", separated by "," up to ")"
      for (;;) {
        if (!tok.Next()) {
          plan.eOutcome = ToDbfCommentPlan::eClearVariable;
          return plan;
        }
        if (tok.IsPunct('#') && !tok.Next()) {
          plan.eOutcome = ToDbfCommentPlan::eClearVariable;
          return plan;
        }
        const int index = tok.GetInt(&n) ? FieldByNumber(n, layout) : -1;
        if (index < 0) {
          plan.eOutcome = ToDbfCommentPlan::eClearVariable;
          return plan;
        }
        SelectIfText(index, layout, plan);
        if (!tok.Next() || !tok.IsPunct()) {
          plan.eOutcome = ToDbfCommentPlan::eClearVariable;
          return plan;
        }
        if (tok.IsPunct(')')) return plan;
        if (!tok.IsPunct(',')) {
          plan.eOutcome = ToDbfCommentPlan::eClearVariable;
          return plan;
        }
      }
    }
    if (!tok.IsWord()) {
      plan.eOutcome = ToDbfCommentPlan::eClearVariable;
      return plan;
    }
    // names separated by ","
    for (;;) {
      char name[ToSelectionTokenizer::kTextSize];
      NameOfWord(tok.GetText(), name, sizeof(name));
      if (name[0] == '\0') {
        plan.eOutcome = ToDbfCommentPlan::eClearVariable;
        return plan;
      }
      for (size_t i = 0; i < layout.aFields.size(); ++i)
        if (SameName(layout.aFields[i].szName, name)) SelectIfText(static_cast<int>(i), layout, plan);
      if (!tok.Next()) return plan;
      if (!tok.IsPunct(',') || !tok.Next() || !tok.IsWord()) {
        plan.eOutcome = ToDbfCommentPlan::eStopComments;
        return plan;
      }
    }
  }
}

bool DbfSelectionFormOk(const char* selection) {
  ToSelectionTokenizer tok;
  tok.Start(selection);
  tok.Next();
  return tok.IsPunct('#') || tok.IsWord();
}
