// MEC1000 acquisition: single values, block mode with trigger, recording
// into the raw sample file through interrupts.
#include "mec.h"

#include <conio.h>
#include <host/hostdata.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace mec {

namespace {

// Bounds of the waits on a board.
constexpr int kMessagePolls = 256;    // trigger message up to LF
constexpr DWORD kValueWaitMs = 1000;  // code 7: a value to be ready

// Raised by TriggerHandler when the trigger message shows no line feed within kMessagePolls reads.
// Drain then stops waiting and RunRecording sets the abort flag, so the handler itself never has
// to call the host.
std::atomic<uint8_t> g_handlerFault{0};
// The same two cells go to the install and the remove service, so they must outlive the recording
// and stay untouched in between.
DWORD g_irqCell1 = 0, g_irqCell2 = 0;

// The descriptors lie downwards from kBdDescriptors, 18 bytes each: block 0 at offset 204, block 1
// at 186, block 5 at 114. In each, offset 0 holds the buffer, 10 the capacity in words and 14 the
// next word to hand out.
BYTE* Descriptor(BYTE* board, int block) { return drv::At(board, kBdDescriptors - 18 * static_cast<size_t>(block)); }

// Null for a number outside 0 to 5, and also for a block that was not allocated, because its
// descriptor is zeroed. Callers must test for both.
uint16_t* BlockBuffer(BYTE* board, int block) {
  if (block < 0 || block >= static_cast<int>(kStoreBlocks)) return nullptr;
  return drv::Ptr<uint16_t>(Descriptor(board, block), 0);
}

// Every pass takes one more word from the sample port of State, so SetRunPorts must have run
// first.
void ReadWords(uint16_t* dst, size_t n) {
  for (size_t i = 0; i < n; ++i) dst[i] = _inpw(S().samplePort);
}

// One block from the board into the writer's buffer; a full buffer is
// never written: the block goes to scratch and the overflow flag is set.
void ReadBlock(bool count) {
  Rings& r = S().rings;
  uint8_t w = r.writer.load(std::memory_order_relaxed);
  if (r.buffer[w] == nullptr || r.full[w].load(std::memory_order_acquire) != 0) {
    r.overflow.store(1, std::memory_order_release);
    ReadWords(r.scratch, kBlockWords);
    return;
  }
  uint16_t fill = r.fill[w].load(std::memory_order_relaxed);
  ReadWords(r.buffer[w] + fill, kBlockWords);
  // An uncounted block leaves the fill as it was, so the next block lands on the same 512 words.
  // This is how data from before the trigger is dropped.
  if (!count) return;
  fill = static_cast<uint16_t>(fill + kBlockWords);
  r.fill[w].store(fill, std::memory_order_relaxed);
  // With buffers of 32768 bytes, Words() is 16384 and the buffer is full after 32 blocks. As the
  // buffer size is a whole number of blocks, the fill meets the limit exactly and no block runs
  // past the end.
  if (fill >= r.Words()) {
    // The release store comes after the samples and the fill count, so a reader that sees the flag
    // also sees both. The writer index moves on only afterwards.
    r.full[w].store(1, std::memory_order_release);
    r.writer.store(static_cast<uint8_t>((w + 1) % Rings::kCount), std::memory_order_release);
  }
}

// Must run while no handler is installed, since the indexes and flags are not reset as one step.
// The sync flag is left alone; a triggered run clears it itself.
void ClearRings() {
  Rings& r = S().rings;
  for (int i = 0; i < Rings::kCount; ++i) {
    r.fill[i].store(0, std::memory_order_relaxed);
    r.full[i].store(0, std::memory_order_relaxed);
  }
  r.writer.store(0);
  r.reader.store(0);
  r.interrupts.store(0);
  r.overflow.store(0);
  r.writeFailed.store(0);
  g_handlerFault.store(0);
}

// Turns a 16-bit level into percent of full scale: 16384 gives "50.00", -8192 gives "-25.00".
// Levels beyond full scale become 99 or -99. The C locale keeps the decimal point a dot whatever
// the user's settings are.
std::string Percent(LONG level) {
  double p = level * 100.0 / 32768.0;
  if (std::fabs(p) > 100) p = p < 0 ? -99 : 99;
  char buf[32];
  _snprintf_l(buf, sizeof buf, "%4.2f", _get_c_numeric_locale(), p);
  return buf;
}

bool StopAsked(const void* call) { return drv::Yes(drv::Svc<BOOL>(call, drv::sStopAsked)); }

// A write that takes fewer bytes than asked counts as a failure, and so does a missing file.
bool WriteWords(const uint16_t* words, uint32_t n) {
  DWORD done = 0;
  return S().rawFile != nullptr && WriteFile(S().rawFile, words, n * 2, &done, nullptr) && done == n * 2;
}

// InputStep looks at kCfgFlag83 of the reading group to decide whether the other groups of the
// board must end as well.
void SetHostFlags(const void* call, int group) {
  if (BYTE* cfg = BoardCfg(call, group)) {
    cfg[kCfgFlag83] = 1;
    cfg[kCfgFlag80] = 0;
  }
}

}  // namespace

// What a host that unloads the driver without the release code leaves.
State::~State() {
  std::free(runTexts);
  std::free(triggerTexts);
  for (auto& b : rings.buffer) std::free(b);
  if (rawFile != nullptr) CloseHandle(rawFile);
}

