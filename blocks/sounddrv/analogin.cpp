// The sound input block: a ring of capture buffers on a wave input device,
// polled in every cycle; each full buffer becomes one packet.
#include <blockfw/record.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "soundblocks.h"

namespace sound {

namespace {

// A moveable block keeps its address only while locked, and the wave driver holds the header and
// data addresses for the whole run, so the blocks stay locked until Release frees them.
constexpr UINT kBufferMemory = GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT;
// The shared format fields take 44 bytes; packet size (4), extended flag (2), extended size (4)
// and integer mode (2) bring the payload to 56. A field added to SaveRecord must change this
// number too.
constexpr LONG kRecordLength = 58;  // the stored length word (the payload is 56 bytes)

}  // namespace

// Inputs stand before the semicolon and outputs after it. The caller's buffer must hold four
// bytes, the terminator included.
void TOAnalogInBlock::PortInfo(char* buffer) {
  std::strcpy(buffer, ";O,");
  SetPortCounts(0, 1);
}

// The fields carry no tags, so LoadRecord must read them in exactly this order. A new field
// belongs at the end, behind a version test like the one for the integer mode.
LONG TOAnalogInBlock::SaveRecord(HFILE file) {
  TORecordWriter w(file);
  w.Head(kRecordLength, kRecordVersion);
  FormatFields(w, m_fmt);
  w.Field(m_lPacketSize);
  w.Field(m_fmt.nExtBuffer);
  w.Field(m_fmt.lExtBufferSize);
  w.Field(m_nIntegerMode);
  return 1;
}

LONG TOAnalogInBlock::LoadRecord(HFILE file) {
  TORecordReader r(file);
  DWORD version = 0;
  r.Head(nullptr, &version);
  FormatFields(r, m_fmt);
  r.Field(m_lPacketSize);
  r.Field(m_fmt.nExtBuffer);
  r.Field(m_fmt.lExtBufferSize);
  // Records older than kRecordVersion end before this field; they load with 0, which means float
  // values.
  m_nIntegerMode = 0;
  if (version >= kRecordVersion) r.Field(m_nIntegerMode);
  return 1;
}

// Prepares a run: works out the ring size and the scaling, opens the device, then allocates,
// prepares and queues every buffer. Capture itself begins in Start. A failure after the device is
// open goes through Release, so no half-built ring is left behind.
LONG TOAnalogInBlock::InitRun() {
  EnumerateDevices();
  ClearError();
  // Without an output device the table holds the virtual board: no device
  // is opened and the run produces nothing.
  if (VirtualBoard()) return 0;
  Release();
  const UINT device = m_fmt.nDevice;
  // The ring: from the extended buffer size, but never fewer than two
  // buffers (a ring of none captures nothing, one of one drops sound).
  m_lBuffers = 2;
  // The size is divided by the packet size alone, so it counts values per channel, not bytes. A
  // size of 1024 with packets of 128 gives 8 buffers; a size of 100 gives 0, which is raised to 2.
  if (m_fmt.nExtBuffer != 0 && m_lPacketSize > 0) {
    m_lBuffers = std::max<LONG>(2, static_cast<LONG>(static_cast<DWORD>(m_fmt.lExtBufferSize) /
                                                       static_cast<DWORD>(m_lPacketSize)));
  }
  m_waveFormat = m_fmt.WaveFormat();
  // 16-bit PCM is signed and 8-bit PCM is unsigned, so the lowest raw value is -32768 or 0.
  m_lRawLow = m_fmt.nResolution == 16 ? -32768 : 0;
  // Units per raw step. For -10 to 10 at 8 bits this is 20 / 256 = 0.078125, and the offset below
  // becomes 0 + 10 / 0.078125 = 128, the raw value that stands for 0.0.
  m_dFactor = m_fmt.dRange / static_cast<double>(1LL << std::clamp<int>(m_fmt.nResolution, 0, 32));
  m_dRawOffset = m_lRawLow - m_fmt.dMinimum / m_dFactor;
  // Multiplied in 64 bits, so that a large packet cannot wrap round before the test against the
  // LONG range. 128 values of 2 bytes on 2 channels make 512 bytes.
  const long long bytes = static_cast<long long>(m_lPacketSize) * m_fmt.lBytesPerSample * m_fmt.lChannels;
  if (m_lPacketSize <= 0 || bytes <= 0 || bytes > 0x7fffffff) return WaveResult(MMSYSERR_INVALPARAM, device, true) ? 0 : ACQR_ERROR;
  m_lBufferBytes = static_cast<LONG>(bytes);

  TOSoundDevice* entry = DeviceEntry(device);
  if (entry == nullptr) {
    WaveResult(MMSYSERR_BADDEVICEID, device, true);
    return ACQR_ERROR;
  }
  // No callback is requested, so the driver announces nothing; Process has to look at the headers
  // itself.
  MMRESULT r = waveInOpen(&m_hWave, device, &m_waveFormat, 0, 0, WAVE_ALLOWSYNC);
  if (!WaveResult(r, device, true)) return ACQR_ERROR;
  entry->hWaveIn = m_hWave;
  // From here on Release closes the device, so every later failure must call it.
  m_bOpen = true;

  // Reserving first means that push_back in the loop needs no further memory and cannot throw
  // between an allocation and its entry in the ring.
  try {
    m_headers.reserve(static_cast<size_t>(m_lBuffers));
    m_data.reserve(static_cast<size_t>(m_lBuffers));
  } catch (const std::bad_alloc&) {
    WaveResult(MMSYSERR_NOMEM, device, true);
    Release();
    return ACQR_ERROR;
  }
  for (LONG i = 0; i < m_lBuffers; ++i) {
    TOLockedBlock header, data;
    if (!header.Allocate(kBufferMemory, sizeof(WAVEHDR)) || !data.Allocate(kBufferMemory, m_lBufferBytes)) {
      // These two are not in the vectors yet, so Release would not reach them.
      header.Free();
      data.Free();
      WaveResult(MMSYSERR_NOMEM, device, true);
      Release();
      return ACQR_ERROR;
    }
    // Entered in the ring before the header is prepared, so that Release finds and frees the pair
    // if one of the next calls fails. The vectors hold the handles from now on; the locals free
    // nothing.
    m_headers.push_back(header);
    m_data.push_back(data);
    auto* h = static_cast<WAVEHDR*>(header.address);
    h->lpData = static_cast<LPSTR>(data.address);
    h->dwBufferLength = static_cast<DWORD>(m_lBufferBytes);
    h->dwFlags = 0;
    h->dwLoops = 0;
    h->dwBytesRecorded = 0;
    // A header must be prepared before it is queued. The device fills buffers in queue order,
    // which is why Process can walk the ring with a single index.
    if (!WaveResult(waveInPrepareHeader(m_hWave, h, sizeof(WAVEHDR)), device, true) ||
        !WaveResult(waveInAddBuffer(m_hWave, h, sizeof(WAVEHDR)), device, true)) {
      Release();
      return ACQR_ERROR;
    }
  }
  return 0;
}

// Needs InitRun first. Puts the ring index and the clock back to zero before the device starts, so
// the first packet begins at time 0 and comes from the first queued buffer.
LONG_PTR TOAnalogInBlock::Start() {
  if (VirtualBoard()) return 0;
  m_lCurrent = 0;
  m_dRunningTime = 0.0;
  // Seconds between two values of one channel: 0.000125 at a rate of 8000.
  m_dTimeStep = 1.0 / static_cast<double>(m_fmt.lRate);
  if (!m_bOpen) return 0;
  if (!WaveResult(waveInStart(m_hWave), m_fmt.nDevice, true)) {
    Release();
    return ACQR_ERROR;
  }
  return 0;
}

// n counts the values of all channels together. In integer mode the raw values pass unscaled,
// 8-bit ones widened to 0..255; otherwise each becomes (raw - offset) x factor. With -10 to 10 at
// 8 bits, raw 192 gives (192 - 128) x 0.078125 = 5.0.
void TOAnalogInBlock::Convert(const BYTE* raw, void* values, LONG n) const {
  const bool wide = m_fmt.lBytesPerSample == 2;
  if (m_nIntegerMode != 0) {
    auto* out = static_cast<SHORT*>(values);
    if (wide) {
      std::memcpy(out, raw, static_cast<size_t>(n) * 2);
    } else {
      for (LONG i = 0; i < n; ++i) out[i] = static_cast<SHORT>(raw[i]);
    }
    return;
  }
  auto* out = static_cast<float*>(values);
  const float offset = static_cast<float>(m_dRawOffset);
  const float factor = static_cast<float>(m_dFactor);
  if (wide) {
    for (LONG i = 0; i < n; ++i) {
      SHORT s;
      std::memcpy(&s, raw + 2 * i, 2);
      out[i] = (static_cast<float>(s) - offset) * factor;
    }
  } else {
    for (LONG i = 0; i < n; ++i) out[i] = (static_cast<float>(raw[i]) - offset) * factor;
  }
}

// Delivers at most one packet per call. It looks only at the buffer at m_lCurrent, converts it,
// hands it back to the device and moves on, so packets leave in the order of capture.
LONG TOAnalogInBlock::Process(TAcqSimFrame* frame) {
  if (VirtualBoard() || !m_bOpen || m_headers.empty()) return ACQR_NODATA;
  const LONG n = m_lPacketSize * m_fmt.lChannels;
  auto* h = static_cast<WAVEHDR*>(m_headers[static_cast<size_t>(m_lCurrent)].address);
  // The count is zeroed whenever a buffer is queued, so an old count cannot make a waiting buffer
  // look full.
  if (h->dwBytesRecorded != h->dwBufferLength) return ACQR_NODATA;

  // A packet the host cannot give now is asked for again next cycle; the
  // full buffer waits.
  const WPARAM kind = m_nIntegerMode != 0 ? 1 : 0;
  HGLOBAL packet = AllocPacket(n, kind);
  if (packet == nullptr) return ACQR_NODATA;
  auto* p = static_cast<TAcqPacket*>(GlobalLock(packet));
  const SIZE_T valueBytes = static_cast<SIZE_T>(n) * (m_nIntegerMode != 0 ? 2 : 4);
  // The block must hold the header and all values (2 bytes each as integers, 4 as floats) before
  // Convert writes to it.
  if (p == nullptr || GlobalSize(packet) < sizeof(TAcqPacketHeader) + valueBytes) {
    if (p != nullptr) GlobalUnlock(packet);
    FreePacket(packet);
    return ACQR_NODATA;
  }
  frame->ahOutput[0] = packet;
  p->header.nValueKind = static_cast<WORD>(m_nIntegerMode);
  p->header.nValues = n;
  // Has to come before the buffer is queued again, because the device may then overwrite the
  // samples.
  Convert(reinterpret_cast<const BYTE*>(h->lpData), p->afValues, n);

  LONG result = 0;
  const UINT device = m_fmt.nDevice;
  if (WaveResult(waveInUnprepareHeader(m_hWave, h, sizeof(WAVEHDR)), device, true)) {
    h->dwBufferLength = static_cast<DWORD>(m_lBufferBytes);
    h->dwFlags = 0;
    h->dwLoops = 0;
    h->dwBytesRecorded = 0;
    if (!WaveResult(waveInPrepareHeader(m_hWave, h, sizeof(WAVEHDR)), device, true) ||
        !WaveResult(waveInAddBuffer(m_hWave, h, sizeof(WAVEHDR)), device, true)) {
      result = ACQR_ERROR;
    }
    // Moves on even when queueing failed, but not when unpreparing failed: that buffer stays the
    // current one.
    m_lCurrent = (m_lCurrent + 1) % static_cast<LONG>(m_headers.size());
  } else {
    result = ACQR_ERROR;
  }
  // The header is written on every path, so that a packet left in the slot
  // is a whole one.
  TAcqPacketHeader& ph = p->header;
  ph.dXStart = m_dRunningTime;
  // Values are divided by channels to get time steps: 256 values on 2 channels at 8000 per second
  // advance the clock by 128 x 0.000125 = 0.016 s.
  m_dRunningTime += m_dTimeStep * static_cast<double>(ph.nValues / m_fmt.lChannels);
  ph.nChannels = m_fmt.lChannels;
  ph.nYUnit = 0;
  ph.nXUnit = 1;
  ph.dXDelta = m_dTimeStep;
  if (m_nIntegerMode != 0) {
    // Integer packets state the range in raw steps (65536 from -32768 at 16 bits) and carry the
    // factor and offset, so a receiver can do the scaling that Convert left out.
    ph.dYRange = static_cast<double>(1LL << m_fmt.nResolution);
    ph.dYOffset = m_lRawLow;
    ph.dRawFactor = m_dFactor;
    ph.nRawOffset = static_cast<LONG>(m_dRawOffset);
    ph.nValueKind = static_cast<WORD>(m_nIntegerMode);
  } else {
    ph.dYRange = m_fmt.dRange;
    ph.dYOffset = m_fmt.dMinimum;
  }
  GlobalUnlock(packet);
  return result;
}

LONG TOAnalogInBlock::Stop() {
  if (VirtualBoard()) return 0;
  Release();
  return 1;
}

// The order matters: the reset makes the device return its queued buffers, only returned headers
// can be unprepared, and memory may go only after that. With nothing open and empty vectors it
// does nothing, so InitRun, Stop and the destructor can all call it.
void TOAnalogInBlock::Release() {
  const UINT device = m_fmt.nDevice;
  if (m_bOpen) {
    WaveResult(waveInStop(m_hWave), device, true);
    WaveResult(waveInReset(m_hWave), device, true);
  }
  for (TOLockedBlock& header : m_headers) {
    auto* h = static_cast<WAVEHDR*>(header.address);
    // After an InitRun that failed halfway, the last header may never have been prepared; the flag
    // keeps it out.
    if (m_bOpen && (h->dwFlags & WHDR_PREPARED)) WaveResult(waveInUnprepareHeader(m_hWave, h, sizeof(WAVEHDR)), device, true);
  }
  if (m_bOpen) {
    WaveResult(waveInClose(m_hWave), device, true);
    // The table entry is cleared only if it still names this block's handle.
    if (TOSoundDevice* entry = DeviceEntry(device); entry != nullptr && entry->hWaveIn == m_hWave) {
      entry->hWaveIn = nullptr;
    }
  }
  m_bOpen = false;
  m_hWave = nullptr;
  for (TOLockedBlock& b : m_data) b.Free();
  for (TOLockedBlock& b : m_headers) b.Free();
  m_data.clear();
  m_headers.clear();
}

void TOAnalogInBlock::DescribeParams(TOParamList& list) {
  AddFormatParams(list, m_fmt);
  // The closures hold `this`, so the list may be used only while the block lives.
  list.AddLong("PKPACKETSIZE", [this] { return m_lPacketSize; },
               [this](LONG v) {
                 if (v <= 0) return false;  // a packet holds at least one value per channel
                 m_lPacketSize = v;
                 return true;
               });
}

// The one command takes its three arguments and does nothing with them.
void TOAnalogInBlock::DescribeCommands(TOCommandList& list) {
  list.Add({"PKDUMMYCMD", {{"FileName", eACQTYPETEXT}, {"Double", eACQTYPEDOUBLE}, {"Long", eACQTYPEINT}},
            [](const std::vector<TOCommandArgValue>&) {}});
}

}  // namespace sound
