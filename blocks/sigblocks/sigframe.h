// The frame of the signal block package on the block framework: what the
// package keeps beside the framework's environment (logic levels, FFT
// tables), the base class of its blocks, its message box and the packet
// helpers its blocks share beyond the framework's.
#pragma once

#include <blockfw/block.h>
#include <host/acqblock.h>
#include <winplat/dialogproc.h>

#include <cstdarg>

// What the package keeps between calls beside the framework's environment.
struct CSigEnvironment {
  double dLogicLow;       // logic levels read at the global InitSim
  double dLogicHigh;
  double dLogicThreshold;
  HGLOBAL hSineTable;     // FFT twiddle tables, float32, for FftTableSize() values
  HGLOBAL hCosineTable;
};

CSigEnvironment& SigEnv();

// Loads the text string, formats it over the further arguments, loads the
// caption string and shows the message box; the box's result.
int ShowStringMessage(HWND owner, UINT type, UINT captionId, UINT textId, ...);

// The package's string and dialog identifiers.
enum : UINT {
  IDS_STOP = 350,
  IDS_ERROR = 1001,
  IDS_NEWER_HOST = 1004,
  IDS_ERROR_CONTROL = 1008,
  IDS_OVERFLOW = 1009,
  IDS_SYNTAX = 1010,
  IDS_PLAIN = 1011,
  IDS_POWER_OF_TWO = 1012,
  IDS_CENTRE_FREQUENCY = 1013,
  IDS_CUTOFF_FREQUENCY = 1014,
  IDS_CUTOFF_REFUSED = 1015,
  IDS_CUTOFF_TOO_SMALL = 1016,
  IDS_STAT_FIRST = 1171,  // .. 1185, the statistics function names
  IDS_TYPE_NAMES = 2000,  // long name of type 5000 + i at 2000 + 2 i, short name at 2001 + 2 i
};

// The base class of the signal blocks. A cycle runs when every connected
// pin below the host's counts is ready (not ready: ACQR_OK without running)
// and, but for the statistics block, every such pin is connected (else
// ACQR_UNCONNECTED); the global call (no host block) runs nothing: the
// package's run control (sigentry.cpp) asks SigCycleAdmitted.
class CSigBlock : public TOBlock {
 public:
  // The dialog resource of the block.
  virtual const char* DialogName() = 0;
  LONG_PTR Start() override { return 1; }
  LONG Process(TAcqSimFrame*) override { return 1; }
  LONG InitRun() override { return 1; }

  LONG fEdited = 0;  // 1 once the dialog was shown or the record read

 protected:
  // Copies the port text into the buffer and sets the pin counts from it.
  void WritePorts(char* buffer, const char* text);
};

// The readiness of a cycle of the host block: true when it runs, else
// false with the cycle's result (ACQR_OK: not ready, or no host block;
// ACQR_UNCONNECTED: a pin left open where openPins does not allow it).
bool SigCycleAdmitted(HWND hostBlock, bool openPins, const TAcqSimFrame* frame, LONG_PTR* result);

// Record head of the package: the length word (a per-class constant that
// stored layouts keep, not always the payload's length) and the version.
constexpr DWORD kSigRecordVersion = 401;

// The record of a block whose one field is its function code (length word 2).
LONG SaveFunctionRecord(HFILE file, SHORT nFunction);
void LoadFunctionRecord(HFILE file, SHORT& nFunction);

// Output slot 0 with as many values as input `index` holds, or the host's
// default packet size when that slot is empty or the index negative.
LONG AllocOutputPacket(TAcqSimFrame* frame, int index);
// The host's default packet size (ACQM_PACKETSIZEGET).
LONG HostPacketSize();

// Largest power of two not above n (1 for n of 0 or 1).
DWORD PowerOfTwoBelow(DWORD n);
