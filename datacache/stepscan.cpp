/*
 * Splits a byte buffer holding a STEP physical file or a schema into tokens, one for each call of
 * Next. In Skip mode words are read over until a start line turns up, which sets m_mode to
 * Physical or Schema and so picks the rules for the calls that follow. Each scan method begins
 * with m_pos on the first byte of its token and, on success, leaves it behind the last one, while
 * m_line follows the line feeds passed. Failures leave their message in m_error, and Trace can
 * copy the text just passed to a stream.
 */
#include "datacache/stepscan.h"

#include <winplat/numtext.h>

#include <cmath>
#include <cstring>

namespace {

// These ASCII range tests do not depend on the locale, and a byte above 127, negative where char
// is signed, just fails them; isspace and its kin are undefined for such a value.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsWordChar(char c) { return IsLetter(c) || IsDigit(c); }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
// Both letter cases count, so 'b' and 'B' give 11; callers test for a negative result to find a
// character that is no digit.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// Only the pointer and the size are kept, so the buffer must outlive the scanner. The trace stream
// may be null.
ToStepScannerDa::ToStepScannerDa(const char* data, size_t size, FILE* trace)
    : m_data(data), m_size(size), m_trace(trace) {}

// Accepts a keyword in four spellings, all tested in one pass: END_SCHEMA matches "END_SCHEMA",
// "end_schema", "End_schema" and, for END_ words only, "End_Schema". Other mixtures such as
// "eND_SCHEMA" fail. The keyword must be passed in upper case, as the lower case forms are derived
// from it.
bool ToStepScannerDa::IsKeyword(const std::string& word, const char* upperKeyword) {
  size_t n = std::strlen(upperKeyword);
  if (word.size() != n || n == 0) return false;
  bool isEnd = n > 4 && std::strncmp(upperKeyword, "END_", 4) == 0;
  bool upper = true, lower = true, capital = true, parts = true;
  for (size_t i = 0; i < n; ++i) {
    char k = upperKeyword[i];
    char w = word[i];
    bool partStart = i == 0 || upperKeyword[i - 1] == '_';
    upper = upper && w == k;
    lower = lower && w == Lower(k);
    capital = capital && w == (i == 0 ? k : Lower(k));
    parts = parts && w == (partStart ? k : Lower(k));
  }
  return upper || lower || capital || (isEnd && parts);
}

// Works in place: each step writes one byte for one, two or five bytes read, so out never
// overtakes i. Bytes already decoded are not looked at again.
void ToStepScannerDa::Decode(std::string& text) {
  size_t out = 0;
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    char c = text[i];
    if (c == '\'' && i + 1 < n && text[i + 1] == '\'') {
      text[out++] = '\'';
      i += 2;
      continue;
    }
    // The text /X/41 becomes 4 * 16 + 1 = 65, the letter A. With fewer than two hexadecimal digits
    // behind it the slash is kept as an ordinary character.
    if (c == '/' && i + 4 < n && text[i + 1] == 'X' && text[i + 2] == '/') {
      int hi = HexValue(text[i + 3]);
      int lo = HexValue(text[i + 4]);
      if (hi >= 0 && lo >= 0) {
        text[out++] = static_cast<char>(hi * 16 + lo);
        i += 5;
        continue;
      }
    }
    text[out++] = c;
    ++i;
  }
  text.resize(out);
}

// Only the return value tells of the error; token.kind is left as it was.
StepTok ToStepScannerDa::Fail(const char* message) {
  m_error = message;
  return StepTok::Error;
}

// Looks ahead without moving m_pos. The length is tested first, so the comparison stays inside the
// buffer.
bool ToStepScannerDa::Match(const char* text) const {
  size_t n = std::strlen(text);
  return m_pos + n <= m_size && std::memcmp(m_data + m_pos, text, n) == 0;
}

// Has to be called after m_pos has moved, since it writes the bytes between from and m_pos, at
// most 127 of them. The flush keeps the stream current up to the last token, even if the program
// stops right after.
void ToStepScannerDa::Trace(size_t from) {
  if (m_trace == nullptr || from >= m_pos) return;
  size_t n = m_pos - from;
  if (n > 127) n = 127;
  std::fwrite(m_data + from, 1, n, m_trace);
  std::fflush(m_trace);
}

bool ToStepScannerDa::SkipBlockRemark(const char* close) {
  // At the opening pair; ends after the first closing pair.
  size_t start = m_pos;
  int32_t startLine = m_line;
  m_pos += 2;
  while (m_pos + 1 < m_size) {
    if (m_data[m_pos] == '\n') ++m_line;
    if (m_data[m_pos] == close[0] && m_data[m_pos + 1] == close[1]) {
      m_pos += 2;
      Trace(start);
      return true;
    }
    ++m_pos;
  }
  m_pos = m_size;
  // The line goes back to where the remark opened, which is more use in a message than the last
  // line of the buffer.
  m_line = startLine;
  m_error = "remark not closed";
  return false;
}

