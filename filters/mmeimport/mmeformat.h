// The ISO-MME data set as text: reading files line by line, splitting
// header lines into key and value, reading numbers with the C conventions,
// turning texts into the host's code page and naming the files of a data
// set. Nothing here talks to the host.
#pragma once

#include <windows.h>
#include <winplat/decimal.h>
#include <kelframe/linereader.h>

#include <string>
#include <string_view>
#include <vector>

namespace mme {

// ---------------------------------------------------------------------------
// Files of one data set

// The files that belong to the main file the user chose: the channel list
// and the channel files in the sub-directory "CHANNEL\" beside it, named as
// the main file with the text after its last dot replaced (the channel
// list by "CHN", channel file i by i written with at least three digits).
// The channel folder is joined with the separator of the main file's path;
// a main file named without a folder takes separator, the one of the
// host's own paths.
class ToDataSetNames {
 public:
  explicit ToDataSetNames(std::string_view mainFile, char separator = '\\');

  const std::string& ChannelList() const { return m_sChannelList; }
  std::string ChannelFile(long lNumber) const;

 private:
  std::string m_sBase;  // directory + "CHANNEL\" + name without extension + "."
  std::string m_sChannelList;
};

// ---------------------------------------------------------------------------
// Reading lines

// The lines of the data set's files through the filters' line reader,
// without the line end ("\n" or "\r\n"); lines may be of any length, of
// which the first kMaxLine characters are kept (far more than any field
// takes). A UTF-8 byte-order mark at the start is skipped.
class ToLineReader : public kelframe::LineReader {
 public:
  static constexpr size_t kMaxLine = 4096;
  ToLineReader() : LineReader(kMaxLine) { SkipByteOrderMark(); }
};

// ---------------------------------------------------------------------------
// Header lines

// Width of the key column; column 29 (index 28) separates key and value.
constexpr size_t kKeyWidth = 28;

struct THeaderLine {
  std::string_view key;    // without trailing white space; empty = no key
  std::string_view value;  // without trailing white space
};

// Splits a header line. The key stands in columns 1 to 28 and the value
// from column 30 on; a line of at most nNoKeyLength characters has no key.
// A line whose first ':' comes before column 29 (a short key followed by
// tabs, as some writers produce) is split at that ':' instead, the value
// then losing leading white space too.
THeaderLine SplitHeaderLine(std::string_view line, size_t nNoKeyLength);

// True for a line that holds only white space (or nothing).
bool IsBlank(std::string_view line);

// A value line begins with '-', '+' or a digit.
inline bool IsValueLine(std::string_view line) {
  if (line.empty()) return false;
  char c = line.front();
  return c == '-' || c == '+' || (c >= '0' && c <= '9');
}

// Keys are compared without regard to case.
bool KeyEquals(std::string_view key, std::string_view name);

// ---------------------------------------------------------------------------
// Numbers, always with the C conventions whatever the user's locale

// The text that marks a missing value in the data set.
constexpr std::string_view kNoValueText = "NOVALUE";
bool IsNoValueText(std::string_view text);

// As atol: leading white space, a sign and digits; 0 when there are none.
LONG ReadLong(std::string_view text);
// A whole number that must be there: leading white space, optional sign,
// at least one digit (anything after the digits is ignored, as atol does).
bool ReadCount(std::string_view text, LONG* plValue);
// As atof: leading white space, then the longest number; 0 when there is
// none.
double ReadDouble(std::string_view text);

// One value line: a number taking the whole line (trailing white space
// allowed), "NOVALUE" for a gap, or neither.
enum class eValueKind { eNUMBER, eGAP, eMALFORMED };
eValueKind ReadValueLineRest(std::string_view line, double* pdValue);
inline eValueKind ReadValueLine(std::string_view line, double* pdValue) {
  // A number that takes the whole line as it stands is read here; a line
  // with a plus sign, blanks behind or anything else goes the whole way.
  if (!line.empty() && line.front() != '+') {
    const char* end = line.data() + line.size();
    const std::from_chars_result res = winplat::ParseDecimal(line.data(), end, *pdValue);
    if (res.ec == std::errc() && res.ptr == end) return eValueKind::eNUMBER;
  }
  return ReadValueLineRest(line, pdValue);
}

// ---------------------------------------------------------------------------
// Texts

// The host's 8-bit text of a file text: a line that is well-formed UTF-8
// with characters beyond ASCII is converted to the Windows code page
// ('?' where it has no character); any other text is taken as it stands.
std::string HostText(std::string_view text);

}  // namespace mme
