// The keyword header of a TEAC recording (DADiSP style): a separate header
// file beside the data file (TAFFmat, "<name>.hdr") or a header at the start
// of the data file itself (DADiSP). The header names the series, their data
// types, sample counts, scaling and units, the sampling and the time groups.
//
// Header text: lines "KEYWORD values", a ";" starts a comment up to the end
// of the line, the line "DATA" ends the header.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

// Data-type codes of the FILE_TYPE words.
enum TeacDataType : LONG {
  eTeacBYTE = 0,
  eTeacUBYTE = 1,
  eTeacINTEGER = 2,
  eTeacUINTEGER = 3,
  eTeacLONG = 4,
  eTeacFLOAT = 5,
  eTeacDOUBLE = 6,
};

struct TeacTypeInfo {
  const char* szWord;
  LONG lCode;
  LONG lSize;
};
// The FILE_TYPE words with their codes and value sizes, in code order.
extern const TeacTypeInfo kTeacTypes[7];

// Error numbers of the header parse (messages of the module).
enum TeacHeaderError : LONG {
  eTeacErrNone = 0,
  eTeacErrUnexpected = 3,  // a line not beginning with a word, or an unknown word, or a bad value
  eTeacErrNoData = 4,      // the header ends before DATA
  eTeacErrNoMemory = 7,
};

// Largest number of series a header may announce.
constexpr LONG kTeacMaxSeries = 4096;

constexpr size_t kTeacNameSize = 17;
constexpr size_t kTeacShortTextSize = 16;  // the 15-character texts and their terminator
constexpr size_t kTeacCommentSize = 128;

// One series, or one time group (name "time", unit "Sec").
struct TeacChannelDescr {
  char szName[kTeacNameSize] = {};
  char szUnit[kTeacNameSize] = {};
  LONG lType = eTeacBYTE;
  LONG lSize = 1;
  LONG lSamples = 1;
  double dOffset = 0.0;  // a series: added after the slope; a time group: its start time
  double dSlope = 1.0;
  LONG lRate = 0;         // samples per second in a multi-rate header
  bool bSelected = true;
  LONG lGroupSize = 0;   // a time group: the number of consecutive series it serves
};

struct TeacHeader {
  bool bMultiRate = false;
  char szDataSet[kTeacShortTextSize] = {};
  char szVersion[kTeacShortTextSize] = {};
  char szDataType[kTeacShortTextSize] = {};
  char szDate[kTeacShortTextSize] = {};
  char szTime[kTeacShortTextSize] = {};
  char szComment[kTeacCommentSize] = {};
  LONG lNumSeries = 0;
  LONG lNumTimeGroups = 0;
  std::vector<TeacChannelDescr> channels;
  std::vector<TeacChannelDescr> times;
  bool bScaling = false;
  bool bByteSwap = false;  // read, not applied to the data
  LONG lStorageMode = 1;   // 0 sequential, 1 interleaved
  bool bEmbedded = false;
  LONG lDataOffset = 0;
  double dRate = 1.0;
  double dInterval = 1.0;
  bool bIntervalGiven = true;
  LONG lMinRate = 0;
  FILE* pStream = nullptr;  // the header stream, not owned
  // The line the contents pass refused (error 3), as it stands; empty
  // when another pass refused the header or none was refused.
  std::string sErrorLine;
  // Whether the contents pass refused the first line of the stream, or
  // found none: the stream holds no header at all.
  bool bNoHeaderLine = false;

  TeacHeader();
  // The sampling step of a single-rate header.
  double Dt() const { return bIntervalGiven ? dInterval : 1.0 / dRate; }
};

// Releases the descriptors and sets every default: counts 0, flags
// cleared, version "NEXT", data type "DOUBLE", date and time of now
// ("dd.mm.yyyy", "hh:mm:ss"), empty comment, interleaved storage, rate and
// interval 1. The data-set name and the stream stay.
void ResetTeacHeader(TeacHeader* header);

// Token kinds of NextToken.
enum TeacTokenKind : SHORT {
  eTokEnd = 0,
  eTokWord = 1,
  eTokDecimal = 3,
  eTokOctal = 4,  // a number with a leading 0: read as a decimal number
  eTokHex = 5,
  eTokChar = 6,
  eTokString = 7,
  eTokComma = ',',
  eTokEquals = '=',
};

struct TeacToken {
  SHORT nKind = eTokEnd;
  LONG lValue = 0;
  char szText[81] = {};
};

// A stream of header characters: one line of the header.
class TeacCharStream {
 public:
  TeacCharStream(const char* text, size_t length) : m_text(text), m_length(length) {}
  explicit TeacCharStream(const std::string& text) : TeacCharStream(text.data(), text.size()) {}
  int Get() { return m_pos < m_length ? static_cast<unsigned char>(m_text[m_pos++]) : EOF; }
  void Unget() {
    if (m_pos > 0) --m_pos;
  }
  size_t Position() const { return m_pos; }
  // The text from the current position to the end.
  const char* Rest() const { return m_text + m_pos; }
  size_t RestLength() const { return m_length - m_pos; }

 private:
  const char* m_text;
  size_t m_length;
  size_t m_pos = 0;
};

// The next token of the stream; its kind (eTokEnd at the end).
SHORT NextToken(TeacCharStream& stream, TeacToken* token);

// Parses header->pStream from its beginning. On failure *error holds 3, 4
// or 7, or 0 after the FILE_TYPE "ASCII" box, which reported itself.
bool ParseDadispHeader(TeacHeader* header, LONG* error);
