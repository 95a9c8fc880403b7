// The frame of the sound block package on the block framework: the sound
// device table, the error model both blocks share and their common
// parameters.
#pragma once

#include <afxwin.h>
#include <blockfw/block.h>

#include <memory>
#include <string>
#include <vector>

namespace sound {

constexpr LONG kInputType = 5000;
constexpr LONG kOutputType = 5001;
constexpr DWORD kRecordVersion = 102;

// The package's strings.
enum : UINT {
  IDS_ANALOG_OUT = 1,
  IDS_ANALOG_IN = 2,
  IDS_BLOCK = 3,
  IDS_DEVICE = 4,
  IDS_WRONG_RANGE = 5,
  IDS_MAX_BELOW_MIN = 6,
  IDS_IN_ERROR = 7,
  IDS_OUT_ERROR = 8,
  IDS_RANGE_NOT_POSITIVE = 9,
  IDS_VIRTUAL_BOARD = 10,
};

// A string of the package's table.
std::string LoadText(UINT id);
// hostplug's nKelHelpShow, bound at run time; -10 when hostplug or the
// function is missing.
LONG HelpShow(HWND window, LONG context, const char* baseName);

// One entry of the sound device table.
struct TOSoundDevice {
  std::string sInputName;   // "DEVICE_i : product"
  std::string sOutputName;
  UINT nIndex = 0;
  HWAVEIN hWaveIn = nullptr;
  WAVEINCAPSA inCaps{};
  HWAVEOUT hWaveOut = nullptr;
  WAVEOUTCAPSA outCaps{};
  LONG bVirtualBoard = 0;  // 1 only in the single entry of a machine without output devices
};

// The sound device table of the module: built when a block or the global
// InitSim first needs it, forgotten by SetInit kind 1.
std::vector<TOSoundDevice>& Devices();
// Builds the table when there is none; 1.
LONG EnumerateDevices();
void ForgetDevices();
// The table entry of a device index; null beyond the table.
TOSoundDevice* DeviceEntry(UINT index);
// Whether the table's first entry is the virtual board.
bool VirtualBoard();

// What both sound blocks add to the framework's block: the value of
// GetInfo item 11 and the error model, a failing wave call's code (the
// block's error code, which Starten refuses to run with) and its text.
class TOSoundBlock : public ::TOBlock {
 public:
  TOSoundBlock() = default;
  TOSoundBlock(const TOSoundBlock&) = delete;
  TOSoundBlock& operator=(const TOSoundBlock&) = delete;

  // GetInfo item 11.
  virtual LONG_PTR InfoValue(LONG_PTR /*extra*/) { return 0; }
  // Shows the last error when there is one (lErrorShow).
  void ErrorShow();

  void ClearError() {
    m_nError = 0;
    m_sErrorText.clear();
  }
  const std::string& ErrorText() const { return m_sErrorText; }

 protected:
  // A failing wave call's code and its text (the device's display name for
  // the direction, a line feed, the platform's text; at most 255
  // characters). True when the call succeeded.
  bool WaveResult(MMRESULT result, UINT device, bool input);

  std::string m_sErrorText;
};

// The parameters both blocks share, in the order of their records.
struct TOSoundFormat {
  WORD nDevice = 0;
  SHORT nResolution = 16;
  LONG lRate = 11025;
  LONG lChannels = 1;
  LONG lBytesPerFrame = 2;
  LONG lBytesPerSample = 2;
  double dMinimum = -5.0;
  double dMaximum = 5.0;
  double dRange = 10.0;
  LONG lExtBufferSize = 65536;
  SHORT nExtBuffer = 0;

  // The wave format of the parameters (PCM).
  WAVEFORMATEX WaveFormat() const;
  // Resolution 8 or 16 sets the bytes per sample; either way the bytes per
  // frame follow.
  void SetResolution(SHORT bits);
  void SetChannels(LONG channels);
};

// A global-memory block allocated and locked together.
struct TOLockedBlock {
  HGLOBAL handle = nullptr;
  void* address = nullptr;
  bool Allocate(UINT flags, SIZE_T bytes);
  void Free();
};

}  // namespace sound
