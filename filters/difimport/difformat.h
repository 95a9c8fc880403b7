// Reading DIF text tables: whole lines of any length through the platform's
// files, the two-line values of the data section and the tokens the import
// looks at. Keywords are compared on their first characters only.
#pragma once

#include <afx.h>
#include <kelframe/filetext.h>
#include <kelframe/linereader.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The lines of a file, without their line ends (LF or CR LF), through the
// filters' line reader: lines of any length, of which the first
// kDifMaxLine characters are kept.
class DifLineReader {
 public:
  static constexpr size_t kDifMaxLine = 65536;

  DifLineReader() : m_reader(kDifMaxLine) {}
  DifLineReader(const DifLineReader&) = delete;
  DifLineReader& operator=(const DifLineReader&) = delete;

  bool Open(const char* path) { return m_reader.Open(path); }
  void Close() { m_reader.Close(); }
  bool IsOpen() const { return m_reader.IsOpen(); }
  // Back to the first line.
  bool Rewind() { return m_reader.Rewind(); }
  // The next line; false at the end of the file (or a read error).
  bool Next(std::string& line);
  // Passes over lines up to one that begins with one of the two keywords
  // (three characters each) and answers 1 or 2 for it; 0 at the end of the
  // file. *passed (when given) counts the lines passed over before it.
  int SkipTo(const char* first, const char* second, long* passed = nullptr);
  // The next line as a view, valid until the next call.
  bool Next(std::string_view& line) { return m_reader.Next(&line) == kelframe::LineReader::eLINE; }
  // The bytes read ahead, and taking whole lines of them (see
  // kelframe::LineReader).
  std::string_view Pending() const { return m_reader.Pending(); }
  void Consume(size_t n, long lines) { m_reader.Consume(n, lines); }
  // The next two lines (the type and the value line of a value) as views,
  // valid until the next call; false at the end of the file.
  bool NextPair(std::string_view& first, std::string_view& second) {
    return m_reader.NextTwo(&first, &second) == kelframe::LineReader::eLINE;
  }

 private:
  kelframe::LineReader m_reader;
};

inline bool DifBeginsWith(std::string_view line, const char* keyword) {
  const size_t n = std::char_traits<char>::length(keyword);
  return line.size() >= n && line.compare(0, n, keyword) == 0;
}

// The text of a value line: one enclosing double quote on each side is
// removed when present, and a doubled quote inside is one quote.
std::string DifText(std::string_view valueLine);

// The number of a type line "0,<number>", read from the text after the
// comma with a comma inside it taken as the decimal point, the way atof
// reads (0 when there is no number), C conventions whatever the locale; and
// whether it takes that whole text, surrounding blanks aside
// ("2024-01-15" reads 2024, but not wholly).
bool DifNumberWhole(std::string_view typeLine, double* value);
// The text after "0," of a type line.
std::string DifNumberText(std::string_view typeLine);
// A logical value written in the number field ("0,TRUE" or "0,FALSE", as
// LibreOffice writes it, followed by the value line "V"): *value 1 or 0.
bool DifLogicalWhole(std::string_view typeLine, double* value);
// TRUE or FALSE in any case ("true", "True"): *value 1 or 0.
bool DifLogicalWord(std::string_view text, double* value);

// The column number of a LABEL or UNITS item line "<column>,0".
long DifColumnNumber(const std::string& line);

// How a value counts for the column kinds.
enum class DifPairEnd { Value, Bot, Eod, EndOfFile };

// Reads one value (type line and value line). Bot and Eod when the value
// line begins with "BOT" or "EOD", Bot also for another directive (type
// -1: a damaged BOT); EndOfFile when the file ends inside.
DifPairEnd DifReadPair(DifLineReader& reader, std::string_view& typeLine, std::string_view& valueLine);

// Skips lines up to one that begins with "BOT" (Bot) or "EOD" (Eod);
// *values (when given) is the number of values passed over.
DifPairEnd DifSkipToTuple(DifLineReader& reader, long* values = nullptr);

