// The TEAC header parser: a tokenizer over one header line and three passes
// over the header stream (size, sampling and time groups, contents).
#include "teacheader.h"

#include <windows.h>

#include <kelframe/helpers.h>
#include <kelframe/linereader.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <new>

// Turns the keyword text of a recording header into the fields of a TeacHeader, reading the same
// stream several times because keywords may come in any order while some depend on others. Each
// pass opens its own LineReader, which hands out the lines that hold a token, and NextToken or one
// of the list parsers then splits the values. The size pass creates one descriptor per series, and
// the later passes index those descriptors, so it has to run first. A pass that fails sets the
// error number and returns false, which ends the parse; the ASCII notice in SetFileTypes is the
// exception, as it leaves the number at 0.
const TeacTypeInfo kTeacTypes[7] = {
    {"BYTE", eTeacBYTE, 1},   {"UBYTE", eTeacUBYTE, 1}, {"INTEGER", eTeacINTEGER, 2}, {"UINTEGER", eTeacUINTEGER, 2},
    {"LONG", eTeacLONG, 4},   {"FLOAT", eTeacFLOAT, 4}, {"DOUBLE", eTeacDOUBLE, 8},
};

namespace {

// A header line longer than this is kept only up to it.
constexpr size_t kMaxLineLength = 65536;

constexpr char kTimeName[] = "time";
constexpr char kTimeUnit[] = "Sec";

bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A line split into its first token and the rest.
struct HeaderLine {
  // Owns the characters that Rest() points into, so a stream taken from this line is valid only
  // until the next line is read into it.
  std::string text;
  TeacToken first;
  size_t restPos = 0;  // position after the first token
  long next = 0;       // stream position after the line end

  bool IsWord(const char* word) const { return first.nKind == eTokWord && std::strcmp(first.szText, word) == 0; }
  // The rest of the line after the keyword and its one separator character.
  std::string RestOfLine() const {
    // NextToken puts back the character that ended the keyword, so restPos stands on the
    // separator: "DATASET RUN1" has restPos 7 and the text starts at 8. Further blanks stay part
    // of the text. A keyword alone on its line gives an empty text.
    size_t p = restPos < text.size() ? restPos + 1 : text.size();
    return text.substr(p);
  }
  TeacCharStream Rest() const { return TeacCharStream(text.data() + restPos, text.size() - restPos); }
};

// The header lines through the filters' line reader, from the beginning of
// the stream.
class LineReader {
 public:
  explicit LineReader(FILE* stream) : m_reader(kMaxLineLength) { m_reader.Attach(stream); }
  // The next line that holds a token; false at the end of the stream.
  bool Next(HeaderLine* line) {
    std::string_view view;
    while (m_reader.Next(&view) == kelframe::LineReader::eLINE) {
      line->text.assign(view.data(), view.size());
      // For an embedded header this position becomes the start of the samples when the line is
      // DATA, so it must count bytes of the stream, line ends included.
      line->next = static_cast<long>(m_reader.Offset());
      TeacCharStream s(line->text);
      // Blank lines and lines with only a comment give no token and are passed over, so they never
      // count as the first line of a header.
      if (NextToken(s, &line->first) == eTokEnd) continue;
      line->restPos = s.Position();
      return true;
    }
    return false;
  }