// Too little memory gives 0, which also keeps the subtraction below from wrapping. 40000 free
// bytes give 37952 / 1024 = 37, times 512 = 18944, rounded down to 18432. Above 67586 free bytes
// the size stays at 32768.
uint32_t RingBytes(uint32_t freeBytes) {
  if (freeBytes <= 32768) return 0;
  uint32_t s = freeBytes - 2048 > 65538 ? 32768 : (freeBytes - 2048) / 1024 * 512;
  return s / 1024 * 1024;
}

// All eight buffers or none: if one allocation fails, the others are freed and the size returns to
// 0. PrepareRawFile and RunRecording test that size to see whether the rings exist.
void AllocateRings(uint32_t freeBytes) {
  FreeRings();
  Rings& r = S().rings;
  r.bytes = RingBytes(freeBytes);
  if (r.bytes == 0) return;
  for (auto& b : r.buffer) {
    b = static_cast<uint16_t*>(std::calloc(r.bytes / 2 + 1, sizeof(uint16_t)));
    if (b == nullptr) {
      FreeRings();
      return;
    }
  }
  ClearRings();
}

// Pointers and size are cleared too, so a second call does nothing. No handler may be installed at
// this time, because it writes into these buffers.
void FreeRings() {
  Rings& r = S().rings;
  for (auto& b : r.buffer) {
    std::free(b);
    b = nullptr;
  }
  r.bytes = 0;
}

// The handle is cleared after closing, so neither a repeated call nor the State destructor closes
// it twice.
void CloseRawFile() {
  if (S().rawFile != nullptr) CloseHandle(S().rawFile);
  S().rawFile = nullptr;
}

// Sets back the write position and the counters only. The allocated blocks, their read positions
// and the pretrigger state stay as PrepareBlockStore left them.
void ResetCounters() {
  State& s = S();
  s.bytePos = 0;
  s.blockNo = 0;
  s.totalWords = 0;
  s.sampleCount = 0;
  s.rings.overflow.store(0);
  s.rings.writeFailed.store(0);
}

// The index table has one byte per group, and a value below 1 means no trigger. Index 2 selects
// the record at offset 89. The named record is set only once a record is found, so callers must
// give it a start value.
const BYTE* TriggerRecord(const void* call, int group, const BYTE** named) {
  BYTE* info = drv::HostInfo(call);
  BYTE* index = drv::Ptr<BYTE>(info, drv::kInfoTriggerIndex);
  BYTE* tables = drv::Ptr<BYTE>(info, drv::kInfoTables119);
  if (index == nullptr || tables == nullptr || group < 1) return nullptr;
  BYTE* recs = drv::Ptr<BYTE>(tables, 306);
  int i = index[group - 1];
  if (recs == nullptr || i < 1) return nullptr;
  BYTE* rec = recs + static_cast<size_t>(i - 1) * 89;
  *named = rec;
  return drv::Ptr<BYTE>(rec, 85);
}

bool PrepareRawFile(BYTE* group, BYTE* board) {
  BYTE* call = Call(group);
  BYTE* info = drv::HostInfo(call);
  int g = group[drv::kGroupNumber];
  BYTE a[64] = {}, d[50] = {};
  LONG b = 0, c = 0;
  WORD e = 0;
  drv::Svc<void>(call, drv::sRunFeatures, DWORD{group[drv::kGroupNumber]}, DWORD{group[drv::kGroupSub]}, DWORD{1},
                 a, &b, &c, d, &e);
  if (Get<DWORD>(d, 0) != 0 || e > 0) {
    Error(call, 26, UnitName(call, g));
    return false;
  }
  if (Get<DWORD>(d, 46) != 0 || Get<DWORD>(a, 46) != 0) {
    Error(call, 27, UnitName(call, g));
    return false;
  }
  if ((b & 0xFF) != 0 || c > 1) {
    Error(call, 28, UnitName(call, g));
    return false;
  }
  BYTE* wanted = drv::Ptr<BYTE>(info, drv::kInfoRecordWanted);
  if (wanted == nullptr || *wanted == 0) {
    Put<WORD>(board, kBdFileOpen, 0);
    Error(call, 17);
    return false;
  }
  // A negative answer becomes 0 before the cast; otherwise it would turn into a huge unsigned
  // size.
  AllocateRings(static_cast<uint32_t>(std::max<LONG>(0, drv::HostFn<LONG>(call, drv::kInfoFreeMemory))));
  if (S().rings.bytes == 0) {
    Error(call, 2, BoardName(board));
    return false;
  }
  BYTE* cfg = BoardCfg(call, g);
  // Two bytes for each sample of each channel: 4 channels with 10000 samples need 80000 bytes.
  LONG n = 2 * Get<WORD>(group, drv::kGroupCount) * (cfg != nullptr ? Get<LONG>(cfg, kCfgSamples) : 0);
  if (!drv::Yes(drv::Svc<BOOL>(call, drv::sRoom, n))) {
    Put<WORD>(board, kBdFileOpen, 0);
    Error(call, 16);
    return false;
  }
  // The error variable is cleared so that an error raised below can be told from an older one. The
  // old value returns only if nothing new was raised.
  LONG saved = Err();
  Err() = 0;
  if (drv::Yes(drv::Svc<BOOL>(call, drv::sRecordAccept, group, DWORD{Channel(group, 1)[drv::kChBoard]}, DWORD{2},
                              "I16"))) {
    WCHAR dir[256] = {};
    drv::HostFn<void>(call, drv::kInfoText, dir, LONG{7});
    std::string name = (drv::Narrow(dir) + drv::GetShort(board, kBdBaseName, 9) + ".I16").substr(0, 72);
    // An earlier recording's handle must be closed first, or storing the new one would lose it.
    // CREATE_ALWAYS then empties an existing file of the same name.
    CloseRawFile();
    HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      S().rawFile = h;
      Put<WORD>(board, kBdFileOpen, 1);
    } else {
      Put<WORD>(board, kBdFileOpen, 0);
      Error(call, 16);
    }
  } else {
    // A refusal by the host raises no message here and does not by itself make the result false.
    // kBdFileOpen is what tells that no file was opened.
    Put<WORD>(board, kBdFileOpen, 0);
  }
  if (CommError()) {
    SetAbort(call);
  } else if (Err() == 0) {
    Err() = saved;
  }
  return Err() == 0 || Err() == saved;
}

