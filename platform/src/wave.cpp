// The wave functions: handles, buffer headers and their queues, over the
// devices the host installed. The rules are those callers rely on: a
// header is prepared before it is queued and unprepared only when it is no
// longer queued; a handle closes only with an empty queue; a reset gives
// every queued buffer back marked done.
#include <windows.h>

#include <winplat/mmsystem.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <set>

namespace {

// One open handle: its address is the value the caller gets as HWAVEIN or HWAVEOUT. The class
// takes no lock itself; the wave functions below use it while holding the state's lock.
class Stream final : public winplat::WaveStream {
 public:
  // Output runs from the start, so a written buffer can play at once; input waits for waveInStart.
  Stream(bool input, UINT id, const WAVEFORMATEX& format, winplat::WaveDevice* device)
      : m_input(input), m_id(id), m_format(format), m_device(device), m_running(!input) {}
  bool IsInput() const override { return m_input; }
  UINT DeviceId() const override { return m_id; }
  const WAVEFORMATEX& Format() const override { return m_format; }
  bool Running() const override { return m_running; }
  WAVEHDR* Front() const override { return m_queue.empty() ? nullptr : m_queue.front(); }
  size_t QueuedCount() const override { return m_queue.size(); }
  // Gives the oldest buffer back to the caller. WHDR_PREPARED is kept, so the same header can be
  // queued again without a new prepare call. An empty queue is left alone.
  void FinishFront() override {
    if (m_queue.empty()) return;
    WAVEHDR* h = m_queue.front();
    m_queue.pop_front();
    h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    h->lpNext = nullptr;
  }

