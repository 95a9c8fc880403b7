// The channel load of a TEAC recording: sequential and interleaved storage,
// single-rate and multi-rate headers, the six reduction types and the
// generated time channels.
#include "teacload.h"

#include <host/hostdata.h>
#include <host/hostplug.h>
#include <host/hostrecords.h>
#include <kelframe/helpers.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kBufferSize = 1 << 20;
constexpr size_t kCommentChars = 72;
// Decoded values a full interleaved load holds at a time.
constexpr size_t kBlockValues = 1 << 16;

// One sample of type T at p, read as little-endian bytes without alignment.
template <typename T>
double Sample(const BYTE* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return static_cast<double>(v);
}

// n samples of one type lying one after the other, the type decided once.
template <typename T>
const BYTE* SampleRun(const BYTE* p, size_t n, double* out) {
  for (size_t i = 0; i < n; ++i, p += sizeof(T)) out[i] = Sample<T>(p);
  return p;
}

const BYTE* DecodeRun(const BYTE* p, LONG type, size_t n, double* out) {
  switch (type) {
    case eTeacBYTE:
      return SampleRun<int8_t>(p, n, out);
    case eTeacUBYTE:
      return SampleRun<uint8_t>(p, n, out);
    case eTeacINTEGER:
      return SampleRun<int16_t>(p, n, out);
    case eTeacUINTEGER:
      return SampleRun<uint16_t>(p, n, out);
    case eTeacLONG:
      return SampleRun<int32_t>(p, n, out);
    case eTeacFLOAT:
      return SampleRun<float>(p, n, out);
    case eTeacDOUBLE:
      return SampleRun<double>(p, n, out);
    default:
      return nullptr;
  }
}

double Decode(const BYTE* p, LONG type) {
  double value = 0.0;  // a type without samples reads as 0
  DecodeRun(p, type, 1, &value);
  return value;
}

bool KnownType(LONG type, LONG size) {
  for (const TeacTypeInfo& t : kTeacTypes)
    if (t.lCode == type) return t.lSize == size;
  return false;
}

// One host channel being filled: its number, statistics, capacity and the
// rows written.
struct OutChannel {
  LONG lNumber = 0;
  TStatistics stats{};
  LONG lCapacity = 0;
  LONG lRows = 0;

  void Put(double value) {
    ++lRows;
    ChnValueSet(lNumber, lRows, value);
    StatisticsAdd(value, &stats);
  }
  // n values, stride apart, each scaled when scaling: the channel's number
  // and row held in registers across the host calls (a function of its
  // own, so that the registers are free for them).
  template <bool kScaling>
  [[gnu::noinline]] void PutRun(const double* v, size_t n, size_t stride, double slope, double offset) {
    const LONG number = lNumber;
    TStatistics* const s = &stats;
    LONG row = lRows;
    for (size_t i = 0; i < n; ++i, v += stride) {
      const double value = kScaling ? *v * slope + offset : *v;
      ChnValueSet(number, ++row, value);
      StatisticsAdd(value, s);
    }
    lRows = row;
  }
  void Finish() {
    ChnStatisticsSet(lNumber, &stats);
    TValueCount count{lCapacity, lRows};
    ChnPropertyAccess(lNumber, eChnPropValueCountSet, sizeof count, &count);
  }
};

class Loader {
 public:
  Loader(TeacReduce* r, const TeacHeader* h, LONG* last) : r_(r), h_(h), last_(last) {}

  bool Run() {
    KelProgressStart();
    bool ok = Setup() && (h_->lStorageMode == 0 ? Sequential() : Interleaved());
    KelProgressEnd();
    if (!ok) DataLoadAbort();
    return ok;
  }

 private:
  struct Group {
    LONG first = 0;  // first series
    LONG size = 0;
    const TeacChannelDescr* time = nullptr;
    LONG ratio = 1;  // values per frame in a multi-rate header
    double dt = 1.0;
    double t0 = 0.0;
    bool anySelected = false;
  };