void PrepareBlockStore(BYTE* board, const BYTE* call, WORD channels, uint32_t total, const BYTE* trigger) {
  State& s = S();
  FreeBlockStore(board, call);
  s.blockNo = 0;
  s.bytePos = 0;
  s.totalWords = 0;
  s.preSamples = s.preBlocks = s.ringBytes = s.preCounter = 0;
  s.wrapped = s.firstPlaced = false;
  uint64_t need = 2ull * total + 512;
  // The pretrigger length counts the words of all channels: 4 channels with 300 samples give 1200
  // words. 1200 / 512 rounds to 2, plus 1 makes 3 blocks or 3072 bytes. The added block covers
  // what rounding down would cut off.
  if (trigger != nullptr && trigger[20] == 1) {
    s.preSamples = uint32_t{channels} * Get<WORD>(trigger, 16);
    s.preBlocks = static_cast<uint32_t>(std::lround(s.preSamples / 512.0)) + 1;
    s.ringBytes = s.preBlocks * 1024;
    need += 2ull * s.preSamples;
  }
  // Rounds up to store blocks of 32768 bytes: 20000 words without pretrigger need 40512 bytes, so
  // 2 blocks.
  uint64_t blocks = (need + 32767) / 32768;
  if (need > kStoreBlocks * 32768) {
    Error(call, 9);
    blocks = kStoreBlocks;
  }
  for (uint64_t i = 0; i < blocks && !Aborted(call); ++i) {
    BYTE* d = Descriptor(board, static_cast<int>(i));
    std::memset(d, 0, 18);
    void* p = nullptr;
    if (drv::HostFn<LONG>(call, drv::kInfoFreeMemory) >= 32770) p = std::calloc(1, 32770);
    if (p == nullptr) {
      Error(call, 8);
      continue;
    }
    // Both fields point to the same memory. FreeBlockStore frees only the one at offset 0, so the
    // second must never be given a buffer of its own.
    drv::PutPtr(d, 0, p);
    drv::PutPtr(d, 4, p);
    Put<WORD>(d, 8, 32770);
    Put<WORD>(d, 10, 16384);
    Put<WORD>(d, 14, 0);
    ++s.blocks;
  }
  // The words to acquire never exceed what the store holds.
  uint64_t capacity = uint64_t{s.blocks} * kStoreBlockWords;
  uint64_t words = total;
  // 512 words and the pretrigger part are kept back from the capacity. One store block of 16384
  // words without pretrigger therefore leaves at most 15872 words to acquire.
  if (words + 512 + s.preSamples > capacity) words = capacity > 512 + s.preSamples ? capacity - 512 - s.preSamples : 0;
  // In block mode this field carries the word count that RunBlockMode reads. A recording uses the
  // same bytes for the file's base name, so the two uses must not overlap in time.
  Put<LONG>(board, kBdBaseName, Aborted(call) ? 0 : static_cast<LONG>(words));
}

// Zeroing the descriptors makes a repeated call harmless and lets BlockBuffer report the blocks as
// missing.
void FreeBlockStore(BYTE* board, const void*) {
  for (int i = 0; i < static_cast<int>(kStoreBlocks); ++i) {
    BYTE* d = Descriptor(board, i);
    std::free(drv::Ptr<void>(d, 0));
    std::memset(d, 0, 18);
  }
  S().blocks = 0;
}

