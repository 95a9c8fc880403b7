/*
 * Turns the text into one token per call of Next, which moves m_pos past whatever it consumed.
 * Outside the frame Next looks only for the start word; inside it tries separators, words, quoted
 * forms, brackets and numbers in that order, and takes a single character when nothing fits, so
 * each call makes progress. The measuring helpers return an end position and leave the scanner
 * unchanged, while the decoders work on a piece already measured. Lines are counted from the last
 * asked position, so positions must not go backwards. Once the text is used up, further calls keep
 * returning kEnd.
 */
#include "atfscan.h"

#include <winplat/numtext.h>

#include <algorithm>
#include <cstring>

namespace atf {
namespace {

// Bytes from 0x80 up count as letters, so names with Latin-1 umlauts stay in one piece.
bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsHex(unsigned char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
// Gives 0 for a character that is no hex digit, so callers that must reject one test IsHex first.
int HexValue(unsigned char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}
// A carriage return is not in the set; one left in the text comes out as a kOther token.
bool IsWhite(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f'; }

// Compared exactly, including case. Several words may share a code: BASEREF acts as BASEATTR and
// REFERENCE as APPLATTR, while TRUE and FALSE are told apart by the token's integer.
const struct {
  const char* word;
  int32_t code;
} kKeywords[] = {
    {"FILES", kFiles},         {"ENDFILES", kEndFiles},       {"COMPONENT", kComponent},
    {"ENDCOMPONENT", kEndComponent}, {"APPLELEM", kApplElem}, {"BASETYPE", kBaseType},
    {"APPLATTR", kApplAttr},   {"BASEATTR", kBaseAttr},       {"BASEREF", kBaseAttr},
    {"DATATYPE", kDataType},   {"REF_TYPE", kRefType},        {"REFTYPE", kRefType},
    {"UNDEFINED", kUndefined}, {"TRUE", kBool},               {"FALSE", kBool},
    {"REFERENCE", kApplAttr},  {"REF_TO", kRefTo},            {"CARDINALITY", kCardinality},
    {"MANY", kMany},           {"ENDAPPLELEM", kEndApplElem}, {"ENDINSTELEM", kEndInstElem},
    {"INIOFFSET", kIniOffset}, {"BLOCKSIZE", kBlockSize},     {"VALPERBLOCK", kValPerBlock},
    {"VALOFFSETS", kValOffsets}, {"INSTELEM", kInstElem},
};

const char* const kDataTypeNames[] = {"DT_BYTE",   "DT_SHORT",   "DT_LONG",    "DT_LONGLONG", "DT_FLOAT",
                                      "DT_DOUBLE", "DT_DATE",    "DT_STRING",  "DT_BOOLEAN",  "DT_COMPLEX",
                                      "DT_DCOMPLEX", "DT_BYTESTR", "DT_BLOB", "DT_EXTERNALREFERENCE",
                                      "DT_UNKNOWN", "IEEEFLOAT4", "IEEEFLOAT8"};

// The byte of a backslash form ("<sp>", "0xE4" after the backslash), -1 when it is none, -2 when
// it has the form but no meaning (copied unchanged).
int FiveCharForm(std::string_view s) {
  // The form needs four characters behind the backslash, so a hit always consumes five in all.
  if (s.size() < 4) return -1;
  if (s[0] == '<' && s[3] == '>') {
    std::string_view pair = s.substr(1, 2);
    static const struct {
      const char* pair;
      int byte;
    } kForms[] = {{"sp", ' '}, {"sz", 0xDF}, {"Ae", 0xC4}, {"ae", 0xE4}, {"Oe", 0xD6},
                  {"oe", 0xF6}, {"Ue", 0xDC}, {"ue", 0xFC}};
    for (const auto& f : kForms) {
      if (pair == f.pair) return f.byte;
    }
    return -2;
  }
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    // Only these bytes in upper-case digits are decoded: 0xE9 gives 14 * 16 + 9 = 233, while 0xe9
    // returns -2 and stays as written.
    static const char* const kBytes[] = {"E0", "E1", "E2", "E8", "E9", "EA", "EC", "ED",
                                         "EE", "F1", "F2", "F3", "F4", "F9", "FA", "FB"};
    std::string_view hex = s.substr(2, 2);
    for (const char* b : kBytes) {
      if (hex == b) return HexValue(static_cast<unsigned char>(hex[0])) * 16 + HexValue(static_cast<unsigned char>(hex[1]));
    }
    return -2;
  }
  return -1;
}

// One backslash sequence at s[0] == '\\'; appends its result and returns
// the characters it took.
size_t Unescape1(std::string_view s, std::string& out, bool text) {
  std::string_view rest = s.substr(1);
  int form = FiveCharForm(rest);
  if (form >= 0) {
    out.push_back(static_cast<char>(form));
    return 5;
  }
  if (form == -2) {
    // The five characters include the backslash, so the sequence reaches the output exactly as it
    // stood.
    out.append(s.substr(0, 5));
    return 5;
  }
  if (rest.empty()) {
    out.push_back('\\');
    return 1;
  }
  unsigned char c = static_cast<unsigned char>(rest[0]);
  // Only string literals know these two escapes. In a name, \n falls through to the letter rule
  // below and keeps both characters.
  if (text && c == 'n') {
    out.push_back('\n');
    return 2;
  }
  if (text && c == 'r') {
    out.push_back('\r');
    return 2;
  }
  if (IsDigit(c) || (c < 0x80 && IsLetter(c))) {
    out.push_back('\\');
    return 1;
  }
  out.push_back(static_cast<char>(c));
  return 2;
}

}  // namespace

// Takes the quotes along with the content: 'A' has three characters and gives 65, '0x41' has six
// and gives 4 * 16 + 1 = 65. The seven-character form is the latter with a backslash, which is
// removed first. 999 lies above any byte, so it cannot be mistaken for a character.
int32_t CharLiteralDecode(std::string_view text) {
  std::string t(text);
  if (t.size() == 7 && t[1] == '\\') t.erase(1, 1);
  if (t.size() == 3) return static_cast<unsigned char>(t[1]);
  if (t.size() == 6) {
    unsigned char a = static_cast<unsigned char>(t[3]), b = static_cast<unsigned char>(t[4]);
    if (!IsHex(a) || !IsHex(b)) return 999;
    return HexValue(a) * 16 + HexValue(b);
  }
  return 999;
}

std::string TextUnescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '\\') {
      i += Unescape1(text.substr(i), out, false);
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

std::string StringLiteralDecode(std::string_view literal) {
  std::string out;
  // Strips the quotes at both ends. The literal must hold at least its opening quote, since substr
  // throws when it starts beyond the end.
  std::string_view s = literal.substr(1, literal.size() >= 2 ? literal.size() - 2 : 0);
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char c = s[i];
    if (c == '\\') {
      i += Unescape1(s.substr(i), out, true);
    } else if (c == '"' && i + 1 < s.size() && s[i + 1] == '"') {
      out.push_back('"');
      i += 2;
    } else {
      if (c != '\n') out.push_back(c);
      ++i;
    }
  }
  return out;
}

std::string BracketTextGet(std::string_view text) {
  size_t open = text.find('[');
  if (open == std::string_view::npos) return std::string();
  size_t close = text.find(']', open + 1);
  // Without a closing bracket the rest of the text is taken; without an opening one the result is
  // already empty.
  std::string_view inner = text.substr(open + 1, (close == std::string_view::npos ? text.size() : close) - open - 1);
  while (!inner.empty() && inner.front() == ' ') inner.remove_prefix(1);
  while (!inner.empty() && inner.back() == ' ') inner.remove_suffix(1);
  return std::string(inner);
}

uint64_t HexParse(std::string_view digits) {
  uint64_t v = 0;
  // Digits beyond sixteen push the upper ones out, leaving the low 64 bits. "1F" gives 1 * 16 + 15
  // = 31.
  for (char c : digits) v = v * 16 + static_cast<uint64_t>(HexValue(static_cast<unsigned char>(c)));
  return v;
}

// White space and comments from p; the end of the run.
size_t Scanner::WhiteRun(size_t p) const {
  // Blanks and comments may alternate, so the loop goes on until neither matches. p may equal the
  // text size but not exceed it, because compare throws beyond the end.
  for (;;) {
    if (p < m_text.size() && IsWhite(static_cast<unsigned char>(m_text[p]))) {
      ++p;
    } else if (m_text.compare(p, 2, "/*") == 0) {
      size_t end = m_text.find("*/", p + 2);
      if (end == std::string_view::npos) return p;  // an open comment is no white space
      p = end + 2;
    } else if (m_text.compare(p, 2, "//") == 0) {
      size_t end = m_text.find('\n', p + 2);
      if (end == std::string_view::npos) return p;
      p = end + 1;
    } else {
      return p;
    }
  }
}

size_t Scanner::IdentifierEnd(size_t p) const {
  if (p >= m_text.size() || !IsLetter(static_cast<unsigned char>(m_text[p]))) return p;
  ++p;
  while (p < m_text.size()) {
    unsigned char c = static_cast<unsigned char>(m_text[p]);
    if (IsLetter(c) || IsDigit(c)) ++p;
    else if (c == '\\' && p + 1 < m_text.size() && m_text[p + 1] != '\n') p += 2;
    else break;
  }
  return p;
}

// The end of the longer of an integer and a real at p (p when neither).
size_t Scanner::NumberEnd(size_t p, bool* real) const {
  *real = false;
  size_t q = p;
  if (q < m_text.size() && (m_text[q] == '+' || m_text[q] == '-')) ++q;
  auto digits = [&](size_t i) {
    while (i < m_text.size() && IsDigit(static_cast<unsigned char>(m_text[i]))) ++i;
    return i;
  };
  size_t intEnd = p;
  // Tested at p and not behind the sign, so hex numbers are unsigned.
  if (m_text.compare(p, 2, "0x") == 0 || m_text.compare(p, 2, "0X") == 0) {
    size_t h = p + 2;
    while (h < m_text.size() && IsHex(static_cast<unsigned char>(m_text[h]))) ++h;
    // A bare 0x without hex digits is no hex number; the decimal rule below then takes just the 0.
    if (h > p + 2) intEnd = h;
  }
  size_t d = digits(q);
  if (d > q && d > intEnd) intEnd = d;
  // Real: digits "." digits?, "." digits, or digits with an exponent.
  size_t realEnd = p;
  size_t mantissa = p;
  if (d > q && d < m_text.size() && m_text[d] == '.') mantissa = digits(d + 1);
  else if (d == q && q < m_text.size() && m_text[q] == '.' && digits(q + 1) > q + 1) mantissa = digits(q + 1);
  else if (d > q) mantissa = d;
  if (mantissa > p) {
    size_t e = mantissa;
    // Digits alone are not a real; either a point or a complete exponent is required.
    bool hasPoint = m_text.substr(q, mantissa - q).find('.') != std::string_view::npos;
    // strchr also finds the terminating zero of its list, so a NUL byte in the text must be
    // excluded separately.
    if (e < m_text.size() && std::strchr("eEdD", m_text[e]) != nullptr && m_text[e] != '\0') {
      size_t s = e + 1;
      if (s < m_text.size() && (m_text[s] == '+' || m_text[s] == '-')) ++s;
      size_t x = digits(s);
      // An exponent mark without digits is left for the next token: 1.5e yields the real 1.5, and
      // 7e the integer 7.
      if (x > s) {
        realEnd = x;
      } else if (hasPoint) {
        realEnd = mantissa;
      }
    } else if (hasPoint) {
      realEnd = mantissa;
    }
  }
  // The real must be strictly longer. For 1e5 it covers three characters against one, so it wins;
  // for 15 no real end was found and the integer stands.
  if (realEnd > intEnd) {
    *real = true;
    return realEnd;
  }
  return intEnd;
}

void Scanner::Echo(size_t from, size_t to) const {
  if (m_log == nullptr) return;
  // At most 127 bytes of a token are logged. from must not exceed to, as the difference is
  // unsigned.
  std::fwrite(m_text.data() + from, 1, std::min<size_t>(to - from, 127), m_log);
}

int32_t Scanner::LineAt(size_t p) {
  // Counts only the line feeds since the previous call, so the whole text is walked once. A
  // position before m_linePos would give the iterators a reversed range.
  m_line += static_cast<int32_t>(std::count(m_text.begin() + static_cast<std::ptrdiff_t>(m_linePos),
                                            m_text.begin() + static_cast<std::ptrdiff_t>(p), '\n'));
  m_linePos = p;
  return m_line;
}

Token Scanner::Next() {
  Token t;
  // Outside the frame only ATF_FILE (not part of a longer name) counts.
  while (m_frame != 0) {
    size_t at = m_text.find("ATF_FILE", m_pos);
    while (at != std::string_view::npos && IdentifierEnd(at) != at + 8) at = m_text.find("ATF_FILE", at + 1);
    if (at == std::string_view::npos) {
      m_pos = m_text.size();
      t.line = LineAt(m_pos);
      return t;
    }
    // Reached from state 2 as well, so another ATF_FILE behind ATF_END opens the frame again.
    m_frame = 0;
    t.line = LineAt(at);
    m_pos = at + 8;
    Echo(at, m_pos);
    t.code = kAtfStart;
    t.text = "ATF_FILE";
    return t;
  }
  const size_t p = m_pos;
  t.line = LineAt(p);
  if (p >= m_text.size()) return t;
  // Every token inside the frame ends here: the position moves on, the source is echoed, and the
  // raw characters are filled in if no text was set before.
  auto finish = [&](size_t end, int32_t code) {
    m_pos = end;
    t.code = code;
    Echo(p, end);
    if (t.text.empty()) t.text.assign(m_text.substr(p, end - p));
    return t;
  };
  // Separators and the punctuation they surround.
  size_t w = WhiteRun(p);
  // White space and comments on both sides belong to the punctuation, so the parser gets a single
  // kComma for " , " and no separators around it. The integer holds the length consumed.
  if (w < m_text.size() && (m_text[w] == ',' || m_text[w] == ';' || m_text[w] == '=')) {
    int32_t code = m_text[w] == ',' ? kComma : m_text[w] == ';' ? kSemi : kEqual;
    size_t end = WhiteRun(w + 1);
    t.integer = static_cast<int64_t>(end - p);
    return finish(end, code);
  }
  if (w > p) {
    t.integer = static_cast<int64_t>(w - p);
    return finish(w, kSeparator);
  }
  const unsigned char c = static_cast<unsigned char>(m_text[p]);
  // Words: keywords, data type names, special reals, the end and the
  // version beside identifiers; the longest wins, a keyword on a tie.
  size_t idEnd = IdentifierEnd(p);
  if (idEnd > p) {
    std::string_view word = m_text.substr(p, idEnd - p);
    // ATF_END closes the frame only with its semicolon, blanks or tabs allowed between. Otherwise
    // the word goes on as an identifier.
    if (m_text.compare(p, 7, "ATF_END") == 0) {
      size_t q = p + 7;
      while (q < m_text.size() && (m_text[q] == ' ' || m_text[q] == '\t')) ++q;
      if (q < m_text.size() && m_text[q] == ';' && q + 1 > idEnd) {
        m_frame = 2;
        return finish(q + 1, kAtfEnd);
      }
    }
    if (c == 'V') {
      size_t q = p + 1, d1 = q;
      while (q < m_text.size() && IsDigit(static_cast<unsigned char>(m_text[q]))) ++q;
      // The point and digits on both sides are required, then a semicolon: V1.4; is a version that
      // also swallows the white space behind it, while V1 alone is an identifier.
      if (q > d1 && q < m_text.size() && m_text[q] == '.') {
        size_t d2 = ++q;
        while (q < m_text.size() && IsDigit(static_cast<unsigned char>(m_text[q]))) ++q;
        size_t s = q;
        while (s < m_text.size() && (m_text[s] == ' ' || m_text[s] == '\t')) ++s;
        if (q > d2 && s < m_text.size() && m_text[s] == ';') {
          size_t end = WhiteRun(s + 1);
          if (end > idEnd) {
            t.text.assign(m_text.substr(p, end - p));
            return finish(end, kVersion);
          }
        }
      }
    }
    if (word == "ATF_FILE") {
      // Marks a start word met inside an open frame; the one that opens the frame leaves 0 here.
      t.integer = 1;
      return finish(idEnd, kAtfStart);
    }
    for (const auto& k : kKeywords) {
      if (word == k.word) {
        if (k.code == kBool) t.integer = word == "TRUE" ? 1 : 0;
        return finish(idEnd, k.code);
      }
    }
    for (const char* name : kDataTypeNames) {
      if (word == name) return finish(idEnd, kDtName);
    }
    if (word == "NAN" || word == "NaN" || word == "INFINITY" || word == "Infinity") {
      // 1 stands for not-a-number and 2 for infinity.
      t.integer = word[0] == 'N' ? 1 : 2;
      return finish(idEnd, kSpecialReal);
    }
    // Decoded only after the word lists were searched, so a name written with a backslash is never
    // taken for a keyword.
    t.text = TextUnescape(word);
    return finish(idEnd, kIdentifier);
  }
  if (c == '\'') {
    // Longest first, with the shape tested as well as the closing quote. In 'a','b' the seventh
    // character is also a quote, yet the piece is not in hex form, so the loop goes on to the
    // three characters of 'a'.
    for (size_t len : {size_t{7}, size_t{6}, size_t{3}}) {
      if (p + len > m_text.size() || m_text[p + len - 1] != '\'') continue;
      std::string_view lit = m_text.substr(p, len);
      bool shaped = len == 3 || (len == 6 && (lit.substr(1, 2) == "0x" || lit.substr(1, 2) == "0X")) ||
                    (len == 7 && lit[1] == '\\' && (lit.substr(2, 2) == "0x" || lit.substr(2, 2) == "0X"));
      if (!shaped) continue;
      int32_t code = CharLiteralDecode(lit);
      if (code == 999) continue;
      t.integer = code;
      return finish(p + len, kCharacter);
    }
  }
  if (c == '"') {
    size_t q = p + 1;
    while (q < m_text.size()) {
      // Escaped and doubled quotes are stepped over in pairs before the plain quote is tested;
      // otherwise either would end the string early. Line feeds may lie inside.
      if (m_text[q] == '\\' && q + 1 < m_text.size()) q += 2;
      else if (m_text[q] == '"' && q + 1 < m_text.size() && m_text[q + 1] == '"') q += 2;
      else if (m_text[q] == '"') break;
      else ++q;
    }
    // Without a closing quote no string is made, and the opening quote alone becomes kOther.
    if (q < m_text.size()) {
      t.text = StringLiteralDecode(m_text.substr(p, q + 1 - p));
      return finish(q + 1, kString);
    }
  }
  if (c == '[') {
    size_t lineEnd = m_text.find('\n', p);
    std::string_view line = m_text.substr(p, (lineEnd == std::string_view::npos ? m_text.size() : lineEnd) - p);
    // The last closing bracket on the same line ends the token. A bracket left open on its line
    // becomes kOther, so it cannot swallow the following lines.
    size_t close = line.rfind(']');
    if (close != std::string_view::npos && close > 0) {
      t.text = TextUnescape(BracketTextGet(line.substr(0, close + 1)));
      return finish(p + close + 1, kBracket);
    }
  }
  bool real = false;
  size_t numEnd = NumberEnd(p, &real);
  if (numEnd > p) {
    std::string number(m_text.substr(p, numEnd - p));
    if (real) {
      for (char& ch : number) {
        // The format also allows D as the exponent mark, which is changed to e for the number
        // parser.
        if (ch == 'd' || ch == 'D') ch = 'e';
      }
      NumTextParseDouble(number.data(), number.data() + number.size(), &t.real);
      return finish(numEnd, kReal);
    }
    if (number.size() > 2 && number[0] == '0' && (number[1] == 'x' || number[1] == 'X')) {
      // All 64 bits are kept, so 0xFFFFFFFFFFFFFFFF becomes -1.
      t.integer = static_cast<int64_t>(HexParse(std::string_view(number).substr(2)));
    } else if (NumTextParseInt64(number.data(), number.data() + number.size(), &t.integer) == nullptr) {
      // Beyond 64 bits the text is no integer of the format.
      return finish(numEnd, kOther);
    }
    return finish(numEnd, kInteger);
  }
  if (c == '.') return finish(p + 1, kPoint);
  return finish(p + 1, kOther);
}

}  // namespace atf
