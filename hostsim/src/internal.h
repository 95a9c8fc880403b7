// Inside the stand-in host: the one state object and the implementations the
// thin host libraries (hostmsg.so, hostplug.so, hostdata.so, hostdesk.so)
// forward to.
#pragma once

#include <host/hostmsg.h>
#include <hostsim/host.h>
#include <hostsim/textfile.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#define HOSTCORE_API __attribute__((visibility("default")))

namespace hostsim {

struct OpenModule {
  std::string name;  // as the plug-in named it
  std::string file;  // the text file read
  TextFile text;
};

// A channel as the store keeps it: values beyond the value count may be
// stored (the count can be lowered through property 1). Its numeric values
// are in the store's table of value rows, at the same place.
struct StoredChannel {
  Channel view;                     // everything but values/texts
  std::vector<std::u16string> texts;
  bool infoComputed = false;
  TChnInfoBlock info{};
  // True while view.range or info may hold something a write makes stale;
  // lets a run of writes invalidate them once. Changed through HoldSummary.
  bool holdsSummary = false;
  size_t reservedBytes = 0;  // value storage set aside at creation
};

// The numeric values of one channel, in the store's flat table (entry n - 1
// for channel n), with what a value write needs side by side. Rows
// 0..written - 1 of the storage hold a value or NoValue: the store readies
// rows a run at a time ahead of the writes, filled with NoValue, so that a
// write below written needs no gap filling. The per-value path writes
// below room, which is written for a numeric channel while no summary is
// held, else 0; below counted (room and the value count, whichever is
// less) it only stores. An entry takes a power of two of bytes, so that
// finding one takes a shift.
struct alignas(8 * sizeof(void*)) ValueRows {
  double* data = nullptr;
  size_t counted = 0;
  size_t room = 0;
  LONG* count = nullptr;  // the channel's value count, one load away
  StoredChannel* channel = nullptr;
  size_t written = 0;
  size_t storage = 0;

  explicit ValueRows(StoredChannel* c) : channel(c) { count = &c->view.count; }
  ValueRows(ValueRows&& other) noexcept { *this = std::move(other); }
  ValueRows& operator=(ValueRows&& other) noexcept {
    if (this != &other) {
      std::free(data);
      data = std::exchange(other.data, nullptr);
      counted = std::exchange(other.counted, 0);
      room = std::exchange(other.room, 0);
      written = std::exchange(other.written, 0);
      storage = std::exchange(other.storage, 0);
      channel = other.channel;
      count = other.count;
    }
    return *this;
  }
  ValueRows(const ValueRows&) = delete;
  ValueRows& operator=(const ValueRows&) = delete;
  ~ValueRows() { std::free(data); }

  // Storage for at least rows rows; false (nothing changed) without memory.
  bool Reserve(size_t rows) {
    if (rows <= storage) return true;
    void* grown = std::realloc(data, rows * sizeof(double));
    if (grown == nullptr) return false;
    data = static_cast<double*>(grown);
    storage = rows;
    SyncRoom();
    return true;
  }
  // After a change of the channel's kind, summary, value count or written
  // rows.
  void SyncRoom() {
    room = channel->view.isText || channel->holdsSummary ? 0 : written;
    const size_t rows = *count > 0 ? static_cast<size_t>(*count) : 0;
    counted = rows < room ? rows : room;
  }
  double At(size_t index) const { return index < written ? data[index] : kNoValue; }
};

// Where the per-value path finds the store's table: set by the store
// whenever its channels change, so that a value write reaches its entry
// with two loads and one bound check.
struct RowTable {
  ValueRows* entries;
  size_t size;
};
HOSTCORE_API extern RowTable g_rowTable;

struct HostToken {
  HMODULE module;
};

struct State {
  // messages
  std::vector<Message> messages;
  std::function<void(const Message&)> messageListener;
  WORD language = 1;
  std::vector<std::string> textDirectories;  // kept by Reset
  std::vector<std::string> announced;
  std::map<LONG, OpenModule> modules;
  std::map<LONG, std::string> closedModules;
  LONG nextHandle = kMsgrHandleStep;
  std::vector<std::string> textProblems;