namespace {

// The trigger command of a run; false when the combination has none.
bool SendTrigger(const void* call, const BYTE* run, const BYTE* group, uint16_t base) {
  LONG mode = Get<LONG>(run, 29), kind = Get<LONG>(run, 33);
  int16_t position = Get<int16_t>(run, 37);
  LONG l1 = Get<LONG>(run, 39), l2 = Get<LONG>(run, 57);
  std::string channel;
  // A position outside the group leaves the channel text empty, and the command is still built.
  if (position >= 1 && position <= Get<WORD>(group, drv::kGroupCount)) {
    channel = NumberText(Get<LONG>(Channel(group, position), drv::kChNumber));
  }
  std::string text;
  if (mode == 1 && (kind == 2 || kind == 3)) {
    text = TriggerText(0) + channel + TriggerText(kind == 2 ? 1 : 2) + Percent(l1) + " " + Percent(l2);
  } else if (mode == 2 && (kind == 0 || kind == 1)) {
    // When the first level is 32767 the percentage comes from the second one. TriggerSearch treats
    // the same value specially, so both places must change together.
    text = TriggerText(0) + channel + TriggerText(kind == 0 ? 4 : 3) + Percent(l1 == 32767 ? l2 : l1);
  } else if (mode == 3) {
    text = (TriggerText(0) + TriggerText(5)).substr(0, 20);
  } else {
    SetAbort(call);
    return false;
  }
  SendCommand(base, text);
  if (CommError()) SetAbort(call);
  return !CommError();
}

// The interrupt handlers take no arguments, so they can find the ports only through State. The
// polled reads use the same copies.
void SetRunPorts(const BYTE* board) {
  S().cmdPort = Get<WORD>(board, kBdBase);
  S().samplePort = Get<WORD>(board, kBdSamplePort);
  S().statusPort = Get<WORD>(board, kBdStatusPort);
}

// 32 blocks of 1024 bytes fill one store block; then the position returns to 0 and the next store
// block is used. Filling the last one sets the overflow flag at once, which ends the polling loop.
void AdvanceBlock() {
  State& s = S();
  s.bytePos += 1024;
  s.totalWords += kBlockWords;
  if (s.bytePos >= 32768) {
    s.bytePos = 0;
    ++s.blockNo;
    if (s.blockNo >= s.blocks) s.rings.overflow.store(1);
  }
}

// One block of the polled read into the current block at the byte
// position; a block that is not there (or no room) sets the overflow flag.
bool ReadStoreBlock(BYTE* board) {
  State& s = S();
  uint16_t* buffer = s.blockNo < s.blocks ? BlockBuffer(board, s.blockNo) : nullptr;
  if (buffer == nullptr || s.bytePos + 1024 > 32768) {
    s.rings.overflow.store(1);
    return false;
  }
  ReadWords(buffer + s.bytePos / 2, kBlockWords);
  return true;
}

// Bit 0x40 must be tested first: when it is clear the run ends as an overflow, whatever the other
// bits say. With 0x40 set, bit 0x20 means that no whole block is waiting, and the caller polls
// again.
uint32_t PolledBlockRead(BYTE* board) {
  uint8_t st = static_cast<uint8_t>(_inp(S().statusPort));
  if ((st & 0x40) == 0) {
    S().rings.overflow.store(1);
    return 0;
  }
  if ((st & 0x20) != 0) return 0;
  if (!ReadStoreBlock(board)) return 0;
  AdvanceBlock();
  return kBlockWords;
}

uint32_t PolledTriggerRead(BYTE* board, const void* call) {
  State& s = S();
  // The bound keeps a board that never delivers a block from holding the loop forever. Running out
  // of polls is reported through the overflow flag, which RunBlockMode tests.
  for (int guard = 0; guard < 100000; ++guard) {
    uint8_t st = static_cast<uint8_t>(_inp(s.statusPort));
    // Bit 0x01 going low marks the trigger. From then on blocks are stored one after the other
    // instead of going round the pretrigger area.
    if (s.rings.sync.load() == 0 && (st & 0x01) == 0) {
      _inp(s.statusPort);
      s.rings.sync.store(1);
      continue;
    }
    if ((st & 0x40) == 0) {
      s.rings.overflow.store(1);
      return 0;
    }
    if ((st & 0x20) != 0) {
      if (StopAsked(call)) return 0;
      continue;
    }
    if (!ReadStoreBlock(board)) return 0;
    if (s.rings.sync.load() != 0) {
      // After a wrap, the first block past the trigger goes behind the pretrigger area, and only
      // once. Without this jump it would overwrite older samples at the current place.
      if (s.wrapped && !s.firstPlaced) {
        s.bytePos = s.ringBytes;
        s.firstPlaced = true;
      }
      AdvanceBlock();
      return kBlockWords;
    }
    // With 3 pretrigger blocks, the fourth block is still stored at byte 3072, then the position
    // returns to 0. Without pretrigger the limit is 0, so each block before the trigger overwrites
    // the one before it.
    if (++s.preCounter > s.preBlocks) {
      s.preCounter = 0;
      s.totalWords = 0;
      s.bytePos = 0;
      s.wrapped = true;
      return 0;
    }
    bool counted = !s.wrapped;
    AdvanceBlock();
    // After a wrap a block only replaces an older one, so the words AdvanceBlock has just added
    // are taken off again. Otherwise a long wait for the trigger would use up the word count.
    if (!counted) s.totalWords -= kBlockWords;
    return counted ? kBlockWords : 0;
  }
  s.rings.overflow.store(1);
  return 0;
}

void RotatePretrigger(BYTE* board) {
  State& s = S();
  uint16_t* z = BlockBuffer(board, 0);
  // Without a wrap the blocks already lie in the order of time, and nothing has to move.
  if (z == nullptr || s.preSamples == 0 || !s.wrapped) return;
  uint32_t c = s.preBlocks;
  uint32_t ringBlocks = std::min<uint32_t>(c + 1, kStoreBlockWords / kBlockWords);
  uint32_t b = s.preCounter;
  uint32_t oldest = c > b ? b + 2 : 1;
  if (oldest < 1 || oldest > ringBlocks) return;
  std::rotate(z, z + (oldest - 1) * kBlockWords, z + ringBlocks * kBlockWords);
}

void TriggerSearch(BYTE* board, const BYTE* run, WORD n) {
  State& s = S();
  uint16_t* z = BlockBuffer(board, 0);
  if (z == nullptr || n == 0) return;
  LONG mode = Get<LONG>(run, 29), kind = Get<LONG>(run, 33);
  LONG p = Get<int16_t>(run, 37);
  LONG l1 = Get<LONG>(run, 39), l2 = Get<LONG>(run, 57);
  uint32_t a = 0;
  // Finds the first word with its lowest bit set and takes its index as the start of a scan; a
  // stays 0 if there is none. InputStep clears this bit when it hands values out, so the search
  // has to come first.
  for (uint32_t i = 1; i <= 512; ++i) {
    if (z[i] & 1) {
      a = i;
      break;
    }
  }
  // The walk stays inside the first block.
  uint64_t limit = std::min<uint64_t>(uint64_t{s.ringBytes} + 512, kStoreBlockWords);
  LONG lo = std::min(l1, l2), hi = std::max(l1, l2);
  // With 32767 as first level the range runs from the second level up to 32767, instead of being
  // sorted.
  if (l1 == 32767) {
    lo = l2;
    hi = l1;
  }
  bool supported = (mode == 1 && (kind == 2 || kind == 3)) || (mode == 2 && (kind == 0 || kind == 1));
  bool found = false;
  uint64_t k = 1;
  if (supported && p >= 1) {
    uint64_t first = static_cast<uint64_t>(p - 1) + a;
    int32_t prev = first < limit ? static_cast<int16_t>(z[first]) : 0;
    bool left = false;
    for (;; ++k) {
      // Steps through one channel, scan by scan. With n = 4, p = 2 and a = 1 the value before the
      // walk is word 2, then come words 6, 10 and so on.
      uint64_t index = uint64_t{n} * k + static_cast<uint64_t>(p - 1) + a;
      if (index >= limit) break;
      int32_t v = static_cast<int16_t>(z[index]);
      if (mode == 1) {
        found = kind == 2 ? (l1 <= v && v <= l2) : (v < l1 || v > l2);
      } else if (kind == 0 && v > prev) {
        // A rising value inside the range counts only after a rising value outside it. With a
        // range from 1000 to 32767, the values 500, 900, 1200 trigger at 1200, because 900 set the
        // flag.
        if (v >= lo && v <= hi) found = left;
        else left = true;
      } else if (kind == 1 && v < prev) {
        if (v > lo && v < hi) found = left;
        else left = true;
      }
      prev = v;
      if (found) break;
    }
  }
  uint64_t start = a;
  // Goes back from the channel's word to the start of its scan: n = 4, k = 2 and a = 1 give word
  // 9. The pretrigger length is then subtracted; if there are too few words before, reading starts
  // at a. Without a hit it also starts at a.
  if (found) {
    start = uint64_t{n} * k + a;
    if (s.preSamples != 0) start = start > s.preSamples + 1 ? start - s.preSamples : a;
  }
  s.blockNo = 0;
  // InputStep begins to hand out values at this word of block 0.
  Put<WORD>(Descriptor(board, 0), 14, static_cast<WORD>(std::min<uint64_t>(start, kStoreBlockWords)));
}

void RunBlockMode(const void* call, BYTE* run, BYTE* group, BYTE* board) {
  State& s = S();
  // One block more than asked for is read, as the first scan may begin up to 512 words into the
  // data.
  uint64_t words = uint64_t(std::max<LONG>(0, Get<LONG>(board, kBdBaseName))) + 512;
  bool triggered = Get<LONG>(run, 29) != 0;
  uint16_t base = Get<WORD>(board, kBdBase);
  s.rings.overflow.store(0);
  s.rings.writeFailed.store(0);
  s.totalWords = 0;
  if (triggered) {
    s.rings.sync.store(0);
    // The trigger must be set before the run command below. If it fails, the run is not started at
    // all.
    if (!SendTrigger(call, run, group, base)) return;
  }
  SendCommand(base, RunText(0));
  do {
    // The byte position and block number are not reset here, so PrepareBlockStore or ResetCounters
    // must have run before.
    if (triggered) PolledTriggerRead(board, call);
    else PolledBlockRead(board);
  } while (s.totalWords < words && s.rings.overflow.load() == 0 && !StopAsked(call) && !CommError());
  if (triggered) {
    RotatePretrigger(board);
    TriggerSearch(board, run, Get<WORD>(group, drv::kGroupCount));
  }
}

void Drain(const void* call, uint64_t total, bool triggered, uint64_t* written) {
  Rings& r = S().rings;
  // Only whole buffers are written, so the count may end above the total.
  while (*written < total && r.overflow.load(std::memory_order_acquire) == 0 && r.writeFailed.load() == 0 &&
         !StopAsked(call) && g_handlerFault.load() == 0) {
    uint8_t i = r.reader.load(std::memory_order_relaxed);
    if (r.full[i].load(std::memory_order_acquire) == 0) continue;
    uint16_t fill = r.fill[i].load(std::memory_order_relaxed);
    if (fill > 0 || !triggered) {
      // A block the file does not take ends the recording; the board lost
      // nothing, so this is no overflow.
      if (!WriteWords(r.buffer[i], fill)) r.writeFailed.store(1);
      *written += fill;
    }
    // The writer leaves a buffer as soon as it is full. If it stands here again while the flag is
    // still set, it has gone round and all eight buffers are taken.
    if (r.writer.load(std::memory_order_acquire) == i && r.full[i].load(std::memory_order_acquire) != 0) {
      r.overflow.store(1, std::memory_order_release);
    }
    // The fill must be 0 before the flag is released, since the handler may use the buffer from
    // that moment and adds to the fill it finds.
    r.fill[i].store(0, std::memory_order_relaxed);
    r.full[i].store(0, std::memory_order_release);
    r.reader.store(static_cast<uint8_t>((i + 1) % Rings::kCount), std::memory_order_relaxed);
  }
}

void RunRecording(const void* call, BYTE* run, BYTE* group, BYTE* board) {
  Rings& r = S().rings;
  uint64_t total = uint64_t(std::max<LONG>(0, Get<LONG>(run, 21))) * Get<WORD>(group, drv::kGroupCount);
  // Has to come before the handler is installed, which from then on changes the same indexes and
  // counts.
  ClearRings();
  uint16_t base = Get<WORD>(board, kBdBase);
  bool triggered = Get<LONG>(run, 29) != 0;
  drv::Handler handler = &ContinuousHandler;
  if (triggered) {
    r.sync.store(0);
    if (!SendTrigger(call, run, group, base)) return;
    handler = &TriggerHandler;
  }
  if (r.bytes == 0 || S().rawFile == nullptr) return;
  // The handler is in place before the run command goes out, so the first block of the board
  // already finds it.
  drv::Svc<void>(call, drv::sIrqInstall, static_cast<DWORD>(S().irq), handler, &g_irqCell1, &g_irqCell2);
  SendCommand(base, RunText(0));
  uint64_t written = 0;
  if (!CommError()) Drain(call, total, triggered, &written);
  // The handler must be gone before the rest is written; until then it could still add to the
  // buffer read below.
  drv::SvcNoCookie<void>(call, drv::sIrqRemove, static_cast<DWORD>(S().irq), &g_irqCell1, &g_irqCell2);
  uint8_t w = r.writer.load(std::memory_order_acquire);
  uint16_t fill = r.fill[w].load(std::memory_order_relaxed);
  // The last buffer is usually only partly filled and so was never marked full. Drain does not see
  // it, and its samples would be missing from the file.
  if (written < total && fill > 0 && r.full[w].load() == 0 && r.writeFailed.load() == 0) {
    if (WriteWords(r.buffer[w], fill)) {
      written += fill;
    } else {
      r.writeFailed.store(1);
    }
    r.fill[w].store(0);
  }
  if (g_handlerFault.load() != 0) SetAbort(call);
  int g = group[drv::kGroupNumber];
  drv::Svc<void>(call, drv::sRecordEnded, static_cast<DWORD>(g));
  SetHostFlags(call, g);
}

}  // namespace

