// The simulated sound devices: capture from a WAV file or a sine, playback
// into memory and a WAV file, in whole buffers.
#include <devsim/sound.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace devsim {

// Simulates sound devices behind the wave functions. Open ties one stream per direction to the
// device; after that, Changed moves buffers at once, or in manual mode CaptureSteps and
// PlaybackSteps move them one by one. Capture fills the front header from the loaded file or from
// Generate, and playback appends the front header's bytes to m_played, which Close writes out when
// a path is set. The capture positions belong to the device, not to the stream, so they run on
// over buffers and reopened streams until SetCapture resets them. SoundCard owns the devices and
// hands plain pointers to them to winplat.
SoundDevice::SoundDevice(std::string inputName, std::string outputName)
    : m_inputName(std::move(inputName)), m_outputName(std::move(outputName)) {}

SoundDevice::~SoundDevice() = default;

// Rewinds both capture positions. If the file can't be read, the device falls back to a default
// CaptureSource and keeps no samples.
bool SoundDevice::SetCapture(const CaptureSource& source, std::string* error) {
  m_filePos = 0;
  m_signalFrame = 0;
  m_file = WavData{};
  m_source = source;
  if (source.kind == CaptureSource::Kind::File && !ReadWav(source.path, &m_file, error)) {
    m_source = CaptureSource{};
    return false;
  }
  return true;
}

void SoundDevice::FailNextOpen(bool input, MMRESULT code) { (input ? m_failInput : m_failOutput) = code; }
void SoundDevice::FailNextQueue(bool input, MMRESULT code) { (input ? m_failInputQueue : m_failOutputQueue) = code; }

// An armed code is returned once and cleared by the exchange, so the next queue call succeeds.
MMRESULT SoundDevice::Accept(winplat::WaveStream& stream, WAVEHDR*) {
  return std::exchange(stream.IsInput() ? m_failInputQueue : m_failOutputQueue, MMSYSERR_NOERROR);
}

// Counts bytes handed out, not finished buffers: it is already true while the last, partly filled
// buffer still waits in the queue.
bool SoundDevice::CaptureExhausted() const {
  return m_source.kind == CaptureSource::Kind::File && m_filePos >= m_file.bytes.size();
}

size_t SoundDevice::QueuedBuffers() const {
  return (m_in != nullptr ? m_in->QueuedCount() : 0) + (m_out != nullptr ? m_out->QueuedCount() : 0);
}

MMRESULT SoundDevice::Open(winplat::WaveStream& stream) {
  bool input = stream.IsInput();
  MMRESULT& fail = input ? m_failInput : m_failOutput;
  // An armed failure comes before the busy and format checks and is used up even if those would
  // have refused too.
  if (fail != MMSYSERR_NOERROR) return std::exchange(fail, MMSYSERR_NOERROR);
  if ((input ? m_in : m_out) != nullptr) return MMSYSERR_ALLOCATED;
  const WAVEFORMATEX& f = stream.Format();
  if (input) {
    // File samples are copied without conversion, so the stream must match the file in channels,
    // rate and sample width.
    if (m_source.kind == CaptureSource::Kind::File &&
        (f.nChannels != m_file.format.nChannels || f.nSamplesPerSec != m_file.format.nSamplesPerSec ||
         f.wBitsPerSample != m_file.format.wBitsPerSample)) {
      return WAVERR_BADFORMAT;
    }
    m_in = &stream;
  } else {
    m_out = &stream;
    // Each playback open starts a new recording. The format is kept for the file that Close
    // writes.
    m_played.clear();
    m_playedFormat = f;
    m_playbackError.clear();
  }
  return MMSYSERR_NOERROR;
}

void SoundDevice::Close(winplat::WaveStream& stream) {
  if (&stream == m_in) m_in = nullptr;
  if (&stream != m_out) return;
  m_out = nullptr;
  if (!m_playbackPath.empty()) WriteWav(m_playbackPath, m_playedFormat, m_played, &m_playbackError);
}

void SoundDevice::Changed(winplat::WaveStream& stream) {
  // In manual mode buffers wait for the step calls, which don't look at this flag.
  if (m_manual) return;
  if (stream.IsInput()) {
    while (CaptureOne(stream)) {
    }
  } else {
    while (PlayOne(stream)) {
    }
  }
}

// Returns the buffers completed, which may be fewer than n; a partly filled one isn't counted.
size_t SoundDevice::CaptureSteps(size_t n) {
  size_t moved = 0;
  while (moved < n && m_in != nullptr && CaptureOne(*m_in)) ++moved;
  return moved;
}

