// The multimedia wave interface (winmm): wave input and output devices
// under their Windows names, with the device capability records, the
// buffer header and the MMSYSERR / WAVERR results.
//
// On this machine the devices are not the sound card's: the host installs
// the devices behind the functions (winplat::SetWaveDevices; devsim/sound
// has a simulated one). Without any, both directions have 0 devices.
// Devices are opened without a callback and polled: a capture buffer is
// full when its dwBytesRecorded equals dwBufferLength, an output buffer is
// played when its dwFlags holds WHDR_DONE. The functions are meant for one
// thread, the host's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#ifndef WINPLAT_API
#define WINPLAT_API __attribute__((visibility("default")))
#endif

typedef UINT MMRESULT;
typedef UINT MMVERSION;
struct HWAVEIN__;
struct HWAVEOUT__;
typedef HWAVEIN__* HWAVEIN;
typedef HWAVEOUT__* HWAVEOUT;
typedef HWAVEIN* LPHWAVEIN;
typedef HWAVEOUT* LPHWAVEOUT;

// Results, unsigned as MMRESULT (the timer functions of <winplat/thread.h>
// share the first and the invalid-parameter one).
#undef MMSYSERR_NOERROR
#define MMSYSERR_NOERROR 0u
#define MMSYSERR_ERROR 1u
#define MMSYSERR_BADDEVICEID 2u
#define MMSYSERR_NOTENABLED 3u
#define MMSYSERR_ALLOCATED 4u
#define MMSYSERR_INVALHANDLE 5u
#define MMSYSERR_NODRIVER 6u
#define MMSYSERR_NOMEM 7u
#define MMSYSERR_NOTSUPPORTED 8u
#define MMSYSERR_BADERRNUM 9u
#define MMSYSERR_INVALFLAG 10u
#undef MMSYSERR_INVALPARAM
#define MMSYSERR_INVALPARAM 11u
#define MMSYSERR_HANDLEBUSY 12u
#define MMSYSERR_LASTERROR 12u
#define WAVERR_BASE 32u
#define WAVERR_BADFORMAT 32u
#define WAVERR_STILLPLAYING 33u
#define WAVERR_UNPREPARED 34u
#define WAVERR_SYNC 35u
#define WAVERR_LASTERROR 35u

constexpr UINT WAVE_MAPPER = static_cast<UINT>(-1);
constexpr WORD WAVE_FORMAT_PCM = 1;
constexpr WORD WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

// waveInOpen / waveOutOpen flags.
enum : DWORD {
  CALLBACK_NULL = 0x00000000,
  WAVE_FORMAT_QUERY = 0x0001,
  WAVE_ALLOWSYNC = 0x0002,
  CALLBACK_WINDOW = 0x00010000,
  CALLBACK_THREAD = 0x00020000,
  CALLBACK_FUNCTION = 0x00030000,
  CALLBACK_EVENT = 0x00050000,
  CALLBACK_TYPEMASK = 0x00070000,
};

// WAVEHDR dwFlags.
enum : DWORD {
  WHDR_DONE = 0x00000001,
  WHDR_PREPARED = 0x00000002,
  WHDR_BEGINLOOP = 0x00000004,
  WHDR_ENDLOOP = 0x00000008,
  WHDR_INQUEUE = 0x00000010,
};

// Global memory shared with the sound driver (the wave buffers); no
// effect here beyond the name.
#ifndef GMEM_SHARE
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE GMEM_SHARE
#endif

constexpr UINT MAXPNAMELEN = 32;
constexpr UINT MAXERRORLENGTH = 256;

#pragma pack(push, 1)
struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX is 18 bytes");
typedef WAVEFORMATEX* LPWAVEFORMATEX;
typedef const WAVEFORMATEX* LPCWAVEFORMATEX;

struct WAVEHDR {
  LPSTR lpData;
  DWORD dwBufferLength;
  DWORD dwBytesRecorded;
  DWORD_PTR dwUser;
  DWORD dwFlags;
  DWORD dwLoops;
  WAVEHDR* lpNext;
  DWORD_PTR reserved;
};
typedef WAVEHDR* LPWAVEHDR;

struct WAVEINCAPSA {
  WORD wMid;
  WORD wPid;
  MMVERSION vDriverVersion;
  CHAR szPname[MAXPNAMELEN];
  DWORD dwFormats;
  WORD wChannels;
  WORD wReserved1;
};
typedef WAVEINCAPSA* LPWAVEINCAPSA;

struct WAVEOUTCAPSA {
  WORD wMid;
  WORD wPid;
  MMVERSION vDriverVersion;
  CHAR szPname[MAXPNAMELEN];
  DWORD dwFormats;
  WORD wChannels;
  WORD wReserved1;
  DWORD dwSupport;
};
typedef WAVEOUTCAPSA* LPWAVEOUTCAPSA;

static_assert(sizeof(WAVEINCAPSA) == 48, "WAVEINCAPSA is 48 bytes");
static_assert(sizeof(WAVEOUTCAPSA) == 52, "WAVEOUTCAPSA is 52 bytes");
static_assert(offsetof(WAVEOUTCAPSA, szPname) == 8, "product name at 8");
#if UINTPTR_MAX > 0xffffffffu
static_assert(sizeof(WAVEHDR) == 48, "WAVEHDR is 48 bytes in x86-64 code");
static_assert(offsetof(WAVEHDR, dwFlags) == 24, "WAVEHDR flags at 24");
#else
static_assert(sizeof(WAVEHDR) == 32, "WAVEHDR is 32 bytes in 32-bit code");
#endif