// Bit 0x40 clear means that more has piled up, so two blocks are fetched at once. Status 0x00
// gives 2 blocks, 0x40 gives 1 and 0x60 none.
void WINAPI ContinuousHandler() {
  uint8_t st = static_cast<uint8_t>(_inp(S().statusPort));
  int blocks = (st & 0x40) == 0 ? 2 : ((st & 0x20) == 0 ? 1 : 0);
  for (int i = 0; i < blocks; ++i) ReadBlock(true);
}

void WINAPI TriggerHandler() {
  Rings& r = S().rings;
  if (r.sync.load(std::memory_order_acquire) == 0) {
    // Interrupts are counted only up to the trigger. RegisterRawChannels works out from this count
    // where the first whole scan lies in the file.
    r.interrupts.fetch_add(1, std::memory_order_relaxed);
    uint8_t st = static_cast<uint8_t>(_inp(S().statusPort));
    if ((st & 0x01) == 0) {
      r.sync.store(1, std::memory_order_release);
      bool lf = false;
      // The trigger message is read away up to its line feed. The number of reads is bounded
      // because this runs at interrupt time and must not hang on a silent board.
      for (int i = 0; i < kMessagePolls && !lf; ++i) lf = _inp(S().cmdPort) == 0x0A;
      if (!lf) g_handlerFault.store(1);
    }
    st = static_cast<uint8_t>(_inp(S().statusPort));
    if ((st & 0x20) != 0) return;
    // Before the trigger the block is read but not counted, so it is overwritten by the next. The
    // block of the interrupt that saw the trigger is the first one kept.
    ReadBlock(r.sync.load(std::memory_order_acquire) != 0);
    return;
  }
  uint8_t st = static_cast<uint8_t>(_inp(S().statusPort));
  if ((st & 0x01) == 0) {
    for (int i = 0; i < 3; ++i) _inp(S().cmdPort);
    return;
  }
  if (!((st & 0x20) != 0 && (st & 0x40) != 0)) ReadBlock(true);
}

