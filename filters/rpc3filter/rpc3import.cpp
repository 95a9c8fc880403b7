// Import of an RPC III file: one generated time channel plus one channel per
// file channel, with names, units, limits, provenance properties and the
// file's type information as global attributes.
#include <windows.h>

#include <host/hostdata.h>
#include <host/hostmsg.h>
#include <host/hostplug.h>
#include <kelframe/helpers.h>

#include <string>
#include <vector>

#include "rpc3filter.h"
#include "rpc3format.h"
#include "rpc3host.h"

namespace rpc3filter {

namespace {

constexpr const char* kChannelText = "RPC3 channel";

// A ByteSource over an open file.
class FileSource : public rpc3::ByteSource {
 public:
  explicit FileSource(HANDLE file) : m_file(file) {}
  size_t Read(void* buffer, size_t size) override {
    // ReadFile takes 32-bit counts; the group buffer stays below 2 GiB.
    DWORD got = 0;
    if (!ReadFile(m_file, buffer, static_cast<DWORD>(size), &got, nullptr)) return 0;
    return got;
  }

 private:
  HANDLE m_file;
};

class FileHandle {
 public:
  explicit FileHandle(HANDLE h) : m_h(h) {}
  ~FileHandle() {
    if (IsValid()) CloseHandle(m_h);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool IsValid() const { return m_h != INVALID_HANDLE_VALUE && m_h != nullptr; }
  HANDLE Get() const { return m_h; }

 private:
  HANDLE m_h;
};

// The texts every channel of one import carries as provenance.
struct Provenance {
  std::u16string fileName;     // without directory and extension
  std::u16string fileNameExt;  // with extension
  std::u16string directory;    // drive and directory
  std::u16string fileDriver;   // host variable KelFileDriver

  explicit Provenance(const char* file) {
    char drive[_MAX_DRIVE] = {}, dir[_MAX_DIR] = {}, name[_MAX_FNAME] = {}, ext[_MAX_EXT] = {};
    _splitpath(file, drive, dir, name, ext);
    fileName = Wide(name);
    fileNameExt = Wide((std::string(name) + ext).c_str());
    directory = Wide((std::string(drive) + dir).c_str());
    char buffer[256] = "KelFileDriver";
    nKelVarValueGet(buffer, sizeof buffer);
    buffer[sizeof buffer - 1] = '\0';
    fileDriver = Wide(buffer);
  }

  void Set(LONG channel) const {
    PropertySet(ePropChnFileName, channel, 0, fileName.c_str());
    PropertySet(ePropChnFileNameExt, channel, 0, fileNameExt.c_str());
    PropertySet(ePropChnDirectory, channel, 0, directory.c_str());
    PropertySet(ePropChnFileDriver, channel, 0, fileDriver.c_str());
    char text[64];
    QbxSprintf(text, sizeof text, "%s %ld", kChannelText, static_cast<long>(channel));
    PropertySet(ePropChnOriginText, channel, 0, Wide(text).c_str());
    PropertySet(ePropChnOriginIndex, channel, 0, u"0");
    PropertySet(ePropChnOrigin, channel, 0, u"");
    SetImported(channel);
  }

  static void SetImported(LONG channel) {
    const LONG one = 1;
    PropertySet(ePropChnImported, channel, 0, &one);
  }
};

void ResetDataSetHeader() {
  static TDataSetHeader header;  // 7951 bytes: kept off the stack
  header = TDataSetHeader{};
  header.lSize = kDataSetHeaderSize;
  KelStrCopy(header.szDateFormat, "#dd.mm.yyyy hh:nn:ss");
  header.dGapValue = 9.9e34;
  header.lReserved7655 = 0;
  DataSetHeaderSet(&header);
}

// A double quote inside the text would end the quoted value the host
// reads; it becomes an apostrophe.
std::string QuotedForHost(const std::string& text) {
  std::string inner = text;
  for (char& c : inner)
    if (c == '"') c = '\'';
  return "\"" + inner + "\"";
}

// Stores the values of the data walk in the host channels, with their
// statistics, the rows stored per channel and the progress.
class HostSink {
 public:
  HostSink(LONG first, int channels, int valueBytes, uint64_t dataBytes)
      : m_first(first), m_stats(channels), m_rows(channels, 0), m_bytesPerRound(static_cast<uint64_t>(valueBytes) * channels),
        m_dataBytes(dataBytes) {
    for (TStatistics& s : m_stats) {
      s.lSize = kStatisticsSize;
      StatisticsInit(&s);
    }
  }
  void Values(int channel, int64_t firstRow, const double* values, int64_t count) {
    const LONG ch = m_first + channel;
    TStatistics* stats = &m_stats[channel];
    const LONG row = static_cast<LONG>(firstRow);  // within the channel's LONG value count
    for (LONG k = 0; k < static_cast<LONG>(count); ++k) {
      ChnValueSet(ch, row + k, values[k]);
      StatisticsAdd(values[k], stats);
    }
    m_rows[channel] = firstRow + count - 1;
  }
  bool Continue(int64_t offset) {
    if (m_dataBytes > 0) {
      uint64_t percent = static_cast<uint64_t>(offset) * m_bytesPerRound * 100 / m_dataBytes;
      LONG p = static_cast<LONG>(std::min<uint64_t>(percent, 100));
      if (p != m_lastPercent) {
        m_lastPercent = p;
        KelProgressSet(p);
      }
    }
    return !fKelBreakGet();
  }
  const TStatistics& Stats(int channel) const { return m_stats[channel]; }
  int64_t Rows(int channel) const { return m_rows[channel]; }

