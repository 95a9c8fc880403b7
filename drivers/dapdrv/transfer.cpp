// Simulation: the data of one cycle between the host's packets and the
// board's binary pipes. Every wait for the board is bounded: a board that
// stops answering ends the call with the transfer's error instead of
// holding the host's thread.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "records.h"
#include "runtables.h"

namespace dap {

namespace {

constexpr LONG_PTR kTransferError = ACQR_ERROR + ACQR_NODATA;  // 520
constexpr DWORD kBoardWaitMs = 2000;

// Waits until the pipe holds bytes; false after the bound.
bool WaitForBytes(DWORD pipe) {
  DWORD start = GetTickCount();
  while (lPipeAvail(pipe) <= 0) {
    if (GetTickCount() - start > kBoardWaitMs) return false;
  }
  return true;
}

bool IntegerPackets() { return (Dap().globals.lModeFlags & kModeIntPackets) != 0; }

// The next word of $BinOut; false when there is none (without waiting: none
// waiting; with waiting: none within the bound).
bool BinOutWord(bool noWait, int16_t* word) {
  BinOutReader& r = Run().reader;
  if (r.left == 0) {
    if (r.limit && noWait) return false;
    DWORD pipe = Dap().hBinOut;
    if (!noWait && !WaitForBytes(pipe)) return false;
    LONG n = std::min<LONG>(lPipeAvail(pipe), sizeof r.buffer);
    n &= ~1L;  // whole words only
    if (n > 0) {
      DapPipeRead(pipe, n, r.buffer);
      r.left = static_cast<uint32_t>(n);
      r.position = 0;
    }
  }
  if (r.left == 0) return false;
  std::memcpy(word, r.buffer + r.position, 2);
  r.left -= 2;
  r.position += 2;
  return true;
}

void WriteHeader(TDapPipe& p, TAcqPacket* packet) {
  TAcqPacketHeader& h = packet->header;
  h.nValues = p.lPacketSize;
  h.nXUnit = p.lXUnit;
  h.nYUnit = p.lYUnit;
  h.dXStart = p.dXStart;
  h.dXDelta = p.dXDelta;
  h.dYOffset = p.dYOffset;
  h.dYRange = p.dYRange;
  h.nChannels = p.lChannels;
  h.nValueKind = 0;
  h.dRawFactor = 1.0;
  h.nRawOffset = 0;
  if (IntegerPackets()) {
    h.nValueKind = p.bWordSize == 4 ? 2 : 1;
    if (p.dRawFactor != 0) {
      h.dRawFactor = p.dRawFactor;
      // The offset comes from the pipe's raw range, which a block may set to any number.
      const double offset = std::isfinite(p.dRawOffset) ? std::trunc(p.dRawOffset) : 0;
      h.nRawOffset = static_cast<LONG>(std::clamp(offset, -2147483648.0, 2147483647.0));
      h.dYOffset /= h.dRawFactor;
      h.dYRange /= h.dRawFactor;
    }
  }
}

// Stores one raw value (a 16-bit word, or a 32-bit number from two words).
void StoreValue(TDapPipe& p, int32_t raw) {
  TAcqPacket* packet = p.pPacket;
  if (IntegerPackets()) {
    if (p.bWordSize == 4)
      reinterpret_cast<int32_t*>(packet->afValues)[p.lFill] = raw;
    else
      reinterpret_cast<int16_t*>(packet->afValues)[p.lFill] = static_cast<int16_t>(raw);
  } else {
    packet->afValues[p.lFill] = static_cast<float>(raw * p.dRawFactor + p.dRawOffset);
  }
  if (p.lFill == 0) packet->header.nStamp = static_cast<DWORD>(lHostMessage(ACQM_STAMPGET, 0, 0));
  if (++p.lFill >= packet->header.nValues) p.lPipeFlags |= kPipeComplete;
}

// Moves staged words into the packet.
void StageToPacket(TDapPipe& p) {
  if (p.pPacket == nullptr || p.lStageCount <= 0 || (p.lPipeFlags & kPipeComplete)) return;
  LONG taken = 0;
  if (p.bWordSize == 4) {
    while (taken + 1 < p.lStageCount && !(p.lPipeFlags & kPipeComplete)) {
      int32_t v = static_cast<int32_t>(p.stage[static_cast<size_t>(taken)] |
                                       (static_cast<uint32_t>(p.stage[static_cast<size_t>(taken + 1)]) << 16));
      StoreValue(p, v);
      taken += 2;
    }
  } else {
    while (taken < p.lStageCount && !(p.lPipeFlags & kPipeComplete)) {
      StoreValue(p, static_cast<int16_t>(p.stage[static_cast<size_t>(taken)]));
      ++taken;
    }
  }
  std::copy(p.stage.begin() + taken, p.stage.begin() + p.lStageCount, p.stage.begin());
  p.lStageCount -= taken;
}

// Gives every pipe to the host a packet to fill; false when one has
// neither a packet nor room to stage.
bool PreparePackets() {
  bool ready = true;
  for (TDapPipe& p : Run().pipes) {
    p.pPacket = nullptr;
    if (p.hPacket == nullptr && p.lPacketSize >= 1 && p.bKind == kPipeToHost) {
      p.hPacket = reinterpret_cast<HGLOBAL>(lHostMessage(ACQM_PACKETALLOC, 0, p.lPacketSize));
      p.lFill = 0;
      p.lPipeFlags &= ~kPipeComplete;
      auto* packet = p.hPacket ? static_cast<TAcqPacket*>(GlobalLock(p.hPacket)) : nullptr;
      if (packet != nullptr) {
        WriteHeader(p, packet);
        if (p.lXUnit == 1 || p.lXUnit == 2 || p.lXUnit == 28 || p.lXUnit == 38 || p.lXUnit == 49)
          p.dXStart += (p.lPacketSize / std::max<LONG>(p.lChannels, 1)) * p.dXDelta;
        if (p.stage.empty()) {
          p.lStageSize = std::max<LONG>((p.bWordSize / 2) * packet->header.nValues, 256);
          p.stage.assign(static_cast<size_t>(p.lStageSize), 0);
          p.lStageCount = 0;
        }
        p.pPacket = packet;
        StageToPacket(p);
        p.pPacket = nullptr;
        GlobalUnlock(p.hPacket);
      }
    }
    if (p.hPacket == nullptr && p.stage.empty()) ready = false;
  }
  return ready;
}

void LockPacket(TDapPipe& p) {
  if (p.pPacket == nullptr && p.hPacket != nullptr) p.pPacket = static_cast<TAcqPacket*>(GlobalLock(p.hPacket));
}

// One pipe: whole blocks of bytes straight into the packet.
void ReadOnePipe() {
  TDapPipe& p = Run().pipes[0];
  BinOutReader& r = Run().reader;
  const DapModule& d = Dap();
  LONG avail = lPipeAvail(d.hBinOut);
  if (avail <= 0) return;
  LockPacket(p);
  while (avail > 0 && p.pPacket != nullptr && !(p.lPipeFlags & kPipeComplete)) {
    if (avail >= d.globals.lTransferBuffer) {
      avail = d.globals.lTransferBuffer;
      if (!(d.globals.lModeFlags & kModeFastTransfer)) r.limit = true;
    } else {
      r.limit = true;
    }
    LONG room = (p.pPacket->header.nValues - p.lFill) * p.bWordSize;
    avail = std::min(avail - avail % p.bWordSize, room);
    if (avail <= 0) break;
    std::vector<uint16_t> words(static_cast<size_t>(avail / 2));
    DapPipeRead(d.hBinOut, avail, words.data());
    for (size_t i = 0; i < words.size(); i += p.bWordSize / 2) {
      int32_t raw = p.bWordSize == 4 ? static_cast<int32_t>(words[i] | (static_cast<uint32_t>(words[i + 1]) << 16))
                                     : static_cast<int16_t>(words[i]);
      StoreValue(p, raw);
    }
    avail = r.limit ? 0 : lPipeAvail(d.hBinOut);
  }
}

// Several pipes: channel numbers (and with FSMerge word counts) in the
// stream. False when the board stopped answering in the middle of a value.
bool ReadSeveralPipes() {
  RunTables& run = Run();
  BinOutReader& r = run.reader;
  const bool merge = (Dap().lBoardFlags & kBoardFSMerge) != 0;
  while (run.lFullPipe < 0) {
    if (!r.pending) {
      int16_t channel = -1;
      if (merge && r.budget > 0) {
        channel = r.channel;
      } else if (!BinOutWord(true, &channel)) {
        break;
      }
      if (channel < 0 || channel >= static_cast<int16_t>(run.pipes.size())) break;
      if (merge && r.budget <= 0) {
        int16_t count = 0;
        r.channel = channel;
        r.pending = true;
        // The count follows its channel number: waited for like a value.
        if (!BinOutWord(false, &count)) return false;
        r.budget = count;
        r.pending = false;
        if (count <= 0) continue;
      }
      r.channel = channel;
      r.pending = true;
    }
    TDapPipe& p = run.pipes[static_cast<size_t>(r.channel)];
    LockPacket(p);
    int16_t low = r.low, high = 0;
    if (!r.haveLow) {
      if (!BinOutWord(false, &low)) return false;
      r.low = low;
      r.haveLow = true;
    }
    // A missing high word keeps the low one for the next call.
    if (p.bWordSize == 4 && !BinOutWord(false, &high)) return false;
    r.pending = false;
    r.haveLow = false;
    const int32_t raw = p.bWordSize == 4 ? static_cast<int32_t>(static_cast<uint16_t>(low) |
                                                                (static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16))
                                         : low;
    if (merge) r.budget = static_cast<int16_t>(r.budget - p.bWordSize / 2);
    if (p.pPacket != nullptr && !(p.lPipeFlags & kPipeComplete)) {
      StoreValue(p, raw);
    } else if (!p.stage.empty()) {
      const LONG words = p.bWordSize / 2;
      if (p.lStageCount + words > p.lStageSize) {
        run.lFullPipe = p.lPipeId;  // the host does not take the packets: reading ends for the run
        break;
      }
      p.stage[static_cast<size_t>(p.lStageCount++)] = static_cast<uint16_t>(low);
      if (words == 2) p.stage[static_cast<size_t>(p.lStageCount++)] = static_cast<uint16_t>(high);
      if (p.lStageCount >= p.lStageSize) {
        run.lFullPipe = p.lPipeId;
        break;
      }
      if (p.lStageCount >= p.lStageSize / 2) break;
    } else {
      break;
    }
  }
  return true;
}

// Host to board: the packets at the block's inputs as raw words.
bool WriteInputs(HWND host, TAcqSimFrame* frame) {
  RunTables& run = Run();
  const bool several = run.binIn.size() > 1;
  const LONG inputs = std::min<LONG>(static_cast<LONG>(lHostMessage(ACQM_INPUTCOUNT, reinterpret_cast<WPARAM>(host), 0)), kAcqMaxPins);
  bool blocked = false;
  for (LONG i = 0; i < inputs; ++i) {
    HGLOBAL h = frame->ahInput[i];
    if (frame->anInputState[i] < 0 || h == nullptr) continue;
    auto it = std::find_if(run.binIn.begin(), run.binIn.end(),
                           [&](const TDapPipe& p) { return p.lPipeId == frame->anInputState[i]; });
    // After one blocked write the rest of the call is skipped; every packet is still given back.
    if (it != run.binIn.end() && !blocked) {
      const size_t j = static_cast<size_t>(it - run.binIn.begin());
      auto* packet = static_cast<TAcqPacket*>(GlobalLock(h));
      if (packet != nullptr) {
        const float low = static_cast<float>(it->dRangeLow), high = static_cast<float>(it->dRangeLow + it->dRangeSpan);
        const LONG n = std::max<LONG>(packet->header.nValues, 0);
        const SIZE_T room = (GlobalSize(h) - sizeof(TAcqPacketHeader)) / 4;
        const bool wide = it->bWordSize == 4;
        const double top = wide ? 2147483647.0 : 32767.0;
        int16_t words[64];
        int count = 0;
        for (LONG k = 0; k < n && static_cast<SIZE_T>(k) < room && !blocked; ++k) {
          float& v = packet->afValues[k];
          int32_t raw;
          if (packet->header.nYUnit == 39) {
            raw = v > run.dLogicThreshold ? 1 : 0;
          } else if (std::isnan(v)) {
            raw = 0;  // no value: the middle of the range
          } else {
            v = std::clamp(v, low, high);
            const double w = it->dRawFactor != 0 ? std::trunc((v - it->dRawOffset) / it->dRawFactor) : 0;
            raw = static_cast<int32_t>(std::clamp(w, -top - 1, top));
          }
          if (several) words[count++] = static_cast<int16_t>(j);
          words[count++] = static_cast<int16_t>(raw & 0xFFFF);
          if (wide) words[count++] = static_cast<int16_t>(static_cast<uint32_t>(raw) >> 16);
          if (count > 64 - 3) {
            if (lPipeWrite(Dap().hBinIn, words, count * 2) == 0) blocked = true;
            count = 0;
          }
        }
        if (count > 0 && !blocked && lPipeWrite(Dap().hBinIn, words, count * 2) == 0) blocked = true;
        GlobalUnlock(h);
      }
    }
    lHostMessage(ACQM_PACKETFREE, reinterpret_cast<WPARAM>(h), 0);
    frame->ahInput[i] = nullptr;
  }
  return !blocked;
}

// The answer number of one board query, waited for within the bound.
double QueryNumber(const char* command) {
  DapCommand("%s", command);
  if (!WaitForBytes(Dap().hSysOut)) return 0;
  char answer[129] = {};
  DapPipeReadLine(Dap().hSysOut, 128, answer);
  return std::strtod(answer, nullptr);
}

void StatusPacket(HLOCAL handle, TAcqSimFrame* frame) {
  if (frame->anOutputState[0] < 0 || frame->ahOutput[0] != nullptr) return;
  RecordLock<TDapStatusPars> s(handle);
  if (!s) return;
  DWORD now = GetTickCount();
  if (now - static_cast<DWORD>(s->lReserved) < static_cast<DWORD>(s->nIntervalMs)) return;
  const LONG n = (s->wFlags & 1) ? 3 : 1;
  HGLOBAL h = reinterpret_cast<HGLOBAL>(lHostMessage(ACQM_PACKETALLOC, 0, n));
  if (h == nullptr) return;  // nothing to lock: no packet this cycle
  auto* packet = static_cast<TAcqPacket*>(GlobalLock(h));
  if (packet == nullptr) {
    lHostMessage(ACQM_PACKETFREE, reinterpret_cast<WPARAM>(h), 0);
    return;
  }
  packet->header.nValues = n;
  packet->header.dYOffset = 0.0;
  packet->header.dYRange = 100.0;
  packet->header.nChannels = n;
  s->lReserved = static_cast<int32_t>(now);
  packet->afValues[0] = static_cast<float>(QueryNumber("DISPLAY TMEM\r\n"));
  if (n == 3) {
    packet->afValues[1] = static_cast<float>(QueryNumber("DISPLAY OVERFLOWQ\r\n"));
    packet->afValues[2] = static_cast<float>(QueryNumber("DISPLAY UNDERFLOWQ\r\n"));
  }
  GlobalUnlock(h);
  frame->ahOutput[0] = h;
}

}  // namespace

}  // namespace dap