  // message boxes and debug output
  std::vector<MessageBoxRecord> boxes;
  std::deque<int> answers;
  std::function<void(const MessageBoxRecord&)> boxListener;
  std::vector<std::string> debug;

  // progress, break, silent
  ProgressState progress;
  std::function<void(ProgressEvent, LONG)> progressListener;
  bool breakFlag = false;
  int breakAfter = 0;
  int breakPolls = 0;
  bool silent = false;

  // host variables (key: upper-case name) and directories
  std::map<std::string, std::string> hostVariables;
  std::set<std::string> pinnedVariables;
  std::map<LONG, std::string> directories;

  // instances (kept by Reset: they belong to loaded plug-ins)
  std::map<HMODULE, HANDLE> instances;
  std::map<HMODULE, std::unique_ptr<HostToken>> tokens;
  std::vector<std::string> pluginDirectories;  // kept by Reset

  std::vector<DynamicVariable> dynamicVariables;
  std::vector<HelpRequest> help;
  LONG helpAnswer = 1;  // what the help calls answer

  // store
  std::vector<std::unique_ptr<StoredChannel>> channels;  // channel n at n - 1
  std::vector<ValueRows> rows;                            // channel n's values at n - 1
  TDataSetHeader dataSet{};
  std::map<LONG, std::string> dataSetLabels;  // line -> label (Windows-1252)
  std::map<std::tuple<LONG, LONG, LONG>, PropertyValue> dataSetProperties;
  std::vector<StoreRefusal> refusals;
  int aborts = 0;
  size_t reservedBytes = 0;  // sum of the channels' reservedBytes

};

// The one state object, made on first use and never destroyed (plug-ins may
// call in during unload). Its address is kept in a plain pointer so that
// the store's per-value calls reach it without a guarded static.
HOSTCORE_API extern std::atomic<State*> g_state;
HOSTCORE_API State* CreateState();
inline State& S() {
  State* s = g_state.load(std::memory_order_acquire);
  return s != nullptr ? *s : *CreateState();
}

// Marks a channel's range and information block as held (or not): while
// one is held a write goes the full way and makes it stale.
inline void HoldSummary(State& s, StoredChannel* c, bool held) {
  c->holdsSummary = held;
  s.rows[static_cast<size_t>(c->view.number - 1)].SyncRoom();
}
inline ValueRows& RowsOf(State& s, const StoredChannel* c) { return s.rows[static_cast<size_t>(c->view.number - 1)]; }

void ResetStore();
void ResetMessages();
void Refuse(const char* function, LONG channel, LONG row, const std::string& reason);
StoredChannel* FindChannel(LONG number);

// Texts
HOSTCORE_API std::string AnsiToUtf8(const std::string& text);
std::string Utf8ToAnsi(const std::string& text);
HOSTCORE_API std::string WideToUtf8(const WCHAR* text);
HOSTCORE_API std::string WideToAnsi(const WCHAR* text);
std::string Upper(std::string text);
bool EqualNoCase(const std::string& a, const std::string& b);
std::string FormatNumber(double value);
std::string ProgramDirectory();
std::string WorkingDirectory();
std::string WithSlash(std::string directory);
std::string DirectoryOf(const std::string& path);
// A file in a folder by name: the exact name, else the one entry that
// matches without regard to case; empty when there is none.
std::string FindInDirectory(const std::string& directory, const std::string& name);

namespace impl {

// hostmsg
HOSTCORE_API WORD MsgrGet();
HOSTCORE_API SHORT MsgrNewMsgFileInit(WORD language, const char* module, LONG* handle);
HOSTCORE_API SHORT MsgrMsgFileDeInit(WORD language, LONG* handle);
HOSTCORE_API SHORT MsgrTextFileAnnounce(const char* file);
HOSTCORE_API SHORT MsgrShow(MessageKind kind, WORD language, LONG moduleGroup, WORD number,
                            const std::string& parameterUtf8, bool hasParameter);
// A log line (kind Log, no module and number).
HOSTCORE_API void MsgrLog(const std::string& textUtf8);
HOSTCORE_API SHORT MsgrTextRead(WORD language, LONG moduleGroup, LONG entry, LONG field, char* buffer,
                                LONG size);
HOSTCORE_API HWND MainWindow();

// hostplug
HOSTCORE_API HANDLE InstanceGet(HINSTANCE module);
HOSTCORE_API BOOL BreakGet();
HOSTCORE_API void ProgressStart();
HOSTCORE_API void ProgressSet(LONG percent);
HOSTCORE_API void ProgressEnd();
HOSTCORE_API BOOL SilentModeGet();
HOSTCORE_API void DirectoryGet(char* buffer, LONG size, LONG kind);
HOSTCORE_API SHORT DynVarRegister(HANDLE host, const char* name, LONG id, const TVarDescr* descr);
HOSTCORE_API SHORT DynVarUnRegister(const char* name);
HOSTCORE_API void VersionInfoGet(const char* file, char* const buffers[12]);
HOSTCORE_API SHORT VarValueGet(char* buffer, LONG size);
HOSTCORE_API SHORT VarValueSet(const char* target, LONG targetSize, const char* value);
HOSTCORE_API LONG HelpShow(const char* library, const char* topic, LONG context);

// hostdata
HOSTCORE_API void ChnValueGet(LONG channel, LONG row, double* value);
HOSTCORE_API void ChnValueSet(LONG channel, LONG row, double value);
HOSTCORE_API LONG ChnCountGet();
HOSTCORE_API void NoValueGet(double* value);
HOSTCORE_API void ChnHeaderGet(LONG channel, TChnHeader* header);
HOSTCORE_API void ChnHeaderSet(LONG channel, const TChnHeader* header);
HOSTCORE_API void ChnDelete(LONG channel);
HOSTCORE_API LONG ChnCreate(const std::string& nameAnsi, bool text, LONG values, LONG count, LONG reference);
HOSTCORE_API void ChnTextValueSet(LONG channel, LONG row, const WCHAR* value);
HOSTCORE_API void ChnDoubleValueSet(LONG channel, LONG index, double value);
HOSTCORE_API void ChnStringValueSet(LONG channel, LONG index, const char* value);
HOSTCORE_API void ChnLongValueSet(LONG channel, LONG index, LONG value);
HOSTCORE_API LONG ChnPropertyAccess(LONG channel, LONG id, LONG size, void* buffer);
HOSTCORE_API void DataSetHeaderGet(TDataSetHeader* header);
HOSTCORE_API void DataSetHeaderSet(const TDataSetHeader* header);
HOSTCORE_API void DataLoadAbort();
HOSTCORE_API void DataSetTextSet(LONG line, const char* text, LONG length);
HOSTCORE_API void DataSetCommentSet(LONG line, const char* label, LONG length);
HOSTCORE_API void StatisticsInit(TStatistics* statistics);
HOSTCORE_API void StatisticsAdd(double value, TStatistics* statistics);
HOSTCORE_API void ChnStatisticsSet(LONG channel, const TStatistics* statistics);
HOSTCORE_API void DateTimeParse(const char* picture, const char* text, double* value);
HOSTCORE_API void DateTimeToValue(const LONG* fields, double* value);
HOSTCORE_API void PropertySet(LONG id, LONG index, LONG subIndex, const void* value);
HOSTCORE_API bool IsPropertyRead(LONG id);
HOSTCORE_API LONG PropertyRead(LONG id, LONG index, LONG size, void* buffer);
HOSTCORE_API LONG ChnTextValueGet(LONG channel, LONG row, WCHAR* buffer);
HOSTCORE_API void DataSetCommentGet(LONG line, char* buffer, LONG size);
HOSTCORE_API void DataSetTextGet(LONG line, char* buffer, LONG size);
HOSTCORE_API void ValueToDateTime(double value, LONG* fields);

}  // namespace impl

// ---------------------------------------------------------------------------
// The per-value calls' common case, done in place by hostdata.so and by the
// store alike; anything else goes to the full functions above, which store
// or refuse it.

// Stores a value into a numeric channel at a row below its room. False
// (and nothing changed) otherwise.
inline bool StoreValueInPlace(LONG channel, LONG row, double value) {
  const size_t slot = static_cast<size_t>(static_cast<ULONG>(channel) - 1);  // channel < 1 wraps around
  if (slot >= g_rowTable.size) return false;
  ValueRows& v = g_rowTable.entries[slot];
  const size_t index = static_cast<size_t>(static_cast<ULONG>(row) - 1);  // row < 1 wraps around
  if (index < v.counted) {
    v.data[index] = value;
    return true;
  }
  if (index >= v.room) return false;
  // A row beyond the value count, which it becomes.
  v.data[index] = value;
  *v.count = row;
  v.counted = index + 1;
  return true;
}

// Statistics record, host part, laid out as the channel information block
// maps onto it: minimum at 4, maximum at 12 (doubles), the monotony at 20
// (block offset 178: 0 nothing added yet, 1 none, 2 falling, 3 rising,
// strictly, over the values that are not NoValue; one value rises) and the
// gap state at 24 (block offset 174: 0 nothing added, 1 no NoValue, 2
// NoValues added).
constexpr size_t kStatMin = 4, kStatMax = 12, kStatMonotony = 20, kStatGaps = 24;

template <class T>
T LoadField(const void* base, size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const BYTE*>(base) + offset, sizeof value);
  return value;
}

