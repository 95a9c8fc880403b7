// Export of the store's channels into an RPC III file: 16-bit integers with
// one scale factor per channel, 256 values per group. The time axis comes
// from a host time channel (left out of the file) or a fixed increment, as
// the save-options dialog chose.
//
// Everything is checked before the target is touched, and the file is
// written beside the target under a temporary name that replaces the
// target only once it is complete: a failed export leaves the user's file
// as it was.
#include <windows.h>
#include <winplat/safewrite.h>

#include <host/hostdata.h>
#include <host/hostmsg.h>
#include <host/hostplug.h>
#include <kelframe/helpers.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "rpc3filter.h"
#include "rpc3format.h"
#include "rpc3host.h"

namespace rpc3filter {

namespace {

struct Channel {
  LONG host;   // host channel number
  LONG count;  // its values
  rpc3::ExportChannel out;
};

struct Plan {
  double deltaT = 1;
  int frames = 0;
  double noValue = 0;
  std::vector<Channel> channels;
};

LONG ValueCount(LONG channel) {
  TValueCount vc{};
  if (ChnPropertyAccess(channel, eChnPropValueCountGet, sizeof vc, &vc) != 0) return 0;
  return vc.lCount;
}

TChnInfoBlock Characteristics(LONG channel) {
  TChnInfoBlock info{};
  ChnPropertyAccess(channel, eChnPropInfoCompute, sizeof info, &info);
  return info;
}

// The channel's name as the host keeps it in full.
std::string ChannelName(LONG channel) {
  char buffer[96] = {};
  QbxSprintf(buffer, sizeof buffer, "CN(%ld)", static_cast<long>(channel));
  nKelVarValueGet(buffer, sizeof buffer);
  buffer[sizeof buffer - 1] = '\0';
  return buffer;
}

// Works out what to write; 0, or the number of the message that says why
// nothing can be written.
WORD MakePlan(Plan& plan) {
  const LONG n = lChnCountGet();
  LONG timeType = kTimeFromChannel;
  Frame().lVariableGet(kVarTimeType, &timeType);
  LONG timeChannel = 0;
  if (timeType == kTimeFromChannel) {
    Frame().lVariableGet(kVarChannelNo, &timeChannel);
    // A time channel the store lacks, or one without a step, gives no axis.
    if (timeChannel < 1 || timeChannel > n || ValueCount(timeChannel) < 2) return kMsgTimeNotFromZero;
    // Values that do not rise (no monotony, or falling) give no time axis.
    const LONG monotony = Characteristics(timeChannel).lMonotony;
    if (monotony == 1 || monotony == 2) return kMsgTimeNotMonotonic;
    double t0 = 0, t1 = 0;
    ChnValueGet(timeChannel, 1, &t0);
    if (t0 != 0) return kMsgTimeNotFromZero;
    ChnValueGet(timeChannel, 2, &t1);
    plan.deltaT = t1;
  } else {
    Frame().lVariableGet(kVarTimeInc, &plan.deltaT);
  }

  LONG largest = 0;
  for (LONG ch = 1; ch <= n; ++ch) {
    if (ch == timeChannel) continue;
    const LONG count = ValueCount(ch);
    if (count <= 0) continue;
    plan.channels.push_back(Channel{ch, count, {}});
    largest = std::max(largest, count);
  }
  if (plan.channels.size() > static_cast<size_t>(rpc3::kMaxChannels)) return kMsgTooManyChannels;
  if (plan.channels.empty()) return kMsgNothingToExport;
  plan.frames = static_cast<int>((static_cast<int64_t>(largest) + rpc3::kExportPtsPerGroup - 1) /
                                 rpc3::kExportPtsPerGroup);

  NoValueGet(&plan.noValue);
  for (Channel& c : plan.channels) {
    const TChnInfoBlock info = Characteristics(c.host);
    double lower = info.dMinimum, upper = info.dMaximum;
    if (rpc3::KelDoubleEqual(lower, plan.noValue)) lower = -1;
    if (rpc3::KelDoubleEqual(upper, plan.noValue)) upper = 1;
    c.out.lowerLimit = lower;
    c.out.upperLimit = upper;
    c.out.factor = rpc3::ExportFactor(lower, upper);
    TChnHeader header{};
    header.lSize = kChnHeaderSize;
    ChnHeaderGet(c.host, &header);
    header.szUnit[sizeof header.szUnit - 1] = '\0';
    c.out.unit = header.szUnit;
    c.out.name = ChannelName(c.host);
  }
  return 0;
}

// The output file, written through a staging buffer the caller provides
// (blocks of 512 bytes are too small for one write each) into the
// platform's safe write: the target is replaced only by a whole file.
class OutFile {
 public:
  OutFile(const char* name, std::vector<BYTE>& staging) : m_h(SafeWriteBegin(name)), m_staging(staging) {}
  ~OutFile() { SafeWriteAbandon(m_h); }
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;
  bool IsOpen() const { return m_h != INVALID_HANDLE_VALUE && m_h != nullptr; }
  bool Write(const void* data, size_t size) {
    const BYTE* p = static_cast<const BYTE*>(data);
    while (size > 0) {
      if (m_used == m_staging.size() && !Flush()) return false;
      const size_t n = std::min(size, m_staging.size() - m_used);
      std::memcpy(m_staging.data() + m_used, p, n);
      m_used += n;
      p += n;
      size -= n;
    }
    return true;
  }
  // Writes what is staged and puts the file in the target's place; false
  // when a write, the flush to disk or the rename fails (the target is
  // then as it was).
  bool Commit() {
    const bool flushed = Flush();
    HANDLE h = m_h;
    m_h = INVALID_HANDLE_VALUE;
    if (!flushed) {
      SafeWriteAbandon(h);
      return false;
    }
    return SafeWriteCommit(h) != FALSE;
  }

