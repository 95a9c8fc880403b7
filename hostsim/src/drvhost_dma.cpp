// The host's DMA and recording services over the simulated bus: one buffer
// half per DMA channel; a finished half goes to the value reader
// (continuous runs) or to the recording file, and its channel is armed
// again.
#include <winplat/safewrite.h>

#include <cstring>

#include "drvhost_internal.h"

namespace hostsim::dmahost {

namespace {

constexpr DWORD kHandle = 0x00D3A001;

DriverHost& H() { return *DriverHost::Current(); }
DriverHost::Dma& D() { return H().dma; }
DWORD Address(const void* p) { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(p)); }

void Arm(DriverHost::Dma& d, int half) {
  if (d.channel[half] != 0 && !d.half[half].empty()) {
    H().Bus().ProgramDma(d.channel[half], d.half[half].data(), static_cast<uint32_t>(d.half[half].size()));
  }
}

}  // namespace

void WINAPI DmaAlloc(DWORD, BYTE* desc, LONG bytes, DWORD perScan, DWORD, LONG, LONG, DWORD rec, LONG) {
  DriverHost::Dma& d = D();
  std::lock_guard<std::mutex> lock(d.mutex);
  if (!H().allocDma || bytes <= 0 || perScan == 0) return;
  size_t words = static_cast<size_t>(bytes) / 2;
  d.half[0].assign(words, 0);
  d.half[1].assign(words, 0);
  d.perScanWords = perScan / 2 > 0 ? perScan / 2 : 1;
  d.recording = rec != 0;
  d.finished.clear();
  d.readPos = 0;
  d.next = 0;
  d.handle = kHandle;
  drv::Put<DWORD>(desc, 0, kHandle);
  ++H().dmaBuffers;
}

void WINAPI DmaFree(BYTE* desc, DWORD) {
  DriverHost::Dma& d = D();
  std::lock_guard<std::mutex> lock(d.mutex);
  if (drv::Get<DWORD>(desc, 0) == 0) return;
  for (int c : d.channel) {
    if (c != 0) H().Bus().DisableDma(c);
  }
  d.half[0].clear();
  d.half[1].clear();
  drv::Put<DWORD>(desc, 0, 0);
  --H().dmaBuffers;
}

BOOL WINAPI DmaPrepare(BYTE* word1, DWORD) {
  DriverHost::Dma& d = D();
  std::lock_guard<std::mutex> lock(d.mutex);
  if (d.half[0].empty()) return FALSE;
  d.table[0] = Address(d.half[0].data());
  d.table[1] = Address(d.half[1].data());
  drv::PutPtr(word1, 0, d.table);
  return TRUE;
}

void WINAPI DmaUnprepare(BYTE* word1) { drv::Put<DWORD>(word1, 0, 0); }

BOOL WINAPI DmaProgram(DWORD, DWORD channel, BYTE*, drv::Bytes8, LONG, DWORD* entry, DWORD first) {
  DriverHost::Dma& d = D();
  std::lock_guard<std::mutex> lock(d.mutex);
  if (entry == nullptr) return FALSE;
  int half = first != 0 ? 0 : 1;
  d.channel[half] = static_cast<int>(channel);
  Arm(d, half);
  return channel != 0 || half == 1;
}

void WINAPI DmaStop(DWORD) {}

// The next scan of finished values: a copy the driver may read until the
// next call; *n counts the scans waiting, this one included.
WORD* WINAPI DmaNextScan(DWORD, DWORD, DWORD perScan, DWORD, BYTE* n) {
  DriverHost::Dma& d = D();
  std::lock_guard<std::mutex> lock(d.mutex);
  size_t words = perScan / 2 > 0 ? perScan / 2 : 1;
  size_t waiting = (d.finished.size() - d.readPos) / words;
  *n = static_cast<BYTE>(std::min<size_t>(waiting, 255));
  if (waiting == 0) return nullptr;
  d.scan.assign(d.finished.begin() + static_cast<long>(d.readPos),
                d.finished.begin() + static_cast<long>(d.readPos + words));
  d.readPos += words;
  if (d.readPos == d.finished.size()) {
    d.finished.clear();
    d.readPos = 0;
  }
  return d.scan.data();
}

void WINAPI SharedPrepare(DWORD, LONG scans, DWORD entries, BYTE*, WORD* result) {
  DriverHost::Dma& d = D();
  std::lock_guard<std::mutex> lock(d.mutex);
  d.targetBytes = scans > 0 ? uint64_t(scans) * entries * 2 : 0;
  if (result != nullptr) *result = 0;
}

BOOL WINAPI RecOpen(BYTE*, const char* name) {
  DriverHost::Dma& d = D();
  std::lock_guard<std::mutex> lock(d.mutex);
  if (name == nullptr || *name == 0) return FALSE;
  HANDLE h = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return FALSE;
  d.file = h;
  H().recordings.push_back(name);
  H().recordedBytes = 0;
  H().recordError.clear();
  return TRUE;
}

void WINAPI RecStart(BYTE*, DWORD) {
  DriverHost::Dma& d = D();
  std::lock_guard<std::mutex> lock(d.mutex);
  d.recordRunning = true;
}

BOOL WINAPI RecRunning(DWORD) {
  DriverHost::Dma& d = D();
  std::lock_guard<std::mutex> lock(d.mutex);
  return d.recordRunning;
}

void WINAPI RecEnd(DWORD) {
  DriverHost::Dma& d = D();
  std::lock_guard<std::mutex> lock(d.mutex);
  d.recordRunning = false;
  if (d.file != nullptr) CloseHandle(d.file);
  d.file = nullptr;
}

LONG WINAPI RecBytes(DWORD) {
  DriverHost::Dma& d = D();
  std::lock_guard<std::mutex> lock(d.mutex);
  return static_cast<LONG>(H().recordedBytes);
}

// Called by the drivers' handlers at interrupt time, on the board's thread.
BOOL WINAPI DmaSwitch(DWORD) {
  DriverHost::Dma& d = D();
  std::lock_guard<std::mutex> lock(d.mutex);
  int half = d.next;
  d.next = d.channel[1 - half] != 0 ? 1 - half : half;
  const std::vector<uint16_t>& h = d.half[half];
  if (d.recording) {
    if (!d.recordRunning || d.file == nullptr) return FALSE;
    uint64_t room = d.targetBytes > H().recordedBytes ? d.targetBytes - H().recordedBytes : 0;
    DWORD bytes = static_cast<DWORD>(std::min<uint64_t>(room, h.size() * 2));
    DWORD done = 0;
    const BOOL wrote = WriteFile(d.file, h.data(), bytes, &done, nullptr);
    H().recordedBytes += done;
    if (!wrote || done != bytes) {
      // As the Windows host's service does: a block the file does not take
      // (a full disk) ends the recording, and the driver's loop with it.
      H().recordError = SafeWriteReason();
      d.recordRunning = false;
      return FALSE;
    }
    if (H().recordedBytes >= d.targetBytes) {
      d.recordRunning = false;
      return FALSE;
    }
  } else {
    d.finished.insert(d.finished.end(), h.begin(), h.end());
  }
  Arm(d, half);
  return TRUE;
}

}  // namespace hostsim::dmahost