  winplat::WaveDevice* Device() const { return m_device; }
  void SetRunning(bool on) { m_running = on; }
  // Clears the done mark of an earlier round, or a caller polling WHDR_DONE would take the buffer
  // for finished at once. Nothing is checked here: Enqueue has already refused unprepared and
  // already queued headers.
  void Queue(WAVEHDR* h) {
    h->dwFlags = (h->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    h->lpNext = nullptr;
    m_queue.push_back(h);
  }
  // Buffers come back in the order they were queued.
  void FinishAll() {
    while (!m_queue.empty()) FinishFront();
  }

 private:
  bool m_input;
  UINT m_id;
  // A copy, so the caller's format record may go away after the open call.
  WAVEFORMATEX m_format;
  // Not owned: closing the handle deletes the stream and leaves the device, which must outlive its
  // open streams.
  winplat::WaveDevice* m_device;
  bool m_running;
  // The caller's own headers, not copies. They must stay valid until they are marked done, since
  // FinishFront writes to them.
  std::deque<WAVEHDR*> m_queue;
};

// The lock covers the device list and the set of open streams. It is recursive, so a device that
// calls a wave function on the same thread from inside one of its own calls does not deadlock. The
// set is also the list of valid handles: a stream is in it from a successful open until its close.
struct WaveState {
  std::recursive_mutex lock;
  std::vector<winplat::WaveDevice*> devices;
  std::set<Stream*> open;
};

// Never deleted, so wave calls made during static destruction still find it.
WaveState& State() {
  static auto* state = new WaveState();
  return *state;
}

using Guard = std::lock_guard<std::recursive_mutex>;

// A device with an empty product name for a direction does not serve that direction. The caller
// holds the lock.
UINT CountDevices(bool input) {
  UINT n = 0;
  for (winplat::WaveDevice* d : State().devices) {
    if (d != nullptr && !d->ProductName(input).empty()) ++n;
  }
  return n;
}

// The device of an id for a direction; null when there is none.
winplat::WaveDevice* DeviceOf(UINT_PTR id, bool input) {
  auto& devices = State().devices;
  // The mapper stands for the first device in the list that serves the direction.
  if (id == WAVE_MAPPER) {
    for (winplat::WaveDevice* d : devices) {
      if (d != nullptr && !d->ProductName(input).empty()) return d;
    }
    return nullptr;
  }
  // An id is the position in the installed list, and a position holding null or a device without
  // this direction counts as no device.
  if (id >= devices.size()) return nullptr;
  winplat::WaveDevice* d = devices[id];
  return d != nullptr && !d->ProductName(input).empty() ? d : nullptr;
}

void CopyName(CHAR* field, const std::string& name) {
  // Clearing the whole field and copying at most MAXPNAMELEN - 1 characters keeps the name
  // terminated, however long it is.
  std::memset(field, 0, MAXPNAMELEN);
  std::memcpy(field, name.data(), std::min<size_t>(name.size(), MAXPNAMELEN - 1));
}

// The formats a device announces: every rate, channel count and width of
// the table, which the simulated devices all take.
constexpr DWORD kAllFormats = 0x00000fff;

// Serves both directions with one record: WAVEINCAPSA has the same layout as the beginning of
// WAVEOUTCAPSA, so the output record is filled and only the input's length is copied for input.
MMRESULT Caps(UINT_PTR id, bool input, void* record, UINT size) {
  if (record == nullptr) return MMSYSERR_INVALPARAM;
  Guard guard(State().lock);
  winplat::WaveDevice* d = DeviceOf(id, input);
  if (d == nullptr) return MMSYSERR_BADDEVICEID;
  WAVEOUTCAPSA caps{};
  caps.wMid = 1;
  caps.wPid = static_cast<WORD>(input ? 101 : 102);
  caps.vDriverVersion = 0x0100;
  CopyName(caps.szPname, d->ProductName(input));
  caps.dwFormats = kAllFormats;
  caps.wChannels = 2;
  UINT full = input ? sizeof(WAVEINCAPSA) : sizeof(WAVEOUTCAPSA);
  // A caller passing a smaller size gets just the first bytes of the record, and never more than
  // the record of its direction.
  std::memcpy(record, &caps, std::min(size, full));
  return MMSYSERR_NOERROR;
}

// The derived fields must agree with the basic ones: 16-bit stereo at 44100 needs a block align of
// 2 * 2 = 4 and 44100 * 4 = 176400 bytes per second.
bool PlainPcm(const WAVEFORMATEX& f) {
  return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
         (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) && f.nSamplesPerSec > 0 &&
         f.nBlockAlign == f.nChannels * (f.wBitsPerSample / 8) &&
         f.nAvgBytesPerSec == f.nSamplesPerSec * f.nBlockAlign;
}

// A template only because the two handle types differ. The device is looked up before the format
// is judged, so a bad id is reported even when the format is bad too.
template <class Handle>
MMRESULT Open(Handle* handle, bool input, UINT id, LPCWAVEFORMATEX format, DWORD flags) {
  if (format == nullptr) return MMSYSERR_INVALPARAM;
  // No callback of any kind is supported; callers learn of finished buffers from WHDR_DONE in the
  // header.
  if ((flags & CALLBACK_TYPEMASK) != CALLBACK_NULL) return MMSYSERR_NOTSUPPORTED;
  WaveState& s = State();
  Guard guard(s.lock);
  winplat::WaveDevice* d = DeviceOf(id, input);
  if (d == nullptr) return MMSYSERR_BADDEVICEID;
  if (!PlainPcm(*format)) return WAVERR_BADFORMAT;
  // A query ends before the handle is looked at, so it may pass a null one, and the device is not
  // opened.
  if (flags & WAVE_FORMAT_QUERY) return MMSYSERR_NOERROR;
  if (handle == nullptr) return MMSYSERR_INVALPARAM;
  UINT realId = id;
  // The stream keeps the device's real position instead of the mapper id. The search cannot miss,
  // as d came from this list under the same lock.
  if (id == WAVE_MAPPER) {
    realId = static_cast<UINT>(std::find(s.devices.begin(), s.devices.end(), d) - s.devices.begin());
  }
  // Held by the unique_ptr until the device agrees: if the device refuses, the stream is freed on
  // return and no handle was ever registered.
  auto stream = std::make_unique<Stream>(input, realId, *format, d);
  MMRESULT r = d->Open(*stream);
  if (r != MMSYSERR_NOERROR) return r;
  Stream* raw = stream.release();
  s.open.insert(raw);
  *handle = reinterpret_cast<Handle>(raw);
  return MMSYSERR_NOERROR;
}

// The stream of a handle of the direction; null when it is none.
Stream* Find(void* handle, bool input) {
  auto* s = static_cast<Stream*>(handle);
  // The set is searched before the pointer is followed, because a closed or made-up handle may
  // point to no stream at all. Only a member of the set may be asked for its direction.
  if (State().open.count(s) == 0 || s->IsInput() != input) return nullptr;
  return s;
}

MMRESULT Close(void* handle, bool input) {
  Guard guard(State().lock);
  Stream* s = Find(handle, input);
  if (s == nullptr) return MMSYSERR_INVALHANDLE;
  // A handle with queued buffers stays open; the caller resets it first or waits until the device
  // has finished them.
  if (s->QueuedCount() != 0) return WAVERR_STILLPLAYING;
  // The device is told while the stream still exists. After that the handle leaves the set, and
  // only then is the stream deleted.
  s->Device()->Close(*s);
  State().open.erase(s);
  delete s;
  return MMSYSERR_NOERROR;
}

// Only sets the flag that Enqueue asks for; no memory is locked or copied. Preparing twice does no
// harm.
MMRESULT Prepare(void* handle, bool input, LPWAVEHDR h, UINT size) {
  Guard guard(State().lock);
  if (Find(handle, input) == nullptr) return MMSYSERR_INVALHANDLE;
  if (h == nullptr || size < sizeof(WAVEHDR) || h->lpData == nullptr) return MMSYSERR_INVALPARAM;
  h->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT Unprepare(void* handle, bool input, LPWAVEHDR h, UINT size) {
  Guard guard(State().lock);
  if (Find(handle, input) == nullptr) return MMSYSERR_INVALHANDLE;
  if (h == nullptr || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  // While the header is queued the stream still holds a pointer to it, so the caller must not be
  // told that it can free it. A header that was never prepared passes and stays unprepared.
  if (h->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  h->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

// Shared by waveInAddBuffer and waveOutWrite. The checks run before anything is changed here, so a
// refused header keeps its flags and is not in the queue.
MMRESULT Enqueue(void* handle, bool input, LPWAVEHDR h, UINT size) {
  Guard guard(State().lock);
  Stream* s = Find(handle, input);
  if (s == nullptr) return MMSYSERR_INVALHANDLE;
  if (h == nullptr || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  if (!(h->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  // Keeps one header from standing in a queue twice.
  if (h->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  // The device can turn the buffer down before it is queued, and its result goes to the caller as
  // it is.
  if (MMRESULT refused = s->Device()->Accept(*s, h); refused != MMSYSERR_NOERROR) return refused;
  // waveInStop reads this count to tell whether the front buffer holds any sound, so a reused
  // header must start from zero.
  if (input) h->dwBytesRecorded = 0;
  s->Queue(h);
  // Called after queueing, so the device already sees the new buffer in the stream.
  s->Device()->Changed(*s);
  return MMSYSERR_NOERROR;
}

MMRESULT Reset(void* handle, bool input) {
  Guard guard(State().lock);
  Stream* s = Find(handle, input);
  if (s == nullptr) return MMSYSERR_INVALHANDLE;
  // Input stops and needs a new waveInStart; output keeps running, so the next waveOutWrite needs
  // no restart.
  if (input) s->SetRunning(false);
  s->FinishAll();
  s->Device()->Changed(*s);
  return MMSYSERR_NOERROR;
}

// The texts of the results, indexed by code.
const char* ErrorText(MMRESULT code) {
  switch (code) {
    case MMSYSERR_NOERROR: return "No error.";
    case MMSYSERR_ERROR: return "The sound device reported an unspecified error.";
    case MMSYSERR_BADDEVICEID: return "There is no sound device with this number.";
    case MMSYSERR_NOTENABLED: return "The sound driver is not enabled.";
    case MMSYSERR_ALLOCATED: return "The sound device is already in use by another program.";
    case MMSYSERR_INVALHANDLE: return "The handle of the sound device is not valid.";
    case MMSYSERR_NODRIVER: return "No sound driver is installed.";
    case MMSYSERR_NOMEM: return "There is not enough memory for the sound device.";
    case MMSYSERR_NOTSUPPORTED: return "The sound device does not support this function.";
    case MMSYSERR_BADERRNUM: return "The error number is not known.";
    case MMSYSERR_INVALFLAG: return "A flag passed to the sound device is not valid.";
    case MMSYSERR_INVALPARAM: return "A parameter passed to the sound device is not valid.";
    case MMSYSERR_HANDLEBUSY: return "The sound device is busy with another thread.";
    case WAVERR_BADFORMAT: return "The sound device does not support this wave format.";
    case WAVERR_STILLPLAYING: return "The sound device is still playing or recording this buffer.";
    case WAVERR_UNPREPARED: return "The wave buffer was not prepared.";
    case WAVERR_SYNC: return "The sound device works only synchronously.";
    // GetErrorText turns this null into MMSYSERR_BADERRNUM and an empty text.
    default: return nullptr;
  }
}

MMRESULT GetErrorText(MMRESULT code, LPSTR text, UINT size) {
  if (text == nullptr || size == 0) return MMSYSERR_INVALPARAM;
  const char* t = ErrorText(code);
  if (t == nullptr) {
    text[0] = '\0';
    return MMSYSERR_BADERRNUM;
  }
  // A text too long for the buffer is cut and still terminated: with size 4, "No error." becomes
  // "No " and a NUL.
  size_t n = std::min<size_t>(std::strlen(t), size - 1);
  std::memcpy(text, t, n);
  text[n] = '\0';
  return MMSYSERR_NOERROR;
}

}  // namespace

namespace winplat {

// The pointers are copied and ownership stays with the host. Streams already open keep the device
// they were opened with.
void SetWaveDevices(const std::vector<WaveDevice*>& devices) {
  Guard guard(State().lock);
  State().devices = devices;
}

size_t OpenWaveHandles() {
  Guard guard(State().lock);
  return State().open.size();
}

}  // namespace winplat

extern "C" {

UINT WINAPI waveInGetNumDevs(void) {
  // Locked here because CountDevices takes no lock itself.
  Guard guard(State().lock);
  return CountDevices(true);
}

UINT WINAPI waveOutGetNumDevs(void) {
  Guard guard(State().lock);
  return CountDevices(false);
}

MMRESULT WINAPI waveInGetDevCapsA(UINT_PTR id, LPWAVEINCAPSA caps, UINT size) { return Caps(id, true, caps, size); }
MMRESULT WINAPI waveOutGetDevCapsA(UINT_PTR id, LPWAVEOUTCAPSA caps, UINT size) {
  return Caps(id, false, caps, size);
}

MMRESULT WINAPI waveInGetErrorTextA(MMRESULT code, LPSTR text, UINT size) { return GetErrorText(code, text, size); }
MMRESULT WINAPI waveOutGetErrorTextA(MMRESULT code, LPSTR text, UINT size) { return GetErrorText(code, text, size); }

// The callback and instance arguments are unnamed because Open refuses every callback type except
// CALLBACK_NULL.
MMRESULT WINAPI waveInOpen(LPHWAVEIN handle, UINT id, LPCWAVEFORMATEX format, DWORD_PTR, DWORD_PTR, DWORD flags) {
  return Open(handle, true, id, format, flags);
}
MMRESULT WINAPI waveOutOpen(LPHWAVEOUT handle, UINT id, LPCWAVEFORMATEX format, DWORD_PTR, DWORD_PTR, DWORD flags) {
  return Open(handle, false, id, format, flags);
}

MMRESULT WINAPI waveInClose(HWAVEIN h) { return Close(h, true); }
MMRESULT WINAPI waveOutClose(HWAVEOUT h) { return Close(h, false); }

MMRESULT WINAPI waveInPrepareHeader(HWAVEIN h, LPWAVEHDR hdr, UINT size) { return Prepare(h, true, hdr, size); }
MMRESULT WINAPI waveOutPrepareHeader(HWAVEOUT h, LPWAVEHDR hdr, UINT size) { return Prepare(h, false, hdr, size); }
MMRESULT WINAPI waveInUnprepareHeader(HWAVEIN h, LPWAVEHDR hdr, UINT size) { return Unprepare(h, true, hdr, size); }
MMRESULT WINAPI waveOutUnprepareHeader(HWAVEOUT h, LPWAVEHDR hdr, UINT size) {
  return Unprepare(h, false, hdr, size);
}

MMRESULT WINAPI waveInAddBuffer(HWAVEIN h, LPWAVEHDR hdr, UINT size) { return Enqueue(h, true, hdr, size); }
MMRESULT WINAPI waveOutWrite(HWAVEOUT h, LPWAVEHDR hdr, UINT size) { return Enqueue(h, false, hdr, size); }

MMRESULT WINAPI waveInStart(HWAVEIN h) {
  Guard guard(State().lock);
  Stream* s = Find(h, true);
  if (s == nullptr) return MMSYSERR_INVALHANDLE;
  // Buffers may be queued before or after the start; the Changed call lets the device take up
  // those already waiting.
  s->SetRunning(true);
  s->Device()->Changed(*s);
  return MMSYSERR_NOERROR;
}

// Stops capturing; a buffer already partly filled is given back done.
MMRESULT WINAPI waveInStop(HWAVEIN h) {
  Guard guard(State().lock);
  Stream* s = Find(h, true);
  if (s == nullptr) return MMSYSERR_INVALHANDLE;
  s->SetRunning(false);
  // An empty front buffer and those behind it stay queued for the next waveInStart. waveInReset,
  // in contrast, gives all of them back.
  if (WAVEHDR* front = s->Front(); front != nullptr && front->dwBytesRecorded > 0) s->FinishFront();
  s->Device()->Changed(*s);
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveInReset(HWAVEIN h) { return Reset(h, true); }
MMRESULT WINAPI waveOutReset(HWAVEOUT h) { return Reset(h, false); }

}  // extern "C"