// The header section up to the line "DATA".
struct DifHeaderItem {
  bool isLabel = false;  // LABEL, else UNITS
  long column = 0;
  std::string text;
};
enum class DifHeaderResult { Ok, NotDif, EndOfFile };
// Reads the header up to the line beginning with "DATA": the LABEL and UNITS
// items, the number of the VECTORS item (into *vectors, 0 without one), and
// whether VECTORS and TUPLES were named. NotDif when the file has
// no DATA line or the header lacks VECTORS or TUPLES; EndOfFile when the
// file ends inside a LABEL or UNITS item.
DifHeaderResult DifReadHeader(DifLineReader& reader, std::vector<DifHeaderItem>* items, long* vectors = nullptr);

// The comment-row list of the options dialog ("1-3,5") as row numbers, at
// most 100. An item ends at a comma or a hyphen found from its second
// character on, before the last character of the text; a hyphen makes it the
// start of a range that the next item ends; single numbers count when above
// 0.
std::vector<LONG> DifParseCommentList(const char* text);

// Values appended one after another and read back in the same order, held
// in blocks that grow from kFirstChunk to kMaxChunk elements: the memory
// follows what was appended, and nothing is copied as it grows. An
// allocation failure throws std::bad_alloc.
template <class T>
class DifChunks {
 public:
  static constexpr size_t kFirstChunk = 256;
  static constexpr size_t kMaxChunk = 65536;

  void Append(const T& value) {
    if (m_next == m_end) Grow();
    *m_next++ = value;
  }
  size_t Size() const { return m_chunks.empty() ? 0 : m_full + static_cast<size_t>(m_next - m_chunks.back().get()); }
  size_t ChunkCount() const { return m_chunks.size(); }

  // Reads the values in the order they were appended.
  class Cursor {
   public:
    explicit Cursor(const DifChunks& chunks) : m_owner(chunks) {}
    // The next value; only as many as were appended.
    const T& Next() {
      if (m_at == m_stop) Advance();
      return *m_at++;
    }
    // Passes over n values.
    void Skip(size_t n) {
      while (n > 0) {
        if (m_at == m_stop) Advance();
        const size_t step = std::min(n, static_cast<size_t>(m_stop - m_at));
        m_at += step;
        n -= step;
      }
    }

   private:
    void Advance() {
      const size_t k = m_chunk++;
      m_at = m_owner.m_chunks[k].get();
      m_stop = k + 1 == m_owner.m_chunks.size() ? m_owner.m_next : m_at + m_owner.m_sizes[k];
    }
    const DifChunks& m_owner;
    size_t m_chunk = 0;
    const T* m_at = nullptr;
    const T* m_stop = nullptr;
  };

 private:
  void Grow() {
    const size_t n = m_sizes.empty() ? kFirstChunk : std::min(kMaxChunk, m_sizes.back() * 2);
    m_sizes.reserve(m_sizes.size() + 1);
    m_chunks.reserve(m_chunks.size() + 1);
    std::unique_ptr<T[]> chunk(new T[n]);
    if (!m_sizes.empty()) m_full += m_sizes.back();
    m_next = chunk.get();
    m_end = m_next + n;
    m_chunks.push_back(std::move(chunk));
    m_sizes.push_back(n);
  }

  std::vector<std::unique_ptr<T[]>> m_chunks;
  std::vector<size_t> m_sizes;
  size_t m_full = 0;  // the values in the chunks before the last
  T* m_next = nullptr;
  T* m_end = nullptr;
};

// A text kept aside: where it starts and how long it is.
struct DifTextRef {
  std::uint32_t offset;
  std::uint32_t length;  // kDifNoText: none
};
constexpr std::uint32_t kDifNoText = 0xFFFFFFFFu;

// One value of the table as the import keeps it: the number of a numeric
// column, the text of a text column.
union DifSlot {
  double number;
  DifTextRef text;
};
static_assert(sizeof(DifSlot) == 8);
