// The RPC III time-history format as this filter reads and writes it: the
// keyword table shared by reader, writer and tests, the header parser, the
// group-wise data walk, and the pieces of the writer (records, value coding,
// date text). Nothing here calls the host: the import and the export put the
// host calls around it.
//
// Layout: a header of NUM_HEADER_BLOCKS blocks of 512 bytes, each four
// 128-byte records (keyword in bytes 0-31, value text in bytes 32-127, both
// zero-terminated); then the data in groups: for channel 1, 2, ... CHANNELS
// in turn, PTS_PER_GROUP consecutive values of that channel.
#pragma once

#include <windows.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace rpc3 {

static_assert(std::endian::native == std::endian::little, "the data are read as little-endian words in place");

constexpr int kRecordSize = 128;
constexpr int kKeywordSize = 32;
constexpr int kValueSize = 96;  // value field, terminator included
constexpr int kBlockSize = 512;
constexpr int kRecordsPerBlock = kBlockSize / kRecordSize;

constexpr int kMinHeaderBlocks = 1;
constexpr int kMaxHeaderBlocks = 256;
constexpr int kMaxChannels = 1028;
constexpr int kMaxTextLen = 96;  // FILE_TYPE, TIME_TYPE, DATA_TYPE, DATE

// Keywords. Compared without regard to case, except NUM_HEADER_BLOCKS.
namespace kw {
constexpr const char* kFormat = "FORMAT";
constexpr const char* kNumHeaderBlocks = "NUM_HEADER_BLOCKS";
constexpr const char* kNumParams = "NUM_PARAMS";
constexpr const char* kFileType = "FILE_TYPE";
constexpr const char* kTimeType = "TIME_TYPE";
constexpr const char* kDataType = "DATA_TYPE";
constexpr const char* kDate = "DATE";
constexpr const char* kOperation = "OPERATION";
constexpr const char* kDeltaT = "DELTA_T";
constexpr const char* kChannels = "CHANNELS";
constexpr const char* kFrames = "FRAMES";
constexpr const char* kPtsPerFrame = "PTS_PER_FRAME";
constexpr const char* kPtsPerGroup = "PTS_PER_GROUP";
constexpr const char* kBypassFilter = "BYPASS_FILTER";
constexpr const char* kPartitions = "PARTITIONS";
constexpr const char* kHalfFrames = "HALF_FRAMES";
constexpr const char* kRepeats = "REPEATS";
// Per-channel prefixes, followed by the 1-based channel number.
constexpr const char* kDescChan = "DESC.CHAN_";
constexpr const char* kUnitsChan = "UNITS.CHAN_";
constexpr const char* kMapChan = "MAP.CHAN_";
constexpr const char* kScaleChan = "SCALE.CHAN_";
constexpr const char* kLowerLimitChan = "LOWER_LIMIT.CHAN_";
constexpr const char* kUpperLimitChan = "UPPER_LIMIT.CHAN_";
constexpr const char* kParent = "PARENT_";
}  // namespace kw

constexpr const char* kShortInteger = "SHORT_INTEGER";
constexpr const char* kFloatingPoint = "FLOATING_POINT";

enum class DataType { ShortInteger, FloatingPoint };

// Bytes of one value: signed 16-bit integers, or 4-byte IEEE floats.
inline int ValueBytes(DataType type) { return type == DataType::ShortInteger ? 2 : 4; }

// Anything that hands out the file's bytes in order.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to size bytes; returns how many arrived (0 at the end or on a
  // read error).
  virtual size_t Read(void* buffer, size_t size) = 0;
};