// The line feed itself is left for SkipSpace, which counts it.
void ToStepScannerDa::SkipLineRemark() {
  size_t start = m_pos;
  while (m_pos < m_size && m_data[m_pos] != '\n') ++m_pos;
  Trace(start);
}

// Loops because a remark may be followed by more space and further remarks. False means an
// unclosed remark; reaching the end of the buffer gives true, so callers test m_pos against m_size
// themselves.
bool ToStepScannerDa::SkipSpace() {
  for (;;) {
    while (m_pos < m_size && IsSpace(m_data[m_pos])) {
      if (m_data[m_pos] == '\n') ++m_line;
      ++m_pos;
    }
    if (m_pos + 1 >= m_size) return true;
    char c = m_data[m_pos], d = m_data[m_pos + 1];
    // A physical file has /* */ comments; a schema (* *) and -- remarks;
    // before either starts all three are passed over.
    bool physical = m_mode != Mode::Schema;
    bool schema = m_mode != Mode::Physical;
    if (physical && c == '/' && d == '*') {
      if (!SkipBlockRemark("*/")) return false;
    } else if (schema && c == '(' && d == '*') {
      if (!SkipBlockRemark("*)")) return false;
    } else if (schema && c == '-' && d == '-') {
      SkipLineRemark();
    } else {
      return true;
    }
  }
}

// Only the text is cleared here. The number fields keep their earlier values and mean something
// just for the kinds that set them.
StepTok ToStepScannerDa::Next(ToStepTokenDa& token) {
  token.text.clear();
  switch (m_mode) {
    case Mode::Skip: return NextSkip(token);
    case Mode::Physical: return NextPhysical(token);
    default: return NextSchema(token);
  }
}

StepTok ToStepScannerDa::NextSkip(ToStepTokenDa& token) {
  for (;;) {
    // An unclosed remark ends the search here as End, where the other two modes return Error.
    if (!SkipSpace()) return token.kind = StepTok::End;
    token.line = m_line;
    if (m_pos >= m_size) return token.kind = StepTok::End;
    char c = m_data[m_pos];
    if (!IsWordChar(c)) {
      ++m_pos;
      continue;
    }
    // The whole word is taken before it is compared, so the end of a name like MYSCHEMA cannot
    // pass for a start.
    size_t start = m_pos;
    while (m_pos < m_size && IsWordChar(m_data[m_pos])) ++m_pos;
    std::string word(m_data + start, m_pos - start);
    if (IsKeyword(word, "SCHEMA")) {
      m_mode = Mode::Schema;
      Trace(start);
      return token.kind = StepTok::StartSchema;
    }
    // A hyphen is no word character, so the word stops after ISO and the rest is matched apart; 9
    // is the length of that rest.
    if (word == "ISO" && Match("-10303-21")) {
      size_t save = m_pos;
      m_pos += 9;
      while (m_pos < m_size && IsSpace(m_data[m_pos])) {
        if (m_data[m_pos] == '\n') ++m_line;
        ++m_pos;
      }
      if (At(m_pos) == ';') {
        ++m_pos;
        m_mode = Mode::Physical;
        Trace(start);
        return token.kind = StepTok::StartPhys;
      }
      m_pos = save;
    }
  }
}

// On failure m_pos stays at the opening quote. The token's line was taken before this call, so a
// text running over several lines reports its first one.
StepTok ToStepScannerDa::ScanString(ToStepTokenDa& token) {
  size_t start = m_pos;
  int32_t startLine = m_line;
  size_t p = m_pos + 1;
  for (;;) {
    const void* q = std::memchr(m_data + p, '\'', m_size - p);
    if (q == nullptr) {
      m_line = startLine;
      return Fail("text not closed");
    }
    size_t at = static_cast<size_t>(static_cast<const char*>(q) - m_data);
    // Two quotes in a row stand for one inside the text, so the search goes on behind them:
    // 'it''s' ends at the last quote and Decode makes it it's.
    if (at + 1 < m_size && m_data[at + 1] == '\'') {
      p = at + 2;
      continue;
    }
    p = at;
    break;
  }
  // The limit applies to the raw text, where an escape such as /X/41 counts five bytes, not one.
  if (p - start - 1 > kMaxTokenText) return Fail("text too long");
  for (size_t i = start + 1; i < p; ++i) {
    if (m_data[i] == '\n') ++m_line;
  }
  token.text.assign(m_data + start + 1, p - start - 1);
  m_pos = p + 1;
  Decode(token.text);
  Trace(start);
  return token.kind = StepTok::String;
}

