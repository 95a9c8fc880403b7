// The host side of the single-entry driver interface, for the 32-bit ISA
// drivers: the host records as byte images, the service table, the
// information record's functions, the host's DMA, interrupt and recording
// services over a simulated ISA bus, and a log of what the driver handed
// back (scaling, values, intervals, recordings).
//
// Host tables the drivers read (layout chosen by this host where the
// driver only gives offsets):
//  - board configuration of group g (from 1): 316 bytes; +40 uint16 sub
//    units (1), +72 int32 samples per channel, +80/+83 flags, +92 double
//    sample interval, +124 -> record with int16 +22 = 1, +128 -> sub units
//    (16 bytes: +0 uint16 channels, +8 -> 84-byte channel slots: +0 ring
//    length, +2 write position, +12 status, +20 -> value ring, +32 slot
//    index from 1)
//  - +119 tables: +262 -> 51-byte records (one per slot index, +22 = 8270,
//    +26 = the slot index), +306 -> 89-byte trigger records (short-string
//    name at +0, +85 -> the trigger data)
//  - +123 tables: +24 -> 37-byte records (+33 -> 18-byte value entries)
//  - +113 -> one byte per group: its trigger record (from 1; 0 = none)
#pragma once

#include <devsim/isa.h>
#include <host/drvrecords.h>

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace hostsim {

class DriverHost {
 public:
  struct Scale {
    int group, sub, position;
    double factor, offset;
    LONG kind;
  };
  struct Value {
    int group, sub, position;
    LONG value;
  };
  struct Recorded {
    std::array<BYTE, 20> description;
    int group;
  };
  struct Group {
    std::vector<BYTE> record;   // TDrvChannelGroup, 29 bytes
    std::vector<BYTE> entries;  // channel entries
    size_t entrySize = drv::kChannelSize;
    BYTE* Record() { return record.data(); }
    BYTE* Entry(int j) { return entries.data() + static_cast<size_t>(j - 1) * entrySize; }
    int Count() const { return static_cast<int>(entries.size() / entrySize); }
    // Host configuration of the group (MEC1000 tables).
    std::vector<BYTE> slots;             // 84-byte slots
    std::vector<std::vector<BYTE>> rings;  // value rings, 2 bytes per value
    std::vector<BYTE> values;            // 18-byte value entries per slot (8 each)
    std::vector<BYTE> trigger;           // 89-byte record + 32 bytes of trigger data
  };

  // Loads the driver library and finds its entry.
  DriverHost(devsim::IsaBus* bus, const std::string& library, const char* entry, int boards);
  ~DriverHost();
  DriverHost(const DriverHost&) = delete;
  DriverHost& operator=(const DriverHost&) = delete;
  bool Loaded() const { return entry_ != nullptr; }
  const std::string& LoadError() const { return loadError_; }
  HMODULE Module() const { return module_; }

  // Records.
  BYTE* CallRecord() { return call_.data(); }
  BYTE* Info() { return info_.data(); }
  BYTE* BoardList() { return list_.data(); }
  BYTE* Board(int n) { return boards_.data() + static_cast<size_t>(n - 1) * drv::kBoardSize; }
  void SetBoardName(int n, const std::string& name) { drv::PutShort(Board(n), drv::kBoardName, name); }
  // A group of `count` entries of the given size on group number g.
  Group& AddGroup(int number, int sub, LONG mode, int count, size_t entrySize = drv::kChannelSize);
  Group* GroupPtr(size_t i) { return i < groups_.size() ? groups_[i].get() : nullptr; }
  // A trigger record for a group (MEC1000 block mode and recording).
  void SetTrigger(Group& g, LONG matchValue, BYTE kind, int16_t refuse, WORD pretrigger, const std::string& name);
  // A run record (TDrvRun) for the group(s).
  std::vector<BYTE>& Run() { return run_; }

  void Call(DWORD code, void* record);
  void CallGroup(DWORD code, Group& g) { Call(code, g.Record()); }

  // Host behaviour.
  LONG freeMemory = 1 << 20;
  BYTE recordWanted = 1;
  BYTE refuseGroup = 0;
  LONG silent = 0;
  bool roomForRecording = true;
  bool rateText = false;
  bool refuse40 = false, refuse44 = false;
  bool allocShared = true;
  bool allocDma = true;
  std::string recordFile;      // 0xA4 answer (DT282x); empty refuses
  std::string dataDirectory;   // host text 7 (MEC1000)
  double sampleInterval = 0.001;  // 0x34 and the board configuration's interval
  LONG dmaValues = 256;          // 0x38: values per channel in one DMA buffer
  LONG samplesPerChannel = 1000;  // board configuration +72
  double stopPollAdvance = 0.0005;  // bus time per stop query (0xD0)
  int stopAfterPolls = 0;           // 0xD0 answers true from this poll on (0 = never)
  bool cycleEnds = false;           // 0xFC answer
  std::vector<std::pair<bool, WORD>> outputs;  // 0xC8 / 0x104 answers per entry, cycled

  // What the driver handed back.
  std::vector<Scale> inScales, outScales;
  std::vector<Value> values;       // 0xC4 with the value cell
  std::vector<Value> cycleValues;  // 0xF8 with the cycle value cell
  bool logCycleValues = true;      // off: only counted (no allocation at interrupt time)
  uint64_t cycleValueCalls = 0;
  std::vector<std::pair<int, double>> intervals;  // 0x18
  std::vector<Recorded> recorded;                  // 0xA0
  std::vector<int> recordEnded;                    // 0xCC
  std::vector<std::pair<uint16_t, int>> openedPorts;
  std::vector<std::pair<DWORD, WORD>> slotPositions;  // 0x80
  int cycleEndedCalls = 0;                             // 0x100
  int stopPolls = 0;
  double maxStopPollGap = 0;  // longest wall-clock time between two stop queries, seconds
  int sorts = 0;
  std::vector<std::pair<const void*, DWORD>> locked;  // +255
  std::vector<std::string> recordings;                // 0x180 file names
  uint64_t recordedBytes = 0;
  std::string recordError;  // why the recording file took no more (a full disk); "" when it took all
  int sharedBlocks = 0;  // allocated and not released
  int dmaBuffers = 0;

  devsim::IsaBus& Bus() { return *bus_; }
  std::chrono::steady_clock::time_point lastStopPoll{};

  // Service implementations reach the host through this.
  static DriverHost* Current();

 private:
  friend struct DriverHostServices;
  void BuildTables();

  devsim::IsaBus* bus_;
  HMODULE module_ = nullptr;
  drv::Entry entry_ = nullptr;
  std::string loadError_;
  std::vector<BYTE> call_, info_, list_, boards_, services_, run_;
  std::vector<BYTE> cfg_, tables119_, tables123_, recs51_, recs37_, triggerIndex_, triggerRecs_, blockRec_;
  std::vector<std::unique_ptr<Group>> groups_;

 public:
  // DMA and recording state (the host's DMA services).
  struct Dma {
    std::mutex mutex;
    std::vector<uint16_t> half[2];
    DWORD table[2] = {0, 0};
    int channel[2] = {0, 0};
    int next = 0;  // the half that finishes next
    std::vector<uint16_t> finished;  // scans not yet handed out
    size_t readPos = 0;
    std::vector<uint16_t> scan;
    bool recording = false, recordRunning = false;
    uint64_t targetBytes = 0;
    HANDLE file = nullptr;
    DWORD handle = 0;
    size_t perScanWords = 1;
  } dma;
};

}  // namespace hostsim
