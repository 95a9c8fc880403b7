// CString and CStringArray.
#include <afx.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

// Implements a byte string held in one std::string member, m_text, and a growable array of such
// strings held in m_items. Searches report a miss as -1, and positions or counts outside the text
// are clamped, ignored or answered with a neutral value. The formatting methods all end in
// VFormat, while case changes go through two Windows-1252 mapping helpers. Direct writing has a
// required order: GetBuffer widens the text, the caller writes, then ReleaseBuffer sets the real
// length. The array's mutable element access grows it on demand, whereas const access never does.
CObject::~CObject() = default;

namespace {

// Comparing against fixed characters keeps trimming independent of the C locale, and bytes above
// 0x7F are never taken for spaces.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Upper and lower case in Windows-1252: ASCII, the Latin-1 letters of
// 0xC0-0xFE (without the multiplication and division signs) and the pairs
// of 0x8A/0x9A, 0x8C/0x9C, 0x8E/0x9E, 0x9F/0xFF.
unsigned char ToUpper1252(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  // Lower case sits 32 above upper case here, so 0xE9 becomes 0xC9. 0xF7 is skipped because
  // subtracting 32 would turn the division sign into the multiplication sign 0xD7.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  if (c == 0x9A || c == 0x9C || c == 0x9E) return static_cast<unsigned char>(c - 16);
  // This pair does not follow the offset of 32, which is why the range above stops at 0xFE.
  if (c == 0xFF) return 0x9F;
  return c;
}

unsigned char ToLower1252(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  // The range ends at 0xDE, so 0xDF (sharp s) stays as it is; adding 32 would give 0xFF, a
  // different letter.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
  if (c == 0x8A || c == 0x8C || c == 0x8E) return static_cast<unsigned char>(c + 16);
  if (c == 0x9F) return 0xFF;
  return c;
}

// Needs lo <= hi. Callers pass 0 as lo and a length or remaining length, which is never negative,
// as hi.
int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Formats in one pass when the result fits the stack buffer, otherwise in a second pass into a
// string of the exact size. A null format or a formatting error gives an empty string.
std::string VFormat(LPCSTR format, va_list args) {
  if (format == nullptr) return std::string();
  va_list copy;
  // vsnprintf consumes the list it is given, so the first pass works on a copy and leaves args
  // intact for a possible second pass.
  va_copy(copy, args);
  char small[256];
  int n = vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return std::string();
  // n excludes the terminator, so 255 characters still fit in the 256 bytes, while 256 characters
  // take the second pass.
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  // The extra byte makes room for the terminator vsnprintf writes; the final resize drops it from
  // the length again.
  std::string out(static_cast<size_t>(n) + 1, '\0');
  vsnprintf(out.data(), out.size(), format, args);
  out.resize(static_cast<size_t>(n));
  return out;
}

}  // namespace

CString::CString() = default;
CString::CString(const CString& other) = default;
CString::CString(CString&& other) noexcept = default;
CString::CString(LPCSTR text) : m_text(text != nullptr ? text : "") {}
CString::CString(LPCSTR text, int length) {
  // strnlen stops at a terminator or after length bytes, whichever comes first. ("abc", 10) gives
  // three characters, and text needs no terminator if it has at least length bytes.
  if (text != nullptr && length > 0) m_text.assign(text, strnlen(text, static_cast<size_t>(length)));
}
CString::CString(char ch, int repeat) {
  if (repeat > 0) m_text.assign(static_cast<size_t>(repeat), ch);
}
CString::CString(const std::string& text) : m_text(text) {}
CString::~CString() = default;

CString& CString::operator=(const CString& other) = default;
CString& CString::operator=(CString&& other) noexcept = default;
CString& CString::operator=(LPCSTR text) {
  // The new value is built as a separate string before the old one is replaced, so text may point
  // into this string's own characters.
  m_text = text != nullptr ? std::string(text) : std::string();
  return *this;
}
CString& CString::operator=(char ch) {
  m_text.assign(1, ch);
  return *this;
}

