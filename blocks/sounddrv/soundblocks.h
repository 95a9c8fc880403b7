// The two block types of the sound package: the input block captures from
// a wave input device into packets, the output block plays packets on a
// wave output device.
#pragma once

#include <blockfw/params.h>

#include "sounddrv.h"

namespace sound {

class TOAnalogInBlock : public TOSoundBlock {
 public:
  TOAnalogInBlock() { SetPortCounts(0, 1); }
  ~TOAnalogInBlock() override { Release(); }

  void PortInfo(char* buffer) override;
  LONG_PTR InfoValue(LONG_PTR) override { return m_nIntegerMode; }
  void EditParameters() override;
  LONG SaveRecord(HFILE file) override;
  LONG LoadRecord(HFILE file) override;
  LONG_PTR Start() override;
  LONG InitRun() override;
  LONG Process(TAcqSimFrame* frame) override;
  LONG Stop() override;
  void DescribeParams(TOParamList& list) override;
  void DescribeCommands(TOCommandList& list) override;

  // Capture buffers of the run (0 outside a run).
  size_t BufferCount() const { return m_headers.size(); }

  TOSoundFormat m_fmt;
  WAVEFORMATEX m_waveFormat{};
  SHORT m_nIntegerMode = 0;
  LONG m_lBuffers = 2;
  LONG m_lCurrent = 0;
  LONG m_lBufferBytes = 0;
  LONG m_lPacketSize = 128;
  LONG m_lRawLow = 0;
  double m_dRawOffset = 0.0;
  double m_dFactor = 0.0;
  double m_dTimeStep = 0.0;
  double m_dRunningTime = 0.0;
  LONG m_lSavedExtSize = 0;
  SHORT m_nSavedExt = 0;

 private:
  // Converts the full current buffer into the packet's values.
  void Convert(const BYTE* raw, void* values, LONG n) const;
  // Gives up the device and every buffer: reset, unprepare, close, free.
  void Release();

  std::vector<TOLockedBlock> m_headers;  // capture headers, kept locked
  std::vector<TOLockedBlock> m_data;     // their data buffers
  HWAVEIN m_hWave = nullptr;
  bool m_bOpen = false;
};

class TOAnalogOutBlock : public TOSoundBlock {
 public:
  TOAnalogOutBlock() { SetPortCounts(1, 0); }
  ~TOAnalogOutBlock() override { Release(); }

  void PortInfo(char* buffer) override;
  void EditParameters() override;
  LONG SaveRecord(HFILE file) override;
  LONG LoadRecord(HFILE file) override;
  LONG_PTR Start() override { return VirtualBoard() ? 0 : 1; }
  LONG InitRun() override;
  LONG Process(TAcqSimFrame* frame) override;
  LONG Stop() override;
  void DescribeParams(TOParamList& list) override;

  TOSoundFormat m_fmt;
  WAVEFORMATEX m_waveFormat{};
  LONG m_lBufferBytes = 0;
  LONG m_lRawLow = 0;
  double m_dFactor = 0.0;
  LONG m_lSavedExtSize = 0;
  SHORT m_nSavedExt = 0;

  // One playback buffer: its fixed header and its data.
  struct Playback {
    HGLOBAL hHeader = nullptr;
    WAVEHDR* header = nullptr;
    TOLockedBlock data;
  };
  const Playback& Buffer(int i) const { return i == 0 ? m_a : m_b; }

 private:
  // The buffer a packet of `bytes` goes into: a new one, or the first one
  // the device has played, resized when its length differs; null when
  // both still play or the buffer cannot be had (the error is kept).
  Playback* ChooseBuffer(DWORD bytes, LONG* result);
  bool PrepareData(Playback& b, DWORD bytes);
  void Convert(const float* values, LONG n, BYTE* out) const;
  void Release();

  Playback m_a, m_b;
  HWAVEOUT m_hWave = nullptr;
  bool m_bOpen = false;
};

// The named parameters both blocks share, their names compared with
// regard to case.
void AddFormatParams(TOParamList& list, TOSoundFormat& f);

// The format fields both blocks' records begin with, in their stored
// order; `rw` is a record writer or reader (both have Field).
template <class RecordIo>
void FormatFields(RecordIo& rw, TOSoundFormat& f) {
  rw.Field(f.nDevice);
  rw.Field(f.nResolution);
  rw.Field(f.lRate);
  rw.Field(f.lChannels);
  rw.Field(f.lBytesPerFrame);
  rw.Field(f.lBytesPerSample);
  rw.Field(f.dMinimum);
  rw.Field(f.dMaximum);
  rw.Field(f.dRange);
}

}  // namespace sound