// A ByteSource over bytes in memory.
class MemorySource : public ByteSource {
 public:
  MemorySource(const void* data, size_t size) : data_(static_cast<const BYTE*>(data)), size_(size) {}
  size_t Read(void* buffer, size_t size) override {
    size_t n = std::min(size, size_ - pos_);
    std::memcpy(buffer, data_ + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  const BYTE* data_;
  size_t size_;
  size_t pos_ = 0;
};

// What the header says, with the defaults of keywords a file lacks.
struct Header {
  int numHeaderBlocks = 0;
  int channels = 0;
  int frames = 0;
  int ptsPerFrame = 0;
  int ptsPerGroup = 0;
  double deltaT = 1.0;
  // Indexed by channel number - 1 up to kMaxChannels, whether or not
  // CHANNELS came first.
  std::vector<double> scale;
  std::vector<double> lowerLimit;
  std::vector<double> upperLimit;
  // CHANNELS entries each.
  std::vector<std::string> desc;
  std::vector<std::string> units;
  std::vector<std::string> parents;
  std::string fileType;
  std::string timeType;
  std::string dataTypeText = kShortInteger;
  std::string date;
  DataType dataType = DataType::ShortInteger;
  int64_t valuesPerChannel = 0;  // PTS_PER_FRAME x FRAMES
  // The record of a count the header was refused for ("PTS_PER_FRAME
  // 1.5"); empty when it was not.
  std::string refusedRecord;
};

// Reads the header records from the start of the file. noValue presets the
// channel limits. On failure returns false with the reason in error; the
// source then stands anywhere inside the header. On success the source
// stands at the first data byte.
bool ParseHeader(ByteSource& source, double noValue, Header& header, std::string& error);

// One 128-byte record split into its keyword and value texts.
struct Record {
  std::string keyword;
  std::string value;
};
Record SplitRecord(const char* record);

// Whether the data section yields at least the first block's values (a
// full group, or one frame of a short block); false with the reason in
// error otherwise.
bool CheckDataSize(const Header& header, uint64_t dataBytes, std::string& error);

// Numbers from value texts as "%d" and "%lf" read them: leading blanks
// skipped, an optional sign, then as many characters as form the number;
// false when none do or the number does not fit.
bool ScanInt(const std::string& text, int& value);
bool ScanReal(const std::string& text, double& value);
// A count as the header gives it: a whole number with nothing but blanks
// around it ("1.5", "1E+3" and "4096 values" are none), read as ScanInt.
bool ScanCount(const std::string& text, int& value);

// Removes leading and trailing blanks and double quotes.
std::string StripBlanksAndQuotes(const std::string& text);

// The DATE text "hh:mm:ss dd-MON-yyyy": the time is the text before the
// first blank (at most 8 characters), the date the text after it (at most
// 11 characters); a text without blank is all time.
void SplitDate(const std::string& date, std::string& time, std::string& day);

// The physical value of value k of a raw group buffer.
inline double DecodeValue(const BYTE* raw, int64_t k, DataType type, double scale) {
  if (type == DataType::ShortInteger) {
    int16_t v;
    std::memcpy(&v, raw + k * 2, 2);
    return v * scale;
  }
  float f;
  std::memcpy(&f, raw + k * 4, 4);
  return f;
}

// How the data walk ended.
enum class DataEnd {
  Complete,     // every group up to the value count was read
  ShortFile,    // the data ended early (a short last block kept one frame)
  Stopped,      // the sink asked to stop
  NoMemory,     // the group buffer could not be had
};

// Decodes n values of one block, of one data type and scale.
inline void DecodeBlock(const BYTE* raw, int64_t n, DataType type, double scale, double* out) {
  if (type == DataType::ShortInteger) {
    for (int64_t k = 0; k < n; ++k) {
      int16_t v;
      std::memcpy(&v, raw + k * 2, 2);
      out[k] = v * scale;
    }
  } else {
    for (int64_t k = 0; k < n; ++k) {
      float f;
      std::memcpy(&f, raw + k * 4, 4);
      out[k] = f;
    }
  }
}

// Bytes read at once: a round of groups (one block per channel) when it is
// no larger than this.
constexpr uint64_t kReadAheadBytes = uint64_t{4} << 20;

// Walks the data: one block of PTS_PER_GROUP values per channel and group.
// A block that arrives short ends the walk; it contributes exactly one
// frame when it holds at least one, else nothing. Values beyond the
// header's value count are dropped. dataBytes is the size of the data
// section (bounds the buffers and the progress).
//
// The sink provides
//   void Values(int channel, int64_t firstRow, const double* values, int64_t count)
//                                                        // channel from 0, row from 1
//   bool Continue(int64_t rowOffset)                     // after every block; false stops
template <class Sink>
DataEnd ReadData(const Header& h, ByteSource& source, uint64_t dataBytes, Sink& sink) {
  const int vs = ValueBytes(h.dataType);
  const uint64_t want = static_cast<uint64_t>(h.ptsPerGroup) * vs;
  const uint64_t blocksAtOnce =
      std::clamp<uint64_t>(kReadAheadBytes / std::max<uint64_t>(want, 1), 1, static_cast<uint64_t>(h.channels));
  // Buffers never larger than the data can fill.
  const uint64_t bufferBytes = std::min<uint64_t>(blocksAtOnce * want, std::max<uint64_t>(dataBytes, vs));
  if (bufferBytes > 0x7fffffffu) return DataEnd::NoMemory;
  std::vector<BYTE> buffer;
  std::vector<double> decoded;
  try {
    buffer.resize(static_cast<size_t>(bufferBytes));
    decoded.resize(static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(h.ptsPerGroup), bufferBytes / vs)));
  } catch (const std::bad_alloc&) {
    return DataEnd::NoMemory;
  }
  int c = 0;
  int64_t o = 0;
  for (;;) {
    const size_t got = source.Read(buffer.data(), buffer.size());
    size_t at = 0;
    do {
      const size_t have = got - at;
      int64_t used = h.ptsPerGroup;
      bool last = false;
      if (have < want) {
        if (static_cast<int64_t>(have / vs) < h.ptsPerFrame) return DataEnd::ShortFile;
        used = h.ptsPerFrame;
        last = true;
      }
      const int64_t end = std::min<int64_t>(used, h.valuesPerChannel - o);
      if (end > 0) {
        DecodeBlock(buffer.data() + at, end, h.dataType, h.scale[c], decoded.data());
        sink.Values(c, o + 1, decoded.data(), end);
      }
      at += static_cast<size_t>(want);
      if (++c == h.channels) {
        c = 0;
        o += h.ptsPerGroup;
      }
      if (!sink.Continue(o)) return DataEnd::Stopped;
      if (last) return DataEnd::ShortFile;
      if (o >= h.valuesPerChannel) return DataEnd::Complete;
    } while (at < got);
  }
}

