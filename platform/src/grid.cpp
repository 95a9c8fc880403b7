// A1 cell names of the grid kit's stand-in.
#include <winplat/grid.h>

#include <cstdio>
#include <cstring>

// Converts between cell names such as B3 and row and column numbers counted from 1. Text is parsed
// one cell at a time, and the two corners are then sorted here, so B3:A1 and A1..B3 give the same
// range. Printing goes the other way and writes a single cell without the second corner.
CGXRange& CGXRange::SetCells(ROWCOL t, ROWCOL l, ROWCOL b, ROWCOL r) {
  top = t < b ? t : b;
  bottom = t < b ? b : t;
  left = l < r ? l : r;
  right = l < r ? r : l;
  m_bValid = TRUE;
  m_kind = kCells;
  return *this;
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One cell name at p: optional '$', 1 to 3 letters, optional '$', a row
// without leading zero. Advances p behind the name.
bool ParseCell(const char*& p, ROWCOL* row, ROWCOL* col) {
  // Parsing uses a copy, so p, row and col change only on success.
  const char* s = p;
  while (IsBlank(*s)) ++s;
  if (*s == '$') ++s;
  ROWCOL c = 0;
  int letters = 0;
  while (IsLetter(*s)) {
    if (++letters > 3) return false;
    // Letters count from 1, not 0: AB is 1 * 26 + 2 = 28. Clearing bit 0x20 turns lower case into
    // upper.
    c = c * 26 + static_cast<ROWCOL>((*s & ~0x20) - 'A' + 1);
    ++s;
  }
  if (letters == 0 || c > CGXFormulaSheet::kMaxCol) return false;
  if (*s == '$') ++s;
  if (!IsDigit(*s) || *s == '0') return false;
  ROWCOL r = 0;
  while (IsDigit(*s)) {
    r = r * 10 + static_cast<ROWCOL>(*s - '0');
    // Checked after each digit, so a long run of digits stops before it can overflow.
    if (r > CGXFormulaSheet::kMaxRow) return false;
    ++s;
  }
  while (IsBlank(*s)) ++s;
  *row = r;
  *col = c;
  p = s;
  return true;
}

}  // namespace

BOOL CGXFormulaSheet::TextToRange(LPCSTR text, CGXRange& range) {
  range = CGXRange();
  if (text == nullptr) return FALSE;
  const char* p = text;
  ROWCOL r1 = 0, c1 = 0, r2 = 0, c2 = 0;
  if (!ParseCell(p, &r1, &c1)) return FALSE;
  if (*p == '\0') {
    range.SetCells(r1, c1, r1, c1);
    return TRUE;
  }
  if (p[0] == '.' && p[1] == '.') {
    p += 2;
  } else if (p[0] == ':') {
    p += 1;
  } else {
    return FALSE;
  }
  if (!ParseCell(p, &r2, &c2) || *p != '\0') return FALSE;
  range.SetCells(r1, c1, r2, c2);
  return TRUE;
}

void CGXFormulaSheet::ColumnToText(ROWCOL col, char (&text)[4]) {
  text[0] = '\0';
  if (col < 1 || col > kMaxCol) return;
  char rev[4] = {};
  int n = 0;
  while (col > 0 && n < 3) {
    // The decrement makes up for letters having no zero: 28 becomes 27, giving B and 1, then 0,
    // giving A. The letters arrive last first and are reversed below.
    --col;
    rev[n++] = static_cast<char>('A' + col % 26);
    col /= 26;
  }
  for (int i = 0; i < n; ++i) text[i] = rev[n - 1 - i];
  text[n] = '\0';
}

BOOL CGXFormulaSheet::RangeToText(const CGXRange& range, LPSTR text, int size) {
  if (text == nullptr || size < 1) return FALSE;
  text[0] = '\0';
  if (!range.IsValid() || range.top < 1 || range.left < 1 || range.bottom > kMaxRow || range.right > kMaxCol) {
    return FALSE;
  }
  char c1[4], c2[4];
  ColumnToText(range.left, c1);
  ColumnToText(range.right, c2);
  char buf[48];
  int n = (range.top == range.bottom && range.left == range.right)
              ? std::snprintf(buf, sizeof buf, "%s%lu", c1, static_cast<unsigned long>(range.top))
              : std::snprintf(buf, sizeof buf, "%s%lu..%s%lu", c1, static_cast<unsigned long>(range.top), c2,
                              static_cast<unsigned long>(range.bottom));
  // n leaves out the terminator, so n equal to size does not fit; the text then stays empty, not
  // cut short.
  if (n < 0 || n >= size) return FALSE;
  std::memcpy(text, buf, static_cast<size_t>(n) + 1);
  return TRUE;
}