 private:
  kelframe::LineReader m_reader;
};

// The size, sampling and time-group passes stop at DATA, and at a line the
// contents pass refuses, so that the samples after an embedded header are
// not searched.
bool EndsEarlyPass(const HeaderLine& line) { return line.first.nKind != eTokWord || line.IsWord("DATA"); }

// Numbers in a list separated by blanks and/or commas; false when an item
// is not a number.
bool ParseNumberList(const std::string& text, std::vector<double>* values) {
  values->clear();
  const char* p = text.c_str();
  for (;;) {
    while (*p != '\0' && (IsBlank(static_cast<unsigned char>(*p)) || *p == ',')) ++p;
    // An empty list is a success with no values; a caller that needs at least one has to test for
    // it, as the sampling pass does.
    if (*p == '\0') return true;
    char* end = nullptr;
    // The C locale keeps the point as decimal sign whatever locale the program has set.
    double v = _strtod_l(p, &end, _get_c_numeric_locale());
    if (end == p) return false;
    // A number must end at a blank, a comma or the end of the text, so "10Hz" is refused instead
    // of being read as 10.
    if (*end != '\0' && !IsBlank(static_cast<unsigned char>(*end)) && *end != ',') return false;
    values->push_back(v);
    p = end;
  }
}

// Y_OFFSET and SLOPE: items separated by commas; an empty item takes the
// first channel's value (0 for the first item); channels beyond the list
// take the first value. False when an item is not a number.
bool ParseChannelValues(const std::string& text, std::vector<TeacChannelDescr>& channels,
                        double TeacChannelDescr::*field) {
  std::vector<double> items;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    size_t b = item.find_first_not_of(" \t\r");
    if (b == std::string::npos) {
      // An empty item after the last comma ends the list.
      if (comma == std::string::npos && !items.empty()) break;
      items.push_back(items.empty() ? 0.0 : items.front());
    } else {
      size_t e = item.find_last_not_of(" \t\r");
      std::string number = item.substr(b, e - b + 1);
      char* end = nullptr;
      double v = _strtod_l(number.c_str(), &end, _get_c_numeric_locale());
      // The whole trimmed item has to be one number; "1 2" between two commas is refused.
      if (end == number.c_str() || *end != '\0') return false;
      items.push_back(v);
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // With "2,,5" and four channels the items are 2, 2 and 5, and the fourth channel gets the first
  // item, 2.
  for (size_t k = 0; k < channels.size(); ++k) channels[k].*field = k < items.size() ? items[k] : items.front();
  return true;
}

// A whole number token (decimal, leading-zero or hexadecimal).
bool IsNumberToken(const TeacToken& t) {
  return t.nKind == eTokDecimal || t.nKind == eTokOctal || t.nKind == eTokHex;
}

// The words of a list (blanks and commas between them).
std::vector<std::string> Words(TeacCharStream s) {
  std::vector<std::string> words;
  TeacToken t;
  // A quoted text comes back as one token without its quotes, so a unit that contains blanks can
  // be written in quotes.
  while (NextToken(s, &t) != eTokEnd) {
    if (t.nKind == eTokComma) continue;
    words.push_back(t.szText);
  }
  return words;
}

// A time group uses the same descriptor as a series, with dOffset holding its start time. The
// descriptor is reset first, so nothing of an earlier use remains.
void NewTimeDescr(TeacChannelDescr* d, double start, LONG rate, LONG groupSize) {
  *d = TeacChannelDescr{};
  KelStrCopy(d->szName, kTimeName);
  KelStrCopy(d->szUnit, kTimeUnit);
  d->dOffset = start;
  d->lRate = rate;
  d->lGroupSize = groupSize;
}

// Pass 1: the number of series; creates the channel descriptors.
bool PassSize(TeacHeader* h, LONG* error) {
  LineReader reader(h->pStream);
  HeaderLine line;
  long long series = 0;
  while (reader.Next(&line)) {
    if (EndsEarlyPass(line)) break;
    bool columns = line.IsWord("NUM_COLUMNS");
    if (columns || line.IsWord("NUM_SERIES")) {
      TeacCharStream rest = line.Rest();
      TeacToken t;
      NextToken(rest, &t);
      if (!IsNumberToken(t)) {
        *error = eTeacErrUnexpected;
        return false;
      }
      series = t.lValue;
      // NUM_COLUMNS is final and ends the pass. NUM_SERIES and RATE_MULTI do not, so among those
      // two the later line decides the count.
      if (columns) break;
    } else if (line.IsWord("RATE_MULTI")) {
      h->bMultiRate = true;
      std::vector<double> rates;
      if (!ParseNumberList(line.text.substr(line.restPos), &rates)) {
        *error = eTeacErrUnexpected;
        return false;
      }
      // A multi-rate header has one rate per series, so the length of the list is a series count
      // too.
      series = static_cast<long long>(rates.size());
    }
  }
  // Tested while the count is still a 64-bit value, before it sizes the vector or is narrowed to
  // LONG.
  if (series < 0 || series > kTeacMaxSeries) {
    *error = eTeacErrUnexpected;
    return false;
  }
  // No count, or a count of 0, means one series, so the later passes can rely on at least one
  // descriptor.
  if (series == 0) series = 1;
  try {
    h->channels.assign(static_cast<size_t>(series), TeacChannelDescr{});
  } catch (const std::bad_alloc&) {
    *error = eTeacErrNoMemory;
    return false;
  }
  h->lNumSeries = static_cast<LONG>(series);
  // Default names, counted from 1. They stay for series that the SERIES line leaves out or leaves
  // empty.
  for (LONG k = 0; k < h->lNumSeries; ++k)
    QbxSprintf(h->channels[k].szName, sizeof h->channels[k].szName, "SERIES_%d", static_cast<int>(k + 1));
  return true;
}

// Pass 2: the sampling step, from the first INTERVAL or RATE line.
bool PassSampling(TeacHeader* h, LONG* error) {
  LineReader reader(h->pStream);
  HeaderLine line;
  while (reader.Next(&line)) {
    if (EndsEarlyPass(line)) break;
    bool interval = line.IsWord("INTERVAL");
    if (!interval && !line.IsWord("RATE")) continue;
    std::vector<double> v;
    if (!ParseNumberList(line.text.substr(line.restPos), &v) || v.empty()) {
      *error = eTeacErrUnexpected;
      return false;
    }
    // The flag tells Dt() which of the two fields to use: INTERVAL 0.01 gives a step of 0.01, RATE
    // 200 gives 1 / 200 = 0.005. Values after the first are ignored.
    if (interval) {
      h->dInterval = v[0];
      h->bIntervalGiven = true;
    } else {
      // Written as a negation so that a NaN, which the number parser accepts, is refused too. A
      // rate of at least 1 also keeps the division in Dt() away from zero.
      if (!(v[0] >= 1.0)) {
        *error = eTeacErrUnexpected;
        return false;
      }
      h->dRate = v[0];
      h->bIntervalGiven = false;
    }
    break;
  }
  return true;
}

// Pass 2b: the time groups, from RATE_MULTI (multi-rate) or X_OFFSET.
bool PassTimeGroups(TeacHeader* h, LONG* error) {
  // A run of neighbouring series that share one start time and one rate.
  struct Group {
    double start;
    LONG rate;
    LONG size;
  };
  std::vector<Group> groups;
  LineReader reader(h->pStream);
  HeaderLine line;
  while (reader.Next(&line)) {
    if (EndsEarlyPass(line)) break;
    if (h->bMultiRate && line.IsWord("RATE_MULTI")) {
      // The count can differ from the number of channels, since a NUM_SERIES or NUM_COLUMNS line
      // may have overruled it in the size pass: three rates with NUM_SERIES 4 are refused here.
      std::vector<double> rates;
      ParseNumberList(line.text.substr(line.restPos), &rates);  // checked in pass 1
      // Every series needs its rate.
      if (rates.size() != h->channels.size()) {
        *error = eTeacErrUnexpected;
        return false;
      }
      LONG minRate = LONG_MAX;
      for (size_t k = 0; k < rates.size() && k < h->channels.size(); ++k) {
        // The upper limit is tested before the cast, because converting a double beyond the range
        // of LONG is undefined. The lower limit keeps the smallest rate from being 0, and
        // SetSamples divides by it.
        if (!(rates[k] >= 1.0) || rates[k] > static_cast<double>(LONG_MAX)) {
          *error = eTeacErrUnexpected;
          return false;
        }
        LONG rate = static_cast<LONG>(rates[k]);
        h->channels[k].lRate = rate;
        if (rate < minRate) minRate = rate;
        // Only neighbours are joined: rates 100, 100, 50 give a group of two and a group of one,
        // while 100, 50, 100 give three groups.
        if (k == 0 || rate != h->channels[k - 1].lRate)
          groups.push_back({0.0, rate, 1});
        else
          ++groups.back().size;
      }
      h->lMinRate = minRate == LONG_MAX ? 0 : minRate;
      break;
    }
    if (!h->bMultiRate && line.IsWord("X_OFFSET")) {
      std::vector<double> starts;
      if (!ParseNumberList(line.text.substr(line.restPos), &starts)) {
        *error = eTeacErrUnexpected;
        return false;
      }
      for (size_t k = 0; k < starts.size(); ++k) {
        // Starts are joined like the rates: "0 0 5" gives a group of two starting at 0 and a group
        // of one starting at 5.
        if (k == 0 || starts[k] != starts[k - 1])
          groups.push_back({starts[k], h->lMinRate, 1});
        else
          ++groups.back().size;
      }
      break;
    }
  }
  // Reached without an X_OFFSET line or with an empty one: one group starting at 0 serves all
  // series. It also guarantees that the fitting below has a last group to extend.
  if (groups.empty()) groups.push_back({0.0, h->lMinRate, h->lNumSeries});
  // The groups serve the series in order: a single group of one serves all,
  // the last group takes series the list left over, and no group reaches
  // past the last series.
  LONG served = 0;
  std::vector<Group> fitted;
  for (const Group& g : groups) {
    if (served >= h->lNumSeries) break;
    Group f = g;
    // With two series, groups of sizes 3 and 1 become a single group of 2; the second group is
    // dropped by the test above.
    if (f.size > h->lNumSeries - served) f.size = h->lNumSeries - served;
    served += f.size;
    fitted.push_back(f);
  }
  // With five series, groups of sizes 2 and 1 serve three, so the last one grows from 1 to 3.
  // Afterwards the group sizes add up to the number of series.
  if (served < h->lNumSeries) fitted.back().size += h->lNumSeries - served;
  try {
    h->times.assign(fitted.size(), TeacChannelDescr{});
  } catch (const std::bad_alloc&) {
    *error = eTeacErrNoMemory;
    return false;
  }
  for (size_t g = 0; g < fitted.size(); ++g) NewTimeDescr(&h->times[g], fitted[g].start, fitted[g].rate, fitted[g].size);
  h->lNumTimeGroups = static_cast<LONG>(fitted.size());
  return true;
}

// MM-DD-YYYY to DD.MM.YYYY; another text stays as it is.
void SetDate(TeacHeader* h, const std::string& text) {
  auto digit = [&](size_t i) { return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0; };
  // The length test comes first because positions 2 and 5 are read directly. Example: "03-25-2024"
  // becomes "25.03.2024". Only the pattern is checked, not whether month and day are in range.
  if (text.size() >= 7 && digit(0) && digit(1) && text[2] == '-' && digit(3) && digit(4) && text[5] == '-' && digit(6)) {
    std::string date = text.substr(3, 2) + "." + text.substr(0, 2) + "." + text.substr(6);
    KelStrCopy(h->szDate, date.substr(0, kTeacShortTextSize - 1).c_str());
  } else {
    KelStrCopy(h->szDate, text.substr(0, 14).c_str());
  }
}

// Hands out comma-separated names by position. With four series, "Speed,,Torque" names the first
// and third, and the others keep SERIES_2 and SERIES_4. Names beyond the last series are ignored.
void SetSeriesNames(TeacHeader* h, const std::string& text) {
  size_t start = 0;
  for (LONG k = 0; k < h->lNumSeries; ++k) {
    size_t comma = text.find(',', start);
    std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    size_t b = item.find_first_not_of(" \t");
    size_t e = item.find_last_not_of(" \t");
    // Blanks around a name are dropped, those inside it stay. 16 characters and the terminator
    // fill szName.
    if (b != std::string::npos) KelStrCopy(h->channels[k].szName, item.substr(b, e - b + 1).substr(0, 16).c_str());
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

bool SetFileTypes(TeacHeader* h, const std::vector<std::string>& words, LONG* error) {
  std::vector<const TeacTypeInfo*> types;
  for (const std::string& w : words) {
    if (w == "ASCII") {
      MessageBoxA(nullptr, "ASCII file type not implemented yet.", "Error", MB_OK | MB_ICONSTOP);
      // Returns with *error still 0, which tells the caller that the user has been informed
      // already. Setting a number here would bring up a second message.
      return false;
    }
    const TeacTypeInfo* found = nullptr;
    for (const TeacTypeInfo& t : kTeacTypes)
      if (w == t.szWord) found = &t;
    if (found == nullptr) {
      *error = eTeacErrUnexpected;
      return false;
    }
    types.push_back(found);
  }
  if (types.empty()) {
    *error = eTeacErrUnexpected;
    return false;
  }
  for (size_t k = 0; k < h->channels.size(); ++k) {
    // A single type holds for every channel. A longer list goes by position, and channels behind
    // its end keep the default type and size of their descriptor.
    const TeacTypeInfo* t = types.size() == 1 ? types[0] : (k < types.size() ? types[k] : nullptr);
    if (t == nullptr) break;
    h->channels[k].lType = t->lCode;
    h->channels[k].lSize = t->lSize;
  }
  return true;
}

bool SetSamples(TeacHeader* h, const TeacToken& t, LONG* error) {
  if (!IsNumberToken(t) || t.lValue < 0) {
    *error = eTeacErrUnexpected;
    return false;
  }
  for (TeacChannelDescr& c : h->channels) {
    long long n = t.lValue;
    // NUM_SAMPS counts the samples of the slowest series, and faster ones have proportionally
    // more: with rates 200 and 50 and a count of 1000, the first series gets 4000 and the second
    // 1000. The 64-bit product cannot overflow before the range test.
    if (h->bMultiRate && h->lMinRate > 0) n = static_cast<long long>(c.lRate / h->lMinRate) * t.lValue;
    if (n > LONG_MAX) {
      *error = eTeacErrUnexpected;
      return false;
    }
    c.lSamples = static_cast<LONG>(n);
  }
  return true;
}

// Pass 3: the contents, up to DATA.
bool PassContents(TeacHeader* h, LONG* error) {
  LineReader reader(h->pStream);
  HeaderLine line;
  // Set before the loop so that a stream without a single token line also counts as having no
  // header.
  h->bNoHeaderLine = true;
  for (bool first = true; reader.Next(&line); first = false) {
    // Stored before the line is examined, so each refusal below leaves the offending line for the
    // message. The two ends of the pass clear it again.
    h->sErrorLine = line.text;
    h->bNoHeaderLine = first;
    if (line.first.nKind != eTokWord) {
      *error = eTeacErrUnexpected;
      return false;
    }
    const std::string word = line.first.szText;
    TeacCharStream rest = line.Rest();
    TeacToken t;
    if (word == "DATASET") {
      KelStrCopy(h->szDataSet, line.RestOfLine().substr(0, 14).c_str());
    } else if (word == "VERSION") {
      KelStrCopy(h->szVersion, line.RestOfLine().substr(0, 14).c_str());
    } else if (word == "DATE") {
      SetDate(h, line.RestOfLine());
    } else if (word == "TIME") {
      KelStrCopy(h->szTime, line.RestOfLine().substr(0, 14).c_str());
    } else if (word == "COMMENT") {
      KelStrCopy(h->szComment, line.RestOfLine().substr(0, kTeacCommentSize - 1).c_str());
    } else if (word == "DATA_TYPE") {
      if (NextToken(rest, &t) != eTokEnd) KelStrCopy(h->szDataType, std::string(t.szText).substr(0, 15).c_str());
    } else if (word == "SERIES") {
      SetSeriesNames(h, line.RestOfLine());
    } else if (word == "COLUMN") {
      // Descriptors start out selected, so a COLUMN line clears them all and then selects the ones
      // it lists. Numbers count from 1: "COLUMN 1,3" selects indexes 0 and 2, and numbers outside
      // the series are skipped.
      for (TeacChannelDescr& c : h->channels) c.bSelected = false;
      while (NextToken(rest, &t) != eTokEnd) {
        if (t.nKind == eTokComma) continue;
        if (!IsNumberToken(t)) {
          *error = eTeacErrUnexpected;
          return false;
        }
        if (t.lValue >= 1 && t.lValue <= h->lNumSeries) h->channels[t.lValue - 1].bSelected = true;
      }
    } else if (word == "FILE_TYPE") {
      if (!SetFileTypes(h, Words(rest), error)) return false;
    } else if (word == "BYTE_SWAP") {
      NextToken(rest, &t);
      // Any value that is not a number, or a missing one, leaves the flag off rather than refusing
      // the header.
      h->bByteSwap = IsNumberToken(t) && t.lValue != 0;
    } else if (word == "NUM_SAMPS") {
      // A whole number and nothing behind it: "1E+38" or "1000.5" is not a
      // count of samples, and neither is one beyond the 32-bit range.
      NextToken(rest, &t);
      TeacToken behind;
      // NextToken cuts an oversized number to LONG_MAX, so that value stands for overflow and is
      // refused as well. A comment behind the count is allowed, since the tokenizer skips it.
      if (t.lValue == LONG_MAX || NextToken(rest, &behind) != eTokEnd) {
        *error = eTeacErrUnexpected;
        return false;
      }
      if (!SetSamples(h, t, error)) return false;
    } else if (word == "STORAGE_MODE") {
      NextToken(rest, &t);
      // SEQUENTIAL counts in any letter case; every other value, and none at all, means
      // interleaved.
      h->lStorageMode = (t.nKind == eTokWord && _stricmp(t.szText, "SEQUENTIAL") == 0) ? 0 : 1;
    } else if (word == "Y_OFFSET" || word == "SLOPE") {
      // This list needs its own parser because an empty item has a meaning here, while
      // ParseNumberList treats repeated commas as one separator.
      if (!ParseChannelValues(line.text.substr(line.restPos), h->channels,
                              word == "SLOPE" ? &TeacChannelDescr::dSlope : &TeacChannelDescr::dOffset)) {
        *error = eTeacErrUnexpected;
        return false;
      }
      h->bScaling = true;
    } else if (word == "VERT_UNITS") {
      std::vector<std::string> units = Words(rest);
      // One unit is shared by all series; several go by position, and series beyond the list keep
      // the unit they have. An empty list changes nothing.
      for (size_t k = 0; k < h->channels.size() && !units.empty(); ++k) {
        if (units.size() > 1 && k >= units.size()) break;
        const std::string& u = units.size() == 1 ? units[0] : units[k];
        KelStrCopy(h->channels[k].szUnit, u.substr(0, 16).c_str());
      }
    } else if (word == "HORZ_UNITS") {
      std::vector<std::string> units = Words(rest);
      if (h->times.empty()) {
        h->times.assign(1, TeacChannelDescr{});
        NewTimeDescr(&h->times[0], 0.0, h->lMinRate, h->lNumSeries);
        h->lNumTimeGroups = 1;
      }
      // Same rule as for the vertical units, but counted in time groups and not in series: two
      // groups take two units however many series they serve.
      for (size_t g = 0; g < h->times.size() && !units.empty(); ++g) {
        if (units.size() > 1 && g >= units.size()) break;
        const std::string& u = units.size() == 1 ? units[0] : units[g];
        KelStrCopy(h->times[g].szUnit, u.substr(0, 16).c_str());
      }
    } else if (word == "NUM_SERIES" || word == "INTERVAL" || word == "RATE" || word == "X_OFFSET" ||
               word == "NUM_COLUMNS" || word == "RATE_MULTI") {
      // read by the earlier passes
    } else if (word == "DATA") {
      h->sErrorLine.clear();
      h->bNoHeaderLine = false;
      // Samples follow the DATA line directly in an embedded header; with a separate header file
      // the data file starts with them. bEmbedded must therefore be set by the caller before the
      // parse.
      h->lDataOffset = h->bEmbedded ? static_cast<LONG>(line.next) : 0;
      *error = eTeacErrNone;
      return true;
    } else {
      *error = eTeacErrUnexpected;
      return false;
    }
  }
  h->sErrorLine.clear();
  *error = eTeacErrNoData;
  return false;
}

}  // namespace

TeacHeader::TeacHeader() { ResetTeacHeader(this); }

void ResetTeacHeader(TeacHeader* h) {
  h->channels.clear();
  // Clearing a vector keeps its capacity; this asks for the memory to be given back too.
  h->channels.shrink_to_fit();
  h->sErrorLine.clear();
  h->bNoHeaderLine = false;
  h->times.clear();
  h->times.shrink_to_fit();
  h->bMultiRate = false;
  KelStrCopy(h->szVersion, "NEXT");
  KelStrCopy(h->szDataType, "DOUBLE");
  SYSTEMTIME now;
  GetLocalTime(&now);
  QbxSprintf(h->szDate, sizeof h->szDate, "%02d.%02d.%d", now.wDay, now.wMonth, now.wYear);
  QbxSprintf(h->szTime, sizeof h->szTime, "%02d:%02d:%02d", now.wHour, now.wMinute, now.wSecond);
  h->szComment[0] = '\0';
  h->lNumSeries = 0;
  h->lNumTimeGroups = 0;
  h->bScaling = false;
  h->bByteSwap = false;
  h->lStorageMode = 1;
  h->bEmbedded = false;
  h->lDataOffset = 0;
  h->dRate = 1.0;
  h->dInterval = 1.0;
  // With this flag and an interval of 1, Dt() gives 1 until an INTERVAL or RATE line says
  // otherwise.
  h->bIntervalGiven = true;
  h->lMinRate = 0;
}

SHORT NextToken(TeacCharStream& s, TeacToken* t) {
  t->nKind = eTokEnd;
  t->lValue = 0;
  t->szText[0] = '\0';
  for (;;) {
    int c = s.Get();
    while (c != EOF && IsBlank(c)) c = s.Get();
    if (c == EOF) return t->nKind = eTokEnd;
    if (c == ';') {
      while (c != EOF && c != '\n') c = s.Get();
      continue;
    }
    if (c == '"') {
      size_t n = 0;
      for (c = s.Get(); c != EOF && c != '"'; c = s.Get())
        if (n < 80) t->szText[n++] = static_cast<char>(c);
      t->szText[n] = '\0';
      return t->nKind = eTokString;
    }
    if (c == '\'') {
      c = s.Get();
      t->lValue = c == EOF ? 0 : c;
      // A character that is not the closing quote is put back and starts the next token.
      if (c != EOF && s.Get() != '\'') s.Unget();
      return t->nKind = eTokChar;
    }
    if (c == '+' || c == '-' || (c >= '0' && c <= '9')) {
      int base = 10;
      t->nKind = eTokDecimal;
      long long value = 0;
      bool negative = false;
      if (c == '+' || c == '-') {
        negative = c == '-';
        // Behind a sign only decimal digits are read; the 0x prefix is recognised only on an
        // unsigned number.
        c = s.Get();
      } else if (c == '0') {
        int x = s.Get();
        if (x == 'x' || x == 'X') {
          base = 16;
          t->nKind = eTokHex;
          c = s.Get();
        } else {
          // A leading zero: read as a decimal number.
          t->nKind = eTokOctal;
          // Only a look ahead: c still holds the zero, so "012" runs through the loop as 0, 1, 2
          // and gives 12.
          if (x != EOF) s.Unget();
        }
      }
      for (;; c = s.Get()) {
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (d < 0) break;
        // Once past the limit the value stops growing while the digits are still consumed, so the
        // 64-bit value cannot overflow. 99999999999 stops at 9999999999 and is cut to 2147483647
        // below.
        if (value <= LONG_MAX) value = value * base + d;  // a range error is cut to the limit
      }
      // The character that ended the number belongs to the next token: "1000.5" gives the number
      // 1000 and then the word ".5". Lists that allow fractions therefore go through
      // ParseNumberList or ParseChannelValues.
      if (c != EOF) s.Unget();
      if (negative) value = -value;
      if (value > LONG_MAX) value = LONG_MAX;
      if (value < LONG_MIN) value = LONG_MIN;
      t->lValue = static_cast<LONG>(value);
      return t->nKind;
    }
    // The kind is the character code itself, which is how eTokComma and eTokEquals are defined.
    if (c == ',' || c == '=') return t->nKind = static_cast<SHORT>(c);
    if (c < ' ') {
      // Blanks are gone by now, so this is another control character. Putting it back makes each
      // further call report the end again.
      s.Unget();
      return t->nKind = eTokEnd;
    }
    size_t n = 0;
    t->szText[n++] = static_cast<char>(c);
    // Only a blank, a control character or a comma ends a word, so "A=5" is one word and a
    // semicolon inside a word starts no comment. Bytes above 127 arrive as positive values and
    // stay in the word. A word longer than 80 characters continues as the next token.
    for (c = s.Get(); c != EOF && c > ' ' && c != ',' && n < 80; c = s.Get()) t->szText[n++] = static_cast<char>(c);
    if (c != EOF) s.Unget();
    t->szText[n] = '\0';
    return t->nKind = eTokWord;
  }
}

bool ParseDadispHeader(TeacHeader* h, LONG* error) {
  *error = eTeacErrNone;
  if (h->pStream == nullptr) {
    *error = eTeacErrNoData;
    return false;
  }
  // The order matters: the sample counts in the contents pass need the rates found by the
  // time-group pass, even when NUM_SAMPS stands above RATE_MULTI in the header.
  return PassSize(h, error) && PassSampling(h, error) && PassTimeGroups(h, error) && PassContents(h, error);
}