  bool Setup() {
    reduce_ = r_->bReduce && !h_->bMultiRate;
    type_ = (r_->lType >= eTeacRedFirst && r_->lType <= eTeacRedMinTime) ? r_->lType : eTeacRedFirst;
    length_ = std::max<LONG>(1, r_->lLength);
    start_ = std::max<LONG>(0, r_->lStart);
    for (const TeacChannelDescr& c : h_->channels) {
      if (!KnownType(c.lType, c.lSize)) return Fail(eTeacErrShortData);
    }
    dataEnd_ = r_->pData != nullptr ? r_->pData->Size() : 0;
    minSamples_ = LONG_MAX;
    for (const TeacChannelDescr& c : h_->channels) minSamples_ = std::min(minSamples_, c.lSamples);
    if (h_->channels.empty()) minSamples_ = 0;
    LONG first = 0;
    for (const TeacChannelDescr& t : h_->times) {
      Group g;
      g.first = first;
      g.size = std::min<LONG>(t.lGroupSize, h_->lNumSeries - first);
      g.time = &t;
      if (h_->bMultiRate) {
        g.ratio = h_->lMinRate > 0 ? std::max<LONG>(1, t.lRate / h_->lMinRate) : 1;
        g.dt = t.lRate > 0 ? 1.0 / t.lRate : 1.0;
        g.t0 = 0.0;
      } else {
        g.dt = h_->Dt();
        g.t0 = t.dOffset;
      }
      for (LONG k = g.first; k < g.first + g.size; ++k) g.anySelected |= h_->channels[k].bSelected;
      groups_.push_back(g);
      first += g.size;
      if (first >= h_->lNumSeries) break;
    }
    return true;
  }

  bool Fail(LONG error) {
    r_->lError = error;
    return false;
  }

  bool Selected(LONG k) const { return h_->channels[k].bSelected; }
  double Scale(LONG k, double v) const {
    const TeacChannelDescr& c = h_->channels[k];
    return h_->bScaling ? v * c.dSlope + c.dOffset : v;
  }

  // A channel with its header; 0 (error 6) when it cannot be created.
  bool Create(const TeacChannelDescr& d, LONG count, bool isTime, OutChannel* out) {
    TChnHeader header{};
    header.lSize = kChnHeaderSize;
    KelStrCopy(header.szName, d.szName);
    KelStrCopy(header.szUnit, d.szUnit);
    char comment[kCommentChars + 1];
    KelStrCopy(comment, h_->szComment);
    KelStrCopy(header.szComment, comment);
    LONG ch = lChnCreate(d.szName, count, 1, *last_);
    if (ch < 1) return Fail(eTeacErrNoChannel);
    *last_ = ch;
    LONG one = 1;
    if (isTime) {
      ChnHeaderSet(ch, &header);
      PropertySet(ePropChnImported, ch, 0, &one);
    } else {
      PropertySet(ePropChnImported, ch, 0, &one);
      ChnHeaderSet(ch, &header);
    }
    out->lNumber = ch;
    out->lCapacity = count;
    out->lRows = 0;
    out->stats.lSize = kStatisticsSize;
    StatisticsInit(&out->stats);
    return true;
  }

  // The values of a time channel: without reduction t0, t0 + dt, ...; type 0
  // the time of each block's first sample; types 1 to 3 the midpoint of the
  // block's first and last sample.
  void FillTime(const Group& g, LONG count, OutChannel* t) {
    for (LONG i = 0; i < count; ++i) {
      double v;
      if (!reduce_) {
        v = g.t0 + static_cast<double>(i) * g.dt;
      } else {
        double first = static_cast<double>(start_) + static_cast<double>(i) * length_;
        if (type_ == eTeacRedFirst)
          v = g.t0 + first * g.dt;
        else
          v = g.t0 + (first + (length_ - 1) / 2.0) * g.dt;
      }
      t->Put(v);
    }
    t->Finish();
  }