template <class T>
void StoreField(void* base, size_t offset, T value) {
  std::memcpy(static_cast<BYTE*>(base) + offset, &value, sizeof value);
}

// NoValue's bits, halves apart: a value is NoValue exactly when its bits
// are these (it is neither zero nor NaN), which a 32-bit host checks on the
// argument's halves without a constant from memory.
constexpr std::uint32_t kNoValueHigh = 0x47331113u, kNoValueLow = 0xac82bfefu;
static_assert(std::bit_cast<std::uint64_t>(kNoValue) == (std::uint64_t{kNoValueHigh} << 32 | kNoValueLow));

// The monotony after a value that is not NoValue, from the state before
// and the extremes so far (see below); apart, as the common states do
// without it.
[[gnu::noinline]] inline LONG NextMonotony(LONG monotony, double value, double minimum, double maximum) {
  // A strictly rising run has every value above the maximum so far, a
  // falling one below the minimum; a single value (minimum = maximum with
  // the rising state) may still turn either way.
  if (monotony == 0) return 3;  // the first value
  if (monotony == 3 && minimum == maximum) return value > maximum ? 3 : (value < minimum ? 2 : 1);
  if (monotony == 3) return value > maximum ? 3 : 1;
  if (monotony == 2) return value < minimum ? 2 : 1;
  return 1;
}

