// The wave functions over the simulated sound card: device table, header
// and queue rules, capture from WAV files and a sine in whole buffers,
// playback recorded into a WAV file.
#include <devsim/sound.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Drives the simulated card through the public wave functions, as an application would, and checks
// both the return codes and the header flags. Each test builds its own SoundCard, whose destructor
// empties the device table again, so the tests don't depend on each other. The usual path is open,
// prepare, queue, start or write, reset, unprepare, close. Automatic mode finishes buffers inside
// the queueing or starting call, while manual mode holds them until a step. The WAV tests compare
// raw file bytes with what ReadWav and WriteWav make of them.
std::string Fixture(const std::string& name) {
  const char* root = std::getenv("KEL_SOURCE_DIR");
  return std::string(root != nullptr ? root : ".") + "/devsim/sound/tests/data/" + name;
}

// A file that can't be opened gives an empty vector, so callers notice it by size or content.
std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Derives the dependent fields: 2 channels of 16 bits give 4-byte frames, and at 44100 Hz 176400
// bytes per second.
WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = channels;
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = bits;
  f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  return f;
}

devsim::CaptureSource FileSource(const std::string& name) {
  devsim::CaptureSource s;
  s.kind = devsim::CaptureSource::Kind::File;
  s.path = Fixture(name);
  return s;
}

// A wave header with its own memory. The header points into data, so the Buffer must outlive its
// time in the queue, and replacing data means setting lpData again. The 0xEE filling makes bytes
// that nobody wrote easy to tell apart.
struct Buffer {
  explicit Buffer(DWORD n) : data(n, 0xEE) {
    hdr.lpData = reinterpret_cast<LPSTR>(data.data());
    hdr.dwBufferLength = n;
  }
  std::vector<uint8_t> data;
  WAVEHDR hdr{};
};