  // The values of a group's series as the header gives them, and as many
  // as the data file holds of them.
  long long AnnouncedCount(const Group& g) const {
    if (h_->bMultiRate) return std::min<long long>(LONG_MAX, 1LL * minSamples_ * g.ratio);
    return reduce_ ? ReducedCount(*r_) : (h_->channels.empty() ? 0 : h_->channels[0].lSamples);
  }
  LONG GroupCount(const Group& g) const { return Bounded(g, AnnouncedCount(g)); }

  // The most values of series k the data file can hold, whatever the header
  // says: its bytes from the series' start (sequential), or the frames the
  // file holds, a partial one counted, times the series' values per frame
  // (interleaved), never more than its bytes give.
  LONGLONG HeldValues(LONG k) const {
    const LONGLONG size = std::max<LONG>(1, h_->channels[static_cast<size_t>(k)].lSize);
    if (h_->lStorageMode == 0) {
      const LONGLONG rest = std::max<LONGLONG>(0, dataEnd_ - r_->ChannelStart(k));
      return (rest + size - 1) / size;
    }
    const LONGLONG avail = std::max<LONGLONG>(0, dataEnd_ - h_->lDataOffset);
    const LONGLONG byBytes = (avail + size - 1) / size;
    const LONGLONG frame = std::max<LONGLONG>(1, r_->FrameSize());
    const LONGLONG frames = (avail + frame - 1) / frame;
    const LONGLONG perFrame = r_->FrameValues(k);
    if (frames > byBytes / perFrame) return byBytes;
    return std::min(frames * perFrame, byBytes);
  }
  // A channel size of a group bounded by what the file holds of its series.
  LONG Bounded(const Group& g, long long count) const {
    LONGLONG held = 0;
    for (LONG k = g.first; k < g.first + g.size; ++k) held = std::max(held, HeldValues(k));
    return static_cast<LONG>(std::max<long long>(0, std::min<long long>(count, held)));
  }

  void Progress(LONG percent) {
    percent = std::clamp<LONG>(percent, 0, 100);
    if (percent != lastPercent_) {
      KelProgressSet(percent);
      lastPercent_ = percent;
    }
  }

  // The series followed by types 4 and 5: the first selected, series 1
  // when none is.
  LONG FollowedSeries() const {
    for (LONG k = 0; k < h_->lNumSeries; ++k)
      if (Selected(k)) return k;
    return 0;
  }
  const Group& GroupOf(LONG series) const {
    for (const Group& g : groups_)
      if (series >= g.first && series < g.first + g.size) return g;
    return groups_.front();
  }

  // Types 4 and 5 over one series: per block the first maximum or minimum
  // and its time.
  bool Extremes(bool sequential) {
    const LONG k = FollowedSeries();
    const Group& g = GroupOf(k);
    const LONG count = Bounded(g, ReducedCount(*r_));
    OutChannel time, data;
    if (!Create(*g.time, count, true, &time)) return false;
    if (!Create(h_->channels[k], count, false, &data)) return false;
    std::vector<double> frame(static_cast<size_t>(std::max<LONGLONG>(1, FrameValueCount())));
    const LONG offset = FrameIndex(k);
    bool shortData = false;
    for (LONG row = 0; row < count && !shortData; ++row) {
      const LONG blockStart = start_ + row * length_;
      // Sequential storage: the series' own sample; interleaved: the frame.
      r_->SeekSample(sequential ? k : 0, blockStart);
      double best = 0.0;
      LONG bestAt = -1;
      for (LONG j = 0; j < length_; ++j) {
        double v;
        if (sequential) {
          v = r_->ReadValue(k);
        } else {
          if (!r_->ReadFrame(frame.data())) v = 0.0;
          else v = frame[static_cast<size_t>(offset)];
        }
        if (r_->lError != 0 || r_->bEndOfData) {
          shortData = true;
          break;
        }
        bool better = type_ == eTeacRedMaxTime ? v > best : v < best;
        if (bestAt < 0 || better) {
          best = v;
          bestAt = j;
        }
      }
      if (bestAt >= 0) {
        time.Put(g.t0 + (static_cast<double>(blockStart) + bestAt) * g.dt);
        data.Put(Scale(k, best));
      }
      if (!sequential) ProgressRow(row + 1, count);
    }
    time.Finish();
    data.Finish();
    // One series: progress as for the second of a group of two.
    if (sequential) Progress(50);
    if (shortData) return Fail(eTeacErrShortData);
    return true;
  }