// Adds a value to a statistics record of the right size; noValue tells
// whether the value is NoValue. False (and nothing changed) for a null
// record or one of another size.
inline bool AddStatisticInPlace(double value, bool noValue, TStatistics* statistics) {
  if (statistics == nullptr || statistics->lSize != kStatisticsSize) return false;
  if (noValue) [[unlikely]] {
    StoreField<LONG>(statistics, kStatGaps, 2);
    return true;
  }
  if (LoadField<LONG>(statistics, kStatGaps) == 0) [[unlikely]]
    StoreField<LONG>(statistics, kStatGaps, 1);
  const double minimum = LoadField<double>(statistics, kStatMin);
  const double maximum = LoadField<double>(statistics, kStatMax);
  // Once not monotonic, always; a rising run goes on above its maximum:
  // the common states cost one or two comparisons.
  const LONG monotony = LoadField<LONG>(statistics, kStatMonotony);
  if (monotony != 1 && !(monotony == 3 && value > maximum)) [[unlikely]]
    StoreField<LONG>(statistics, kStatMonotony, NextMonotony(monotony, value, minimum, maximum));
  // The extremes start at +/- infinity (see StatisticsInit): one comparison
  // each.
  if (value < minimum) StoreField<double>(statistics, kStatMin, value);
  if (value > maximum) StoreField<double>(statistics, kStatMax, value);
  return true;
}
inline bool AddStatisticInPlace(double value, TStatistics* statistics) {
  return AddStatisticInPlace(value, value == kNoValue, statistics);
}

}  // namespace hostsim
