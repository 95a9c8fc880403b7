/*
 * Reads and writes the text header of RPC III files; sample values are not touched here. On
 * reading, ParseHeader first scans for the header's size, then passes the remaining records one at
 * a time to ReadRecord, which fills a Header through small keyword tables, and CheckHeader finally
 * derives the data type and value count. The Scan functions leave their output alone when they
 * fail, so defaults set beforehand survive bad text. On writing, BuildExportHeader lays out
 * records in a fixed order in a zeroed buffer whose size comes from ExportHeaderBlocks.
 * CheckDataSize needs a parsed header, and its minimum matches the shortest block from which
 * ReadData still takes a frame.
 */
#include "rpc3format.h"

#include <winplat/decimal.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>

namespace rpc3 {

namespace {

// Folds A-Z and leaves other bytes alone, so keyword matching does not depend on the locale.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// If text starts with prefix (any case), the rest after it.
bool StartsNoCase(const std::string& text, const char* prefix, std::string& rest) {
  size_t n = std::strlen(prefix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (LowerAscii(text[i]) != LowerAscii(prefix[i])) return false;
  // An exact match leaves rest empty, which ScanInt then rejects, so a prefix without a number
  // never selects a channel. On a mismatch rest keeps its old content.
  rest = text.substr(n);
  return true;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Leading white space and an optional sign, as scanf takes them.
const char* SkipToNumber(const std::string& text, bool& negative) {
  // The terminating zero of c_str() is neither white space nor a sign, so the walk stops there
  // without a length check.
  const char* p = text.c_str();
  while (IsSpace(*p)) ++p;
  negative = false;
  if (*p == '+' || *p == '-') {
    negative = (*p == '-');
    ++p;
  }
  return p;
}

std::string CutText(const std::string& text) { return text.substr(0, kMaxTextLen); }

std::string StripBlanks(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  return text.substr(b, e - b);
}

}  // namespace

Record SplitRecord(const char* record) {
  Record r;
  // strnlen bounds both texts by their fields, because a file may fill a field completely and
  // leave out the terminator.
  r.keyword.assign(record, strnlen(record, kKeywordSize));
  r.value.assign(record + kKeywordSize, strnlen(record + kKeywordSize, kValueSize));
  return r;
}

bool ScanInt(const std::string& text, int& value) {
  bool negative;
  const char* p = SkipToNumber(text, negative);
  const char* end = text.c_str() + text.size();
  // The sign is already consumed, and from_chars would accept a second minus, so a digit is
  // demanded here: "+-5" fails instead of reading as -5.
  if (p >= end || *p < '0' || *p > '9') return false;
  int64_t v = 0;
  auto [q, ec] = std::from_chars(p, end, v);
  if (ec != std::errc() || q == p) return false;
  // Parsing the magnitude in 64 bits lets the lowest int through: "-2147483648" is read as
  // 2147483648, negated and then passes the range test, while "2147483648" fails it.
  if (negative) v = -v;
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  value = static_cast<int>(v);
  return true;
}

bool ScanReal(const std::string& text, double& value) {
  bool negative;
  const char* p = SkipToNumber(text, negative);
  const char* end = text.c_str() + text.size();
  // Refuses a second sign, as ScanInt does. An empty or blank text ends here too, since p has then
  // reached end.
  if (p >= end || *p == '-' || *p == '+') return false;
  double v = 0;
  auto [q, ec] = winplat::ParseDecimal(p, end, v);
  if (ec != std::errc() || q == p) return false;
  value = negative ? -v : v;
  return true;
}

bool ScanCount(const std::string& text, int& value) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return false;
  const size_t last = text.find_last_not_of(" \t");
  // Steps over one sign. For a lone "+" digits becomes first + 1, which is beyond last, so the
  // text is refused.
  size_t digits = first + (text[first] == '+' || text[first] == '-' ? 1 : 0);
  if (digits > last) return false;
  for (size_t k = digits; k <= last; ++k)
    if (text[k] < '0' || text[k] > '9') return false;
  // The loop has proved that the text is all digits; ScanInt adds the range check, so
  // "99999999999" still fails.
  return ScanInt(text, value);
}

std::string StripBlanksAndQuotes(const std::string& text) {
  auto strip = [](char c) { return c == ' ' || c == '\t' || c == '"'; };
  size_t b = 0, e = text.size();
  while (b < e && strip(text[b])) ++b;
  while (e > b && strip(text[e - 1])) --e;
  return text.substr(b, e - b);
}

void SplitDate(const std::string& date, std::string& time, std::string& day) {
  size_t blank = date.find(' ');
  if (blank == std::string::npos) {
    time = date.substr(0, 8);
    day.clear();
    return;
  }
  time = date.substr(0, std::min<size_t>(blank, 8));
  size_t start = date.find_first_not_of(' ', blank);
  // Takes up to 11 characters from the first non-blank. For "12:30:00 5-MAR-2020 x" that is
  // "5-MAR-2020 " with its trailing blank, which the cut below removes.
  day = start == std::string::npos ? std::string() : date.substr(start, 11);
  // A date followed by more text keeps only its first word.
  size_t end = day.find(' ');
  if (end != std::string::npos) day.resize(end);
}

namespace {

// The counts of the header: the field each fills and the range it must lie
// in. The header must name each of them.
struct CountKeyword {
  // One table row drives the parsing, the range check and the error text. The row's index is also
  // its slot in the counted array, so a new row becomes mandatory in CheckHeader without further
  // code.
  const char* keyword;
  int Header::*field;
  int most;
  const char* refusal;
};
// With the largest int as upper bound the range test can only fail below 1; larger numbers are
// already refused by ScanCount.
constexpr int kNoLimit = std::numeric_limits<int>::max();
constexpr CountKeyword kCountKeywords[] = {
    {kw::kChannels, &Header::channels, kMaxChannels, "Invalid CHANNELS value.\nMust be in range 1-1028."},
    {kw::kFrames, &Header::frames, kNoLimit, "Invalid FRAMES value.\nMust be an equal to 1 or above."},
    {kw::kPtsPerFrame, &Header::ptsPerFrame, kNoLimit, "Invalid PTS_PER_FRAME value.\nMust be an equal to 1 or above."},
    {kw::kPtsPerGroup, &Header::ptsPerGroup, kNoLimit, "Invalid PTS_PER_GROUP value.\nMust be an equal to 1 or above."},
};
constexpr size_t kCountKeywordCount = std::size(kCountKeywords);

// The texts of the header, kept up to kMaxTextLen characters.
struct TextKeyword {
  const char* keyword;
  std::string Header::*field;
};
constexpr TextKeyword kTextKeywords[] = {
    {kw::kFileType, &Header::fileType},
    {kw::kTimeType, &Header::timeType},
    {kw::kDataType, &Header::dataTypeText},
    {kw::kDate, &Header::date},
};

// The channel values a keyword prefix followed by the channel number sets.
struct ChannelValueKeyword {
  const char* prefix;
  std::vector<double> Header::*field;
};
constexpr ChannelValueKeyword kChannelValueKeywords[] = {
    {kw::kScaleChan, &Header::scale},
    {kw::kLowerLimitChan, &Header::lowerLimit},
    {kw::kUpperLimitChan, &Header::upperLimit},
};

struct ChannelTextKeyword {
  const char* prefix;
  std::vector<std::string> Header::*field;
};
constexpr ChannelTextKeyword kChannelTextKeywords[] = {
    {kw::kDescChan, &Header::desc},
    {kw::kUnitsChan, &Header::units},
};

// The header's records one after the other.
class RecordReader {
 public:
  // Keeps references to the source and to the caller's error text, so both must outlive the
  // reader. Next fills in the error itself, and callers merely pass the failure on.
  RecordReader(ByteSource& source, std::string& error) : m_source(source), m_error(error) {}
  bool Next(Record& record) {
    if (m_source.Read(m_raw, kRecordSize) != static_cast<size_t>(kRecordSize)) {
      m_error = "File read error.";
      return false;
    }
    // Counts complete records, including those skipped while looking for the header size;
    // ParseHeader relies on this to stop exactly at the end of the header.
    ++m_read;
    record = SplitRecord(m_raw);
    return true;
  }
  int Read() const { return m_read; }