TEST(SoundCard, NumbersAndNamesTheInstalledDevices) {
  // The table starts empty; a card left over from another test would show here.
  EXPECT_EQ(waveOutGetNumDevs(), 0u);
  EXPECT_EQ(waveInGetNumDevs(), 0u);
  {
    devsim::SoundCard card(1);
    // An empty input name makes an output-only device: two outputs but one input.
    card.Add("", "Only Speakers");
    EXPECT_EQ(waveOutGetNumDevs(), 2u);
    EXPECT_EQ(waveInGetNumDevs(), 1u);
    WAVEOUTCAPSA out{};
    WAVEINCAPSA in{};
    ASSERT_EQ(waveOutGetDevCapsA(1, &out, sizeof out), MMSYSERR_NOERROR);
    EXPECT_STREQ(out.szPname, "Only Speakers");
    ASSERT_EQ(waveInGetDevCapsA(0, &in, sizeof in), MMSYSERR_NOERROR);
    EXPECT_STREQ(in.szPname, "Simulated Sound 1");
    // Inputs and outputs are numbered separately, so number 1 is a valid output here but not a
    // valid input.
    EXPECT_EQ(waveInGetDevCapsA(1, &in, sizeof in), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(waveOutGetDevCapsA(2, &out, sizeof out), MMSYSERR_BADDEVICEID);
    HWAVEIN h = nullptr;
    WAVEFORMATEX f = Pcm(1, 11025, 16);
    EXPECT_EQ(waveInOpen(&h, 1, &f, 0, 0, WAVE_ALLOWSYNC), MMSYSERR_BADDEVICEID);
  }
  // The card went out of scope above, and its destructor took the devices out of the table.
  EXPECT_EQ(waveOutGetNumDevs(), 0u);
}

TEST(SoundCard, RefusesWhatADeviceRefuses) {
  devsim::SoundCard card(1);
  HWAVEOUT h = nullptr, second = nullptr;
  WAVEFORMATEX f = Pcm(2, 44100, 16);
  WAVEFORMATEX odd = Pcm(3, 44100, 16);
  // The two refused opens must not occupy the device, or the good open below would return
  // MMSYSERR_ALLOCATED.
  EXPECT_EQ(waveOutOpen(&h, 0, &odd, 0, 0, 0), WAVERR_BADFORMAT);
  EXPECT_EQ(waveOutOpen(&h, 0, &f, 0, 0, CALLBACK_FUNCTION), MMSYSERR_NOTSUPPORTED);
  ASSERT_EQ(waveOutOpen(&h, 0, &f, 0, 0, WAVE_ALLOWSYNC), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutOpen(&second, 0, &f, 0, 0, 0), MMSYSERR_ALLOCATED);
  // Without manual mode the write would finish the buffer at once, and the STILLPLAYING answers
  // below could not be seen.
  card.Device(0).SetManual(true);
  Buffer b(64);
  // The same header is refused before it is prepared and accepted after.
  EXPECT_EQ(waveOutWrite(h, &b.hdr, sizeof b.hdr), WAVERR_UNPREPARED);
  ASSERT_EQ(waveOutPrepareHeader(h, &b.hdr, sizeof b.hdr), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(h, &b.hdr, sizeof b.hdr), MMSYSERR_NOERROR);
  EXPECT_EQ(b.hdr.dwFlags & (WHDR_INQUEUE | WHDR_DONE), WHDR_INQUEUE);
  EXPECT_EQ(waveOutUnprepareHeader(h, &b.hdr, sizeof b.hdr), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveOutClose(h), WAVERR_STILLPLAYING);
  // The reset hands the queued buffer back as done without passing it through PlayOne, so the
  // recording stays empty.
  EXPECT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
  EXPECT_EQ(b.hdr.dwFlags, WHDR_DONE | WHDR_PREPARED);
  EXPECT_TRUE(card.Device(0).Played().empty()) << "a reset buffer is not played";
  EXPECT_EQ(waveOutUnprepareHeader(h, &b.hdr, sizeof b.hdr), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
  // A closed handle is no longer known, so a second close is refused.
  EXPECT_EQ(waveOutClose(h), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(winplat::OpenWaveHandles(), 0u);
}

TEST(SoundCard, ErrorTextsAreBoundedAndKnownCodesOnly) {
  char text[12];
  EXPECT_EQ(waveOutGetErrorTextA(WAVERR_BADFORMAT, text, sizeof text), MMSYSERR_NOERROR);
  // The full text is longer than the array, so it is cut to 11 characters and a terminating zero.
  EXPECT_EQ(std::strlen(text), sizeof text - 1);
  char big[MAXERRORLENGTH];
  EXPECT_EQ(waveInGetErrorTextA(MMSYSERR_BADDEVICEID, big, sizeof big), MMSYSERR_NOERROR);
  EXPECT_STREQ(big, "There is no sound device with this number.");
  EXPECT_EQ(waveInGetErrorTextA(77, big, sizeof big), MMSYSERR_BADERRNUM);
  // An unknown code clears the text, so the message of the previous call doesn't linger.
  EXPECT_STREQ(big, "");
}

// A 16-bit mono file of 256 frames captured in buffers of 100 bytes: five
// full buffers with the file's bytes in order, and a sixth that stays in
// the queue with the 12 bytes left.
TEST(SoundCard, CapturesAFileInWholeBuffers) {
  devsim::SoundCard card(1);
  std::string error;
  ASSERT_TRUE(card.Device(0).SetCapture(FileSource("mono16.wav"), &error))
      << error;
  std::vector<uint8_t> raw = FileBytes(Fixture("mono16.wav"));
  // The header takes 12 + 24 + 8 = 44 bytes, and 256 frames of 2 bytes make 512.
  ASSERT_EQ(raw.size(), 44u + 512u);
  HWAVEIN h = nullptr;
  WAVEFORMATEX wrong = Pcm(2, 11025, 16);
  EXPECT_EQ(waveInOpen(&h, 0, &wrong, 0, 0, WAVE_ALLOWSYNC), WAVERR_BADFORMAT);
  WAVEFORMATEX f = Pcm(1, 11025, 16);
  ASSERT_EQ(waveInOpen(&h, 0, &f, 0, 0, WAVE_ALLOWSYNC), MMSYSERR_NOERROR);
  Buffer a(100), b(100);
  for (Buffer* x : {&a, &b}) {
    ASSERT_EQ(waveInPrepareHeader(h, &x->hdr, sizeof x->hdr), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInAddBuffer(h, &x->hdr, sizeof x->hdr), MMSYSERR_NOERROR);
  }
  EXPECT_EQ(a.hdr.dwBytesRecorded, 0u) << "nothing before the start";
  // The start fills both waiting buffers at once: a gets bytes 0 to 99 and b gets 100 to 199.
  ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);
  std::vector<uint8_t> got;
  for (int k = 0; k < 6; ++k) {
    // The buffers take turns: even rounds read a, odd rounds read b.
    Buffer& x = k % 2 == 0 ? a : b;
    if (k < 5) {
      ASSERT_EQ(x.hdr.dwBytesRecorded, 100u) << k;
      ASSERT_TRUE(x.hdr.dwFlags & WHDR_DONE);
      // The bytes must be copied before the buffer is queued again, since waveInAddBuffer refills
      // it at once in automatic mode. In round 0, a goes back and comes out with bytes 200 to 299.
      got.insert(got.end(), x.data.begin(), x.data.end());
      ASSERT_EQ(waveInAddBuffer(h, &x.hdr, sizeof x.hdr), MMSYSERR_NOERROR);
    } else {
      // After round 3, b gets the last 512 - 500 = 12 bytes and stays at the front; a is queued
      // behind it in round 4 and gets nothing.
      EXPECT_EQ(x.hdr.dwBytesRecorded, 12u);
      EXPECT_FALSE(x.hdr.dwFlags & WHDR_DONE);
      got.insert(got.end(), x.data.begin(), x.data.begin() + 12);
    }
  }
  EXPECT_EQ(got, std::vector<uint8_t>(raw.begin() + 44, raw.end()));
  EXPECT_TRUE(card.Device(0).CaptureExhausted());
  EXPECT_EQ(waveInStop(h), MMSYSERR_NOERROR);
  EXPECT_TRUE(b.hdr.dwFlags & WHDR_DONE) << "the partly filled buffer comes back at the stop";
  // The reset returns what is still queued, buffer a included, so that both headers can be
  // unprepared.
  EXPECT_EQ(waveInReset(h), MMSYSERR_NOERROR);
  for (Buffer* x : {&a, &b}) EXPECT_EQ(waveInUnprepareHeader(h, &x->hdr, sizeof x->hdr), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);
}

TEST(SoundCard, GeneratesASineThatRunsOnAcrossBuffers) {
  devsim::SoundCard card(1);
  devsim::CaptureSource sine;
  sine.kind = devsim::CaptureSource::Kind::Sine;
  sine.frequency = 2756.25;  // a quarter of 11025 Hz: 0, +a, 0, -a, ...
  sine.amplitude = 0.5;
  ASSERT_TRUE(card.Device(0).SetCapture(sine, nullptr));
  card.Device(0).SetManual(true);
  HWAVEIN h = nullptr;
  WAVEFORMATEX f = Pcm(2, 11025, 16);
  ASSERT_EQ(waveInOpen(&h, 0, &f, 0, 0, WAVE_ALLOWSYNC), MMSYSERR_NOERROR);
  // Stereo 16-bit frames take 4 bytes, so 12 bytes hold three.
  Buffer a(12), b(12);  // three frames each
  for (Buffer* x : {&a, &b}) {
    ASSERT_EQ(waveInPrepareHeader(h, &x->hdr, sizeof x->hdr), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInAddBuffer(h, &x->hdr, sizeof x->hdr), MMSYSERR_NOERROR);
  }
  ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);
  EXPECT_EQ(a.hdr.dwBytesRecorded, 0u) << "manual: nothing until a step";
  // Five steps are asked for, but two buffers are queued, so two are moved.
  EXPECT_EQ(card.Device(0).CaptureSteps(5), 2u);
  std::vector<int16_t> s(12);
  std::memcpy(s.data(), a.data.data(), 12);
  std::memcpy(s.data() + 6, b.data.data(), 12);
  // 0.5 * 32767 = 16383.5 rounds away from zero to 16384. Buffer b starts at frame 3 with -16384;
  // a sine restarted for each buffer would begin it with 0.
  EXPECT_EQ(s, (std::vector<int16_t>{0, 0, 16384, 16384, 0, 0, -16384, -16384, 0, 0, 16384, 16384}));
  waveInReset(h);
  for (Buffer* x : {&a, &b}) waveInUnprepareHeader(h, &x->hdr, sizeof x->hdr);
  EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);
}

