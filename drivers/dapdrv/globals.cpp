// The global parameters of a run and their record in the host's layout
// file.
#include <cstring>

#include "dap.h"

namespace dap {

void GlobalParsDefaults() {
  TDapGlobalPars& g = Dap().globals;
  g.nVersion = kDapVersion;
  g.lValueCount = -1;
  // Of the earlier flags kModeExactRate alone survives; all others are replaced by the defaults.
  g.lModeFlags = (g.lModeFlags & kModeExactRate) | 210u | kModeContinuous | kModeFastTransfer;
  // A count that isn't positive keeps OutputSection from writing a CYCLE line.
  g.lCycleValues = -1;
  g.dSampleRate = 1000.0;
  g.dOutputRate = 0.0;
  g.lTransferBuffer = 1024;
  g.lOutputWait = 0;
}

// The value of one raw step for the board's range setting. Setting 0 gives the same step as the
// default, since 5.0 / 32768 equals 10.0 / 65536.
double AdLsb() {
  switch (Dap().lADRange) {
    case 0: return 5.0 / 32768;
    case 1: return 5.0 / 65536;
    case 3: return 20.0 / 65536;
    default: return 10.0 / 65536;  // 2, 4 and any other setting
  }
}

}  // namespace dap

using namespace dap;


// Packs the parameters into a new global memory block that the caller owns. The result is null
// when allocation fails, and a zero-filled block when it can't be locked.
HGLOBAL dap::GlobalParsGet() {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(TDapGlobalParsFile));
  if (h == nullptr) return nullptr;
  if (void* p = GlobalLock(h)) {
    const TDapGlobalPars& g = Dap().globals;
    // The values are matched to the fields by position, so their order must follow
    // TDapGlobalParsFile.
    const TDapGlobalParsFile out{g.nVersion,    g.lValueCount, g.lModeFlags,      g.lCycleValues,
                                 g.dSampleRate, g.dOutputRate, g.lTransferBuffer, g.lOutputWait};
    std::memcpy(p, &out, sizeof out);
    GlobalUnlock(h);
  }
  return h;
}

// Takes over the parameters of a stored record and frees the handle in every case, so the caller
// must not use it again. The result is 1 even if nothing could be read.
LONG_PTR dap::GlobalParsSet(HGLOBAL hPars) {
  const auto* bytes = hPars ? static_cast<const unsigned char*>(GlobalLock(hPars)) : nullptr;
  if (bytes != nullptr) {
    // Only the bytes the host's block holds are read; fields past its end
    // keep the values an old record would give them.
    const SIZE_T size = GlobalSize(hPars);
    TDapGlobalParsFile in = {};
    std::memcpy(&in, bytes, size < sizeof in ? size : sizeof in);
    TDapGlobalPars& g = Dap().globals;
    // A field counts as present only when all its bytes lie inside the block.
    auto has = [size](size_t offset, size_t width) { return size >= offset + width; };
    // A block too short for the version number changes no parameter.
    if (has(0, 2)) {
      const int16_t version = in.nVersion;
      Dap().nDapFileVersion = version;
      if (has(offsetof(TDapGlobalParsFile, lValueCount), 4)) g.lValueCount = in.lValueCount;
      if (has(offsetof(TDapGlobalParsFile, lModeFlags), 4)) g.lModeFlags = in.lModeFlags;
      if (has(offsetof(TDapGlobalParsFile, lCycleValues), 4)) g.lCycleValues = in.lCycleValues;
      if (has(offsetof(TDapGlobalParsFile, dSampleRate), 8)) g.dSampleRate = in.dSampleRate;
      if (has(offsetof(TDapGlobalParsFile, dOutputRate), 8)) g.dOutputRate = in.dOutputRate;
      // Records before version 203 get the default transfer buffer and the fast transfer flag,
      // whatever bytes they hold.
      if (version < 203) {
        g.lTransferBuffer = 1024;
        g.lModeFlags |= kModeFastTransfer;
      } else {
        g.lTransferBuffer = has(offsetof(TDapGlobalParsFile, lTransferBuffer), 4) ? in.lTransferBuffer : 1024;
        if (g.lTransferBuffer < 1) g.lTransferBuffer = 1024;
      }
      g.lOutputWait = (version >= 205 && has(offsetof(TDapGlobalParsFile, lOutputWait), 4)) ? in.lOutputWait : 0;
      // The parameters now carry the current version, so the next GlobalParsGet writes it; the
      // record's own version stays in nDapFileVersion.
      g.nVersion = kDapVersion;
    }
    GlobalUnlock(hPars);
  }
  if (hPars != nullptr) GlobalFree(hPars);
  return 1;
}