 private:
  ByteSource& m_source;
  std::string& m_error;
  char m_raw[kRecordSize];
  int m_read = 0;
};

// NUM_HEADER_BLOCKS is looked for from the first record on; a header
// cannot hold it beyond the largest header's last record.
bool ReadHeaderBlocks(RecordReader& records, Header& h, std::string& error) {
  for (;;) {
    // The limit is 256 x 4 = 1024 records. It is tested before reading, so the search never goes
    // past the largest possible header.
    if (records.Read() == kMaxHeaderBlocks * kRecordsPerBlock) {
      error = "NUM_HEADER_BLOCKS not found.";
      return false;
    }
    Record r;
    if (!records.Next(r)) return false;
    // Records ahead of this keyword are dropped without being interpreted, so a count or text
    // placed there has no effect.
    if (r.keyword != kw::kNumHeaderBlocks) continue;
    int n = 0;
    if (!ScanCount(r.value, n) || n < kMinHeaderBlocks || n > kMaxHeaderBlocks) {
      // Keeps the offending keyword and value together so that the caller can show what was
      // refused.
      h.refusedRecord = r.keyword + " " + r.value;
      error = "Invalid NUM_HEADER_BLOCKS value.\nMust be in range 1-256.";
      return false;
    }
    h.numHeaderBlocks = n;
    return true;
  }
}

// One record after NUM_HEADER_BLOCKS; false with the reason in error when
// it refuses the header. counted: which of kCountKeywords the header named.
bool ReadRecord(const Record& r, Header& h, bool (&counted)[kCountKeywordCount], std::string& error) {
  std::string rest;
  int n = 0;
  for (size_t k = 0; k < kCountKeywordCount; ++k) {
    const CountKeyword& c = kCountKeywords[k];
    if (!EqualNoCase(r.keyword, c.keyword)) continue;
    if (!ScanCount(r.value, n) || n < 1 || n > c.most) {
      h.refusedRecord = r.keyword + " " + r.value;
      error = c.refusal;
      return false;
    }
    h.*c.field = n;
    // The description and unit lists get their size here, and the channel texts below are checked
    // against h.channels. CHANNELS must therefore come before the first DESC or UNITS record;
    // until then h.channels is 0 and every channel number is refused.
    if (c.field == &Header::channels) {
      h.desc.resize(n);
      h.units.resize(n);
    }
    counted[k] = true;
    return true;
  }
  if (EqualNoCase(r.keyword, kw::kDeltaT)) {
    // The result is ignored on purpose: with an unreadable DELTA_T the default of 1.0 stays.
    ScanReal(r.value, h.deltaT);
    return true;
  }
  // These vectors already hold kMaxChannels entries, so the records may come before CHANNELS. An
  // unreadable number leaves the preset scale of 1 or the noValue limit in place.
  for (const ChannelValueKeyword& c : kChannelValueKeywords) {
    if (!StartsNoCase(r.keyword, c.prefix, rest)) continue;
    // Limits and scales of channels outside 1..1028 are not kept.
    if (ScanInt(rest, n) && n >= 1 && n <= kMaxChannels) ScanReal(r.value, (h.*c.field)[n - 1]);
    return true;
  }
  for (const ChannelTextKeyword& c : kChannelTextKeywords) {
    if (!StartsNoCase(r.keyword, c.prefix, rest)) continue;
    if (!ScanInt(rest, n) || n < 1 || n > h.channels) {
      error = std::string("Invalid channel number in ") + r.keyword + ".";
      return false;
    }
    (h.*c.field)[n - 1] = StripBlanksAndQuotes(r.value);
    return true;
  }
  if (StartsNoCase(r.keyword, kw::kParent, rest)) {
    // The list grows by one per PARENT_ record, and the number may not exceed the new size.
    // PARENT_1 followed by PARENT_2 passes, whereas a header starting with PARENT_2 is refused.
    h.parents.emplace_back();
    if (!ScanInt(rest, n) || n < 1 || n > static_cast<int>(h.parents.size())) {
      error = std::string("Invalid parent number in ") + r.keyword + ".";
      return false;
    }
    h.parents[n - 1] = StripBlanks(r.value);
    return true;
  }
  for (const TextKeyword& t : kTextKeywords) {
    if (!EqualNoCase(r.keyword, t.keyword)) continue;
    h.*t.field = CutText(r.value);
    return true;
  }
  // An unknown keyword is no error; padding records, whose keyword is empty, also end up here.
  return true;
}

// What the whole header must say: every count, a known data type and a
// value count per channel the host can hold.
bool CheckHeader(Header& h, const bool (&counted)[kCountKeywordCount], std::string& error) {
  for (bool named : counted) {
    if (!named) {
      error = "Header lacks CHANNELS, FRAMES, PTS_PER_FRAME or PTS_PER_GROUP.";
      return false;
    }
  }
  // When the file has no DATA_TYPE, the Header default SHORT_INTEGER is what gets compared.
  std::string type = StripBlanks(h.dataTypeText);
  if (EqualNoCase(type, kShortInteger)) {
    h.dataType = DataType::ShortInteger;
  } else if (EqualNoCase(type, kFloatingPoint)) {
    h.dataType = DataType::FloatingPoint;
  } else {
    error = "Unknown DATA_TYPE " + type + ".";
    return false;
  }
  // Widening before the multiplication keeps the product of two ints from overflowing. The result
  // must fit a 32-bit LONG: 65536 points x 32768 frames gives 2147483648, one too many.
  h.valuesPerChannel = static_cast<int64_t>(h.ptsPerFrame) * h.frames;
  if (h.valuesPerChannel > std::numeric_limits<LONG>::max()) {
    error = "Too many values per channel.";
    return false;
  }
  return true;
}

}  // namespace

bool ParseHeader(ByteSource& source, double noValue, Header& h, std::string& error) {
  h = Header();
  // Sized for the largest channel count rather than the file's, because CHANNELS is not yet known
  // when these records may arrive.
  h.scale.assign(kMaxChannels, 1.0);
  h.lowerLimit.assign(kMaxChannels, noValue);
  h.upperLimit.assign(kMaxChannels, noValue);

  RecordReader records(source, error);
  if (!ReadHeaderBlocks(records, h, error)) return false;
  bool counted[kCountKeywordCount] = {};
  // Includes the records already consumed by ReadHeaderBlocks. With 3 blocks the total is 12; if
  // the size stood in the second record, 10 more are read and the source then stands at the data.
  const int total = h.numHeaderBlocks * kRecordsPerBlock;
  while (records.Read() < total) {
    Record r;
    if (!records.Next(r) || !ReadRecord(r, h, counted, error)) return false;
  }
  return CheckHeader(h, counted, error);
}

bool CheckDataSize(const Header& h, uint64_t dataBytes, std::string& error) {
  // With 1024 points per frame, 2048 per group and 16-bit values, 1024 x 2 = 2048 bytes are
  // enough. The 64-bit product cannot overflow.
  const uint64_t first = static_cast<uint64_t>(std::min(h.ptsPerFrame, h.ptsPerGroup)) * ValueBytes(h.dataType);
  if (dataBytes < first) {
    error = "Data section shorter than one frame.";
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Writing

int ExportHeaderBlocks(int channels) {
  const int bytes = (kFixedRecords + kRecordsPerChannel * channels) * kRecordSize;
  // Rounds up to whole blocks: 3 channels need 16 + 18 = 34 records or 4352 bytes, hence 9 blocks.
  // 168 channels make 1024 records and fill exactly kMaxHeaderBlocks.
  return (bytes + kBlockSize - 1) / kBlockSize;
}

std::string FormatDate(const SYSTEMTIME& t) {
  static const char* const kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  // Month names come from the table, not the locale; a month outside 1-12 falls back to JAN
  // instead of indexing past it.
  const char* month = (t.wMonth >= 1 && t.wMonth <= 12) ? kMonths[t.wMonth - 1] : "JAN";
  char text[64];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d %02d-%s-%02d", t.wHour, t.wMinute, t.wSecond, t.wDay, month,
                t.wYear);
  return text;
}

void FormatRecord(char* record, const char* keyword, const std::string& value) {
  // Zeroing first supplies both terminators and clears the rest of the fields; the copies stop one
  // byte short of each field so that a zero remains.
  std::memset(record, 0, kRecordSize);
  std::memcpy(record, keyword, std::min<size_t>(std::strlen(keyword), kKeywordSize - 1));
  std::memcpy(record + kKeywordSize, value.data(), std::min<size_t>(value.size(), kValueSize - 1));
}

std::string QuoteIfBlank(const std::string& text) {
  if (text.find(' ') == std::string::npos) return text.substr(0, kValueSize - 1);
  // 93 characters plus two quotes make 95, which leaves the 96th byte for the terminator. The
  // reader takes the quotes off again in StripBlanksAndQuotes.
  return "\"" + text.substr(0, kValueSize - 3) + "\"";
}

namespace {

// "%le": six digits after the point, an exponent of at least two digits.
std::string Scientific(double value) {
  char text[64];
  // to_chars writes a point as decimal separator whatever the locale; 1.0 becomes "1.000000e+00".
  auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 6);
  return std::string(text, r.ptr);
}

// "%10.10lg": ten significant digits, right-aligned in ten characters.
std::string General10(double value) {
  char text[64];
  auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 10);
  std::string s(text, r.ptr);
  // 0.001 gives five characters and gets five blanks in front, which ScanReal skips on reading.
  if (s.size() < 10) s.insert(0, 10 - s.size(), ' ');
  return s;
}

std::string Int(long value) { return std::to_string(value); }

}  // namespace

std::vector<char> BuildExportHeader(const SYSTEMTIME& time, double deltaT, int frames,
                                    const std::vector<ExportChannel>& channels) {
  const int n = static_cast<int>(channels.size());
  const int blocks = ExportHeaderBlocks(n);
  std::vector<char> header(static_cast<size_t>(blocks) * kBlockSize, 0);
  char* rec = header.data();
  // Writes at rec and advances without a bounds check. The number of calls must agree with
  // kFixedRecords and kRecordsPerChannel, from which the buffer size and NUM_PARAMS are computed;
  // an extra record needs the constant raised too.
  auto put = [&](const std::string& keyword, const std::string& value) {
    FormatRecord(rec, keyword.c_str(), value);
    rec += kRecordSize;
  };
  put(kw::kFormat, "BINARY");
  put(kw::kNumHeaderBlocks, Int(blocks));
  put(kw::kNumParams, Int(kFixedRecords + kRecordsPerChannel * n));
  put(kw::kFileType, "TIME_HISTORY");
  put(kw::kDate, FormatDate(time));
  put(kw::kOperation, "rpc3filter");
  put(kw::kTimeType, "DRIVE");
  put(kw::kDeltaT, General10(deltaT));
  // Has to stay ahead of the channel records, since ReadRecord refuses descriptions and units
  // until it knows the channel count.
  put(kw::kChannels, Int(n));
  put(kw::kFrames, Int(frames));
  put(kw::kPtsPerFrame, Int(kExportPtsPerGroup));
  put(kw::kPtsPerGroup, Int(kExportPtsPerGroup));
  put(kw::kBypassFilter, "1");
  put(kw::kPartitions, "1");
  put(kw::kHalfFrames, "0");
  put(kw::kRepeats, "0");
  for (int k = 1; k <= n; ++k) {
    const ExportChannel& ch = channels[k - 1];
    const std::string num = Int(k);
    put(kw::kDescChan + num, QuoteIfBlank(ch.name));
    put(kw::kUnitsChan + num, QuoteIfBlank(ch.unit));
    put(kw::kMapChan + num, num);
    put(kw::kLowerLimitChan + num, Scientific(ch.lowerLimit));
    put(kw::kUpperLimitChan + num, Scientific(ch.upperLimit));
    // The reader multiplies by SCALE, so the reciprocal of the write factor is stored: limits of
    // -10 and 10 give factor 3276.7 and scale 3.051851e-04. The factor must not be 0.
    put(kw::kScaleChan + num, Scientific(1.0 / ch.factor));
  }
  return header;
}

double ExportFactor(double lower, double upper) {
  // The limit farther from zero decides, so both ends fit 16 bits: for -5 and 10 the factor is
  // 3276.7, and 10 maps to 32767, -5 to about -16383.
  double m = std::max(std::fabs(lower), std::fabs(upper));
  return m == 0 ? 1.0 : 32767.0 / m;
}

}  // namespace rpc3