// The digits stay as text and are not turned into bytes; an empty pair of quotes gives an empty
// token.
StepTok ToStepScannerDa::ScanBinary(ToStepTokenDa& token) {
  size_t start = m_pos;
  const void* q = std::memchr(m_data + m_pos + 1, '"', m_size - m_pos - 1);
  if (q == nullptr) return Fail("binary value not closed");
  for (const char* c = m_data + m_pos; c < q; ++c) {
    if (*c == '\n') ++m_line;
  }
  size_t at = static_cast<size_t>(static_cast<const char*>(q) - m_data);
  if (at - start - 1 > kMaxTokenText) return Fail("binary value too long");
  token.text.assign(m_data + start + 1, at - start - 1);
  for (char c : token.text) {
    if (HexValue(c) < 0) return Fail("binary value with a character that is no hexadecimal digit");
  }
  m_pos = at + 1;
  Trace(start);
  return token.kind = StepTok::Binary;
}

StepTok ToStepScannerDa::ScanNumber(ToStepTokenDa& token) {
  size_t start = m_pos;
  size_t p = m_pos;
  if (m_data[p] == '+' || m_data[p] == '-') ++p;
  while (p < m_size && IsDigit(m_data[p])) ++p;
  bool real = false;
  // A point with something before it, or a digit behind it, makes the number real: "12." and ".5"
  // are both reals.
  if (At(p) == '.' && (p > start || IsDigit(At(p + 1)))) {
    // The point belongs to the number unless an enumeration follows
    // (1.E5 is a real, so only a letter run closed by a point is one).
    real = true;
    ++p;
    while (p < m_size && IsDigit(m_data[p])) ++p;
    if (At(p) == 'E' || At(p) == 'e') {
      size_t e = p + 1;
      if (At(e) == '+' || At(e) == '-') ++e;
      // The exponent is taken only with a digit in it, so "1.E" leaves the E for the next token.
      // Without a point there is no exponent at all: "1E5" scans as the integer 1 and the word E5.
      if (IsDigit(At(e))) {
        while (e < m_size && IsDigit(m_data[e])) ++e;
        p = e;
      }
    }
  }
  m_pos = p;
  if (real) {
    if (NumTextParseDouble(m_data + start, m_data + p, &token.real) == nullptr) return Fail("bad real");
    // A double cannot hold it, and an infinity has no text to go out as.
    if (m_mode == Mode::Physical && !std::isfinite(token.real)) return Fail("real beyond the range of a double");
    token.kind = StepTok::Real;
  } else {
    // The parse must stop exactly at p; anything else means the digits do not fit into 64 bits.
    if (NumTextParseInt64(m_data + start, m_data + p, &token.integer) == m_data + p) {
      token.kind = StepTok::Integer;
    } else if (m_mode == Mode::Schema) {
      // A schema's long digit runs (binary literals) are read over.
      NumTextParseDouble(m_data + start, m_data + p, &token.real);
      token.kind = StepTok::Real;
    } else {
      return Fail("integer out of the 64-bit range");
    }
  }
  Trace(start);
  return token.kind;
}

StepTok ToStepScannerDa::ScanWord(ToStepTokenDa& token) {
  size_t start = m_pos;
  while (m_pos < m_size && IsWordChar(m_data[m_pos])) ++m_pos;
  if (m_pos - start > kMaxTokenText) return Fail("name too long");
  token.text.assign(m_data + start, m_pos - start);
  if (m_mode == Mode::Physical) {
    // The end line in any letter case; the start line upper case only.
    auto restIs = [&](const char* rest) {
      size_t n = std::strlen(rest);
      if (m_pos + n > m_size) return false;
      for (size_t i = 0; i < n; ++i) {
        if (Upper(m_data[m_pos + i]) != rest[i]) return false;
      }
      return true;
    };
    bool end = token.text.size() == 3 && Upper(token.text[0]) == 'E' && Upper(token.text[1]) == 'N' &&
               Upper(token.text[2]) == 'D' && restIs("-ISO-10303-21");
    bool begin = token.text == "ISO" && Match("-10303-21");
    if (end || begin) {
      // These are the lengths of "-ISO-10303-21" and "-10303-21". The mode stays Physical after an
      // end line, so a further start line in the same buffer is still recognised here.
      m_pos += end ? 13 : 9;
      while (m_pos < m_size && IsSpace(m_data[m_pos])) {
        if (m_data[m_pos] == '\n') ++m_line;
        ++m_pos;
      }
      if (At(m_pos) != ';') return Fail("no ';' after the file's start or end line");
      ++m_pos;
      Trace(start);
      return token.kind = end ? StepTok::EndPhys : StepTok::StartPhys;
    }
  }
  Trace(start);
  return token.kind = StepTok::Word;
}