TEST(SoundCard, RecordsPlaybackIntoAWavFile) {
  devsim::SoundCard card(2);
  std::string path = ::testing::TempDir() + "/played.wav";
  card.Device(1).SetPlaybackFile(path);
  HWAVEOUT h = nullptr;
  WAVEFORMATEX f = Pcm(1, 8000, 8);
  ASSERT_EQ(waveOutOpen(&h, 1, &f, 0, 0, WAVE_ALLOWSYNC), MMSYSERR_NOERROR);
  Buffer a(3);
  a.data = {0x00, 0x80, 0xFF};
  // The assignment may have moved the vector's memory, so the header is pointed at it again.
  a.hdr.lpData = reinterpret_cast<LPSTR>(a.data.data());
  waveOutPrepareHeader(h, &a.hdr, sizeof a.hdr);
  ASSERT_EQ(waveOutWrite(h, &a.hdr, sizeof a.hdr), MMSYSERR_NOERROR);
  EXPECT_TRUE(a.hdr.dwFlags & WHDR_DONE) << "automatic: played at once";
  waveOutUnprepareHeader(h, &a.hdr, sizeof a.hdr);
  // The file is written during the close, so it can't be checked earlier.
  ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
  EXPECT_EQ(card.Device(1).PlaybackError(), "");
  std::vector<uint8_t> file = FileBytes(path);
  // The RIFF size 40 is 36 + 3 + 1. 0x1f40 is 8000, once as the sample rate and once as the byte
  // rate, which are equal for 1-byte frames. The final 0 is the pad byte, which the data size 3
  // leaves out.
  const uint8_t head[] = {'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                          1,   0,   1,   0,   0x40, 0x1f, 0, 0, 0x40, 0x1f, 0, 0, 1, 0, 8, 0,
                          'd', 'a', 't', 'a', 3, 0, 0, 0, 0x00, 0x80, 0xFF, 0};
  EXPECT_EQ(file, std::vector<uint8_t>(std::begin(head), std::end(head)));
  devsim::WavData back;
  ASSERT_TRUE(devsim::ReadWav(path, &back, nullptr));
  // Reading back drops the pad byte, since the data size rules.
  EXPECT_EQ(back.bytes, (std::vector<uint8_t>{0x00, 0x80, 0xFF}));
  EXPECT_EQ(back.format.nSamplesPerSec, 8000u);
}