using namespace dap;

LONG_PTR dap::RunCycle(HWND hHostBlock, LONG nType, HLOCAL hRecord, TAcqSimFrame* frame) {
  if (!fPipesOpen() || !Run().built) return 0;
  RunTables& run = Run();
  LONG_PTR result = 0;
  if (!run.binIn.empty() && !WriteInputs(hHostBlock, frame)) result = kTransferError;
  if (result == 0 && nType == eDapStatus) StatusPacket(hRecord, frame);
  if (result == 0 && !run.pipes.empty()) {
    run.reader.limit = false;
    if (PreparePackets()) {
      if (run.pipes.size() == 1)
        ReadOnePipe();
      else if (!ReadSeveralPipes())
        result = kTransferError;
    }
    for (TDapPipe& p : run.pipes)
      if (p.pPacket != nullptr) {
        GlobalUnlock(p.hPacket);
        p.pPacket = nullptr;
      }
    const LONG outputs = std::min<LONG>(
        static_cast<LONG>(lHostMessage(ACQM_OUTPUTCOUNT, reinterpret_cast<WPARAM>(hHostBlock), 0)), kAcqMaxPins);
    for (LONG j = 0; j < outputs; ++j) {
      if (frame->anOutputState[j] < 0 || frame->ahOutput[j] != nullptr) continue;
      for (TDapPipe& p : run.pipes) {
        if (p.lPipeId != frame->anOutputState[j] || !(p.lPipeFlags & kPipeComplete) || p.hPacket == nullptr) continue;
        frame->ahOutput[j] = p.hPacket;
        p.hPacket = nullptr;
        p.lFill = 0;
        p.lPipeFlags &= ~kPipeComplete;
        break;
      }
    }
  }
  return result;
}