  // The first row at which ProgressRow(row, count) moves on.
  LONG NextProgressRow(LONG count) const {
    return static_cast<LONG>(std::min<LONGLONG>(LONG_MAX, ((lastTenth_ + 1LL) * count + 9) / 10));
  }
  void ProgressRow(LONG row, LONG count) {
    if (count <= 0) return;
    LONG tenth = static_cast<LONG>(10LL * row / count);
    if (tenth > lastTenth_) {
      lastTenth_ = tenth;
      Progress(tenth * 10);
    }
  }

  // Values in one frame and the position of a series' first value in it.
  LONGLONG FrameValueCount() const {
    LONGLONG n = 0;
    for (LONG k = 0; k < h_->lNumSeries; ++k) n += r_->FrameValues(k);
    return n;
  }
  LONG FrameIndex(LONG series) const {
    LONG n = 0;
    for (LONG k = 0; k < series; ++k) n += r_->FrameValues(k);
    return n;
  }

  bool Interleaved() {
    if (reduce_ && (type_ == eTeacRedMaxTime || type_ == eTeacRedMinTime)) return Extremes(false);
    std::vector<OutChannel> out(static_cast<size_t>(h_->lNumSeries));
    for (const Group& g : groups_) {
      if (!g.anySelected) continue;
      OutChannel t;
      const LONG count = GroupCount(g);
      if (!Create(*g.time, count, true, &t)) return false;
      FillTime(g, count, &t);
      for (LONG k = g.first; k < g.first + g.size; ++k)
        if (Selected(k) && !Create(h_->channels[k], count, false, &out[static_cast<size_t>(k)])) return false;
    }
    // The recording is decoded a frame at a time; a frame larger than the
    // data the file holds (a multi-rate header whose fast series take
    // millions of values per frame) is a short file, found before the
    // frame's memory is asked for.
    if (r_->FrameSize() > std::max<LONGLONG>(0, dataEnd_ - h_->lDataOffset)) {
      for (OutChannel& c : out)
        if (c.lNumber != 0) c.Finish();
      return Fail(eTeacErrShortData);
    }
    std::vector<LONG> index(static_cast<size_t>(h_->lNumSeries));
    for (LONG k = 0; k < h_->lNumSeries; ++k) index[static_cast<size_t>(k)] = FrameIndex(k);
    std::vector<double> frame(static_cast<size_t>(std::max<LONGLONG>(1, FrameValueCount())));
    std::vector<LONG> active;
    for (LONG k = 0; k < h_->lNumSeries; ++k)
      if (Selected(k) && GroupHasSeries(k)) active.push_back(k);

    bool shortData = false;
    if (!reduce_) {
      const LONG frames = h_->bMultiRate ? minSamples_ : (h_->channels.empty() ? 0 : h_->channels[0].lSamples);
      // What each selected series needs per frame, looked up once.
      struct Column {
        size_t at;  // its first value in the frame
        LONG values;
        OutChannel* out;
        double slope, offset;
      };
      std::vector<Column> columns;
      for (LONG k : active) {
        const TeacChannelDescr& c = h_->channels[static_cast<size_t>(k)];
        columns.push_back(Column{static_cast<size_t>(index[static_cast<size_t>(k)]), r_->FrameValues(k),
                                 &out[static_cast<size_t>(k)], c.dSlope, c.dOffset});
      }
      const LONGLONG frameSize = r_->FrameSize();
      const bool scaling = h_->bScaling;
      // Frames are decoded a block at a time and then handed on channel by
      // channel, so that each channel takes a run of rows at once; a block
      // ends where progress moves on, as it would frame by frame.
      const size_t perFrame = frame.size();
      const LONG blockFrames = static_cast<LONG>(std::max<size_t>(1, kBlockValues / perFrame));
      std::vector<double> block(static_cast<size_t>(std::min<LONG>(blockFrames, std::max<LONG>(1, frames))) * perFrame);
      LONG nextProgress = NextProgressRow(frames);
      r_->SeekSample(0, 0);
      for (LONG f = 0; f < frames && !shortData;) {
        const LONG end = std::min({frames, f + blockFrames, std::max(f + 1, nextProgress)});
        // Whole frames at once; a frame cut short, frame by frame.
        LONG read = r_->ReadFrames(block.data(), end - f, frameSize);
        while (f + read < end && r_->ReadFrame(block.data() + static_cast<size_t>(read) * perFrame, frameSize)) ++read;
        shortData = f + read < end;
        for (const Column& c : columns) {
          // A series of several values per frame (the faster ones of a
          // multi-rate recording) takes them frame by frame, in the file's
          // order; one of one value per frame takes the block's at once.
          const size_t runs = c.values == 1 ? 1 : static_cast<size_t>(read);
          const size_t run = c.values == 1 ? static_cast<size_t>(read) : static_cast<size_t>(c.values);
          const size_t stride = c.values == 1 ? perFrame : 1;
          for (size_t i = 0; i < runs; ++i) {
            const double* v = block.data() + i * perFrame + c.at;
            if (scaling) c.out->PutRun<true>(v, run, stride, c.slope, c.offset);
            else c.out->PutRun<false>(v, run, stride, 0.0, 0.0);
          }
        }
        f += read;
        if (!shortData && f >= nextProgress) {
          ProgressRow(f, frames);
          nextProgress = NextProgressRow(frames);
        }
      }
    } else {
      const LONG count = ReducedCount(*r_);
      std::vector<double> acc(static_cast<size_t>(h_->lNumSeries));
      for (LONG row = 0; row < count && !shortData; ++row) {
        r_->SeekSample(0, start_ + row * length_);
        const LONG take = type_ == eTeacRedFirst ? 1 : length_;
        LONG got = 0;
        for (LONG j = 0; j < take; ++j) {
          if (!r_->ReadFrame(frame.data())) {
            shortData = true;
            break;
          }
          for (LONG k : active) {
            const double v = frame[static_cast<size_t>(index[static_cast<size_t>(k)])];
            double& a = acc[static_cast<size_t>(k)];
            if (j == 0 || type_ == eTeacRedFirst) a = v;
            else if (type_ == eTeacRedMean) a += v;
            else if (type_ == eTeacRedMax) a = std::max(a, v);
            else a = std::min(a, v);
          }
          ++got;
        }
        if (got > 0) {
          for (LONG k : active) {
            double v = acc[static_cast<size_t>(k)];
            if (type_ == eTeacRedMean) v /= got;
            out[static_cast<size_t>(k)].Put(Scale(k, v));
          }
        }
        ProgressRow(row + 1, count);
      }
    }
    for (LONG k : active) out[static_cast<size_t>(k)].Finish();
    if (shortData) return Fail(eTeacErrShortData);
    return true;
  }