TEST(WavFile, ReadsTheFixturesAndRefusesOtherFiles) {
  struct Case {
    const char* name;
    WORD channels;
    DWORD rate;
    WORD bits;
  } cases[] = {{"mono16.wav", 1, 11025, 16}, {"stereo16.wav", 2, 22050, 16}, {"mono8.wav", 1, 11025, 8},
               {"stereo8.wav", 2, 8000, 8}};
  for (const Case& c : cases) {
    devsim::WavData w;
    std::string error;
    ASSERT_TRUE(devsim::ReadWav(Fixture(c.name), &w, &error)) << error;
    EXPECT_EQ(w.format.nChannels, c.channels) << c.name;
    EXPECT_EQ(w.format.nSamplesPerSec, c.rate) << c.name;
    EXPECT_EQ(w.format.wBitsPerSample, c.bits) << c.name;
    // Every fixture holds 256 frames: 16-bit stereo makes 256 * 2 * 16 / 8 = 1024 bytes.
    EXPECT_EQ(w.bytes.size(), 256u * c.channels * c.bits / 8) << c.name;
  }
  std::string dir = ::testing::TempDir();
  std::vector<uint8_t> raw = FileBytes(Fixture("mono16.wav"));
  // A data chunk whose size word claims more than the file holds gives the
  // frames present; an odd byte at the end is no frame.
  std::vector<uint8_t> cut(raw.begin(), raw.begin() + 44 + 7);
  // The temporary stream is closed at the end of the statement, so the 51 bytes are on disk before
  // ReadWav opens the file.
  std::ofstream(dir + "/cut.wav", std::ios::binary).write(reinterpret_cast<const char*>(cut.data()), 51);
  devsim::WavData w;
  ASSERT_TRUE(devsim::ReadWav(dir + "/cut.wav", &w, nullptr));
  EXPECT_EQ(w.bytes, std::vector<uint8_t>(raw.begin() + 44, raw.begin() + 50));
  // Passes the RIFF and WAVE check. Then "noth" is taken as a chunk name and "ing " as its size,
  // which is clamped to the 4 bytes left, so the walk ends without a format.
  std::ofstream(dir + "/text.wav", std::ios::binary) << "RIFF0000WAVEnothing here";
  std::string error;
  EXPECT_FALSE(devsim::ReadWav(dir + "/text.wav", &w, &error));
  EXPECT_NE(error.find("no format chunk"), std::string::npos) << error;
  EXPECT_FALSE(devsim::ReadWav(dir + "/missing.wav", &w, &error));
}

}  // namespace
