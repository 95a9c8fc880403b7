// A simulated sound card behind the platform's wave functions: 0, 1 or 2
// devices, each with a capture side fed from a WAV file or a generated
// signal and a playback side recorded into memory and, when asked, into a
// WAV file.
//
// Capture fills whole buffers: every step takes the first queued buffer of
// a running input, fills it with as many bytes of the source as it holds
// (the last one of a file may stay partly filled) and gives it back done.
// Playback takes the first written buffer, appends its bytes to the record
// and marks it done. In the automatic mode (the default) a step happens as
// soon as a buffer is queued, so a device runs as fast as its caller polls;
// in the manual mode only CaptureSteps / PlaybackSteps move buffers, which
// lets a test hold buffers in the device.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace devsim {

// The samples and format of a PCM WAV file.
struct WavData {
  WAVEFORMATEX format{};
  std::vector<uint8_t> bytes;  // the data chunk, whole frames only
};

// Reads a PCM WAV file (format tag 1, or the extensible form with a PCM
// sub-format). False with a reason when the file is unreadable or no PCM
// WAV file; the sizes taken are those of the bytes present.
bool ReadWav(const std::string& path, WavData* wav, std::string* error);
// Writes a canonical 44-byte-header PCM WAV file.
bool WriteWav(const std::string& path, const WAVEFORMATEX& format, const std::vector<uint8_t>& bytes,
              std::string* error);

// What a capture side delivers.
struct CaptureSource {
  enum class Kind { Silence, File, Sine } kind = Kind::Silence;
  std::string path;          // File
  double frequency = 440.0;  // Sine, Hz
  double amplitude = 0.5;    // Sine, of full scale (1.0 reaches the highest sample)
};

class SoundDevice final : public winplat::WaveDevice {
 public:
  // A device with the product names of its directions; an empty name
  // leaves that direction out.
  SoundDevice(std::string inputName, std::string outputName);
  ~SoundDevice() override;

  // The capture source. A file is read here: false with a reason when it
  // cannot be; the device then captures silence. An input opened with a
  // format other than the file's is refused with WAVERR_BADFORMAT.
  bool SetCapture(const CaptureSource& source, std::string* error);
  // Where each playback run is written when its handle closes (empty:
  // kept in memory only).
  void SetPlaybackFile(const std::string& path) { m_playbackPath = path; }
  void SetManual(bool manual) { m_manual = manual; }
  // Manual mode: up to n capture (playback) buffers; the number moved.
  size_t CaptureSteps(size_t n = 1);
  size_t PlaybackSteps(size_t n = 1);
  // A fault for tests: the next Open of that direction answers code.
  void FailNextOpen(bool input, MMRESULT code);
  // A fault for tests: the next buffer added or written in that direction
  // is refused with code.
  void FailNextQueue(bool input, MMRESULT code);

  // What the last playback run played, and in which format.
  const std::vector<uint8_t>& Played() const { return m_played; }
  const WAVEFORMATEX& PlayedFormat() const { return m_playedFormat; }
  // Capture bytes delivered so far, and whether a file source is used up.
  uint64_t CapturedBytes() const { return m_captured; }
  bool CaptureExhausted() const;
  // A write error of the playback file at the last close (empty: none).
  const std::string& PlaybackError() const { return m_playbackError; }
  // Buffers queued in this device's open streams.
  size_t QueuedBuffers() const;

  std::string ProductName(bool input) const override { return input ? m_inputName : m_outputName; }
  MMRESULT Open(winplat::WaveStream& stream) override;
  MMRESULT Accept(winplat::WaveStream& stream, WAVEHDR* header) override;
  void Changed(winplat::WaveStream& stream) override;
  void Close(winplat::WaveStream& stream) override;

 private:
  bool CaptureOne(winplat::WaveStream& s);
  bool PlayOne(winplat::WaveStream& s);
  void Generate(uint8_t* out, size_t bytes, const WAVEFORMATEX& f);

  std::string m_inputName, m_outputName;
  CaptureSource m_source;
  WavData m_file;
  size_t m_filePos = 0;
  uint64_t m_signalFrame = 0;
  uint64_t m_captured = 0;
  bool m_manual = false;
  std::string m_playbackPath, m_playbackError;
  std::vector<uint8_t> m_played;
  WAVEFORMATEX m_playedFormat{};
  winplat::WaveStream* m_in = nullptr;
  winplat::WaveStream* m_out = nullptr;
  MMRESULT m_failInput = MMSYSERR_NOERROR, m_failOutput = MMSYSERR_NOERROR;
  MMRESULT m_failInputQueue = MMSYSERR_NOERROR, m_failOutputQueue = MMSYSERR_NOERROR;
};

// The card: owns its devices and installs them behind the wave functions
// for its lifetime.
class SoundCard {
 public:
  // count devices named "Simulated Sound <i>" in both directions.
  explicit SoundCard(int count = 1);
  ~SoundCard();
  SoundCard(const SoundCard&) = delete;
  SoundCard& operator=(const SoundCard&) = delete;
  // Adds a device with its own names (after the ones made by the count).
  SoundDevice& Add(const std::string& inputName, const std::string& outputName);
  SoundDevice& Device(size_t i) { return *m_devices.at(i); }
  size_t Count() const { return m_devices.size(); }

 private:
  void Install();
  std::vector<std::unique_ptr<SoundDevice>> m_devices;
};

}  // namespace devsim