int CString::GetLength() const { return static_cast<int>(m_text.size()); }
BOOL CString::IsEmpty() const { return m_text.empty(); }
void CString::Empty() { m_text.clear(); }
char CString::GetAt(int index) const {
  // An index outside the text yields '\0', so a real NUL character stored in the text looks the
  // same to the caller.
  if (index < 0 || index >= GetLength()) return '\0';
  return m_text[static_cast<size_t>(index)];
}
void CString::SetAt(int index, char ch) {
  if (index >= 0 && index < GetLength()) m_text[static_cast<size_t>(index)] = ch;
}
char CString::operator[](int index) const { return GetAt(index); }
// The pointer refers to m_text's own storage: changing or destroying this string can invalidate
// it.
CString::operator LPCSTR() const { return m_text.c_str(); }
LPCSTR CString::GetString() const { return m_text.c_str(); }

CString& CString::operator+=(const CString& other) {
  m_text += other.m_text;
  return *this;
}
CString& CString::operator+=(LPCSTR text) {
  if (text != nullptr) m_text += text;
  return *this;
}
CString& CString::operator+=(char ch) {
  m_text += ch;
  return *this;
}
void CString::Append(LPCSTR text) { *this += text; }
void CString::AppendChar(char ch) { m_text += ch; }

int CString::Compare(LPCSTR text) const {
  int r = strcmp(m_text.c_str(), text != nullptr ? text : "");
  // strcmp promises only the sign of its result, so it is reduced to exactly -1, 0 or 1. The
  // comparison ends at the first NUL, even if m_text is longer.
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}
int CString::CompareNoCase(LPCSTR text) const {
  int r = _stricmp(m_text.c_str(), text != nullptr ? text : "");
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}
int CString::Collate(LPCSTR text) const { return Compare(text); }

