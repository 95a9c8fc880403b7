// DT282x runs: DMA preparation, start, values of a continuous run, stop,
// release, the DMA interrupt handlers and the recording.
#include "dt.h"

#include <conio.h>

#include <cmath>

namespace dt {

namespace {

// Carries a DMA input group from buffer set-up to release. PrepareDma, reached from InputSetup,
// allocates the buffers and programs the DMA channels; Start then loads the channel list, installs
// an interrupt handler and triggers the board. A continuous run returns at once and InputStep
// fetches its scans, while a recording stays inside Start until it ends. Stop removes the handler,
// and ChannelProps gives the buffers back afterwards. Handlers and program share g_dmaGroup, which
// holds one group at a time, and the atomic bytes of the board's shared block.
constexpr int kPollLimit = 10000;

// The input group of the last DMA start; the handlers find their board,
// descriptor and shared block through it.
std::atomic<BYTE*> g_dmaGroup{nullptr};

// The descriptor sits inside entry 1 and serves the whole group, so a group needs at least one
// entry before this is used.
BYTE* Descriptor(BYTE* group) { return drv::At(InEntry(group, 1), kInDescriptor); }
// Identifies the allocated buffer in later service calls; PrepareDma takes 0 here after an
// allocation as failure.
DWORD Word0(BYTE* group) { return Get<DWORD>(Descriptor(group), 0); }
// Read afresh on each call because the pointer in the descriptor can change: PrepareDma fetches it
// again after sDmaPrepare has been given its address.
DWORD* Table(BYTE* group) { return drv::Ptr<DWORD>(Descriptor(group), 4); }
// The board of entry 1 stands for the whole group in a DMA run. The result is null when that
// entry's board number is 0 or beyond the list.
BYTE* FirstBoard(BYTE* group) { return Board(drv::Ptr<BYTE>(group, drv::kGroupList), InEntry(group, 1)[drv::kChBoard]); }

drv::Bytes8 ModeBlock() {
  drv::Bytes8 m{};
  m.b[0] = 1;
  m.b[3] = 1;
  return m;
}

// Depends on the sign inversion and shift that InputSetup stored: inverted values give 11 at shift
// 0 and 10 at shift 4, all others give 4.
BYTE ValueType(BYTE* group, BYTE* board) {
  bool inverted = Get<WORD>(InEntry(group, 1), kInInvert) == 0x8000;
  if (inverted && board[kBdShift] == 0) return 11;
  if (inverted && board[kBdShift] == 4) return 10;
  return 4;
}

// The service gets the address of the pointer and a limit of 255 characters. Byte 255 is forced to
// zero so that the conversion to a string always ends inside the buffer.
std::string FileName(BYTE* group, BYTE* call, BYTE boardNumber, BYTE type) {
  char buffer[256] = {};
  char* p = buffer;
  drv::Svc<void>(call, drv::sRecordFile, group, DWORD{boardNumber}, DWORD{255}, &p, DWORD{type}, DWORD{9});
  buffer[255] = 0;
  return buffer;
}

// Leaves the output untouched when there is no shared block, so callers must give it a starting
// value.
bool Shared8(BYTE* shared, size_t field, uint8_t* out) {
  if (shared == nullptr) return false;
  *out = drv::Shared<uint8_t>(shared, field).load(std::memory_order_acquire);
  return true;
}

// Runs the whole recording and returns only when it is over. The result is reported even if the
// recording could not be opened, then with 0 values.
void Record(BYTE* run, BYTE* group, BYTE* board, BYTE* call) {
  WORD entries = Get<WORD>(group, drv::kGroupCount);
  std::string name = FileName(group, call, InEntry(group, 1)[drv::kChBoard], ValueType(group, board));
  DWORD word0 = Word0(group);
  LONG values = 0;
  if (drv::Yes(drv::SvcNoCookie<BOOL>(call, drv::sRecOpen, Descriptor(group), name.c_str()))) {
    DWORD* table = Table(group);
    drv::SvcNoCookie<void>(call, drv::sRecStart, Descriptor(group), table != nullptr ? table[0] : DWORD{0});
    WORD bits = static_cast<WORD>((Get<LONG>(run, 29) == 3 ? 0x0004 : 0x0008) | Get<WORD>(board, kBdClock));
    // This write triggers the board, so it follows sRecStart: the recorder is told of the first
    // buffer before data can arrive.
    Or(board, kSupervisor, bits);
    // Waits without a time limit of its own; the interrupt handler advances the buffers meanwhile,
    // and a stop request also ends the loop.
    while (drv::Yes(drv::SvcNoCookie<BOOL>(call, drv::sRecRunning, word0)) &&
           !drv::Yes(drv::Svc<BOOL>(call, drv::sStopAsked))) {
    }
    drv::SvcNoCookie<void>(call, drv::sRecEnd, word0);
    // The service counts bytes and each value takes two, so 2000 bytes are 1000 values.
    values = drv::SvcNoCookie<LONG>(call, drv::sRecBytes, word0) / 2;
  }
  drv::Bytes20 d{};
  // Values per channel, rounded down: 1000 values over 4 entries give 250. An incomplete last scan
  // is dropped, and an empty group gives 0 instead of a division by zero.
  Put<LONG>(d.b, 0, entries != 0 ? values / entries : 0);
  drv::PutShort(d.b, 4, drv::GetShort(board, kBdText, 8), 8);
  d.b[13] = board[kBdShift] == 4 ? 1 : 0;
  d.b[16] = ValueType(group, board);
  BYTE* byte31 = drv::Ptr<BYTE>(drv::HostInfo(call), drv::kInfoRecordByte);
  d.b[17] = byte31 != nullptr ? *byte31 : 0;
  d.b[18] = 1;
  drv::Bytes28 head;
  std::memcpy(head.b, group, 28);
  drv::Svc<void>(call, drv::sRecorded, head, DWORD{group[28]}, d);
  drv::Svc<void>(call, drv::sRecordEnded, DWORD{group[drv::kGroupNumber]});
}

// Loads the channel list, waits for the multiplexer, then hands over to a handler. It returns
// silently without a board or shared block, because the flags and error byte live in that block.
void StartDma(BYTE* run, BYTE* group) {
  BYTE* call = Call(group);
  BYTE* board = FirstBoard(group);
  if (board == nullptr || Shared(board) == nullptr) return;
  int g = group[drv::kGroupNumber];
  // Any flag refuses the start: 1 marks a DMA run and 2 marks cyclic analog input, and both need
  // the same converter.
  if (Flags(board) != 0) {
    Busy(call, board, g);
    return;
  }
  WORD entries = Get<WORD>(group, drv::kGroupCount);
  // Claims the board before its registers are touched; InputCycle skips analog channels of a board
  // with this flag.
  SetFlags(board, 1);
  WORD unused = 0;
  drv::SvcNoCookie<void>(call, drv::sSharedPrepare, Word0(group), Get<LONG>(run, 21), DWORD{entries},
                         drv::At(Shared(board), kShPrepared), &unused);
  Put<DWORD>(Shared(board), kShField8, 0);
  WORD trigger = Get<LONG>(run, 29) == 3 ? 0x0004 : 0x0008;
  WORD clock = run[20] != 0 ? 0x0002 : 0;
  // Kept on the board because the interrupt handlers must repeat the clock bit in each supervisor
  // write, or the write would switch it off.
  Put<WORD>(board, kBdClock, clock);
  Out(board, kSupervisor, 0x0001);
  Out(board, kTimer, Get<WORD>(board, kBdTimerDma));
  Or(board, kSupervisor, 0x2240);
  Or(board, kChannelList, 0x8000);
  // The low four bits hold the entry count less one, so 16 entries become 15. PrepareDma has
  // already refused longer lists.
  Out(board, kChannelList, static_cast<uint16_t>((In(board, kChannelList) & 0xFFF0) | ((entries - 1) & 0x0F)));
  // The channel words go out in entry order while bit 0x8000 of the channel list register is set;
  // clearing it below ends the loading. This order is the order of the values in each scan.
  for (int j = 1; j <= entries; ++j) {
    Out(board, kAdControl, static_cast<uint16_t>((In(board, kAdControl) & 0xFFC0) | Get<WORD>(InEntry(group, j), kInWord)));
  }
  And(board, kChannelList, 0x7FFF);
  Or(board, kAdControl, 0x0240);
  // kBdDual contributes 0x1000 when PrepareDma has programmed two DMA channels.
  Out(board, kSupervisor, static_cast<uint16_t>(Get<WORD>(board, kBdDual) | 0x4410));
  int n = 0;
  // The count rises only while the busy bit is still set, so reaching the limit means the wait
  // failed.
  while ((In(board, kAdControl) & 0x0100) != 0 && ++n < kPollLimit) {}
  if (n >= kPollLimit) {
    // The multiplexer never settled: no run on this board, and the user
    // learns why.
    Out(board, kSupervisor, 0x0001);
    ClearFlags(board, 1);
    drv::Shared<uint8_t>(Shared(board), kShAdError).store(1, std::memory_order_release);
    Fail(call, eAdStuck, drv::GetShort(board, drv::kBoardName));
    return;
  }
  Out(board, kSupervisor, static_cast<uint16_t>((In(board, kSupervisor) & 0xB3A0) | 0x0400));
  // Must come before the handler is installed, since the handler takes no argument and returns at
  // once while this pointer is null.
  g_dmaGroup.store(group, std::memory_order_release);
  if (Get<LONG>(run, 25) == 2) {
    drv::SvcNoCookie<void>(call, drv::sDmaIrqInstall, Word0(group), DWORD{board[kBdIrq]}, &ContinuousHandler);
    // The trigger comes last, after the handler is in place, so that the first full buffer finds
    // someone to serve it.
    Or(board, kSupervisor, static_cast<uint16_t>(trigger | clock));
  } else {
    // Record sets the trigger itself once the recorder is open.
    drv::SvcNoCookie<void>(call, drv::sDmaIrqInstall, Word0(group), DWORD{board[kBdIrq]}, &RecordingHandler);
    Record(run, group, board, call);
  }
}

}  // namespace

// Converts an interval to the timer register's form: an exponent in the high byte and 255 less the
// count in the low byte, in steps of 0.25 microseconds. For 1 ms there are 4000 ticks; exponent 4
// brings them to 250, the word is 4 * 256 + 5 = 1029, and the actual interval is again 1 ms.
TimerWord DtTimerWord(double seconds) {
  double ticks = std::nearbyint(seconds * 4000000.0);
  // Written as a negated comparison so that a NaN also becomes 0.
  if (!(ticks > 0)) ticks = 0;
  // Capped before the cast, because converting a double beyond the integer's range is undefined.
  uint64_t b = ticks > 1e15 ? uint64_t{1} << 50 : static_cast<uint64_t>(ticks);
  int e = 0;
  uint64_t c = b;
  if (b > 255) {
    // Exponent 1 is never used: 300 ticks go straight to exponent 2 with count 75. The shift drops
    // remainders, so 257 ticks become 64 * 4 = 256 and the interval gets slightly shorter.
    for (e = 2; (b >> e) > 255 && e < 15; ++e) {}
    c = b >> e;
    // Applies only at exponent 15, which limits the longest interval to 32768 * 255 ticks, about
    // 2.09 seconds.
    if (c > 255) c = 255;
  }
  return {static_cast<WORD>(e * 256 + (255 - c)), std::ldexp(1.0, e) * 0.25e-6 * static_cast<double>(c)};
}

// Checks the group, allocates its buffer and programs the DMA controller, leaving the board's
// registers to StartDma. The first failure goes to *error and ends the work; on success *error
// stays as it was.
void PrepareDma(BYTE* group, int* error) {
  BYTE* call = Call(group);
  BYTE* board = FirstBoard(group);
  if (board == nullptr) return;
  LONG mode = Get<LONG>(group, drv::kGroupMode);
  WORD entries = Get<WORD>(group, drv::kGroupCount);
  DWORD g = group[drv::kGroupNumber];
  BYTE* desc = Descriptor(group);
  BYTE recording = 0;
  // Two bytes per value for each entry: 1000 values and 4 entries need 8000 bytes.
  LONG bytes = drv::Svc<LONG>(call, drv::sDmaValues, g) * 2 * entries;
  int d1 = board[kBdDma1], d2 = board[kBdDma2];
  if (d1 == 0 && d2 == 0) {
    *error = mode == 3 ? eNoDmaRec : eNoDma;
    return;
  }
  // The channel list holds 16 entries.
  if (entries > 16) {
    *error = eDmaEntries;
    return;
  }
  // A recording's extra conditions are tested before the allocation, so a refusal here has no
  // buffer to give back.
  if (mode == 3) {
    recording = 1;
    for (int j = 1; j <= entries; ++j) {
      if (InEntry(group, j)[kInRecord] == 0) {
        *error = eNoRecordByte;
        return;
      }
    }
    if (!drv::Yes(drv::Svc<BOOL>(call, drv::sRoom, bytes))) {
      *error = eRoom;
      return;
    }
    if (FileName(group, call, InEntry(group, entries)[drv::kChBoard], ValueType(group, board)).empty()) {
      *error = eNoFileName;
      return;
    }
  }
  // Mode 6 runs on one DMA channel with a buffer of twice the size and a zero timer word; the
  // other modes alternate between two channels.
  if (mode == 6) {
    Put<WORD>(board, kBdTimerDma, 0);
    drv::Svc<void>(call, drv::sDmaAlloc, desc, 2 * bytes, DWORD{2u * entries}, static_cast<DWORD>(d1), LONG{0},
                   LONG{1}, DWORD{recording}, LONG{0});
    if (Word0(group) == 0) {
      *error = eDmaAlloc;
      return;
    }
  } else {
    // Both channels travel in one number, low byte first: channels 5 and 6 give 5 + 256 * 6 =
    // 1541. ChannelProps packs them the same way when it frees the buffer.
    drv::Svc<void>(call, drv::sDmaAlloc, desc, bytes, DWORD{2u * entries}, static_cast<DWORD>(d1 + 256 * d2),
                   LONG{1}, LONG{1}, DWORD{recording}, LONG{1});
    if (Word0(group) == 0) {
      *error = eDmaAlloc;
      return;
    }
    // The timer paces single conversions, not scans, so the channel interval is divided by the
    // entries: 1 ms over 4 entries gives 250 microseconds, timer word 517.
    double interval = entries != 0 ? drv::Svc<double>(call, drv::sSampleInterval, g) / entries : 0;
    TimerWord t = DtTimerWord(interval);
    // Tells the host the interval the timer really reaches, which can differ from the requested
    // one after rounding.
    drv::Svc<void>(call, drv::sGroupInterval, g, entries * t.actual);
    // The zero test guards the division. kBdMaxRate is in kHz, and the factor 1000.1 leaves a
    // small margin for rounding: a limit of 50 admits up to 50005 conversions per second.
    if (t.actual <= 0 || 1.0 / t.actual > Get<WORD>(board, kBdMaxRate) * 1000.1) {
      *error = eRate;
      return;
    }
    Put<WORD>(board, kBdTimerDma, t.word);
  }
  // The first values are in the first half, so InputStep must start with table[0].
  if (BYTE* shared = Shared(board)) drv::Shared<uint8_t>(shared, kShToggle).store(0, std::memory_order_release);
  DWORD* table = Table(group);
  drv::Bytes8 mb = ModeBlock();
  bool ok;
  if (mode == 6) {
    // The table is read again after sDmaPrepare and before use, because that call receives the
    // address of the table pointer.
    ok = drv::Yes(drv::SvcNoCookie<BOOL>(call, drv::sDmaPrepare, drv::At(desc, 4), DWORD{0})) &&
         (table = Table(group)) != nullptr &&
         drv::Yes(drv::Svc<BOOL>(call, drv::sDmaProgram, static_cast<DWORD>(d1), desc, mb, LONG{0}, &table[0], DWORD{1}));
  } else {
    ok = drv::Yes(drv::SvcNoCookie<BOOL>(call, drv::sDmaPrepare, drv::At(desc, 4), DWORD{1})) &&
         (table = Table(group)) != nullptr &&
         drv::Yes(drv::Svc<BOOL>(call, drv::sDmaProgram, static_cast<DWORD>(d1), desc, mb, LONG{1}, &table[0], DWORD{1}));
    if (ok) {
      Put<WORD>(board, kBdDual, 0x1000);
      // The second channel gets the second table entry, so each channel fills its own half of the
      // buffer.
      ok = drv::Yes(drv::Svc<BOOL>(call, drv::sDmaProgram, static_cast<DWORD>(d2), desc, mb, LONG{1}, &table[1], DWORD{0}));
    }
  }
  if (!ok) *error = eDmaProgram;
}

// The run record holds the input group at offset 0 and the output group at offset 4; either may be
// null or empty and is then skipped.
void Start(BYTE* run) {
  BYTE* in = drv::Ptr<BYTE>(run, 0);
  BYTE* out = drv::Ptr<BYTE>(run, 4);
  if (in != nullptr && Get<WORD>(in, drv::kGroupCount) != 0) {
    BYTE* call = Call(in);
    BYTE* list = drv::Ptr<BYTE>(in, drv::kGroupList);
    LONG mode = Get<LONG>(in, drv::kGroupMode);
    WORD entries = Get<WORD>(in, drv::kGroupCount);
    // InputSetup turns mode 0 into 5, so this is the cyclic case. Flag 2 keeps StartDma off boards
    // with analog channels.
    if (mode == 5) {
      for (int j = 1; j <= entries; ++j) {
        BYTE* e = InEntry(in, j);
        if (e[drv::kChKind] == 1) SetFlags(Board(list, e[drv::kChBoard]), 2);
      }
      BYTE* busy = nullptr;
      BYTE* first = InEntry(in, 1);
      // Walks the list of distinct boards that InputSetup built, so each timer is loaded once. If
      // several boards are in a DMA run, one message names the last of them.
      for (int k = 1; k <= first[kInListCount]; ++k) {
        BYTE* b = Board(list, InEntry(in, k)[kInListBoard]);
        if (b == nullptr) continue;
        Out(b, kTimer, Get<WORD>(b, kBdTimerSingle));
        if (Flags(b) & 1) busy = b;
      }
      if (busy != nullptr) Busy(call, busy, in[drv::kGroupNumber]);
    } else if (mode == 2 || mode == 3) {
      StartDma(run, in);
    }
  }
  if (out != nullptr && Get<WORD>(out, drv::kGroupCount) != 0 && Get<LONG>(out, drv::kGroupMode) == 0) {
    BYTE* list = drv::Ptr<BYTE>(out, drv::kGroupList);
    BYTE* first = OutEntry(out, 1);
    for (int k = 1; k <= first[kOutListCount]; ++k) {
      BYTE* item = OutEntry(out, k);
      BYTE* b = Board(list, item[kOutListBoard]);
      if (b != nullptr && item[kOutListDac] != 0) Out(b, kSupervisor, 0x0020);
    }
  }
}

// Delivers at most one scan per call, from the buffer half the interrupt handler last selected.
void InputStep(BYTE* group) {
  if (Get<LONG>(group, drv::kGroupMode) != 2) return;
  BYTE* call = Call(group);
  BYTE* list = drv::Ptr<BYTE>(group, drv::kGroupList);
  BYTE* board = FirstBoard(group);
  WORD entries = Get<WORD>(group, drv::kGroupCount);
  DWORD* table = Table(group);
  if (board == nullptr || table == nullptr || entries == 0) return;
  uint8_t toggle = 0;
  Shared8(Shared(board), kShToggle, &toggle);
  BYTE n = 0;
  WORD* p = drv::Svc<WORD*>(call, drv::sDmaNextScan, Word0(group), DWORD{2u * entries}, table[toggle & 1], &n);
  // No scan is ready. That is normal and silent unless the service also returned more than 1 in n.
  if (p == nullptr) {
    if (n > 1) Fail(call, eNoValues);
    return;
  }
  DWORD g = group[drv::kGroupNumber], sub = group[drv::kGroupSub];
  for (int j = 1; j <= entries; ++j) {
    BYTE* e = InEntry(group, j);
    BYTE* b = Board(list, e[drv::kChBoard]);
    int shift = b != nullptr ? b[kBdShift] : 0;
    // The shift moves a 12-bit reading to the top of the word and the XOR flips its sign bit if
    // needed: 0x0FFF with shift 4 becomes 0xFFF0, and inverted 0x7FF0. The value must be in the
    // call block before sValueReady, which takes only its position.
    Put<WORD>(call, drv::kCallValue, static_cast<WORD>(static_cast<uint16_t>(p[j - 1] << shift) ^ Get<WORD>(e, kInInvert)));
    drv::Svc<void>(call, drv::sValueReady, g, sub, static_cast<DWORD>(j));
  }
}

void Stop(BYTE* run) {
  BYTE* group = drv::Ptr<BYTE>(run, 0);
  if (group == nullptr || Get<WORD>(group, drv::kGroupCount) == 0) return;
  BYTE* call = Call(group);
  BYTE* list = drv::Ptr<BYTE>(group, drv::kGroupList);
  LONG mode = Get<LONG>(group, drv::kGroupMode);
  BYTE* first = InEntry(group, 1);
  if (mode == 2 || mode == 3 || mode == 6) {
    // The handler goes first, then the flag and the group pointer, so no interrupt works on a
    // board already given up. Another group's pointer is left alone.
    drv::SvcNoCookie<void>(call, drv::sDmaIrqRemove, Word0(group));
    if (BYTE* b = FirstBoard(group)) ClearFlags(b, 1);
    if (g_dmaGroup.load(std::memory_order_acquire) == group) g_dmaGroup.store(nullptr, std::memory_order_release);
  } else if (mode == 5) {
    for (int k = 1; k <= first[kInListCount]; ++k) ClearFlags(Board(list, InEntry(group, k)[kInListBoard]), 2);
  } else if (mode == 4) {
    for (int k = 1; k <= first[kInListCount] && k <= Get<WORD>(group, drv::kGroupCount); ++k) {
      BYTE* e = InEntry(group, k);
      BYTE* b = Board(list, e[kInListBoard]);
      if (b == nullptr) continue;
      // In mode 4 each listed board has its own descriptor, in the entry with the same index as
      // its place in the list.
      DWORD* table = drv::Ptr<DWORD>(e, kInDescriptor + 4);
      drv::SvcNoCookie<void>(call, drv::sDmaStop, table != nullptr ? table[0] : DWORD{0});
      Out(b, kSupervisor, 0x0001);
      if (Get<DWORD>(e, kInCell) != 0) {
        drv::SvcNoCookie<void>(call, drv::sIrqRemove, DWORD{b[kBdIrq]}, drv::At(b, kBdIrqCell), drv::At(e, kInCell));
      }
      ClearFlags(b, 1);
    }
  }
}

// Gives back what PrepareDma obtained, in reverse order: first the preparation, then the memory.
// For a cyclic group it reports an early end instead.
void ChannelProps(BYTE* group) {
  if (Get<WORD>(group, drv::kGroupCount) == 0) return;
  BYTE* call = Call(group);
  LONG mode = Get<LONG>(group, drv::kGroupMode);
  if (mode == 2 || mode == 3 || mode == 6) {
    BYTE* desc = Descriptor(group);
    BYTE* board = FirstBoard(group);
    if (Get<DWORD>(desc, 4) != 0) drv::SvcNoCookie<void>(call, drv::sDmaUnprepare, drv::At(desc, 4));
    DWORD channels = board != nullptr ? DWORD{board[kBdDma1]} + 256u * board[kBdDma2] : 0;
    drv::SvcNoCookie<void>(call, drv::sDmaFree, desc, channels);
  } else if (mode == 5 && InEntry(group, 1)[drv::kChBoard] == 0) {
    // Board number 0 in entry 1 is the mark InputCycle leaves when the host ends the cycle.
    Fail(call, eCycleEnded, UnitName(call, group[drv::kGroupNumber]));
  }
}

namespace {

// What a DMA interrupt does after the host switched the buffer (the board
// goes on, or the run has ended) and after an A/D error; the two handlers
// differ only there.
struct TDmaActions {
  void (*next)(BYTE* board, WORD clock);
  void (*last)(BYTE* board);
  void (*error)(BYTE* board);
};

// Finds its group through g_dmaGroup and acts on two causes: bit 0x8000 of the supervisor register
// for a finished buffer, otherwise the same bit of the A/D register for an error. Other interrupts
// are left alone.
void DmaInterrupt(const TDmaActions& a) {
  BYTE* group = g_dmaGroup.load(std::memory_order_acquire);
  if (group == nullptr) return;
  BYTE* board = FirstBoard(group);
  BYTE* call = Call(group);
  if (board == nullptr) return;
  WORD clock = Get<WORD>(board, kBdClock);
  if (In(board, kSupervisor) & 0x8000) {
    Out(board, kSupervisor, static_cast<uint16_t>(clock | 0x7400));
    // If the host declines the switch, neither follow-up action runs.
    if (!drv::Yes(drv::SvcNoCookie<BOOL>(call, drv::sDmaSwitch, Word0(group)))) return;
    // Read again after the switch: bit 0x1000 still set means another buffer follows, clear means
    // the run is over.
    if (In(board, kSupervisor) & 0x1000) {
      a.next(board, clock);
    } else {
      a.last(board);
    }
  } else if (In(board, kAdControl) & 0x8000) {
    if (BYTE* s = Shared(board)) drv::Shared<uint8_t>(s, kShAdError).store(1, std::memory_order_release);
    a.error(board);
  }
}

// A continuous run toggles the buffer half the values are read from, and
// ends on the single-value timer.
const TDmaActions kContinuous{
    [](BYTE* board, WORD clock) {
      Out(board, kSupervisor, static_cast<uint16_t>(clock | 0x4400));
      // Flips between 0 and 1, so the next InputStep reads the other table entry.
      if (BYTE* s = Shared(board)) drv::Shared<uint8_t>(s, kShToggle).fetch_xor(1, std::memory_order_acq_rel);
    },
    [](BYTE* board) {
      Out(board, kSupervisor, 0x0001);
      Out(board, kTimer, Get<WORD>(board, kBdTimerSingle));
    },
    [](BYTE*) {}};

// A recording re-arms the board for the next buffer, and at its end frees
// the board and stops its timer; an A/D error stops the board.
const TDmaActions kRecording{
    [](BYTE* board, WORD clock) {
      Out(board, kSupervisor, static_cast<uint16_t>(clock | 0x7400));
      Out(board, kSupervisor, static_cast<uint16_t>(clock | 0x4400));
    },
    [](BYTE* board) {
      ClearFlags(board, 1);
      Out(board, kSupervisor, 0x0001);
      Out(board, kTimer, 0);
    },
    [](BYTE* board) { Out(board, kSupervisor, 0x0001); }};

}  // namespace

void WINAPI ContinuousHandler() { DmaInterrupt(kContinuous); }
void WINAPI RecordingHandler() { DmaInterrupt(kRecording); }

}  // namespace dt
