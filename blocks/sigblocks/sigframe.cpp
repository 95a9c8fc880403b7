// The frame of the signal block package: the package's own state, the
// readiness of a cycle, the message box over the string table and the
// packet helpers beyond the framework's.
#include "sigframe.h"

#include <blockfw/record.h>
#include <winplat/dialogproc.h>

#include <cstring>

// The static is value-initialised on the first call, so the levels start at 0.0 and both table
// handles at null.
CSigEnvironment& SigEnv() {
  static CSigEnvironment env{};
  return env;
}

int ShowStringMessage(HWND owner, UINT type, UINT captionId, UINT textId, ...) {
  char format[256];
  char text[1024];
  char caption[256];
  HINSTANCE instance = BlockEnv().Instance();
  LoadStringA(instance, textId, format, sizeof format);
  va_list args;
  va_start(args, textId);
  // wvsprintfA writes at most 1024 bytes, the size of text, and knows no floating-point
  // conversion, so fractions must arrive as ready text for a %s.
  wvsprintfA(text, format, args);
  va_end(args);
  LoadStringA(instance, captionId, caption, sizeof caption);
  return MessageBoxA(owner, text, caption, type);
}

DWORD PowerOfTwoBelow(DWORD n) {
  // Comparing with n / 2 keeps p from overflowing: for 1000 it stops at 512, as 512 is above 500,
  // and for 0xFFFFFFFF at 0x80000000.
  DWORD p = 1;
  while (p <= n / 2) p *= 2;
  return p;
}

// ---------------------------------------------------------------------------

bool SigCycleAdmitted(HWND hostBlock, bool openPins, const TAcqSimFrame* frame, LONG_PTR* result) {
  *result = ACQR_OK;
  if (hostBlock == nullptr) return false;
  const TOBlockEnv& env = BlockEnv();
  WPARAM id = reinterpret_cast<WPARAM>(hostBlock);
  LONG inputs = static_cast<LONG>(env.SendHostMessage(ACQM_INPUTCOUNT, id, 0));
  LONG outputs = static_cast<LONG>(env.SendHostMessage(ACQM_OUTPUTCOUNT, id, 0));
  if (inputs > kAcqMaxPins) inputs = kAcqMaxPins;
  if (outputs > kAcqMaxPins) outputs = kAcqMaxPins;
  bool open = false;
  for (LONG i = 0; i < inputs; ++i) {
    // A state below 0 marks an open pin. A connected input without a packet ends the check at
    // once, so "not ready" wins over an open pin already found.
    if (frame->anInputState[i] >= 0 && frame->ahInput[i] == nullptr) return false;
    open = open || frame->anInputState[i] < 0;
  }
  for (LONG j = 0; j < outputs; ++j) {
    // A connected output is ready only when its slot is empty; a packet still there holds the
    // cycle back.
    if (frame->anOutputState[j] >= 0 && frame->ahOutput[j] != nullptr) return false;
    open = open || frame->anOutputState[j] < 0;
  }
  if (open && !openPins) {
    *result = ACQR_UNCONNECTED;
    return false;
  }
  return true;
}

void CSigBlock::WritePorts(char* buffer, const char* text) {
  std::strcpy(buffer, text);
  SHORT counts[2] = {0, 0};
  int side = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    // Each comma ends one pin name: "E,U,;A," gives 2 inputs and 1 output, so the last name of a
    // side needs its comma too.
    if (*p == ';') side = 1;
    if (*p == ',') ++counts[side];
  }
  SetPortCounts(counts[0], counts[1]);
}

LONG SaveFunctionRecord(HFILE file, SHORT nFunction) {
  TORecordWriter w(file);
  w.Head(2, kSigRecordVersion);
  w.Field(nFunction);
  return 1;
}

void LoadFunctionRecord(HFILE file, SHORT& nFunction) {
  TORecordReader r(file);
  r.Head();
  r.Field(nFunction);
}

LONG HostPacketSize() { return static_cast<LONG>(BlockEnv().SendHostMessage(ACQM_PACKETSIZEGET, 0, 0)); }

LONG AllocOutputPacket(TAcqSimFrame* frame, int index) {
  // -1 means "no count yet", so an input packet with 0 values gives an output of 0 values, not the
  // default size.
  LONG values = -1;
  if (index >= 0 && frame->ahInput[index] != nullptr) {
    TOPacketLock in(frame->ahInput[index]);
    if (in.Locked()) values = in.Count();
  }
  if (values < 0) values = HostPacketSize();
  frame->ahOutput[0] = TOBlock::AllocPacket(values);
  return 1;
}