 private:
  LONG m_first;
  std::vector<TStatistics> m_stats;
  std::vector<int64_t> m_rows;
  uint64_t m_bytesPerRound;
  uint64_t m_dataBytes;
  LONG m_lastPercent = 0;
};

void SetValueCount(LONG channel, LONG capacity, LONG count) {
  TValueCount vc{capacity, count};
  ChnPropertyAccess(channel, eChnPropValueCountSet, sizeof vc, &vc);
}

void SetGlobalAttribute(LONG index, const char* name, const std::string& value) {
  PropertySet(ePropAttributeValue, index, 0, value.c_str());
  PropertySet(ePropAttributeName, index, 0, name);
}

// The open file, its header and the size of its data section.
struct OpenedFile {
  rpc3::Header header;
  uint64_t dataBytes = 0;
};

// Opens the file, reads its header and places the file at the data; false
// after the error message.
bool OpenFile(const MessageModule& messages, const char* file, FileHandle& f, OpenedFile& opened) {
  if (!f.IsValid()) {
    messages.Error(kMsgCannotOpen, file);
    return false;
  }
  double noValue = 0;
  NoValueGet(&noValue);
  FileSource source(f.Get());
  rpc3::Header& h = opened.header;
  std::string error;
  LARGE_INTEGER size{};
  if (!rpc3::ParseHeader(source, noValue, h, error) || !GetFileSizeEx(f.Get(), &size)) {
    DebugMessage("rpc3filter: %s: %s", file, error.c_str());
    // A count refused is named with its record.
    const std::string where = h.refusedRecord.empty() ? file : std::string(file) + " (" + h.refusedRecord + ")";
    messages.Error(kMsgReadError, where.c_str());
    return false;
  }
  const int64_t headerBytes = static_cast<int64_t>(h.numHeaderBlocks) * rpc3::kBlockSize;
  opened.dataBytes = size.QuadPart > headerBytes ? static_cast<uint64_t>(size.QuadPart - headerBytes) : 0;
  if (!rpc3::CheckDataSize(h, opened.dataBytes, error)) {
    DebugMessage("rpc3filter: %s: %s", file, error.c_str());
    messages.Error(kMsgReadError, file);
    return false;
  }
  // Records before NUM_HEADER_BLOCKS are part of the header: the data
  // begin after the blocks it gives.
  LARGE_INTEGER start{};
  start.QuadPart = headerBytes;
  if (!SetFilePointerEx(f.Get(), start, nullptr, FILE_BEGIN)) {
    messages.Error(kMsgReadError, file);
    return false;
  }
  return true;
}

// Creates the time channel (named provisionally until its values are in)
// and one channel per file channel with its header, value count,
// provenance and the host variable CN(n). Returns the first file channel,
// 0 after the error message.
LONG CreateChannels(const MessageModule& messages, const char* file, const rpc3::Header& h,
                    const Provenance& provenance, LONG* timeChannel) {
  const LONG values = static_cast<LONG>(h.valuesPerChannel);
  TChnHeader chn{};
  chn.lSize = kChnHeaderSize;
  KelStrCopy(chn.szName, messages.Text(kTxtTimeChannelName).c_str());
  KelStrCopy(chn.szComment, messages.Text(kTxtTimeChannelComment).c_str());
  *timeChannel = lChnCreate(chn.szName, values, 1, 1);
  if (*timeChannel < 1) {
    messages.Error(kMsgCannotCreateChannels, file);
    return 0;
  }
  ChnHeaderSet(*timeChannel, &chn);

  const LONG first = lChnCreate("", values, h.channels, 0);
  if (first < 1) {
    messages.Error(kMsgCannotCreateChannels, file);
    return 0;
  }
  for (int i = 0; i < h.channels; ++i) {
    const LONG channel = first + i;
    TChnHeader ch{};
    ch.lSize = kChnHeaderSize;
    KelStrCopy(ch.szName, h.desc[i].c_str());
    KelStrCopy(ch.szComment, h.desc[i].c_str());
    KelStrCopy(ch.szUnit, h.units[i].c_str());
    ch.lDateFlag = 0;
    ChnHeaderSet(channel, &ch);
    SetValueCount(channel, values, values);
    provenance.Set(channel);
    char target[32];
    QbxSprintf(target, sizeof target, "CN(%ld)", static_cast<long>(channel));
    nKelVarValueSet(target, 1023, QuotedForHost(h.desc[i]).c_str());
    Provenance::SetImported(channel);
  }
  return first;
}

// After the data walk: each file channel's value count (the rows actually
// read, all of them for a complete file), limits and statistics. Returns
// the most rows any channel got.
int64_t FinishChannels(const rpc3::Header& h, LONG first, const HostSink& sink) {
  const LONG values = static_cast<LONG>(h.valuesPerChannel);
  int64_t timeRows = 0;
  for (int i = 0; i < h.channels; ++i) {
    const LONG channel = first + i;
    const int64_t rows = sink.Rows(i);
    timeRows = std::max(timeRows, rows);
    if (rows < values) SetValueCount(channel, values, static_cast<LONG>(rows));
    PropertySet(ePropChnDoubles, channel, 0, &h.lowerLimit[i]);
    PropertySet(ePropChnDoubles, channel, 1, &h.upperLimit[i]);
    ChnStatisticsSet(channel, &sink.Stats(i));
  }
  return timeRows;
}

// A file whose data end before the values its header announces keeps what
// it holds, and the user learns how much that is of all channels' values.
void ShortDataReport(const MessageModule& messages, const char* file, const rpc3::Header& h, const HostSink& sink) {
  int64_t kept = 0;
  for (int i = 0; i < h.channels; ++i) kept += sink.Rows(i);
  const int64_t announced = h.valuesPerChannel * h.channels;
  if (kept >= announced) return;
  messages.Error(kMsgShortData, ShortDataText(file, kept, announced).c_str());
}

// The time channel's values 0, dt, 2 dt, ... summed step by step for the
// rows read, its statistics, final header and provenance.
void FillTimeChannel(const rpc3::Header& h, LONG timeChannel, int64_t timeRows, const Provenance& provenance) {
  TStatistics timeStats{};
  timeStats.lSize = kStatisticsSize;
  StatisticsInit(&timeStats);
  double t = 0;
  for (LONG r = 1; r <= timeRows; ++r) {
    ChnValueSet(timeChannel, r, t);
    StatisticsAdd(t, &timeStats);
    t += h.deltaT;
  }
  ChnStatisticsSet(timeChannel, &timeStats);
  SetValueCount(timeChannel, static_cast<LONG>(h.valuesPerChannel), static_cast<LONG>(timeRows));
  TChnHeader chn{};
  chn.lSize = kChnHeaderSize;
  KelStrCopy(chn.szName, StringText(IDS_TIME_CHANNEL).c_str());
  KelStrCopy(chn.szComment, StringText(IDS_TIME_CHANNEL_COMMENT).c_str());
  KelStrCopy(chn.szUnit, "s");
  chn.lDateFlag = 0;
  ChnHeaderSet(timeChannel, &chn);
  provenance.Set(timeChannel);
}

// The file's type information as global attributes, and its date.
void SetFileAttributes(const rpc3::Header& h) {
  SetGlobalAttribute(0, "Quelle", "RPCIII");
  SetGlobalAttribute(1, "FILE_TYPE", h.fileType);
  SetGlobalAttribute(2, "TIME_TYPE", h.timeType);
  for (size_t n = 1; n <= h.parents.size(); ++n) {
    char name[32];
    QbxSprintf(name, sizeof name, "PARENT_%d", static_cast<int>(n));
    SetGlobalAttribute(static_cast<LONG>(2 + n), name, h.parents[n - 1]);
  }
  std::string time, day;
  rpc3::SplitDate(h.date, time, day);
  PropertySet(ePropDataSetDate, 0, 0, day.c_str());
  PropertySet(ePropDataSetTime, 0, 0, time.c_str());
}

void ImportFile(const MessageModule& messages, const char* file) {
  ResetDataSetHeader();
  FileHandle f(CreateFileA(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
  OpenedFile opened;
  if (!OpenFile(messages, file, f, opened)) return;
  const rpc3::Header& h = opened.header;
  const Provenance provenance(file);
  LONG timeChannel = 0;
  const LONG first = CreateChannels(messages, file, h, provenance, &timeChannel);
  if (first < 1) return;

  HostSink sink(first, h.channels, rpc3::ValueBytes(h.dataType), opened.dataBytes);
  FileSource source(f.Get());
  KelProgressStart();
  const rpc3::DataEnd end = rpc3::ReadData(h, source, opened.dataBytes, sink);
  KelProgressEnd();
  if (end == rpc3::DataEnd::NoMemory) {
    DebugMessage("rpc3filter: Memory allocation error in RPC3 import buffer.");
    messages.Error(kMsgReadError, file);
    return;
  }
  FillTimeChannel(h, timeChannel, FinishChannels(h, first, sink), provenance);
  SetFileAttributes(h);
  if (end == rpc3::DataEnd::ShortFile) ShortDataReport(messages, file, h, sink);
}

}  // namespace

void Import(const char* file) {
  MessageModule messages;
  if (!messages.IsOpen()) {
    ShowInitError();
    return;
  }
  try {
    ImportFile(messages, file);
  } catch (const std::bad_alloc&) {
    DebugMessage("rpc3filter: out of memory importing %s", file);
    messages.Error(kMsgReadError, file);
  }
}

}  // namespace rpc3filter