StepTok ToStepScannerDa::ScanPoint(ToStepTokenDa& token) {
  size_t start = m_pos;
  if (IsDigit(At(m_pos + 1))) return ScanNumber(token);
  if (m_mode == Mode::Physical && IsLetter(At(m_pos + 1))) {
    size_t p = m_pos + 1;
    while (p < m_size && IsWordChar(m_data[p])) ++p;
    // A name without its closing point is not taken; only the point is returned and the name
    // follows as a word.
    if (At(p) == '.') {
      if (p - start - 1 > kMaxTokenText) return Fail("name too long");
      token.text.assign(m_data + start + 1, p - start - 1);
      m_pos = p + 1;
      Trace(start);
      const std::string& t = token.text;
      // The coding is 0 false, 1 true, 2 unknown, in upper case only: ".t." is an enumeration. The
      // text is kept, so an enumeration with a value named T can still be told by it.
      if (t == "T" || t == "TRUE") {
        token.integer = 1;
        return token.kind = StepTok::Logical;
      }
      if (t == "F" || t == "FALSE") {
        token.integer = 0;
        return token.kind = StepTok::Logical;
      }
      if (t == "U" || t == "UNKNOWN") {
        token.integer = 2;
        return token.kind = StepTok::Logical;
      }
      Decode(token.text);
      return token.kind = StepTok::Enum;
    }
  }
  ++m_pos;
  token.text = ".";
  Trace(start);
  return token.kind = StepTok::Point;
}

StepTok ToStepScannerDa::NextPhysical(ToStepTokenDa& token) {
  if (!SkipSpace()) return StepTok::Error;
  token.line = m_line;
  if (m_pos >= m_size) return token.kind = StepTok::End;
  size_t start = m_pos;
  char c = m_data[m_pos];
  if (c == '#') {
    size_t p = m_pos + 1;
    if (!IsDigit(At(p))) {
      ++m_pos;
      token.text = "#";
      return token.kind = StepTok::Other;
    }
    while (p < m_size && IsDigit(m_data[p])) ++p;
    if (NumTextParseInt64(m_data + m_pos + 1, m_data + p, &token.integer) != m_data + p) {
      return Fail("instance number out of range");
    }
    m_pos = p;
    Trace(start);
    return token.kind = StepTok::Instance;
  }
  if (c == '\'') return ScanString(token);
  if (c == '"') return ScanBinary(token);
  if (c == '.') return ScanPoint(token);
  // A sign belongs to a number only with a digit, or a point and a digit, behind it. Alone it goes
  // to Punctuation.
  if (IsDigit(c) || ((c == '+' || c == '-') && (IsDigit(At(m_pos + 1)) ||
                                                (At(m_pos + 1) == '.' && IsDigit(At(m_pos + 2)))))) {
    return ScanNumber(token);
  }
  if (IsLetter(c)) return ScanWord(token);
  return Punctuation(token);
}

// Signs are never joined to a number here, so "-5" gives Other and then the integer 5, which keeps
// "a-5" readable as a subtraction.
StepTok ToStepScannerDa::NextSchema(ToStepTokenDa& token) {
  if (!SkipSpace()) return StepTok::Error;
  token.line = m_line;
  if (m_pos >= m_size) return token.kind = StepTok::End;
  char c = m_data[m_pos];
  if (c == '\'') return ScanString(token);
  if (c == '"') return ScanBinary(token);
  if (IsDigit(c)) return ScanNumber(token);
  if (c == '.' && IsDigit(At(m_pos + 1))) return ScanNumber(token);
  if (IsLetter(c)) return ScanWord(token);
  return Punctuation(token);
}

// One byte is consumed whatever it is, so an unknown character cannot stall the scan; it comes
// back as Other with its text.
StepTok ToStepScannerDa::Punctuation(ToStepTokenDa& token) {
  size_t start = m_pos;
  char c = m_data[m_pos++];
  Trace(start);
  switch (c) {
    case '(': return token.kind = StepTok::Open;
    case ')': return token.kind = StepTok::Close;
    case ',': return token.kind = StepTok::Comma;
    case ';': return token.kind = StepTok::Semi;
    case '=': return token.kind = StepTok::Equal;
    case '$': return token.kind = StepTok::Dollar;
    case '*': return token.kind = StepTok::Star;
    case ':': return token.kind = StepTok::Colon;
    case '.': token.text = "."; return token.kind = StepTok::Point;
    default:
      token.text.assign(1, c);
      return token.kind = StepTok::Other;
  }
}
