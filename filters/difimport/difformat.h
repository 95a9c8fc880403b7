// Reading DIF text tables: whole lines of any length through the platform's
// files, the two-line values of the data section and the tokens the import
// looks at. Keywords are compared on their first characters only.
#pragma once

#include <afx.h>

#include <string>
#include <vector>

// The lines of a file, without their line ends (LF or CR LF).
class DifLineReader {
 public:
  DifLineReader();
  ~DifLineReader();
  DifLineReader(const DifLineReader&) = delete;
  DifLineReader& operator=(const DifLineReader&) = delete;

  bool Open(const char* path);
  void Close();
  bool IsOpen() const { return m_open; }
  // Back to the first line.
  bool Rewind();
  // The next line; false at the end of the file.
  bool Next(std::string& line);

 private:
  bool Fill();

  CFile m_file;
  bool m_open = false;
  std::vector<char> m_buffer;
  size_t m_pos = 0;
  size_t m_len = 0;
  bool m_eof = false;
};

inline bool DifBeginsWith(const std::string& line, const char* keyword) {
  return line.compare(0, std::char_traits<char>::length(keyword), keyword) == 0;
}

// The text of a value line: one enclosing double quote on each side is
// removed when present.
std::string DifText(const std::string& valueLine);

// The number of a type line "0,<number>", read from the text after the
// comma with a comma inside it taken as the decimal point, the way atof
// reads (0 when there is no number). C conventions, whatever the locale.
double DifNumber(const std::string& typeLine);
// The text after "0," of a type line.
std::string DifNumberText(const std::string& typeLine);

// The column number of a LABEL or UNITS item line "<column>,0".
long DifColumnNumber(const std::string& line);

// How a value counts for the column kinds.
enum class DifPairEnd { Value, Bot, Eod, EndOfFile };

// Reads one value (type line and value line). Bot and Eod when the value
// line begins with "BOT" or "EOD"; EndOfFile when the file ends inside.
DifPairEnd DifReadPair(DifLineReader& reader, std::string& typeLine, std::string& valueLine);

// Skips lines up to one that begins with "BOT" (Bot) or "EOD" (Eod).
DifPairEnd DifSkipToTuple(DifLineReader& reader, std::string& line);

// The header section up to the line "DATA".
struct DifHeaderItem {
  bool isLabel = false;  // LABEL, else UNITS
  long column = 0;
  std::string text;
};
enum class DifHeaderResult { Ok, NotDif, EndOfFile };
// Reads the header up to the line beginning with "DATA": the LABEL and UNITS
// items, and whether VECTORS and TUPLES were named. NotDif when the file has
// no DATA line or the header lacks VECTORS or TUPLES; EndOfFile when the
// file ends inside a LABEL or UNITS item.
DifHeaderResult DifReadHeader(DifLineReader& reader, std::vector<DifHeaderItem>* items);