// Formats bits of dwFormats (11, 22 and 44 kHz; mono or stereo; 8 or 16 bit).
enum : DWORD {
  WAVE_FORMAT_1M08 = 0x00000001,
  WAVE_FORMAT_1S08 = 0x00000002,
  WAVE_FORMAT_1M16 = 0x00000004,
  WAVE_FORMAT_1S16 = 0x00000008,
  WAVE_FORMAT_2M08 = 0x00000010,
  WAVE_FORMAT_2S08 = 0x00000020,
  WAVE_FORMAT_2M16 = 0x00000040,
  WAVE_FORMAT_2S16 = 0x00000080,
  WAVE_FORMAT_4M08 = 0x00000100,
  WAVE_FORMAT_4S08 = 0x00000200,
  WAVE_FORMAT_4M16 = 0x00000400,
  WAVE_FORMAT_4S16 = 0x00000800,
};

extern "C" {
WINPLAT_API UINT WINAPI waveInGetNumDevs(void);
WINPLAT_API MMRESULT WINAPI waveInGetDevCapsA(UINT_PTR uDeviceID, LPWAVEINCAPSA pwic, UINT cbwic);
WINPLAT_API MMRESULT WINAPI waveInGetErrorTextA(MMRESULT mmrError, LPSTR pszText, UINT cchText);
WINPLAT_API MMRESULT WINAPI waveInOpen(LPHWAVEIN phwi, UINT uDeviceID, LPCWAVEFORMATEX pwfx, DWORD_PTR dwCallback,
                                       DWORD_PTR dwInstance, DWORD fdwOpen);
WINPLAT_API MMRESULT WINAPI waveInClose(HWAVEIN hwi);
WINPLAT_API MMRESULT WINAPI waveInPrepareHeader(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh);
WINPLAT_API MMRESULT WINAPI waveInUnprepareHeader(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh);
WINPLAT_API MMRESULT WINAPI waveInAddBuffer(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh);
WINPLAT_API MMRESULT WINAPI waveInStart(HWAVEIN hwi);
WINPLAT_API MMRESULT WINAPI waveInStop(HWAVEIN hwi);
WINPLAT_API MMRESULT WINAPI waveInReset(HWAVEIN hwi);

WINPLAT_API UINT WINAPI waveOutGetNumDevs(void);
WINPLAT_API MMRESULT WINAPI waveOutGetDevCapsA(UINT_PTR uDeviceID, LPWAVEOUTCAPSA pwoc, UINT cbwoc);
WINPLAT_API MMRESULT WINAPI waveOutGetErrorTextA(MMRESULT mmrError, LPSTR pszText, UINT cchText);
WINPLAT_API MMRESULT WINAPI waveOutOpen(LPHWAVEOUT phwo, UINT uDeviceID, LPCWAVEFORMATEX pwfx, DWORD_PTR dwCallback,
                                        DWORD_PTR dwInstance, DWORD fdwOpen);
WINPLAT_API MMRESULT WINAPI waveOutClose(HWAVEOUT hwo);
WINPLAT_API MMRESULT WINAPI waveOutPrepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh);
WINPLAT_API MMRESULT WINAPI waveOutUnprepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh);
WINPLAT_API MMRESULT WINAPI waveOutWrite(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh);
WINPLAT_API MMRESULT WINAPI waveOutReset(HWAVEOUT hwo);
}

#define waveInGetDevCaps waveInGetDevCapsA
#define waveOutGetDevCaps waveOutGetDevCapsA
#define waveInGetErrorText waveInGetErrorTextA
#define waveOutGetErrorText waveOutGetErrorTextA

namespace winplat {

// An open wave handle as the device behind it sees it: its direction and
// format, whether it runs, and its queue of buffers in the order they were
// added (input) or written (output).
class WINPLAT_API WaveStream {
 public:
  virtual ~WaveStream() = default;
  virtual bool IsInput() const = 0;
  virtual UINT DeviceId() const = 0;
  virtual const WAVEFORMATEX& Format() const = 0;
  // Input: between waveInStart and waveInStop / waveInReset. Output: always
  // while open (the wave functions here have no pause).
  virtual bool Running() const = 0;
  // The first queued buffer, null when the queue is empty.
  virtual WAVEHDR* Front() const = 0;
  virtual size_t QueuedCount() const = 0;
  // The first buffer is finished: it leaves the queue marked WHDR_DONE.
  virtual void FinishFront() = 0;
};

// A sound device behind the wave functions. Product names are the
// capability records' (at most 31 characters shown); an empty name means
// the device has no such direction.
class WaveDevice {
 public:
  virtual ~WaveDevice() = default;
  virtual std::string ProductName(bool input) const = 0;
  // A stream opens: MMSYSERR_NOERROR, or why not (WAVERR_BADFORMAT,
  // MMSYSERR_ALLOCATED, ...).
  virtual MMRESULT Open(WaveStream& stream) = 0;
  // A buffer is about to be added (input) or written (output): the device
  // may refuse it with a result (it then stays out of the queue).
  virtual MMRESULT Accept(WaveStream& /*stream*/, WAVEHDR* /*header*/) { return MMSYSERR_NOERROR; }
  // Its queue or state changed: a buffer was added or written, the input
  // started or stopped.
  virtual void Changed(WaveStream& stream) = 0;
  // The stream closes (its queue is empty).
  virtual void Close(WaveStream& stream) = 0;
};

// Installs the devices; a device's place in the list is its device id in
// both directions. An empty list uninstalls. The caller keeps a device
// alive while it is installed or a handle opened on it is still open.
WINPLAT_API void SetWaveDevices(const std::vector<WaveDevice*>& devices);
// Open wave handles of both directions (a test's check that a run closed
// everything it opened).
WINPLAT_API size_t OpenWaveHandles();

}  // namespace winplat
