// The frame of the sound package: texts, help, the device table and the
// error model of its blocks.
#include <blockfw/params.h>
#include <host/hostplug.h>

#include <cstring>

#include "soundblocks.h"

namespace sound {

// Supplies what both sound blocks build on, with the vector behind Devices() as the shared state:
// EnumerateDevices fills it, DeviceEntry and VirtualBoard read it, ForgetDevices empties it.
// WaveResult turns a failing wave call into a code and a text that ErrorShow displays later.
// TOSoundFormat keeps its frame size in step with channels and resolution, and AddFormatParams
// opens the same fields to access by name, with checks on some of them. Texts come from the string
// table, cut at 255 characters and empty for an unknown id.
std::string LoadText(UINT id) {
  char text[256] = "";
  LoadStringA(BlockEnv().Instance(), id, text, sizeof text);
  return text;
}

LONG HelpShow(HWND window, LONG context, const char* baseName) {
  HMODULE plug = LoadLibraryA("hostplug.dll");
  if (plug == nullptr) return -10;
  // The function is found by its ordinal, and decltype ties the pointer to the declared signature,
  // so a changed declaration shows up at the call.
  auto show = reinterpret_cast<decltype(&nKelHelpShow)>(
      reinterpret_cast<void (*)()>(GetProcAddress(plug, MAKEINTRESOURCE(kKelHelpShowOrdinal))));
  LONG result = show != nullptr ? show(window, 0, context, baseName, 0) : -10;
  // Released only after the call has returned, since the function's code may be unloaded here.
  FreeLibrary(plug);
  return result;
}

// ---------------------------------------------------------------------------
// The device table, an object of the module: it goes with the module.

std::vector<TOSoundDevice>& Devices() {
  static std::vector<TOSoundDevice> devices;
  return devices;
}

void ForgetDevices() { Devices().clear(); }

LONG EnumerateDevices() {
  std::vector<TOSoundDevice>& devices = Devices();
  // An empty table means not built yet. That is why a machine without output devices still gets
  // one entry: with none, each call would start over.
  if (!devices.empty()) return 1;
  // The count of output devices sets the length of the table, and input i shares the entry of
  // output i. With two outputs and one input, entry 1 has a full output name but only "DEVICE_1 :
  // " as its input name.
  UINT n = waveOutGetNumDevs();
  if (n == 0) {
    TOSoundDevice d;
    d.bVirtualBoard = 1;
    d.sInputName = d.sOutputName = "DEVICE_0 : " + LoadText(IDS_VIRTUAL_BOARD);
    devices.push_back(d);
    return 1;
  }
  for (UINT i = 0; i < n; ++i) {
    TOSoundDevice d;
    d.nIndex = i;
    waveOutGetDevCapsA(i, &d.outCaps, sizeof d.outCaps);
    // An index without an input device keeps an empty product name.
    waveInGetDevCapsA(i, &d.inCaps, sizeof d.inCaps);
    std::string prefix = "DEVICE_" + std::to_string(i) + " : ";
    // strnlen stops at the end of the field even if a product name fills it without a terminator.
    d.sOutputName = prefix + std::string(d.outCaps.szPname, strnlen(d.outCaps.szPname, MAXPNAMELEN));
    d.sInputName = prefix + std::string(d.inCaps.szPname, strnlen(d.inCaps.szPname, MAXPNAMELEN));
    devices.push_back(d);
  }
  return 1;
}

// The pointer is good only until the table is cleared or rebuilt, so it should be used at once and
// not kept.
TOSoundDevice* DeviceEntry(UINT index) {
  auto& devices = Devices();
  return index < devices.size() ? &devices[index] : nullptr;
}

// Also false while the table is empty, so the answer counts only after EnumerateDevices.
bool VirtualBoard() {
  auto& devices = Devices();
  return !devices.empty() && devices.front().bVirtualBoard != 0;
}

// ---------------------------------------------------------------------------
// The error model.

void TOSoundBlock::ErrorShow() {
  if (m_nError == 0) return;
  // With a null caption Windows puts its own default error title on the box.
  MessageBoxA(BlockEnv().MainWindow(), m_sErrorText.c_str(), nullptr, MB_ICONERROR);
}

// Success leaves an earlier error in place; only ClearError removes it. After several calls the
// code and text are those of the last failure.
bool TOSoundBlock::WaveResult(MMRESULT result, UINT device, bool input) {
  if (result == MMSYSERR_NOERROR) return true;
  m_nError = static_cast<LONG>(result);
  char text[MAXERRORLENGTH] = "";
  if (input) {
    waveInGetErrorTextA(result, text, sizeof text);
  } else {
    waveOutGetErrorTextA(result, text, sizeof text);
  }
  const TOSoundDevice* d = DeviceEntry(device);
  // A device beyond the table is named by its number alone: with two entries, device 7 becomes
  // "DEVICE_7".
  std::string name = d != nullptr ? (input ? d->sInputName : d->sOutputName) : "DEVICE_" + std::to_string(device);
  m_sErrorText = name + "\n" + text;
  if (m_sErrorText.size() > 255) m_sErrorText.resize(255);
  return false;
}

// ---------------------------------------------------------------------------

WAVEFORMATEX TOSoundFormat::WaveFormat() const {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = static_cast<WORD>(lChannels);
  f.nSamplesPerSec = static_cast<DWORD>(lRate);
  // PCM needs this to equal the rate times nBlockAlign, which holds while lBytesPerFrame is kept
  // by the setters. Stereo with 16 bits has frames of 4 bytes, so 44100 Hz gives 176400 bytes a
  // second.
  f.nAvgBytesPerSec = static_cast<DWORD>(lRate) * static_cast<DWORD>(lBytesPerFrame);
  f.nBlockAlign = static_cast<WORD>(lChannels * lBytesPerSample);
  f.wBitsPerSample = static_cast<WORD>(nResolution);
  f.cbSize = 0;
  return f;
}

void TOSoundFormat::SetResolution(SHORT bits) {
  nResolution = bits;
  if (bits == 8) lBytesPerSample = 1;
  if (bits == 16) lBytesPerSample = 2;
  // Both setters recompute the frame from the current values, so their order does not matter: 8
  // bits and 2 channels end at 2 bytes either way.
  lBytesPerFrame = lBytesPerSample * lChannels;
}

void TOSoundFormat::SetChannels(LONG channels) {
  lChannels = channels;
  lBytesPerFrame = lBytesPerSample * lChannels;
}

// Afterwards handle and address are both set or both null. The old handle is overwritten, so a
// block in use has to go through Free first.
bool TOLockedBlock::Allocate(UINT flags, SIZE_T bytes) {
  handle = GlobalAlloc(flags, bytes);
  address = handle != nullptr ? GlobalLock(handle) : nullptr;
  if (address == nullptr && handle != nullptr) {
    GlobalFree(handle);
    handle = nullptr;
  }
  return address != nullptr;
}

// Does nothing without a handle, so it may be called twice or after a failed Allocate.
void TOLockedBlock::Free() {
  if (handle == nullptr) return;
  GlobalUnlock(handle);
  GlobalFree(handle);
  handle = nullptr;
  address = nullptr;
}

// The accessors keep a reference to the format, so it has to outlive the list. A set that returns
// false has changed nothing.
void AddFormatParams(TOParamList& list, TOSoundFormat& f) {
  list.SetCaseSensitive(true);
  // A set takes what opening the wave device takes: a rate above 0, and 8
  // or 16 bits a sample (the 16 bits the protocol hands over).
  list.AddLong("PKFREQUENCE", [&f] { return f.lRate; },
               [&f](LONG v) {
                 if (v <= 0) return false;
                 f.lRate = v;
                 return true;
               });
  list.AddLong("PKRESOLUTION", [&f] { return static_cast<LONG>(f.nResolution); },
               [&f](LONG v) {
                 // Cut to 16 bits before the test, so 65544 counts as 8.
                 const SHORT bits = static_cast<SHORT>(v);
                 if (bits != 8 && bits != 16) return false;
                 f.SetResolution(bits);
                 return true;
               });
  list.AddLong("PKDEVICE", [&f] { return static_cast<LONG>(f.nDevice); },
               [&f](LONG v) {
                 // The table is not consulted: -1 is stored as 65535 and reads back as that, and
                 // DeviceEntry has no entry for it.
                 f.nDevice = static_cast<WORD>(static_cast<SHORT>(v));
                 return true;
               });
  // A wave device records mono or stereo; any other count would reach the
  // frame size unchecked.
  list.AddLong("PKNROFCHANNELS", [&f] { return f.lChannels; },
               [&f](LONG v) {
                 if (v < 1 || v > 2) return false;
                 f.SetChannels(v);
                 return true;
               });
  // A range must stay above zero: the conversions divide by it.
  list.AddDouble("PKMINVALUE", [&f] { return f.dMinimum; },
                 [&f](double v) {
                   // Written as a negation so that NaN is refused too. Each limit is tested
                   // against the other's current value, so order matters: to go from -5..5 to
                   // 10..20 the maximum has to be set first, because a minimum of 10 fails against
                   // 5.
                   if (!(v < f.dMaximum)) return false;
                   f.dMinimum = v;
                   f.dRange = f.dMaximum - f.dMinimum;
                   return true;
                 });
  list.AddDouble("PKMAXVALUE", [&f] { return f.dMaximum; },
                 [&f](double v) {
                   if (!(v > f.dMinimum)) return false;
                   f.dMaximum = v;
                   f.dRange = f.dMaximum - f.dMinimum;
                   return true;
                 });
  list.AddLong("PKEXTBUFFER", [&f] { return static_cast<LONG>(f.nExtBuffer); },
               [&f](LONG v) {
                 f.nExtBuffer = static_cast<SHORT>(v);
                 return true;
               });
  list.AddLong("PKEXTBUFFERSIZE", [&f] { return f.lExtBufferSize; },
               [&f](LONG v) {
                 f.lExtBufferSize = v;
                 return true;
               });
}

}  // namespace sound