void Start(BYTE* run) {
  BYTE* group = drv::Ptr<BYTE>(run, 0);
  if (group == nullptr || Get<WORD>(group, drv::kGroupCount) == 0) return;
  BYTE* call = Call(group);
  BYTE* list = BoardList(group);
  BYTE* board = GroupBoard(group);
  if (board == nullptr) return;
  // Messages raised during the start do not stay in the error variable: the old value returns at
  // the end unless there is a communication error.
  LONG saved = Err();
  LONG mode = Get<LONG>(group, drv::kGroupMode);
  int g = group[drv::kGroupNumber];
  SetRunPorts(board);
  if (mode == 0 || mode == 5) {
    int highest = 0;
    for (int j = 1; j <= Get<WORD>(group, drv::kGroupCount); ++j) {
      int n = Channel(group, j)[drv::kChBoard];
      BYTE* b = Board(list, n);
      // Starts each board once: channels on boards 1, 1, 2 start 1 and then 2. This relies on the
      // channels being sorted by board number, as a lower number after a higher one is passed
      // over.
      if (n <= highest || b == nullptr) continue;
      highest = n;
      // Another group may have started the board already; a second run command is not sent.
      if (Get<WORD>(b, kBdStarted) != 0) continue;
      Put<WORD>(b, kBdStarted, 1);
      SendCommand(Get<WORD>(b, kBdBase), RunText(0));
    }
  } else if (mode == 6) {
    double interval = Get<double>(run, 12);
    if (Get<WORD>(board, kBdStarted) == 0) {
      Put<WORD>(board, kBdStarted, 1);
      if (interval > 0) {
        // The board gets a rate, not an interval: 0.001 becomes 1000.
        SendCommand(Get<WORD>(board, kBdBase), RunText(2) + NumberText(1.0 / interval));
      } else {
        Error(call, 22, UnitName(call, g));
      }
      SendCommand(Get<WORD>(board, kBdBase), RunText(0));
    }
  } else if (mode == 1 && Get<WORD>(board, kBdReader) == g) {
    RunBlockMode(call, run, group, board);
  } else if (mode == 3) {
    RunRecording(call, run, group, board);
  }
  // RunBlockMode has moved the block number on while storing. InputStep uses it for reading and
  // needs to begin with the first block.
  S().blockNo = 0;
  if (CommError()) {
    SetAbort(call);
  } else {
    Err() = saved;
  }
}

