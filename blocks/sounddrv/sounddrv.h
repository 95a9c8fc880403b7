// The frame of the sound block package: the environment record, the sound
// device table, the application object that owns it, the block base class
// with its virtual operations and the error model every block shares.
#pragma once

#include <afxwin.h>
#include <host/acqblock.h>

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

// What the host handed over.
struct TOSoundEnv {
  HINSTANCE hInstance = nullptr;  // the module (application object's start-up)
  HWND hHostWindow = nullptr;     // SetInit kind 1: receiver of every ACQM_ message
  HWND hDialogParent = nullptr;   // hMsgrMainWindowGet, fetched before each error box
  LONG nMenuBase = 0;             // SetInit kind 2; kept, unused
  LONG nHostVersion = 0;          // SetInit kind 1
};
TOSoundEnv& SoundEnv();

LRESULT SendHostMessage(UINT message, WPARAM wParam, LPARAM lParam);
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

// The application object: keeps the module instance and the device table.
class TOBlock_DevExpl : public CWinApp {
 public:
  BOOL InitInstance() override;
  int ExitInstance() override;
  // Builds the table when there is none; 1.
  virtual LONG EnumerateDevices();
  void ForgetDevices() { m_devices.clear(); }
  std::vector<TOSoundDevice>& Devices() { return m_devices; }

 private:
  std::vector<TOSoundDevice> m_devices;
};
TOBlock_DevExpl& SoundApp();
// The table entry of a device index; null beyond the table.
TOSoundDevice* DeviceEntry(UINT index);
// Whether the table's first entry is the virtual board.
bool VirtualBoard();

// The block base class. The exports reach a block through these slots.
class TOBlock : public CObject {
 public:
  TOBlock() = default;
  ~TOBlock() override = default;
  TOBlock(const TOBlock&) = delete;
  TOBlock& operator=(const TOBlock&) = delete;

  // Writes the port text into a 128-character buffer and sets the pin counts.
  virtual void PortInfo(char* buffer) = 0;
  // GetInfo item 11.
  virtual LONG_PTR InfoValue(LONG_PTR /*extra*/) { return 0; }
  // The block's modal dialog; 0.
  virtual LONG EditParameters() = 0;
  virtual LONG SaveRecord(HFILE /*file*/) { return 1; }
  virtual LONG LoadRecord(HFILE /*file*/) { return 1; }
  virtual LONG Start() { return 0; }
  virtual LONG InitRun() { return 0; }
  virtual LONG Process(TAcqSimFrame* /*frame*/) { return 0; }
  virtual LONG RemoteControl(HGLOBAL /*request*/, HGLOBAL /*value*/, WORD /*code*/) { return 0; }
  virtual LONG Stop() { return 1; }
  // Shows the last error when there is one; 1.
  virtual LONG ErrorShow();

  // Every input slot below the input count holds a packet and every output
  // slot below the output count is empty.
  BOOL InputsReady(const TAcqSimFrame* frame) const;
  // ACQM_PINCONNECTION for every pin; true (and the connected flag) when
  // all are connected.
  bool CheckConnections();

  void SetPortCounts(SHORT inputs, SHORT outputs) {
    m_nInputs = inputs;
    m_nOutputs = outputs;
  }
  HWND HostBlock() const { return m_hHostBlock; }
  void SetHostBlock(HWND id) { m_hHostBlock = id; }
  LONG ErrorCode() const { return m_nError; }
  void ClearError() {
    m_nError = 0;
    m_sErrorText.clear();
  }
  const std::string& ErrorText() const { return m_sErrorText; }
  LONG Connected() const { return m_nConnected; }

  static TOBlock* FromHandle(ACQBLOCK handle) { return reinterpret_cast<TOBlock*>(handle); }
  static ACQBLOCK ToHandle(TOBlock* block) { return reinterpret_cast<ACQBLOCK>(block); }

 protected:
  // The error model: a failing wave call's code and its text (the device's
  // display name for the direction, a line feed, the platform's text; at
  // most 255 characters). True when the call succeeded.
  bool WaveResult(MMRESULT result, UINT device, bool input);

  HWND m_hHostBlock = nullptr;
  SHORT m_nInputs = 0;
  SHORT m_nOutputs = 0;
  LONG m_nConnected = 0;
  LONG m_nError = 0;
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