 private:
  bool Flush() {
    DWORD written = 0;
    const bool ok = m_used == 0 || (WriteFile(m_h, m_staging.data(), static_cast<DWORD>(m_used), &written, nullptr) &&
                                    written == m_used);
    m_used = 0;
    return ok;
  }

  HANDLE m_h;
  std::vector<BYTE>& m_staging;
  size_t m_used = 0;
};

constexpr size_t kStagingBytes = 64 * 1024;

std::vector<char> MakeHeader(const Plan& plan) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  std::vector<rpc3::ExportChannel> channels;
  for (const Channel& c : plan.channels) channels.push_back(c.out);
  return rpc3::BuildExportHeader(now, plan.deltaT, plan.frames, channels);
}

// Header and data; false when a write fails. Allocates nothing.
bool WriteFileBody(OutFile& out, const Plan& plan, const std::vector<char>& header) {
  if (!out.Write(header.data(), header.size())) return false;

  BYTE block[rpc3::kBlockSize];
  const int64_t count = static_cast<int64_t>(plan.frames) * static_cast<int64_t>(plan.channels.size());
  const size_t nch = plan.channels.size();
  LONG lastPercent = 0;
  bool ok = true;
  KelProgressStart();
  KelProgressSet(0);
  for (int64_t b = 0; b < count; ++b) {
    const Channel& c = plan.channels[static_cast<size_t>(b % static_cast<int64_t>(nch))];
    const int64_t o = rpc3::kExportPtsPerGroup * (b / static_cast<int64_t>(nch));
    for (int k = 0; k < rpc3::kExportPtsPerGroup; ++k) {
      const int64_t r = o + k + 1;
      int16_t raw = 0;
      if (r <= c.count) {
        double v = 0;
        ChnValueGet(c.host, static_cast<LONG>(r), &v);
        raw = rpc3::EncodeValue(v, c.out.factor, plan.noValue);
      }
      block[2 * k] = static_cast<BYTE>(static_cast<uint16_t>(raw) & 0xff);
      block[2 * k + 1] = static_cast<BYTE>(static_cast<uint16_t>(raw) >> 8);
    }
    if (!out.Write(block, sizeof block)) {
      ok = false;
      break;
    }
    const LONG percent = static_cast<LONG>((b + 1) * 100 / count);
    if (percent > lastPercent) {
      lastPercent = percent;
      KelProgressSet(percent);
    }
  }
  KelProgressEnd();
  return ok;
}

bool Exists(const char* file) { return GetFileAttributesA(file) != INVALID_FILE_ATTRIBUTES; }

void ExportFile(const MessageModule& messages, const char* file) {
  Plan plan;
  if (WORD number = MakePlan(plan); number != 0) {
    messages.Error(number, file);
    return;
  }
  const std::vector<char> header = MakeHeader(plan);
  std::vector<BYTE> staging(kStagingBytes);

  OutFile out(file, staging);
  if (!out.IsOpen()) {
    messages.Error(kMsgCannotOpen, file);
    return;
  }
  if (!WriteFileBody(out, plan, header) || !out.Commit()) messages.Error(kMsgWriteError, file);
}

}  // namespace

void Export(const char* file) {
  const bool silent = fKelSilentModeGet() != 0;
  MessageModule messages;
  if (!messages.IsOpen()) {
    if (!silent) ShowInitError();
    return;
  }
  if (Exists(file) && !silent) {
    if (MessageBoxA(hMsgrMainWindowGet(), StringText(IDS_OVERWRITE).c_str(), "RPC3 Export", MB_YESNO) != IDYES) return;
  }
  try {
    ExportFile(messages, file);
  } catch (const std::bad_alloc&) {
    DebugMessage("rpc3filter: Memory allocation error in RPC3 export buffer.");
    messages.Error(kMsgNoMemory, file);
  }
}

}  // namespace rpc3filter