void InputStep(BYTE* group) {
  BYTE* call = Call(group);
  BYTE* board = GroupBoard(group);
  if (board == nullptr) return;
  LONG mode = Get<LONG>(group, drv::kGroupMode);
  int g = group[drv::kGroupNumber], sub = group[drv::kGroupSub];
  WORD count = Get<WORD>(group, drv::kGroupCount);
  if (mode == 1) {
    State& s = S();
    for (int j = 1; j <= count; ++j) {
      WORD value = 0;
      // Past the end of the store there is no buffer, and the host gets 0 for each further
      // channel.
      uint16_t* buffer = s.blockNo < s.blocks ? BlockBuffer(board, s.blockNo) : nullptr;
      if (buffer != nullptr) {
        BYTE* d = Descriptor(board, s.blockNo);
        WORD pos = Get<WORD>(d, 14);
        if (pos < kStoreBlockWords) {
          buffer[pos] &= 0xFFFE;
          value = buffer[pos];
        }
        Put<WORD>(d, 14, static_cast<WORD>(pos + 1));
        // At the end of a store block the next one is read from its first word. TriggerSearch
        // moves the start only in block 0.
        if (pos + 1u >= Get<WORD>(d, 10)) {
          ++s.blockNo;
          if (s.blockNo < s.blocks) Put<WORD>(Descriptor(board, s.blockNo), 14, 0);
        }
      }
      Put<LONG>(call, drv::kCallValue, value);
      drv::Svc<void>(call, drv::sValueReady, static_cast<DWORD>(g), static_cast<DWORD>(sub), static_cast<DWORD>(j));
    }
    return;
  }
  if (mode != 0 && mode != 5) return;
  WORD* values = drv::Ptr<WORD>(board, kBdValues);
  if (values == nullptr) return;
  // Only the reading group talks to the board. It fetches the whole channel list into the shared
  // values, and other groups pick theirs from there.
  if (Get<WORD>(board, kBdReader) == g) {
    uint16_t status = Get<WORD>(board, kBdStatusPort), sample = Get<WORD>(board, kBdSamplePort);
    bool drain = false;
    WORD scan = std::min<WORD>(Get<WORD>(board, kBdScanCount), kMaxListEntries);
    for (int i = 1; i <= scan; ++i) {
      if (!drain) {
        DWORD start = GetTickCount();
        for (;;) {
          uint8_t st = static_cast<uint8_t>(_inp(status));
          // Once this bit is clear, the rest of the scan is read without waiting for the ready bit
          // 0x80.
          if ((st & 0x40) == 0) {
            drain = true;
            break;
          }
          if ((st & 0x80) != 0) break;
          // The unsigned difference stays right when the tick counter wraps to 0.
          if (GetTickCount() - start > kValueWaitMs) {
            // The board delivers nothing: the run ends with the abort flag.
            SetAbort(call);
            SetHostFlags(call, g);
            return;
          }
        }
      }
      if (drain) {
        // The count is kept in the board entry and goes on over several calls, so 1024 such values
        // in total end the run.
        WORD counted = static_cast<WORD>(Get<WORD>(board, kBdDrainCount) + 1);
        Put<WORD>(board, kBdDrainCount, counted);
        if (counted >= 1024) {
          SetHostFlags(call, g);
          Error(call, 10, BoardName(board));
          return;
        }
      }
      values[i - 1] = static_cast<WORD>(_inpw(sample) & 0xFFFE);
    }
  } else {
    BYTE* cfg = BoardCfg(call, Get<WORD>(board, kBdReader));
    // When the reading group has been ended, the shared values are no longer refreshed, so this
    // group ends too instead of repeating old ones.
    if (cfg != nullptr && cfg[kCfgFlag83] != 0) {
      SetHostFlags(call, g);
      return;
    }
  }
  bool reader = Get<WORD>(board, kBdReader) == g;
  for (int j = 1; j <= count; ++j) {
    BYTE* ch = Channel(group, j);
    BYTE* slot = HostSlot(call, g, sub, j);
    if (slot == nullptr) continue;
    WORD length = Get<WORD>(slot, 0), pos = Get<WORD>(slot, 2);
    BYTE* ring = drv::Ptr<BYTE>(slot, 20);
    int at = ch[kChD78];
    // The position in the channel list counts from 1; a channel without a valid one gets 0.
    WORD value = at >= 1 && at <= static_cast<int>(kMaxListEntries) ? values[at - 1] : 0;
    if (ring == nullptr || length == 0) continue;
    if (reader && ch[drv::kChKind] == 19 && ch[drv::kChOption] != 0) {
      WORD high = Get<WORD>(ch, kChCountHigh);
      // Widens a 16-bit counter to 32 bits: a value below the last one means it wrapped. After
      // 65534 a reading of 10 raises the high word to 1 and gives 65546. The counter may wrap at
      // most once between two readings.
      if (value < Get<WORD>(ch, kChCountLow)) Put<WORD>(ch, kChCountHigh, ++high);
      Put<WORD>(ch, kChCountLow, value);
      Put<DWORD>(ring, 4u * pos, (DWORD{high} << 16) + value);
    } else {
      Put<WORD>(ring, 2u * pos, value);
    }
    Put<WORD>(slot, 12, 0x40);
    // The position is stored after the value and returns to 0 at the end of the host's ring.
    Put<WORD>(slot, 2, static_cast<WORD>((pos + 1) % length));
  }
}

