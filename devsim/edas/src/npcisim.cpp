// NPCI_W32.so: simulated EDAS units behind the vendor library's exports.
#include <edassim/edassim.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace edassim {
namespace {

constexpr size_t kKeptAnalogWrites = 64;
constexpr size_t kAnalogWriteWords = 64;  // words kept of each analog-output write

// Error numbers of the vendor library this simulation answers with.
constexpr LONG kErrNotInit = 1;          // DRIVERS NOT INIT
constexpr LONG kErrSessionHandle = 808;  // SESSION HANDLE
constexpr LONG kErrAiListCount = 2100;   // AI LIST COUNT
constexpr LONG kErrDioPort = 7001;       // DIO PORT
constexpr LONG kErrHsNotConfigured = 14002;
constexpr LONG kErrHsListCount = 14100;

struct SimUnit {
  UnitState state;
  // high-speed ring
  LONG ringScans = 0;
  long acquired = 0;  // scans of the current shot (single, sequence) or in all (continuous)
  long shotBase = 0;  // absolute scan of the shot's first scan
  long readPos = 0;   // continuous: absolute scan of the next read
  std::vector<TAIListItem> hsList;
  long aiScan = 0;
  long diReads[2] = {0, 0};
};

struct Sim {
  std::mutex lock;
  long initCount = 0;
  long busy = 0;
  std::map<std::string, std::pair<long, LONG>> failNext;  // function -> (calls to pass first, error)
  std::map<std::string, long> calls;
  WORD deviceCode = 0xED20;
  long scansPerPoll = 100;
  std::map<std::string, std::unique_ptr<SimUnit>> units;  // by EDAS IP
  std::map<LONG, SimUnit*> sessions;
  LONG nextSession = 0x1001;
};

Sim& S() {
  static Sim* sim = new Sim();
  return *sim;
}

// The answer before the call does anything: busy, an injected failure, or
// 0 to go on.
LONG Enter(Sim& s, const char* function) {
  ++s.calls[function];
  if (s.busy != 0) {
    if (s.busy > 0) --s.busy;
    return kNpciBusy;
  }
  auto it = s.failNext.find(function);
  if (it != s.failNext.end()) {
    if (it->second.first > 0) {
      --it->second.first;
      return 0;
    }
    LONG e = it->second.second;
    s.failNext.erase(it);
    return e;
  }
  return 0;
}

SimUnit* BySession(Sim& s, LONG session) {
  auto it = s.sessions.find(session);
  return it == s.sessions.end() ? nullptr : it->second;
}

SHORT Raw(double volts, SHORT gain, SHORT range) {
  double g = gain > 0 ? gain : 1;
  if (range == 1) {
    double u = std::clamp(std::round(volts * g * 6553.5), 0.0, 65535.0);
    return static_cast<SHORT>(static_cast<WORD>(u));
  }
  return static_cast<SHORT>(std::clamp(std::round(volts * g * 3276.7), -32768.0, 32767.0));
}

}  // namespace

void Reset() {
  Sim& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  s.initCount = 0;
  s.busy = 0;
  s.failNext.clear();
  s.calls.clear();
  s.deviceCode = 0xED20;
  s.scansPerPoll = 100;
  s.units.clear();
  s.sessions.clear();
}

void SetBusy(long calls) {
  std::lock_guard<std::mutex> g(S().lock);
  S().busy = calls;
}
void FailNext(const std::string& function, LONG error) { FailCall(function, 1, error); }
void FailCall(const std::string& function, long nth, LONG error) {
  std::lock_guard<std::mutex> g(S().lock);
  S().failNext[function] = {nth > 1 ? nth - 1 : 0, error};
}
void SetDeviceCode(WORD code) {
  std::lock_guard<std::mutex> g(S().lock);
  S().deviceCode = code;
}
void SetScansPerPoll(long scans) {
  std::lock_guard<std::mutex> g(S().lock);
  S().scansPerPoll = scans;
}
long Calls(const std::string& function) {
  std::lock_guard<std::mutex> g(S().lock);
  auto it = S().calls.find(function);
  return it == S().calls.end() ? 0 : it->second;
}
const UnitState* Unit(const std::string& edasIp) {
  std::lock_guard<std::mutex> g(S().lock);
  auto it = S().units.find(edasIp);
  return it == S().units.end() ? nullptr : &it->second->state;
}
bool Initialised() {
  std::lock_guard<std::mutex> g(S().lock);
  return S().initCount > 0;
}

}  // namespace edassim

