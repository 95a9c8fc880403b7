// The one scanner of STEP physical files and EXPRESS schema texts. It works
// on the bytes of the whole text in memory and keeps its state in the
// object, so two reads never share anything. It starts in skip mode, in
// which only the start of a physical file ("ISO-10303-21;") or of a schema
// (the word SCHEMA) is recognised and everything before it is passed over;
// the start token switches it to the physical-file or the schema rules.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

enum class StepTok : int32_t {
  End,          // end of the text
  Error,        // a lexical error: see ErrorGet
  StartPhys,    // ISO-10303-21
  EndPhys,      // END-ISO-10303-21
  StartSchema,  // SCHEMA (three forms)
  Word,         // letter or underscore, then letters, digits, underscores
  Instance,     // #digits: integer
  Integer,      // integer
  Real,         // real
  String,       // 'text', decoded
  Enum,         // .NAME., decoded text between the points
  Logical,      // .T. .F. .U. (.TRUE. ...): integer 1, 0, 2
  Binary,       // "hex digits"
  Dollar,
  Star,
  Open,
  Close,
  Comma,
  Semi,
  Equal,
  Colon,
  Point,
  Other  // any other single character (text)
};

struct ToStepTokenDa {
  StepTok kind = StepTok::End;
  int64_t integer = 0;
  double real = 0.0;
  std::string text;
  int32_t line = 1;
};

class ToStepScannerDa {
 public:
  // The longest text a token may carry, and so the most a hostile file can
  // make one token cost.
  static constexpr size_t kMaxTokenText = 1u << 20;

  enum class Mode { Skip, Physical, Schema };

  ToStepScannerDa(const char* data, size_t size, FILE* trace = nullptr);

  StepTok Next(ToStepTokenDa& token);
  Mode ModeGet() const { return m_mode; }
  // Back to skip mode (after the end of a schema).
  void SkipModeSet() { m_mode = Mode::Skip; }
  const std::string& ErrorGet() const { return m_error; }
  int32_t LineGet() const { return m_line; }
  // The offset just after the last token, and the text it is taken from.
  size_t PosGet() const { return m_pos; }
  const char* DataGet() const { return m_data; }

  // Decodes a text in place: a doubled apostrophe becomes one, "/X/" and
  // two hexadecimal digits the byte of that value; an incomplete escape
  // stays as it is.
  static void Decode(std::string& text);
  // The keyword forms: the upper-case word, its lower-case form and the
  // form with only the first letter upper case; for END_ words also the
  // form "End_" + lower case.
  static bool IsKeyword(const std::string& word, const char* upperKeyword);

 private:
  StepTok Fail(const char* message);
  StepTok NextSkip(ToStepTokenDa& token);
  StepTok NextPhysical(ToStepTokenDa& token);
  StepTok NextSchema(ToStepTokenDa& token);
  // Skips white space, and the remarks of the current mode; false when a
  // remark does not end (the error is set).
  bool SkipSpace();
  bool SkipBlockRemark(const char* close);
  void SkipLineRemark();
  StepTok ScanString(ToStepTokenDa& token);
  StepTok ScanNumber(ToStepTokenDa& token);
  StepTok ScanWord(ToStepTokenDa& token);
  StepTok ScanPoint(ToStepTokenDa& token);
  StepTok ScanBinary(ToStepTokenDa& token);
  // A one-character token at the position.
  StepTok Punctuation(ToStepTokenDa& token);
  bool Match(const char* text) const;
  void Trace(size_t from);
  char At(size_t i) const { return i < m_size ? m_data[i] : '\0'; }

  const char* m_data;
  size_t m_size;
  size_t m_pos = 0;
  int32_t m_line = 1;
  Mode m_mode = Mode::Skip;
  FILE* m_trace;
  std::string m_error;
};
