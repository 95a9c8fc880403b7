// The buffered output of the STEP and EXPRESS writers.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "datacache/dctext.h"

class ToStepOutDa {
 public:
  explicit ToStepOutDa(FILE* stream) : m_stream(stream) { m_buffer.reserve(kChunk + 1024); }
  ~ToStepOutDa() { Flush(); }
  ToStepOutDa(const ToStepOutDa&) = delete;
  ToStepOutDa& operator=(const ToStepOutDa&) = delete;

  void Put(const char* text, size_t n) {
    m_buffer.append(text, n);
    if (m_buffer.size() >= kChunk) Flush();
  }
  void Put(const char* text) { Put(text, std::strlen(text)); }
  void Put(const std::string& text) { Put(text.data(), text.size()); }
  void Put(char c) {
    m_buffer.push_back(c);
    if (m_buffer.size() >= kChunk) Flush();
  }
  void Flush() {
    if (!m_buffer.empty() && std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_stream) != m_buffer.size()) {
      m_failed = true;
    }
    m_buffer.clear();
  }
  bool Failed() const { return m_failed; }

 private:
  static constexpr size_t kChunk = 1u << 16;
  FILE* m_stream;
  std::string m_buffer;
  bool m_failed = false;
};

// A text value in apostrophes: the bytes 0x20 to 0x7E as they are (an
// apostrophe doubled, the slash of a literal "/X/" as /X/2F), every other
// byte of the code page as /X/ and two hexadecimal digits.
std::string StepQuotedText(const DcText& text);
int32_t StepFloatText(float value, char* buffer);

// Writes a file beside the target under a temporary name and renames it
// over the target once `write` succeeded; 60 when the file cannot be made
// or written, else the code of `write`. The previous file stays on failure.
int32_t StepWriteReplacingFile(const DcText& path, int32_t (*write)(void*, FILE*), void* context);

// Day and month names of the English time texts, and the weekday (0 for
// Sunday) of a Gregorian date.
extern const char* const kStepDayNames[7];
extern const char* const kStepMonthNames[12];
int StepDayOfWeek(int year, int month, int day);