using namespace edassim;

#define NPCI_ENTER(name)                        \
  Sim& s = S();                                 \
  std::lock_guard<std::mutex> guard(s.lock);    \
  if (LONG e = Enter(s, name); e != 0) return e

#define NPCI_UNIT(session)                      \
  if (s.initCount <= 0) return kErrNotInit;     \
  SimUnit* u = BySession(s, session);           \
  if (u == nullptr) return kErrSessionHandle

extern "C" {

DLLEXPORT LONG WINAPI nInitSW(LONG, LONG, LONG) {
  NPCI_ENTER("nInitSW");
  ++s.initCount;
  return 0;
}

DLLEXPORT LONG WINAPI nSWDeinit() {
  NPCI_ENTER("nSWDeinit");
  if (s.initCount <= 0) return kErrNotInit;
  --s.initCount;
  return 0;
}

DLLEXPORT LONG WINAPI nSessionBegin(LONG, const char* client, const char* edas, LONG, LONG, LONG* session) {
  NPCI_ENTER("nSessionBegin");
  if (s.initCount <= 0) return kErrNotInit;
  if (session == nullptr) return kErrSessionHandle;
  std::string ip = edas ? edas : "";
  if (ip.empty() || ip == "0.0.0.0") {
    *session = 0;  // nobody answers there
    return 0;
  }
  auto& unit = s.units[ip];
  if (!unit) unit = std::make_unique<SimUnit>();
  unit->state.edasIp = ip;
  unit->state.clientIp = client ? client : "";
  unit->state.sessionOpen = true;
  LONG h = s.nextSession++;
  s.sessions[h] = unit.get();
  *session = h;
  return 0;
}

DLLEXPORT LONG WINAPI nSessionEnd(LONG session) {
  NPCI_ENTER("nSessionEnd");
  NPCI_UNIT(session);
  u->state.sessionOpen = false;
  s.sessions.erase(session);
  return 0;
}

DLLEXPORT LONG WINAPI nSYSInquire(LONG session, TSysInfo* info, void*) {
  NPCI_ENTER("nSYSInquire");
  NPCI_UNIT(session);
  if (info) *info = TSysInfo{s.deviceCode, 0};
  return 0;
}

DLLEXPORT LONG WINAPI nAIConfigureList(LONG session, LONG count, TAIListItem* list) {
  NPCI_ENTER("nAIConfigureList");
  NPCI_UNIT(session);
  if (count < 1 || count > 16 || list == nullptr) return kErrAiListCount;
  u->state.aiList.assign(list, list + count);
  return 0;
}

DLLEXPORT LONG WINAPI nAIRead(LONG session, LONG, LONG scans, SHORT* buffer) {
  NPCI_ENTER("nAIRead");
  NPCI_UNIT(session);
  if (scans < 0 || buffer == nullptr) return kErrAiListCount;
  std::vector<TAIListItem> list = u->state.aiList;
  for (LONG k = 0; k < scans; ++k) {
    for (int c = 0; c < 16; ++c) {
      SHORT gain = 1, range = 4;
      for (const auto& e : list) {
        if (e.nChannel == c) gain = e.nGain, range = e.nRange;
      }
      buffer[k * 16 + c] = Raw(SignalVolts(c, u->aiScan + k), gain, range);
    }
  }
  u->aiScan += scans;
  ++u->state.aiReads;
  return 0;
}

DLLEXPORT LONG WINAPI nAOConfigureList(LONG session, LONG count, TAOListItem* list) {
  NPCI_ENTER("nAOConfigureList");
  NPCI_UNIT(session);
  if (count < 1 || count > 2 || list == nullptr) return kErrAiListCount;
  u->state.aoList.assign(list, list + count);
  return 0;
}

DLLEXPORT LONG WINAPI nAOWrite(LONG session, LONG, SHORT* buffer) {
  NPCI_ENTER("nAOWrite");
  NPCI_UNIT(session);
  if (buffer == nullptr) return kErrSessionHandle;
  AnalogOutWrite w;
  w.words.assign(buffer, buffer + kAnalogWriteWords);
  auto& writes = u->state.aoWrites;
  writes.push_back(std::move(w));
  if (writes.size() > kKeptAnalogWrites) writes.erase(writes.begin());
  ++u->state.aoWriteCount;
  return 0;
}

DLLEXPORT LONG WINAPI nDIOConfigureList(LONG session, WORD count, TDIOListItem* list) {
  NPCI_ENTER("nDIOConfigureList");
  NPCI_UNIT(session);
  if (count > 2 || (count > 0 && list == nullptr)) return kErrDioPort;
  u->state.dioList.assign(list, list + count);
  return 0;
}

DLLEXPORT LONG WINAPI nDIORead(LONG session, WORD port, WORD* data) {
  NPCI_ENTER("nDIORead");
  NPCI_UNIT(session);
  if (port > 1 || data == nullptr) return kErrDioPort;
  *data = DigitalWord(port, u->diReads[port]++);
  return 0;
}

DLLEXPORT LONG WINAPI nDIOWrite(LONG session, WORD port, WORD* data) {
  NPCI_ENTER("nDIOWrite");
  NPCI_UNIT(session);
  if (port > 1 || data == nullptr) return kErrDioPort;
  u->state.doWrites.push_back({port, *data});
  return 0;
}

DLLEXPORT LONG WINAPI nFrequencyToRGCounts(double frequency, LONG, WORD* count1, WORD* count2) {
  NPCI_ENTER("nFrequencyToRGCounts");
  if (count1 == nullptr || count2 == nullptr || !(frequency > 0)) return 8003;  // RG COUNT
  double total = 4000000.0 / frequency;
  double c1 = std::clamp(std::ceil(total / 65535.0), 2.0, 65535.0);
  double c2 = std::clamp(std::round(total / c1), 2.0, 65535.0);
  *count1 = static_cast<WORD>(c1);
  *count2 = static_cast<WORD>(c2);
  return 0;
}

DLLEXPORT LONG WINAPI nRGConfigure(LONG session, LONG, LONG, WORD* counts) {
  NPCI_ENTER("nRGConfigure");
  NPCI_UNIT(session);
  if (counts == nullptr || counts[0] == 0 || counts[1] == 0) return 8003;
  u->state.rgFrequency = 4000000.0 / counts[0] / counts[1];
  return 0;
}

DLLEXPORT LONG WINAPI nRGEnable(LONG session, LONG, LONG enable) {
  NPCI_ENTER("nRGEnable");
  NPCI_UNIT(session);
  u->state.rgEnabled = enable != 0;
  return 0;
}

DLLEXPORT LONG WINAPI nVoltsToCounts(double volts, LONG, SHORT* count) {
  NPCI_ENTER("nVoltsToCounts");
  if (count == nullptr) return 2011;  // AI RANGE
  *count = static_cast<SHORT>(std::clamp(std::round(volts * 3276.7), -32768.0, 32767.0));
  return 0;
}

DLLEXPORT LONG WINAPI nTRIGConfigure(LONG session, LONG, WORD mode, SHORT* count) {
  NPCI_ENTER("nTRIGConfigure");
  NPCI_UNIT(session);
  u->state.trigMode = mode;
  u->state.trigCount = count ? *count : 0;
  return 0;
}

DLLEXPORT LONG WINAPI nIOLock(LONG session, LONG kind, LONG index, LONG lock) {
  NPCI_ENTER("nIOLock");
  NPCI_UNIT(session);
  u->state.locks.push_back({kind, index, lock});
  return 0;
}

DLLEXPORT LONG WINAPI nAIHSConfigureList(LONG session, WORD start, WORD stop, WORD pacer, WORD trigger,
                                         WORD channels, TAIListItem* list, SHORT* cluster) {
  NPCI_ENTER("nAIHSConfigureList");
  NPCI_UNIT(session);
  if (channels < 1 || channels > 16 || list == nullptr) return kErrHsListCount;
  u->hsList.assign(list, list + channels);
  u->state.hsChannels = channels;
  u->state.hsStart = start, u->state.hsStop = stop, u->state.hsPacer = pacer, u->state.hsTrigger = trigger;
  if (cluster) *cluster = static_cast<SHORT>(channels);
  return 0;
}

DLLEXPORT LONG WINAPI nAIHSEnable(LONG session, LONG enable, LONG scans, LONG, WORD, LONG) {
  NPCI_ENTER("nAIHSEnable");
  NPCI_UNIT(session);
  if (enable == 0) {
    u->state.hsRunning = false;
    return 0;
  }
  if (u->hsList.empty()) return kErrHsNotConfigured;
  if (scans < 1) return 14010;  // HS BUFFER SIZE
  if (u->state.hsRunning || u->state.hsEnables > 0) u->shotBase += u->ringScans;  // the next shot
  u->ringScans = scans;
  u->acquired = 0;
  u->readPos = 0;
  u->state.hsRunning = true;
  ++u->state.hsEnables;
  return 0;
}

DLLEXPORT LONG WINAPI nAIHSStatus(LONG session, TBufferInfo* info, WORD* status) {
  NPCI_ENTER("nAIHSStatus");
  NPCI_UNIT(session);
  bool continuous = u->state.hsStop == 0;
  if (u->state.hsRunning) {
    u->acquired += s.scansPerPoll;
    if (!continuous) u->acquired = std::min<long>(u->acquired, u->ringScans);
  }
  if (info) {
    std::memset(info, 0, sizeof *info);
    info->Count = u->ringScans;
    info->CurrentCluster = static_cast<LONG>(u->acquired);
    info->TriggerCluster = static_cast<LONG>(continuous && u->ringScans > 0 ? u->acquired % u->ringScans : u->acquired);
    info->Running = u->state.hsRunning ? 1 : 0;
  }
  if (status) {
    WORD w = u->state.hsRunning ? kNpciStatusRunning : 0;
    if (continuous && u->acquired >= u->ringScans) w |= kNpciStatusWrapped;
    if (continuous && u->acquired - u->readPos > u->ringScans) w |= kNpciStatusOverrun;
    *status = w;
  }
  return 0;
}

DLLEXPORT LONG WINAPI nAIHSRead(LONG session, LONG offset, LONG scans, WORD, LONG, LONG, SHORT* buffer,
                                TBufferInfo*, WORD*, LONG* count) {
  NPCI_ENTER("nAIHSRead");
  NPCI_UNIT(session);
  if (u->hsList.empty()) return kErrHsNotConfigured;
  if (scans < 0 || buffer == nullptr) return 14010;
  bool continuous = u->state.hsStop == 0;
  long first = continuous ? u->readPos : u->shotBase + offset;
  size_t n = u->hsList.size();
  for (LONG k = 0; k < scans; ++k) {
    for (size_t c = 0; c < n; ++c) {
      const TAIListItem& e = u->hsList[c];
      buffer[k * n + c] = Raw(SignalVolts(e.nChannel, first + k), e.nGain, e.nRange);
    }
  }
  if (continuous) u->readPos += scans;
  if (count) *count = static_cast<LONG>(scans * n);
  ++u->state.hsReads;
  return 0;
}

}  // extern "C"
