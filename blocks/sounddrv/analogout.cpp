// The sound output block: two playback buffers on a wave output device;
// each packet goes into whichever buffer the device has finished.
#include <blockfw/record.h>

#include <cmath>
#include <cstring>

#include "soundblocks.h"

namespace sound {

namespace {

constexpr UINT kDataMemory = GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT;
constexpr UINT kHeaderMemory = GMEM_FIXED | GMEM_SHARE | GMEM_ZEROINIT;
constexpr LONG kRecordLength = 46;  // the stored length word (the payload is 44 bytes)

}  // namespace

void TOAnalogOutBlock::PortInfo(char* buffer) {
  std::strcpy(buffer, "I,;");
  SetPortCounts(1, 0);
}

LONG TOAnalogOutBlock::SaveRecord(HFILE file) {
  TORecordWriter w(file);
  w.Head(kRecordLength, kRecordVersion);
  FormatFields(w, m_fmt);
  return 1;
}

LONG TOAnalogOutBlock::LoadRecord(HFILE file) {
  TORecordReader r(file);
  r.Head();
  FormatFields(r, m_fmt);
  return 1;
}

LONG TOAnalogOutBlock::InitRun() {
  EnumerateDevices();
  ClearError();
  if (VirtualBoard()) return 0;  // no device: nothing is opened
  Release();
  const UINT device = m_fmt.nDevice;
  m_waveFormat = m_fmt.WaveFormat();
  TOSoundDevice* entry = DeviceEntry(device);
  if (entry == nullptr) {
    WaveResult(MMSYSERR_BADDEVICEID, device, false);
    return ACQR_ERROR;
  }
  if (!WaveResult(waveOutOpen(&m_hWave, device, &m_waveFormat, 0, 0, WAVE_ALLOWSYNC), device, false)) {
    return ACQR_ERROR;
  }
  entry->hWaveOut = m_hWave;
  m_bOpen = true;
  for (Playback* b : {&m_a, &m_b}) {
    b->hHeader = GlobalAlloc(kHeaderMemory, sizeof(WAVEHDR));
    b->header = static_cast<WAVEHDR*>(b->hHeader);
    if (b->hHeader == nullptr) {
      WaveResult(MMSYSERR_NOMEM, device, false);
      Release();
      return ACQR_ERROR;
    }
  }
  const int bits = m_fmt.nResolution > 0 && m_fmt.nResolution <= 31 ? m_fmt.nResolution : 16;
  m_lRawLow = -(1L << (bits - 1));
  m_dFactor = (std::ldexp(1.0, bits) - 1.0) / m_fmt.dRange;
  return 1;
}

// The values as PCM samples: v' = (v - minimum) x factor + raw low, cut to
// its integer part and held at the lowest and highest sample, so that an
// overload clips instead of jumping to the other end of the range.
void TOAnalogOutBlock::Convert(const float* values, LONG n, BYTE* out) const {
  const float minimum = static_cast<float>(m_fmt.dMinimum);
  const float factor = static_cast<float>(m_dFactor);
  const float rawLow = static_cast<float>(m_lRawLow);
  if (m_fmt.lBytesPerSample == 1) {
    for (LONG i = 0; i < n; ++i) {
      float v = (values[i] - minimum) * factor + rawLow;
      v = v >= -128.0f ? (v <= 127.0f ? v : 127.0f) : (v < -128.0f ? -128.0f : 0.0f);  // NaN plays the middle
      out[i] = static_cast<BYTE>(static_cast<int>(v) + 128);  // unsigned PCM
    }
    return;
  }
  for (LONG i = 0; i < n; ++i) {
    float v = (values[i] - minimum) * factor + rawLow;
    v = v >= -32768.0f ? (v <= 32767.0f ? v : 32767.0f) : (v < -32768.0f ? -32768.0f : 0.0f);
    auto s = static_cast<SHORT>(v);
    std::memcpy(out + 2 * i, &s, 2);
  }
}

bool TOAnalogOutBlock::PrepareData(Playback& b, DWORD bytes) {
  const UINT device = m_fmt.nDevice;
  if (b.header->dwFlags & WHDR_PREPARED) {
    if (!WaveResult(waveOutUnprepareHeader(m_hWave, b.header, sizeof(WAVEHDR)), device, false)) return false;
  }
  b.data.Free();
  std::memset(b.header, 0, sizeof(WAVEHDR));
  if (!b.data.Allocate(kDataMemory, bytes)) {
    WaveResult(MMSYSERR_NOMEM, device, false);
    return false;
  }
  b.header->lpData = static_cast<LPSTR>(b.data.address);
  b.header->dwBufferLength = bytes;
  m_lBufferBytes = static_cast<LONG>(bytes);
  return WaveResult(waveOutPrepareHeader(m_hWave, b.header, sizeof(WAVEHDR)), device, false);
}

TOAnalogOutBlock::Playback* TOAnalogOutBlock::ChooseBuffer(DWORD bytes, LONG* result) {
  Playback* b = nullptr;
  if (m_a.data.handle == nullptr) {
    b = &m_a;
  } else if (m_b.data.handle == nullptr) {
    b = &m_b;
  } else if (m_a.header->dwFlags & WHDR_DONE) {
    b = &m_a;
  } else if (m_b.header->dwFlags & WHDR_DONE) {
    b = &m_b;
  } else {
    return nullptr;  // both still play: the packet waits
  }
  // Each buffer is compared with its own length, so that a buffer is never
  // written beyond it when the packet lengths change.
  if (b->data.handle == nullptr || b->header->dwBufferLength != bytes) {
    if (!PrepareData(*b, bytes)) {
      *result = ACQR_ERROR;
      return nullptr;
    }
  }
  return b;
}

LONG TOAnalogOutBlock::Process(TAcqSimFrame* frame) {
  HGLOBAL in = frame->ahInput[0];
  if (in == nullptr || VirtualBoard()) return ACQR_NODATA;
  LONG result = ACQR_NODATA;
  // While the block holds an error nothing is played, but every packet is
  // still taken, so that the diagram does not stall behind the block.
  if (m_nError == 0 && m_bOpen) {
    auto* p = static_cast<const TAcqPacket*>(GlobalLock(in));
    if (p != nullptr) {
      const SIZE_T room = GlobalSize(in) > sizeof(TAcqPacketHeader)
                              ? (GlobalSize(in) - sizeof(TAcqPacketHeader)) / sizeof(float)
                              : 0;
      const LONG n = p->header.nValues > 0 ? static_cast<LONG>(std::min<SIZE_T>(p->header.nValues, room)) : 0;
      const DWORD bytes = static_cast<DWORD>(n) * static_cast<DWORD>(m_fmt.lBytesPerSample == 1 ? 1 : 2);
      Playback* b = n > 0 ? ChooseBuffer(bytes, &result) : nullptr;
      if (n > 0 && b == nullptr && result != ACQR_ERROR) {
        GlobalUnlock(in);
        return ACQR_NODATA;  // stays in the slot until a buffer is free
      }
      if (b != nullptr) {
        Convert(p->afValues, n, static_cast<BYTE*>(b->data.address));
        if (!WaveResult(waveOutWrite(m_hWave, b->header, sizeof(WAVEHDR)), m_fmt.nDevice, false)) result = ACQR_ERROR;
      }
      GlobalUnlock(in);
    }
  }
  FreeInput(frame, 0);
  return result;
}

LONG TOAnalogOutBlock::Stop() {
  if (VirtualBoard()) return 0;
  Release();
  return 1;
}

// Reset first, so that both buffers come back done; then each prepared
// buffer is unprepared while the handle is still open, then the device
// closes.
void TOAnalogOutBlock::Release() {
  const UINT device = m_fmt.nDevice;
  if (m_bOpen) WaveResult(waveOutReset(m_hWave), device, false);
  for (Playback* b : {&m_a, &m_b}) {
    if (m_bOpen && b->header != nullptr && (b->header->dwFlags & WHDR_PREPARED)) {
      WaveResult(waveOutUnprepareHeader(m_hWave, b->header, sizeof(WAVEHDR)), device, false);
    }
  }
  if (m_bOpen) {
    WaveResult(waveOutClose(m_hWave), device, false);
    if (TOSoundDevice* entry = DeviceEntry(device); entry != nullptr && entry->hWaveOut == m_hWave) {
      entry->hWaveOut = nullptr;
    }
  }
  m_bOpen = false;
  m_hWave = nullptr;
  for (Playback* b : {&m_a, &m_b}) {
    b->data.Free();
    if (b->hHeader != nullptr) GlobalFree(b->hHeader);
    b->hHeader = nullptr;
    b->header = nullptr;
  }
}

void TOAnalogOutBlock::DescribeParams(TOParamList& list) { AddFormatParams(list, m_fmt); }

}  // namespace sound