  bool GroupHasSeries(LONG k) const {
    for (const Group& g : groups_)
      if (k >= g.first && k < g.first + g.size) return true;
    return false;
  }

  bool Sequential() {
    if (reduce_ && (type_ == eTeacRedMaxTime || type_ == eTeacRedMinTime)) return Extremes(true);
    for (const Group& g : groups_) {
      if (!g.anySelected) continue;
      OutChannel t;
      const LONG count = GroupCount(g);
      if (!Create(*g.time, count, true, &t)) return false;
      FillTime(g, count, &t);
      LONG number = 0;
      for (LONG k = g.first; k < g.first + g.size; ++k) {
        if (!Selected(k)) continue;
        OutChannel c;
        if (!Create(h_->channels[k], count, false, &c)) return false;
        // A channel sized down to what the file holds of its series is
        // short as well as one whose reads end early.
        bool shortData = !(reduce_ ? SequentialReduced(k, count, &c) : SequentialAll(k, count, &c)) ||
                         c.lRows < AnnouncedCount(g);
        c.Finish();
        if (shortData) return Fail(eTeacErrShortData);
        ++number;
        Progress(number * (100 / std::max<LONG>(1, g.size)));
      }
    }
    return true;
  }

  bool SequentialAll(LONG k, LONG count, OutChannel* c) {
    r_->SeekSample(k, 0);
    for (LONG i = 0; i < count; ++i) {
      double v = r_->ReadChannelValue(k);
      if (r_->bReadError || r_->bEndOfData) return false;
      c->Put(Scale(k, v));
    }
    return true;
  }

