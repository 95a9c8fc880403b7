// The simulated EDAS units behind NPCI_W32.so: what tests and the
// command-line host set and read besides the vendor library's own calls.
//
// Every unit answers at any EDAS IP address except an empty one and
// "0.0.0.0". Analog inputs deliver SignalVolts, digital ports DigitalWord;
// outputs, locks, the rate generator and the trigger are recorded per unit.
#pragma once

#include <npci/npci_w32.h>

#include <string>
#include <vector>

#define EDASSIM_API __attribute__((visibility("default")))

namespace edassim {

// Volts of analog channel c (0..15) at scan k (from 0, counted per kind of
// read: single reads and high-speed reads each have their own count): a
// saw-tooth from -5 V rising 0.1 V a scan over 97 scans, shifted 0.25 V a
// channel. The period is no packet size a test uses, so a packet delivered
// twice or out of turn breaks the saw-tooth.
inline double SignalVolts(int channel, long scan) { return -5.0 + 0.1 * (scan % 97) + 0.25 * channel; }
// Word of digital port p at its n-th read (from 0).
inline WORD DigitalWord(int port, long read) { return static_cast<WORD>((0x35 + 0x10 * port + 3 * read) & 0xFF); }

struct AnalogOutWrite {
  std::vector<SHORT> words;  // the first words of the buffer (channel 0 even, channel 1 odd)
};
struct DigitalOutWrite {
  WORD port;
  WORD data;
};
struct LockCall {
  LONG kind, index, lock;
};

struct UnitState {
  std::string edasIp, clientIp;
  bool sessionOpen = false;
  std::vector<TAIListItem> aiList;    // last nAIConfigureList
  std::vector<TAOListItem> aoList;    // last nAOConfigureList
  std::vector<TDIOListItem> dioList;  // last nDIOConfigureList
  std::vector<AnalogOutWrite> aoWrites;   // the last 64 writes
  long aoWriteCount = 0;
  std::vector<DigitalOutWrite> doWrites;  // every digital write
  std::vector<LockCall> locks;
  double rgFrequency = 0;  // Hz the rate generator was programmed for, 0 none
  bool rgEnabled = false;
  WORD trigMode = 0;
  SHORT trigCount = 0;
  WORD hsChannels = 0, hsStart = 0, hsStop = 0, hsPacer = 0, hsTrigger = 0;
  long hsEnables = 0, hsReads = 0, aiReads = 0;
  bool hsRunning = false;
};

// Back to the first state: no units, nothing initialised, not busy.
EDASSIM_API void Reset();
// The next n calls (of any function) answer -801; n = -1: every call from
// now on.
EDASSIM_API void SetBusy(long calls);
// The next call of the named function answers the error number instead.
EDASSIM_API void FailNext(const std::string& function, LONG error);
// The nth call from now (1: the next) of the named function answers the
// error number; the calls before it run as usual.
EDASSIM_API void FailCall(const std::string& function, long nth, LONG error);
// The device code nSYSInquire reports (0xED20 unless set).
EDASSIM_API void SetDeviceCode(WORD code);
// Scans a high-speed acquisition gains per nAIHSStatus call (100 unless
// set).
EDASSIM_API void SetScansPerPoll(long scans);
// Calls of the named function so far, -801 answers included.
EDASSIM_API long Calls(const std::string& function);
// The unit at that EDAS IP address; null when none was reached.
EDASSIM_API const UnitState* Unit(const std::string& edasIp);
// Whether nInitSW was called more often than nSWDeinit.
EDASSIM_API bool Initialised();

}  // namespace edassim
