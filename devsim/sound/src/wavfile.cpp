// PCM WAV files: the RIFF container with its "fmt " and "data" chunks.
#include <devsim/sound.h>

#include <winplat/safewrite.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace devsim {

namespace {

// Reads and writes PCM WAV files through little-endian helpers that work byte by byte, whatever
// the alignment. ReadWav loads the whole file, walks its chunks, and fills the caller's WavData
// only after every check has passed, so a failed read leaves it as it was. WriteWav builds the
// 44-byte header in memory, then sends header, samples and pad byte through SafeWriteFile and
// commits last. Both report failure through Fail.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xffff);
  Put16(out, v >> 16);
}

// The result is false in every case, so callers can set the text and return in one statement; a
// null error drops the text.
bool Fail(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  return false;
}

}  // namespace

bool ReadWav(const std::string& path, WavData* wav, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(error, "cannot read " + path);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The size word at bytes 4 to 7 isn't checked; the real file length bounds the walk.
  if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0) {
    return Fail(error, path + ": not a WAV file");
  }
  bool haveFormat = false, haveData = false;
  WAVEFORMATEX f{};
  const uint8_t* data = nullptr;
  size_t dataSize = 0;
  // Chunks follow one another, each padded to an even size; a chunk size
  // beyond the file is taken as what is there.
  size_t at = 12;
  while (at + 8 <= file.size()) {
    const uint8_t* head = file.data() + at;
    size_t size = U32(head + 4);
    size_t left = file.size() - at - 8;
    if (size > left) size = left;
    const uint8_t* body = head + 8;
    // A format chunk shorter than 16 bytes is passed over, which ends in "no format chunk" unless
    // another follows.
    if (std::memcmp(head, "fmt ", 4) == 0 && size >= 16) {
      WORD tag = U16(body);
      if (tag == WAVE_FORMAT_EXTENSIBLE && size >= 40) tag = U16(body + 24);  // the sub-format's first word
      if (tag != WAVE_FORMAT_PCM) return Fail(error, path + ": not PCM samples");
      f.wFormatTag = WAVE_FORMAT_PCM;
      f.nChannels = U16(body + 2);
      f.nSamplesPerSec = U32(body + 4);
      f.wBitsPerSample = U16(body + 14);
      haveFormat = true;
    } else if (std::memcmp(head, "data", 4) == 0 && !haveData) {
      // Points into file, with no copy yet, as the format chunk may come later. The first data
      // chunk counts; later ones are skipped.
      data = body;
      dataSize = size;
      haveData = true;
    }
    // A 3-byte chunk advances by 8 + 3 + 1 = 12. For a clamped chunk this reaches the end of the
    // file or one past it, and the loop stops.
    at += 8 + size + (size & 1);
  }
  if (!haveFormat) return Fail(error, path + ": no format chunk");
  if (!haveData) return Fail(error, path + ": no data chunk");
  if (f.nChannels == 0 || f.wBitsPerSample == 0 || f.wBitsPerSample % 8 != 0 || f.nSamplesPerSec == 0) {
    return Fail(error, path + ": unusable format");
  }
  // Frame size and byte rate are worked out from the other fields, not taken from the file: 16-bit
  // stereo gives 2 * 2 = 4.
  f.nBlockAlign = static_cast<WORD>(f.nChannels * (f.wBitsPerSample / 8));
  f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
  f.cbSize = 0;
  wav->format = f;
  // Keeps whole frames: 7 bytes of 2-byte frames give 6.
  wav->bytes.assign(data, data + dataSize - dataSize % f.nBlockAlign);
  return true;
}

bool WriteWav(const std::string& path, const WAVEFORMATEX& format, const std::vector<uint8_t>& bytes,
              std::string* error) {
  std::vector<uint8_t> head;
  uint32_t size = static_cast<uint32_t>(bytes.size());
  head.insert(head.end(), {'R', 'I', 'F', 'F'});
  // 36 is "WAVE" (4), the format chunk (24) and the data chunk's head (8). Three sample bytes give
  // 36 + 3 + 1 = 40.
  Put32(head, 36 + size + (size & 1));
  head.insert(head.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(head, 16);
  Put16(head, WAVE_FORMAT_PCM);
  Put16(head, format.nChannels);
  Put32(head, format.nSamplesPerSec);
  Put32(head, format.nAvgBytesPerSec);
  Put16(head, format.nBlockAlign);
  Put16(head, format.wBitsPerSample);
  head.insert(head.end(), {'d', 'a', 't', 'a'});
  // The data size leaves out the pad byte, although the RIFF size above includes it.
  Put32(head, size);
  SafeWriteFile out(path, SafeWritePath::kHost);
  const char pad = 0;
  // The chain stops at the first failure, so Commit is reached only when every write has
  // succeeded.
  if (!out.IsOpen() || !out.Write(head.data(), static_cast<DWORD>(head.size())) ||
      !out.Write(bytes.data(), size) || ((size & 1) && !out.Write(&pad, 1)) || !out.Commit()) {
    return Fail(error, "cannot write " + path + ": " + SafeWriteReason());
  }
  return true;
}

}  // namespace devsim
