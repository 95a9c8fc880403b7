#include <kelframe/stringqbx.h>

#include <cstdio>
#include <cstdlib>

namespace {

CString Part(const CString& text, int position, int length) {
  if (position < 0) position = 0;
  if (length < 0) length = 0;
  return text.Mid(position, length);
}

}  // namespace

short CStringQbx::ShortOfPart(int position, int length) const {
  return static_cast<short>(std::strtol(Part(*this, position, length), nullptr, 10));
}

LONG CStringQbx::LongOfPart(int position, int length) const {
  return static_cast<LONG>(std::strtol(Part(*this, position, length), nullptr, 10));
}

double CStringQbx::DoubleOfPart(int position, int length) const {
  return _strtod_l(Part(*this, position, length), nullptr, _get_c_numeric_locale());
}

float CStringQbx::FloatOfPart(int position, int length) const {
  return static_cast<float>(DoubleOfPart(position, length));
}

namespace {

// Writes the characters of number (blanks dropped) at the position, padding
// the text first when it is too short.
int WriteDigitsAt(CString& text, int position, CString number) {
  number.Remove(' ');
  if (position < 0) position = 0;
  const int digits = number.GetLength();
  const int needed = position + digits;
  while (text.GetLength() < needed) text += ' ';
  for (int i = 0; i < digits; ++i) text.SetAt(position + i, number[i]);
  return digits;
}

}  // namespace

int CStringQbx::WriteLongAt(int position, int width, LONG number) {
  CString format, digits;
  format.Format("%%%dld", width);
  digits.Format(format, static_cast<long>(number));
  return WriteDigitsAt(*this, position, digits);
}

int CStringQbx::WriteShortAt(int position, int width, short number) {
  CString format, digits;
  format.Format("%%%dd", width);
  digits.Format(format, static_cast<int>(number));
  return WriteDigitsAt(*this, position, digits);
}

int CStringQbx::WriteFloatAt(int position, int width, float number) {
  CString format, digits;
  format.Format("%%%dg", width);
  digits.Format(format, static_cast<double>(number));
  return WriteDigitsAt(*this, position, digits);
}

int CStringQbx::WriteDoubleAt(int position, int width, double number) {
  CString format, digits;
  format.Format("%%%d.14lg", width);
  digits.Format(format, number);
  return WriteDigitsAt(*this, position, digits);
}

void CStringQbx::Pad(int length) {
  while (GetLength() < length) *this += ' ';
}

int CStringQbx::SqueezeBlanks(int k) {
  if (k < 0) k = 0;
  const CString text = *this;
  CString out;
  int removed = 0;
  int i = 0;
  const int n = text.GetLength();
  while (i < n) {
    if (text[i] != ' ') {
      out += text[i++];
      continue;
    }
    int run = 0;
    while (i + run < n && text[i + run] == ' ') ++run;
    i += run;
    if (i >= n) {  // the run reaches the end: removed as trailing blanks
      CString::operator=(out);
      return run;
    }
    const int kept = run > k ? k : run;
    for (int j = 0; j < kept; ++j) out += ' ';
    removed += run - kept;
  }
  CString::operator=(out);
  return removed;
}

int CStringQbx::CountChar(char ch, int from, int to) const {
  if (from < 0) from = 0;
  const int last = (to < 0 || to >= GetLength()) ? GetLength() - 1 : to;
  int count = 0;
  for (int i = from; i <= last; ++i)
    if (GetAt(i) == ch) ++count;
  return count;
}

int CStringQbx::Split(char separator, CStringQbxArray& parts) const {
  parts.RemoveAll();
  int start = 0;
  for (int pos = Find(separator, start); pos >= 0; pos = Find(separator, start)) {
    parts.Add(Mid(start, pos - start));
    start = pos + 1;
  }
  CString rest = Mid(start);
  rest.Trim();
  if (!rest.IsEmpty()) parts.Add(rest);
  return parts.IsEmpty() ? 0 : 1;
}

CStringQbx CStringQbx::Field(char separator, int index) const {
  CStringQbxArray parts;
  Split(separator, parts);
  if (index < 0 || index >= parts.GetSize()) return CStringQbx();
  return parts[index];
}

void CStringQbx::WriteTo(CFile& file) const {
  const LONG length = GetLength();
  file.Write(&length, sizeof(length));
  if (length > 0) file.Write(GetString(), static_cast<UINT>(length));
}

BOOL CStringQbx::ReadFrom(CFile& file) {
  Empty();
  LONG length = 0;
  if (file.Read(&length, sizeof(length)) != sizeof(length) || length < 0) return FALSE;
  CString text;
  char* buffer = text.GetBufferSetLength(length);
  const UINT got = length > 0 ? file.Read(buffer, static_cast<UINT>(length)) : 0;
  text.ReleaseBuffer(static_cast<int>(got));
  if (got != static_cast<UINT>(length)) return FALSE;
  CString::operator=(text);
  return TRUE;
}