size_t SoundDevice::PlaybackSteps(size_t n) {
  size_t moved = 0;
  while (moved < n && m_out != nullptr && PlayOne(*m_out)) ++moved;
  return moved;
}

// Fills the first queued buffer of a running input; true when it was
// filled and given back. A file that ends leaves the buffer partly filled
// in the queue, as a device still waiting for sound would.
bool SoundDevice::CaptureOne(winplat::WaveStream& s) {
  WAVEHDR* h = s.Front();
  if (h == nullptr || !s.Running() || h->dwBytesRecorded >= h->dwBufferLength) return false;
  // Resumes behind what an earlier call recorded, so a buffer can be filled in several goes.
  auto* out = reinterpret_cast<uint8_t*>(h->lpData) + h->dwBytesRecorded;
  size_t room = h->dwBufferLength - h->dwBytesRecorded;
  size_t n = room;
  if (m_source.kind == CaptureSource::Kind::File) {
    // m_filePos never passes the end of the file, so the subtraction can't wrap.
    n = std::min(room, m_file.bytes.size() - m_filePos);
    if (n == 0) return false;
    std::memcpy(out, m_file.bytes.data() + m_filePos, n);
    m_filePos += n;
  } else {
    Generate(out, n, s.Format());
  }
  m_captured += n;
  h->dwBytesRecorded += static_cast<DWORD>(n);
  if (h->dwBytesRecorded < h->dwBufferLength) return false;
  s.FinishFront();
  return true;
}

bool SoundDevice::PlayOne(winplat::WaveStream& s) {
  WAVEHDR* h = s.Front();
  if (h == nullptr) return false;
  const auto* in = reinterpret_cast<const uint8_t*>(h->lpData);
  // The bytes are copied before FinishFront, because the header's owner may reuse the memory
  // afterwards.
  m_played.insert(m_played.end(), in, in + h->dwBufferLength);
  s.FinishFront();
  return true;
}

// Silence or the sine, frame by frame in the stream's format; the sine
// runs on across buffers.
void SoundDevice::Generate(uint8_t* out, size_t bytes, const WAVEFORMATEX& f) {
  const size_t align = f.nBlockAlign > 0 ? f.nBlockAlign : 1;
  const bool wide = f.wBitsPerSample == 16;
  // The phase comes from the running frame number, not from a growing sum, so rounding errors
  // don't pile up. At 2756.25 Hz and a rate of 11025 the step is a quarter turn.
  const double step = 2.0 * M_PI * m_source.frequency / static_cast<double>(f.nSamplesPerSec);
  const bool sine = m_source.kind == CaptureSource::Kind::Sine;
  size_t frames = bytes / align;
  for (size_t k = 0; k < frames; ++k, ++m_signalFrame) {
    double v = sine ? m_source.amplitude * std::sin(step * static_cast<double>(m_signalFrame)) : 0.0;
    // An amplitude above 1 clips here instead of overflowing the sample type.
    v = std::clamp(v, -1.0, 1.0);
    for (size_t c = 0; c < f.nChannels; ++c) {
      // 16-bit samples are signed, low byte first; 8-bit ones are unsigned around 128 and span 1
      // to 255. Every channel gets the same value.
      if (wide) {
        auto s = static_cast<int16_t>(std::lround(v * 32767.0));
        out[0] = static_cast<uint8_t>(s & 0xff);
        out[1] = static_cast<uint8_t>((s >> 8) & 0xff);
        out += 2;
      } else {
        *out++ = static_cast<uint8_t>(128 + std::lround(v * 127.0));
      }
    }
  }
  // Bytes too few for a frame become silence: with 4-byte frames, a 10-byte request leaves 2.
  std::memset(out, wide ? 0 : 128, bytes - frames * align);
}

// ---------------------------------------------------------------------------

SoundCard::SoundCard(int count) {
  for (int i = 0; i < count; ++i) {
    std::string name = "Simulated Sound " + std::to_string(i + 1);
    m_devices.push_back(std::make_unique<SoundDevice>(name, name));
  }
  Install();
}

// Empties the table while the devices still exist; m_devices is destroyed after this body.
SoundCard::~SoundCard() { winplat::SetWaveDevices({}); }

// The devices are held by pointer, so a growing vector doesn't move them and earlier references
// stay valid.
SoundDevice& SoundCard::Add(const std::string& inputName, const std::string& outputName) {
  m_devices.push_back(std::make_unique<SoundDevice>(inputName, outputName));
  Install();
  return *m_devices.back();
}

void SoundCard::Install() {
  std::vector<winplat::WaveDevice*> all;
  for (auto& d : m_devices) all.push_back(d.get());
  winplat::SetWaveDevices(all);
}

}  // namespace devsim
