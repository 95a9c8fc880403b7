// The ATF scanner: cuts the text of an ATF file into the tokens of the ATF
// grammar, longest match first and the earlier rule on equal length, and
// decodes the backslash sequences of names and texts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace atf {

enum Tok : int32_t {
  kEnd = 0,
  kAtfStart = 258,
  kVersion = 259,
  kSpecialReal = 261,
  kReal = 262,
  kInteger = 263,
  kCharacter = 264,
  kString = 265,
  kIdentifier = 266,
  kBracket = 267,
  kOther = 268,
  kSeparator = 269,
  kComma = 270,
  kSemi = 271,
  kEqual = 272,
  kDtName = 273,
  kPoint = 274,
  kAtfEnd = 275,
  kFiles = 276,
  kEndFiles = 277,
  kComponent = 278,
  kEndComponent = 279,
  kApplElem = 280,
  kBaseType = 281,
  kApplAttr = 282,
  kBaseAttr = 283,
  kDataType = 284,
  kRefTo = 285,
  kCardinality = 286,
  kMany = 287,
  kEndApplElem = 288,
  kEndInstElem = 289,
  kInstElem = 290,
  kIniOffset = 291,
  kBlockSize = 292,
  kValPerBlock = 293,
  kValOffsets = 294,
  kRefType = 295,
  kUndefined = 296,
  kBool = 297,
};

struct Token {
  int32_t code = kEnd;
  std::string text;  // decoded text of names, texts and brackets; raw otherwise
  int64_t integer = 0;
  double real = 0.0;
  int32_t line = 1;
};

// Decoders of the token texts.
int32_t CharLiteralDecode(std::string_view text);  // 999 when not a character
std::string TextUnescape(std::string_view text);
// The content of a string literal: backslash sequences decoded (also \n
// and \r), two double quotes as one, raw line feeds dropped.
std::string StringLiteralDecode(std::string_view literal);
std::string BracketTextGet(std::string_view text);
uint64_t HexParse(std::string_view digits);

class Scanner {
 public:
  // The text with every CR before a LF already dropped.
  Scanner(std::string_view text, FILE* log) : m_text(text), m_log(log) {}
  Token Next();

 private:
  size_t WhiteRun(size_t p) const;
  size_t IdentifierEnd(size_t p) const;
  size_t NumberEnd(size_t p, bool* real) const;
  void Echo(size_t from, size_t to) const;
  int32_t LineAt(size_t p);

  std::string_view m_text;
  FILE* m_log;
  size_t m_pos = 0;
  int32_t m_frame = 1;  // 1 before ATF_FILE, 0 inside the frame, 2 after ATF_END
  size_t m_linePos = 0;
  int32_t m_line = 1;
};

}  // namespace atf