  bool SequentialReduced(LONG k, LONG count, OutChannel* c) {
    for (LONG row = 0; row < count; ++row) {
      r_->SeekSample(k, start_ + row * length_);
      const LONG take = type_ == eTeacRedFirst ? 1 : length_;
      double a = 0.0;
      LONG got = 0;
      for (LONG j = 0; j < take; ++j) {
        double v = r_->ReadValue(k);
        if (r_->lError != 0 || r_->bEndOfData) break;
        if (got == 0 || type_ == eTeacRedFirst) a = v;
        else if (type_ == eTeacRedMean) a += v;
        else if (type_ == eTeacRedMax) a = std::max(a, v);
        else a = std::min(a, v);
        ++got;
      }
      if (got > 0) c->Put(Scale(k, type_ == eTeacRedMean ? a / got : a));
      if (got < take) return false;
    }
    return true;
  }

  TeacReduce* r_;
  const TeacHeader* h_;
  LONG* last_;
  std::vector<Group> groups_;
  bool reduce_ = false;
  LONG type_ = 0;
  LONG length_ = 1;
  LONG start_ = 0;
  LONG minSamples_ = 0;
  LONGLONG dataEnd_ = 0;  // the size of the data file
  LONG lastPercent_ = -1;
  LONG lastTenth_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------
// TeacDataStream

TeacDataStream::TeacDataStream() : m_file(INVALID_HANDLE_VALUE) {}
TeacDataStream::~TeacDataStream() { Close(); }

bool TeacDataStream::Open(const char* path) {
  Close();
  m_file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (m_file == INVALID_HANDLE_VALUE) return false;
  m_buffer.resize(kBufferSize);
  m_base = m_filePos = 0;
  m_length = m_cur = 0;
  return true;
}

void TeacDataStream::Close() {
  if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
  m_file = INVALID_HANDLE_VALUE;
  std::vector<BYTE>().swap(m_buffer);
}

LONGLONG TeacDataStream::Size() const {
  LARGE_INTEGER size{};
  if (m_file == INVALID_HANDLE_VALUE || !GetFileSizeEx(m_file, &size)) return 0;
  return size.QuadPart;
}

void TeacDataStream::Seek(LONGLONG position) {
  if (position >= m_base && position <= m_base + static_cast<LONGLONG>(m_length)) {
    m_cur = static_cast<size_t>(position - m_base);
    return;
  }
  m_base = position;
  m_length = m_cur = 0;
}

bool TeacDataStream::Refill() {
  const LONGLONG at = Tell();
  if (m_filePos != at) {
    LARGE_INTEGER to;
    to.QuadPart = at;
    if (!SetFilePointerEx(m_file, to, nullptr, FILE_BEGIN)) return false;
    m_filePos = at;
  }
  DWORD got = 0;
  if (!ReadFile(m_file, m_buffer.data(), static_cast<DWORD>(m_buffer.size()), &got, nullptr)) got = 0;
  m_base = at;
  m_length = got;
  m_cur = 0;
  m_filePos = at + got;
  return got > 0;
}

size_t TeacDataStream::Read(void* target, size_t n) {
  BYTE* out = static_cast<BYTE*>(target);
  size_t done = 0;
  while (done < n) {
    if (m_cur >= m_length && (m_file == INVALID_HANDLE_VALUE || !Refill())) break;
    size_t take = std::min(n - done, m_length - m_cur);
    std::memcpy(out + done, m_buffer.data() + m_cur, take);
    m_cur += take;
    done += take;
  }
  return done;
}

// ---------------------------------------------------------------------------
// TeacReduce

LONG TeacReduce::FrameValues(LONG series) const {
  const TeacHeader& h = *pHeader;
  if (!h.bMultiRate || h.lMinRate <= 0) return 1;
  return std::max<LONG>(1, h.channels[static_cast<size_t>(series)].lRate / h.lMinRate);
}

LONGLONG TeacReduce::FrameSize() const {
  LONGLONG size = 0;
  for (LONG k = 0; k < pHeader->lNumSeries; ++k)
    size += static_cast<LONGLONG>(pHeader->channels[static_cast<size_t>(k)].lSize) * FrameValues(k);
  return size;
}

LONGLONG TeacReduce::ChannelStart(LONG series) const {
  const TeacHeader& h = *pHeader;
  LONGLONG pos = h.lDataOffset;
  for (LONG k = 0; k < series; ++k) {
    const TeacChannelDescr& c = h.channels[static_cast<size_t>(k)];
    if (h.lStorageMode == 0)
      pos += static_cast<LONGLONG>(c.lSamples) * c.lSize;
    else
      pos += static_cast<LONGLONG>(c.lSize) * FrameValues(k);
  }
  return pos;
}

LONGLONG TeacReduce::SamplePosition(LONG series, LONG sample) const {
  const LONGLONG step = pHeader->lStorageMode == 0 ? pHeader->channels[static_cast<size_t>(series)].lSize : FrameSize();
  return ChannelStart(series) + static_cast<LONGLONG>(sample) * step;
}

void TeacReduce::SeekSample(LONG series, LONG sample) {
  pData->Seek(SamplePosition(series, sample));
  lCurSeries = series;
  lCurSample = sample;
}

double TeacReduce::ReadValue(LONG series) {
  const TeacChannelDescr& c = pHeader->channels[static_cast<size_t>(series)];
  BYTE bytes[8];
  const size_t size = static_cast<size_t>(c.lSize);
  if (size == 0 || size > sizeof bytes || c.lType < eTeacBYTE || c.lType > eTeacDOUBLE) {
    lError = eTeacErrShortData;
    return 0.0;
  }
  const size_t got = pData->Read(bytes, size);
  if (got == 0) {
    bEndOfData = true;
    return 0.0;
  }
  if (got < size) {
    lError = eTeacErrShortData;
    return 0.0;
  }
  ++lCurSample;
  return Decode(bytes, c.lType);
}

double TeacReduce::ReadChannelValue(LONG series) {
  if (series != lCurSeries) SeekSample(series, 0);
  double v = ReadValue(series);
  if (lError == eTeacErrShortData) bReadError = true;
  return v;
}

namespace {

// A run of neighbouring series of one type and size in a frame: decoded
// as one.
struct FrameRun {
  LONG lType;
  LONG lSize;
  size_t values;
};

std::vector<FrameRun> FrameRuns(const TeacReduce& r) {
  std::vector<FrameRun> runs;
  for (LONG k = 0; k < r.pHeader->lNumSeries; ++k) {
    const TeacChannelDescr& c = r.pHeader->channels[static_cast<size_t>(k)];
    const size_t n = static_cast<size_t>(r.FrameValues(k));
    if (!runs.empty() && runs.back().lType == c.lType && runs.back().lSize == c.lSize) runs.back().values += n;
    else runs.push_back(FrameRun{c.lType, c.lSize, n});
  }
  return runs;
}

// The values of one whole frame.
void DecodeFrame(const std::vector<FrameRun>& runs, const BYTE* p, double* values) {
  for (const FrameRun& run : runs) {
    const BYTE* after = DecodeRun(p, run.lType, run.values, values);
    if (after == nullptr) {
      // A type without samples: its values are zero, its bytes passed over.
      std::fill(values, values + run.values, 0.0);
      after = p + run.values * static_cast<size_t>(run.lSize);
    }
    p = after;
    values += run.values;
  }
}

}  // namespace

LONG TeacReduce::ReadFrames(double* values, LONG count, LONGLONG frameSize) {
  if (frameSize < 0) frameSize = FrameSize();
  BYTE bytes[16384];
  if (frameSize <= 0 || frameSize > static_cast<LONGLONG>(sizeof bytes)) return 0;
  const std::vector<FrameRun> runs = FrameRuns(*this);
  size_t perFrame = 0;
  for (const FrameRun& run : runs) perFrame += run.values;
  const size_t size = static_cast<size_t>(frameSize);
  const LONG step = static_cast<LONG>(sizeof bytes / size);
  LONG done = 0;
  while (done < count) {
    const LONG want = std::min(step, count - done);
    const LONGLONG at = pData->Tell();
    const size_t got = pData->Read(bytes, static_cast<size_t>(want) * size);
    const LONG whole = static_cast<LONG>(got / size);
    for (LONG f = 0; f < whole; ++f)
      DecodeFrame(runs, bytes + static_cast<size_t>(f) * size, values + static_cast<size_t>(done + f) * perFrame);
    done += whole;
    if (whole < want) {
      // The data end inside this step: back to the first frame not read whole.
      pData->Seek(at + static_cast<LONGLONG>(whole) * frameSize);
      break;
    }
  }
  return done;
}

bool TeacReduce::ReadFrame(double* values, LONGLONG frameSize) {
  // A whole frame at once; a frame cut short is read value by value below
  // so that the flags say where it ended.
  if (frameSize < 0) frameSize = FrameSize();
  BYTE bytes[4096];
  if (frameSize > 0 && frameSize <= static_cast<LONGLONG>(sizeof bytes)) {
    const LONGLONG at = pData->Tell();
    const size_t got = pData->Read(bytes, static_cast<size_t>(frameSize));
    if (got == static_cast<size_t>(frameSize)) {
      DecodeFrame(FrameRuns(*this), bytes, values);
      return true;
    }
  pData->Seek(at);
  }
  size_t n = 0;
  for (LONG k = 0; k < pHeader->lNumSeries; ++k) {
    const LONG m = FrameValues(k);
    for (LONG j = 0; j < m; ++j) {
      values[n++] = ReadValue(k);
      if (lError == eTeacErrShortData) bReadError = true;
      if (bReadError || bEndOfData) return false;
    }
  }
  return true;
}

void ResetTeacReduce(TeacReduce* r) {
  const LONG n = r->pHeader != nullptr && !r->pHeader->channels.empty() ? r->pHeader->channels[0].lSamples : 0;
  r->lType = eTeacRedFirst;
  r->lMode = 0;
  r->lStart = 0;
  r->lEnd = n - 1;
  r->lNumber = n;
  r->lLength = 1;
  r->lReference = 0;
}

LONG ReducedCount(const TeacReduce& r) {
  const LONG samples = r.pHeader != nullptr && !r.pHeader->channels.empty() ? r.pHeader->channels[0].lSamples : 0;
  const long long start = std::max<LONG>(0, r.lStart);
  const long long end = std::min<long long>(r.lEnd, static_cast<long long>(samples) - 1);
  const long long length = std::max<LONG>(1, r.lLength);
  const long long number = std::max<LONG>(0, r.lNumber);
  const long long n = end - start + 1;
  if (n < 1) return 0;
  return static_cast<LONG>(n < length * number ? n / length : number);
}

bool LoadTeacChannels(TeacReduce* reduce, const TeacHeader* header, LONG* lastChannel) {
  reduce->pHeader = header;
  reduce->lError = 0;
  reduce->bReadError = reduce->bEndOfData = false;
  Loader loader(reduce, header, lastChannel);
  return loader.Run();
}
