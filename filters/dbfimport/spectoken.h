// Tokenizer for the short specification texts of the dBase filter's
// variables (which character fields give comment lines, title and author):
// words, punctuation, numbers and quoted strings.
#pragma once

#include <windows.h>

enum TSpecTokenKind : LONG {
  eSpecTokEnd = 0,        // end of the text, or no token
  eSpecTokWord = 1,
  eSpecTokPunct = 2,
  eSpecTokDecimal = 3,
  eSpecTokDecimalZero = 4,  // decimal number written with a leading zero
  eSpecTokHex = 5,
  eSpecTokChar = 6,       // 'c'
  eSpecTokReal = 7,       // named by the accessors, never produced
  eSpecTokInteger = 8,    // named by the accessors, never produced
  eSpecTokString = 9,     // "..."
};

class ToSpecTokenizer {
 public:
  static constexpr int kTextSize = 80;  // token text, terminator included

  // Takes the text (not owned) and starts at its beginning.
  void Start(const char* text);
  // Reads the next token; a given text that differs from the current one
  // starts over on it. False at the end of the text or without any text.
  bool Next(const char* text = nullptr);

  bool GetChar(char* out) const;
  bool GetInt(LONG* out) const;
  bool GetInt(SHORT* out) const;
  double GetReal() const;
  // The token's text for words and quoted strings, else an empty text.
  const char* GetText() const;

  bool IsEnd() const { return m_lKind == eSpecTokEnd; }
  bool IsWord() const { return m_lKind == eSpecTokWord; }
  bool IsPunct() const { return m_lKind == eSpecTokPunct; }
  bool IsPunct(char c) const { return m_lKind == eSpecTokPunct && m_cValue == c; }
  bool IsNumber() const { return m_lKind >= eSpecTokDecimal && m_lKind <= eSpecTokChar; }
  LONG Kind() const { return m_lKind; }

 private:
  LONG m_lKind = eSpecTokEnd;
  char m_cValue = 0;
  LONG m_lValue = 0;
  double m_dValue = 0.0;
  char m_szText[kTextSize] = {};
  const char* m_pszSource = nullptr;
  LONG m_lPos = 0;
};