// ---------------------------------------------------------------------------
// Writing

constexpr int kExportPtsPerGroup = 256;  // also the frame size of written files
constexpr int kFixedRecords = 16;
constexpr int kRecordsPerChannel = 6;

// One channel as the export writes it.
struct ExportChannel {
  std::string name;
  std::string unit;
  double lowerLimit = -1;
  double upperLimit = 1;
  double factor = 1;  // raw value = physical value x factor
};

// NUM_HEADER_BLOCKS of a file with this many channels.
int ExportHeaderBlocks(int channels);

// The DATE value "hh:mm:ss dd-MON-yyyy".
std::string FormatDate(const SYSTEMTIME& time);

// Writes one record: keyword and value texts, the rest zero. Texts are cut
// to their fields.
void FormatRecord(char* record, const char* keyword, const std::string& value);

// A name or unit as its value text: in double quotes when it holds a blank,
// cut so that the value field keeps its terminator.
std::string QuoteIfBlank(const std::string& text);

// The whole header, padded with zero bytes to whole blocks.
std::vector<char> BuildExportHeader(const SYSTEMTIME& time, double deltaT, int frames,
                                    const std::vector<ExportChannel>& channels);

// The channel's factor from its limits: 32767 / max(|lower|, |upper|), or 1
// when both are 0.
double ExportFactor(double lower, double upper);

// Whether two doubles are equal as the host compares with its gap marker:
// same floating-point class and sign; zeros, infinities and not-a-numbers
// of one class are equal; finite numbers when identical, when the larger
// magnitude is at most 1e-300, or when their difference is at most the
// larger magnitude x 2.220446e-16.
inline bool KelDoubleEqual(double a, double b) {
  const double larger = std::max(std::fabs(a), std::fabs(b));
  // Clearly apart (the usual case): no class can make them equal.
  if (std::fabs(a - b) > larger * 2.220446e-16 && larger > 1e-300) return false;
  const int ca = std::fpclassify(a), cb = std::fpclassify(b);
  if (ca != cb || std::signbit(a) != std::signbit(b)) return false;
  if (ca == FP_ZERO || ca == FP_INFINITE || ca == FP_NAN) return true;
  if (a == b) return true;
  if (larger <= 1e-300) return true;
  return std::fabs(a - b) <= larger * 2.220446e-16;
}

// The 16-bit value of a physical value: the gap marker becomes 0, any other
// value is multiplied by the factor, truncated towards zero and saturated
// to -32768..32767 (a not-a-number gives 0).
inline int16_t EncodeValue(double value, double factor, double noValue) {
  if (KelDoubleEqual(value, noValue)) return 0;
  const double p = value * factor;
  if (p != p) return 0;
  if (p >= 32767.0) return 32767;
  if (p <= -32768.0) return -32768;
  return static_cast<int16_t>(static_cast<int>(p));  // the conversion truncates towards zero
}

}  // namespace rpc3
