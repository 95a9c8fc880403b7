// The tables of a run: the DAP blocks of the diagram, one pipe per host
// connection at a DAP block pin, the pipes the host writes to the board,
// and the state of reading the board's output stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dap.h"

namespace dap {

enum : uint8_t { kPipeBoard = 1, kPipeToHost = 2, kPipeFromHost = 3, kPipeTrigger = 4 };
constexpr uint32_t kPipeComplete = 1u << 0;
constexpr uint32_t kPipeFromAD = 1u << 2;

struct TDapBlockEntry {
  HWND hHostBlock;
  LONG lType;
  HLOCAL hParams;
  LONG lArg;
  LONG lCategory;
  uint32_t lRunFlags;
};

struct TDapPipe {
  uint8_t bKind = kPipeBoard;
  uint8_t bWordSize = 2;
  uint32_t lPipeFlags = 0;
  LONG lPipeId = 0;
  LONG lFill = 0;
  double dRawFactor = 0, dRawOffset = 0;
  HGLOBAL hPacket = nullptr;
  TAcqPacket* pPacket = nullptr;  // locked during one Simulation call
  std::vector<uint16_t> stage;    // raw words waiting for the next packet
  LONG lStageCount = 0;
  LONG lStageSize = 0;
  LONG lProducer = -1, lConsumer = -1, lLink = -1, lUseCount = 0;
  std::string szPipeName;
  LONG lPacketSize = 0;
  LONG lXUnit = 1, lYUnit = 5;
  double dXStart = 0, dXDelta = 0, dYOffset = -10, dYRange = 20;
  double dRangeLow = 0, dRangeSpan = 0;
  LONG lChannels = 1;
};

// Reading $BinOut: a block of bytes taken word by word.
struct BinOutReader {
  uint8_t buffer[2048] = {};
  uint32_t left = 0, position = 0;
  bool limit = false;  // this call took what it may
  int16_t channel = -1;
  int16_t budget = 0;     // FSMerge: words still to come for the channel
  bool pending = false;   // a channel number was read, its value not yet
  bool haveLow = false;   // the low word of a 32-bit value was read, its high word not yet
  int16_t low = 0;
};

struct RunTables {
  bool built = false;
  std::vector<TDapBlockEntry> blocks;
  size_t blockCapacity = 0;
  std::vector<TDapPipe> pipes;
  size_t pipeCapacity = 0;
  LONG lFullPipe = -1;
  LONG lCheckError = 0;
  std::vector<TDapPipe> binIn;  // pipes from host blocks, in $BinIn channel order
  double dSampleRateRun = 0, dOutputRateRun = 0;
  LONG lPacketSize = 0;
  double dLogicThreshold = 0;
  double dAdLsb = 0, dDaLsb = 0;
  BinOutReader reader;
};

RunTables& Run();
// Frees packets and tables of the run.
void RunTablesFree();
// A block of the current run was destroyed before the run was stopped: the
// host is taking its diagram down, so the packets the run holds go back to
// it now, while it still holds them, and the run no longer reads the
// block's record.
void RunBlockDestroyed(HLOCAL handle);
// Volts per step of a range setting; an unknown setting is put back to 2.
double LsbCompute(LONG& range);
void RawScaling(TDapPipe& p);

}  // namespace dap
