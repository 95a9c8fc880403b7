// mec1000drv inside: the module state, the board's port protocol and the
// pieces the set-up and the acquisition share.
#pragma once

#include <drvcommon.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace mec {

using drv::Get;
using drv::Put;

// Communication states of the error variable.
constexpr LONG kErrSendTimeout = 1852;
constexpr LONG kErrReceiveTimeout = 1853;

// TDrvBoard working fields of this driver.
enum BoardField : size_t {
  kBdNumber = 6, kBdBase = 6, kBdSamplePort = 8, kBdStatusPort = 10, kBdDrainCount = 12, kBdIrqChoice = 14,
  kBdCfg96 = 16, kBdStarted = 18, kBdUseCount = 20, kBdBaseName = 24, kBdWriteBack = 34, kBdExtraCal = 36,
  kBdFileOpen = 38, kBdChannelList = 42, kBdReleased46 = 46, kBdListCount = 56, kBdValues = 60,
  kBdScanCount = 66, kBdReader = 70, kBdDescriptors = 204,
};
// TDrvChannel fields of this driver.
enum ChannelField : size_t { kChOrdinal = 16, kChCountHigh = 18, kChCountLow = 20, kChOpt24 = 24, kChD42 = 42,
                             kChD60 = 60, kChD78 = 78 };
// TDrvHostBoardCfg fields.
enum CfgField : size_t { kCfgSubCount = 40, kCfgSamples = 72, kCfgFlag80 = 80, kCfgFlag83 = 83, kCfgInterval = 92,
                         kCfgBlockRec = 124, kCfgSubUnits = 128 };

constexpr size_t kMaxListEntries = 256;
constexpr size_t kBlockWords = 512;
constexpr size_t kStoreBlocks = 6;
constexpr size_t kStoreBlockWords = 16384;

// The ring buffers of a recording. The interrupt handler owns the writer
// index and the buffers it has not marked full; the host thread owns the
// reader index and clears a buffer after writing it. Flags and counts are
// atomics: published with release, read with acquire.
struct Rings {
  static constexpr int kCount = 8;
  uint16_t* buffer[kCount] = {};
  uint32_t bytes = 0;  // S: a whole number of 1024-byte blocks
  std::atomic<uint16_t> fill[kCount];
  std::atomic<uint8_t> full[kCount];
  std::atomic<uint8_t> writer{0}, reader{0};
  std::atomic<uint8_t> overflow{0};
  std::atomic<uint8_t> writeFailed{0};  // the recording file took a block only in part (a full disk)
  std::atomic<uint8_t> sync{0};
  std::atomic<uint32_t> interrupts{0};
  uint16_t scratch[kBlockWords] = {};
  uint16_t Words() const { return static_cast<uint16_t>(bytes / 2); }
};

struct State {
  ~State();
  drv::MessageModule msg{"mec1000drv"};
  char* runTexts = nullptr;      // 3 short strings of up to 10 characters
  char* triggerTexts = nullptr;  // 6
  int irq = 0;
  double rate = 0;
  // Ports of the running board (read by the handlers).
  uint16_t cmdPort = 0, samplePort = 0, statusPort = 0;
  Rings rings;
  void* rawFile = nullptr;  // HANDLE of the raw sample file
  // Block store counters.
  int16_t blockNo = 0;
  uint32_t bytePos = 0;
  uint32_t totalWords = 0;
  uint16_t blocks = 0;
  uint32_t preSamples = 0;
  uint32_t preBlocks = 0;
  uint32_t ringBytes = 0;
  bool wrapped = false;
  uint32_t preCounter = 0;
  bool firstPlaced = false;
  uint32_t sampleCount = 0;
};

State& S();
LONG& Err();

// Board entries.
BYTE* BoardList(const void* group);
BYTE* Board(const BYTE* list, int number);  // from 1; null outside the list
BYTE* GroupBoard(const BYTE* group);        // the board of the first channel
BYTE* Channel(const BYTE* group, int index);  // from 1
BYTE* Call(const void* group);
BYTE* BoardCfg(const void* call, int group);
BYTE* HostSlot(const void* call, int group, int sub, int position);
std::string BoardName(const BYTE* board);

// Port protocol.
void SendCommand(uint16_t base, const std::string& text);
std::string ReceiveLine(uint16_t base);
std::string NextToken(std::string* text);
std::string Query(uint16_t base, const std::string& text);
std::vector<std::string> Tokens(std::string reply);
std::string Token(const std::vector<std::string>& t, size_t n);  // from 1; "" when missing
bool CommError();

// Texts and numbers through the host.
std::string Entry(const void* call, int group, int item);
std::string NumberText(double value);
double TextNumber(const std::string& text);
int16_t TextInt(const std::string& text);
std::string Converted(const std::string& text);
std::string RunText(int i);
std::string TriggerText(int i);

// Messages: error (error variable -1) and information.
void Error(const void* call, WORD number, const std::string& text = std::string());
void Info(const void* call, WORD number, const std::string& text = std::string());
std::string ChannelName(const void* call, const BYTE* group, int position);
using drv::UnitName;
void SetAbort(const void* call);
bool Aborted(const void* call);

// The host configuration value entry n of a channel's slot.
void WriteHostValue(const void* call, int group, int sub, int position, int n, const void* value, size_t size);

// Set-up codes (mecsetup.cpp).
void Open(void* call);
void Hardware(BYTE* list);
void InputSetup(BYTE* group);
void ChannelQuery(BYTE* list);
void ChannelProps(BYTE* group);
void Release(BYTE* list);
void Close(void* call);

// Acquisition (mecacq.cpp).
void ResetCounters();
bool PrepareRawFile(BYTE* group, BYTE* board);
void PrepareBlockStore(BYTE* board, const BYTE* call, WORD channels, uint32_t total, const BYTE* trigger);
void FreeBlockStore(BYTE* board, const void* call);
void FreeRings();
void CloseRawFile();
void RegisterRawChannels(BYTE* group, BYTE* board);
const BYTE* TriggerRecord(const void* call, int group, const BYTE** named);
void Start(BYTE* run);
void InputStep(BYTE* group);
void Stop(BYTE* run);

// Interrupt-time routines (exposed for the handlers' tests).
void WINAPI ContinuousHandler();
void WINAPI TriggerHandler();
void AllocateRings(uint32_t freeBytes);
// Rounds the host's rule for S down to whole 1024-byte blocks.
uint32_t RingBytes(uint32_t freeBytes);

}  // namespace mec