CString CString::Left(int count) const {
  count = Clamp(count, 0, GetLength());
  return CString(m_text.substr(0, static_cast<size_t>(count)));
}
CString CString::Mid(int first) const { return Mid(first, GetLength()); }
CString CString::Mid(int first, int count) const {
  first = Clamp(first, 0, GetLength());
  // first is already clamped, so the remaining length cannot be negative. On "hello", Mid(3, 10)
  // has count cut to 2 and returns "lo".
  count = Clamp(count, 0, GetLength() - first);
  return CString(m_text.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}
CString CString::Right(int count) const {
  count = Clamp(count, 0, GetLength());
  return CString(m_text.substr(m_text.size() - static_cast<size_t>(count)));
}
CString CString::SpanIncluding(LPCSTR charSet) const {
  // strspn sees the text only up to its first NUL. A null set counts as empty, so the result is
  // empty too.
  size_t n = strspn(m_text.c_str(), charSet != nullptr ? charSet : "");
  return CString(m_text.substr(0, n));
}
CString CString::SpanExcluding(LPCSTR charSet) const {
  // With a null or empty set nothing stops the scan, and the text up to its first NUL is returned.
  size_t n = strcspn(m_text.c_str(), charSet != nullptr ? charSet : "");
  return CString(m_text.substr(0, n));
}

int CString::Find(char ch, int start) const {
  if (start < 0 || start >= GetLength()) return -1;
  size_t p = m_text.find(ch, static_cast<size_t>(start));
  return p == std::string::npos ? -1 : static_cast<int>(p);
}
int CString::Find(LPCSTR sub, int start) const {
  // Unlike the single-character search, start may equal the length: an empty sub is then found at
  // the very end.
  if (sub == nullptr || start < 0 || start > GetLength()) return -1;
  size_t p = m_text.find(sub, static_cast<size_t>(start));
  return p == std::string::npos ? -1 : static_cast<int>(p);
}
int CString::ReverseFind(char ch) const {
  size_t p = m_text.rfind(ch);
  return p == std::string::npos ? -1 : static_cast<int>(p);
}
int CString::FindOneOf(LPCSTR charSet) const {
  if (charSet == nullptr) return -1;
  size_t p = m_text.find_first_of(charSet);
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Replace(char oldCh, char newCh) {
  int n = 0;
  for (char& c : m_text) {
    if (c == oldCh) {
      c = newCh;
      ++n;
    }
  }
  return n;
}
// Builds the result in a second string while scanning the original, so inserted text is never
// searched again. Replacing "aa" by "b" in "aaa" matches at 0, goes on from 2, copies the
// remaining "a" and gives "ba" with a count of 1.
int CString::Replace(LPCSTR oldText, LPCSTR newText) {
  // An empty search text would match at every position without moving pos forward, so the loop
  // would not end.
  if (oldText == nullptr || *oldText == '\0') return 0;
  // Both arguments are copied before m_text changes.
  std::string from(oldText);
  std::string to(newText != nullptr ? newText : "");
  std::string out;
  int n = 0;
  size_t pos = 0;
  for (;;) {
    size_t p = m_text.find(from, pos);
    if (p == std::string::npos) break;
    out.append(m_text, pos, p - pos);
    out += to;
    pos = p + from.size();
    ++n;
  }
  if (n > 0) {
    // Copies the tail after the last match; without any match m_text is left untouched.
    out.append(m_text, pos, std::string::npos);
    m_text.swap(out);
  }
  return n;
}
int CString::Remove(char ch) {
  size_t before = m_text.size();
  // std::remove only moves the kept characters forward; erase then cuts off the leftover tail.
  m_text.erase(std::remove(m_text.begin(), m_text.end(), ch), m_text.end());
  return static_cast<int>(before - m_text.size());
}
int CString::Insert(int index, char ch) {
  // An index below zero inserts at the front and one past the end appends. The new length is
  // returned even when nothing was inserted.
  index = Clamp(index, 0, GetLength());
  m_text.insert(static_cast<size_t>(index), 1, ch);
  return GetLength();
}
int CString::Insert(int index, LPCSTR text) {
  index = Clamp(index, 0, GetLength());
  if (text != nullptr) m_text.insert(static_cast<size_t>(index), text);
  return GetLength();
}
int CString::Delete(int index, int count) {
  // A negative index moves to 0 without shortening count, so Delete(-2, 3) removes the first three
  // characters.
  if (index < 0) index = 0;
  if (count > 0 && index < GetLength()) {
    count = std::min(count, GetLength() - index);
    m_text.erase(static_cast<size_t>(index), static_cast<size_t>(count));
  }
  return GetLength();
}

CString& CString::TrimLeft() {
  size_t i = 0;
  while (i < m_text.size() && IsSpace(m_text[i])) ++i;
  m_text.erase(0, i);
  return *this;
}
CString& CString::TrimLeft(char target) {
  size_t i = 0;
  while (i < m_text.size() && m_text[i] == target) ++i;
  m_text.erase(0, i);
  return *this;
}
CString& CString::TrimLeft(LPCSTR targets) {
  if (targets == nullptr) return *this;
  size_t i = m_text.find_first_not_of(targets);
  // npos means every character is in the set, or the text is empty, so everything goes.
  m_text.erase(0, i == std::string::npos ? m_text.size() : i);
  return *this;
}
CString& CString::TrimRight() {
  size_t n = m_text.size();
  while (n > 0 && IsSpace(m_text[n - 1])) --n;
  m_text.resize(n);
  return *this;
}
CString& CString::TrimRight(char target) {
  size_t n = m_text.size();
  while (n > 0 && m_text[n - 1] == target) --n;
  m_text.resize(n);
  return *this;
}
CString& CString::TrimRight(LPCSTR targets) {
  if (targets == nullptr) return *this;
  size_t i = m_text.find_last_not_of(targets);
  // i is the last character to keep, so the new length is i + 1: trimming spaces from "abc  "
  // finds 2 and leaves 3.
  m_text.resize(i == std::string::npos ? 0 : i + 1);
  return *this;
}
// Cutting the tail first leaves fewer characters for the left trim to shift.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char target) { return TrimRight(target).TrimLeft(target); }
CString& CString::Trim(LPCSTR targets) { return TrimRight(targets).TrimLeft(targets); }

CString& CString::MakeUpper() {
  // The cast to unsigned char matters where char is signed: otherwise bytes from 0x80 up would
  // reach the range tests as negative values if compared directly.
  for (char& c : m_text) c = static_cast<char>(ToUpper1252(static_cast<unsigned char>(c)));
  return *this;
}
CString& CString::MakeLower() {
  for (char& c : m_text) c = static_cast<char>(ToLower1252(static_cast<unsigned char>(c)));
  return *this;
}
CString& CString::MakeReverse() {
  std::reverse(m_text.begin(), m_text.end());
  return *this;
}

void CString::Format(LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}
void CString::AppendFormat(LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  AppendFormatV(format, args);
  va_end(args);
}
// VFormat finishes its result before m_text is assigned, so an argument may point into this
// string's current text.
void CString::FormatV(LPCSTR format, va_list args) { m_text = VFormat(format, args); }
void CString::AppendFormatV(LPCSTR format, va_list args) { m_text += VFormat(format, args); }

// Returns writable storage for at least minLength characters. After growing, GetLength reports
// minLength until ReleaseBuffer restores the true length; the pointer lasts only until the string
// is next resized.
LPSTR CString::GetBuffer(int minLength) {
  if (minLength > GetLength()) {
    size_t len = m_text.size();
    m_text.resize(static_cast<size_t>(minLength), '\0');
    // Keep the logical text terminated inside the buffer.
    m_text[len] = '\0';
  }
  return m_text.data();
}
LPSTR CString::GetBufferSetLength(int length) {
  // The length is exactly the one asked for, with zero bytes filling any growth and negative
  // values taken as 0.
  m_text.resize(static_cast<size_t>(std::max(length, 0)), '\0');
  return m_text.data();
}
void CString::ReleaseBuffer(int newLength) {
  if (newLength < 0) {
    // A negative length means the text ends at the first NUL. The search is bounded by the current
    // size, for a caller that filled the buffer completely. After GetBuffer(10) on an empty string
    // and writing "abc", the length becomes 3.
    newLength = static_cast<int>(strnlen(m_text.data(), m_text.size()));
  }
  // This step can only shorten: a newLength above the current size is cut down to it.
  m_text.resize(static_cast<size_t>(std::min(newLength, GetLength())));
}
void CString::Truncate(int length) {
  if (length >= 0 && length < GetLength()) m_text.resize(static_cast<size_t>(length));
}
void CString::Preallocate(int length) {
  // Reserves capacity only; the length and the text stay as they were.
  if (length > 0) m_text.reserve(static_cast<size_t>(length));
}

CString operator+(const CString& a, const CString& b) { return CString(a.str() + b.str()); }
CString operator+(const CString& a, LPCSTR b) { return CString(a.str() + (b != nullptr ? b : "")); }
CString operator+(LPCSTR a, const CString& b) { return CString((a != nullptr ? std::string(a) : std::string()) + b.str()); }
CString operator+(const CString& a, char b) { return CString(a.str() + b); }
CString operator+(char a, const CString& b) { return CString(std::string(1, a) + b.str()); }
// Compares full lengths, embedded NULs included, while the ordering operators go through Compare
// and stop at the first NUL.
bool operator==(const CString& a, const CString& b) { return a.str() == b.str(); }
bool operator==(const CString& a, LPCSTR b) { return a.Compare(b) == 0; }
bool operator==(LPCSTR a, const CString& b) { return b.Compare(a) == 0; }
bool operator!=(const CString& a, const CString& b) { return !(a == b); }
bool operator!=(const CString& a, LPCSTR b) { return !(a == b); }
bool operator!=(LPCSTR a, const CString& b) { return !(a == b); }
bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
bool operator<(const CString& a, LPCSTR b) { return a.Compare(b) < 0; }
bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }

// ---------------------------------------------------------------------------

CStringArray::CStringArray() = default;
CStringArray::~CStringArray() = default;

INT_PTR CStringArray::GetSize() const { return static_cast<INT_PTR>(m_items.size()); }
INT_PTR CStringArray::GetCount() const { return GetSize(); }
// Gives -1 for an empty array, so a loop running up to and including this bound does nothing.
INT_PTR CStringArray::GetUpperBound() const { return GetSize() - 1; }
BOOL CStringArray::IsEmpty() const { return m_items.empty(); }
// Shrinking drops the elements at the end and growing adds empty strings. The second argument has
// no effect.
void CStringArray::SetSize(INT_PTR newSize, INT_PTR) { m_items.resize(static_cast<size_t>(std::max<INT_PTR>(newSize, 0))); }

const CString& CStringArray::GetAt(INT_PTR index) const {
  // Gives out-of-range reads something to refer to after the call returns; all such calls share
  // this one object.
  static const CString kEmpty;
  if (index < 0 || index >= GetSize()) return kEmpty;
  return m_items[static_cast<size_t>(index)];
}
// Grows the array to reach index, so even reading through the mutable operator[] can enlarge it.
// With 2 elements, index 5 leaves 6, the new ones empty. Growth can invalidate references obtained
// earlier.
CString& CStringArray::ElementAt(INT_PTR index) {
  if (index < 0) index = 0;
  if (index >= GetSize()) m_items.resize(static_cast<size_t>(index) + 1);
  return m_items[static_cast<size_t>(index)];
}
void CStringArray::SetAt(INT_PTR index, LPCSTR text) {
  if (index >= 0 && index < GetSize()) m_items[static_cast<size_t>(index)] = text;
}
void CStringArray::SetAtGrow(INT_PTR index, LPCSTR text) {
  // Without this check ElementAt would turn a negative index into 0 and overwrite the first
  // element.
  if (index < 0) return;
  ElementAt(index) = text;
}
INT_PTR CStringArray::Add(LPCSTR text) {
  m_items.emplace_back(text);
  return GetSize() - 1;
}
INT_PTR CStringArray::Add(const CString& text) {
  m_items.push_back(text);
  return GetSize() - 1;
}
INT_PTR CStringArray::Append(const CStringArray& other) {
  // Taken before the insertion, the old size is the index of the first element appended.
  INT_PTR first = GetSize();
  m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
  return first;
}
void CStringArray::Copy(const CStringArray& other) {
  if (this != &other) m_items = other.m_items;
}
void CStringArray::InsertAt(INT_PTR index, LPCSTR text, INT_PTR count) {
  if (index < 0 || count <= 0) return;
  // Pads the gap with empty strings so that the insert position exists: inserting one item at 5
  // into 2 elements first grows to 5 and ends with 6.
  if (index > GetSize()) m_items.resize(static_cast<size_t>(index));
  m_items.insert(m_items.begin() + index, static_cast<size_t>(count), CString(text));
}
void CStringArray::RemoveAt(INT_PTR index, INT_PTR count) {
  if (index < 0 || count <= 0 || index >= GetSize()) return;
  // Limits count to the elements from index onward, which keeps the end iterator within the array
  // for a large count.
  count = std::min(count, GetSize() - index);
  m_items.erase(m_items.begin() + index, m_items.begin() + index + count);
}
void CStringArray::RemoveAll() { m_items.clear(); }
const CString& CStringArray::operator[](INT_PTR index) const { return GetAt(index); }
CString& CStringArray::operator[](INT_PTR index) { return ElementAt(index); }