void Stop(BYTE* run) {
  BYTE* group = drv::Ptr<BYTE>(run, 0);
  BYTE* board = group != nullptr ? GroupBoard(group) : nullptr;
  if (board == nullptr) return;
  BYTE* call = Call(group);
  LONG saved = Err();
  // Other groups may share the board, so only the reading group sends the stop command.
  if (run[8] == Get<WORD>(board, kBdReader)) SendCommand(Get<WORD>(board, kBdBase), RunText(1));
  if (CommError()) {
    SetAbort(call);
  } else {
    Err() = saved;
  }
}

void RegisterRawChannels(BYTE* group, BYTE* board) {
  BYTE* call = Call(group);
  Rings& r = S().rings;
  WORD n = Get<WORD>(group, drv::kGroupCount);
  uint64_t interrupts = r.interrupts.load();
  if (interrupts > 1) --interrupts;
  uint64_t words = interrupts * 512;
  // Number of words to skip until a scan begins. With 3 channels and 3 counted interrupts, 2
  // blocks or 1024 words were dropped; 1024 % 3 = 1, so the file starts at the second channel and
  // 2 words are skipped.
  LONG first = n != 0 && words % n != 0 ? static_cast<LONG>(n - words % n) : 0;
  std::string baseName = drv::GetShort(board, kBdBaseName, 9);
  BYTE result[256] = {}, dir[256] = {}, name[256] = {}, ext[256] = {};
  drv::PutShort(name, 0, baseName);
  drv::PutShort(ext, 0, "I16");
  drv::HostFn<void>(call, drv::kInfoFileName, result, dir, name, ext);
  BYTE edit[64] = {};
  WORD hostChannel = 1;
  int g = group[drv::kGroupNumber], sub = group[drv::kGroupSub];
  drv::Svc<void>(call, drv::sChannelEdit, static_cast<DWORD>(g), edit, &hostChannel);
  std::string file = (baseName + ".I16").substr(0, 20);
  LONG k = 0;
  for (int j = 1; j <= n; ++j) {
    BYTE* ch = Channel(group, j);
    // Channels of other kinds are not registered and use up no host channel: k counts only those
    // that are, so the numbers stay without gaps.
    if (ch[drv::kChKind] < 1 || ch[drv::kChKind] > 19) continue;
    ++k;
    double second = 0, firstValue = 0;
    char buffer[256] = {};
    char* text = buffer;
    BYTE extra[64] = {};
    // The service gets the address of the text pointer and a limit of 255, which leaves the last
    // byte of the buffer for the closing zero set below.
    drv::Svc<void>(call, drv::sRecordedChannel, static_cast<DWORD>(g), static_cast<DWORD>(sub),
                   static_cast<DWORD>(j), &second, &firstValue, extra, &text, DWORD{255});
    buffer[255] = 0;
    LONG c = hostChannel + k - 1;
    std::string chName = ChannelName(call, group, j);
    auto put = [c](LONG id, LONG v) { PropertySet(id, c, 0, &v); };
    PropertySet(61522, c, 0, chName.c_str());
    PropertySet(61524, c, 0, "");
    PropertySet(61526, c, 0, buffer);
    put(61528, 0);
    put(61556, Get<LONG>(edit, 0));
    put(61572, 0);
    put(61574, 0);
    put(61578, 2);
    put(61580, 1);
    put(61582, 1);
    PropertySet(61584, c, 0, file.c_str());
    put(61602, 0);
    put(61608, 0);
    put(61606, n);
    put(61604, first + k);
    PropertySet(61562, c, 0, &firstValue);
    PropertySet(61564, c, 0, &second);
  }
  DataStoreTextSet(baseName.c_str());
}

}  // namespace mec
