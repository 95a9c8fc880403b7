// DT282x board check, channel set-up, single conversions and the cycle
// routines.
#include "dt.h"

#include <conio.h>
#include <host/hostmsg.h>

namespace dt {

namespace {

// Polls of a register bit before a wait counts as failed (interrupt-time
// code must never hang on a broken board).
constexpr int kPollLimit = 10000;

// Indexed by the board's model number, so the order of the rows is fixed. A channel limit of -1
// switches the limit check in InputSetup off.
const Model kModels[12] = {
    {0x0F, 4, 15, 7, 0b101, 0x04F9, 50, true},  {0x0F, 4, 15, -1, 0b101, 0x05FE, 150, true},
    {0x0F, 4, -1, 7, 0b101, 0x05FE, 150, true}, {0x0F, 4, 15, -1, 0b111, 0x04FE, 250, true},
    {0x0F, 4, -1, 7, 0b111, 0x04FE, 250, true}, {0x01, 0, -1, 3, 0b111, 0x08F9, 100, true},
    {0x0F, 4, 15, 7, 0b101, 0x04F9, 50, false}, {0x71, 4, 15, 7, 0b101, 0x04F9, 50, false},
    {0x71, 4, 15, 7, 0b101, 0x04F9, 50, true},  {0x01, 0, -1, 3, 0b100, 0x08F9, 100, true},
    {0x01, 4, 3, -1, 0b101, 0x08F9, 100, true}, {0x01, 0, 7, -1, 0b100, 0x05F9, 30, true},
};

// The same three models also have shift 0 for input in the table. OutputSetup derives the number
// of output steps from this: 65535 at shift 0, 4095 at shift 4.
int DacShift(int model) { return model == 5 || model == 9 || model == 11 ? 0 : 4; }

// DMA channels of a choice (0 = none) and the interrupt of a choice.
void DmaChannels(int choice, int* a, int* b) {
  // Choices 0 to 2 are pairs for runs that alternate between two channels; 3 to 5 name a single
  // channel and leave the second at 0.
  static const int kA[6] = {5, 5, 6, 5, 6, 7}, kB[6] = {6, 7, 7, 0, 0, 0};
  *a = choice >= 0 && choice < 6 ? kA[choice] : 0;
  *b = choice >= 0 && choice < 6 ? kB[choice] : 0;
}
int IrqOf(int choice) {
  // Choice 5 lies outside the table and gives 0, no interrupt; Hardware therefore lets several
  // boards use it.
  static const int kIrq[5] = {3, 5, 7, 10, 15};
  return choice >= 0 && choice < 5 ? kIrq[choice] : 0;
}

// Tells whether two boards would use the same DMA channel: choices 0 (5 and 6) and 2 (6 and 7)
// share 6, while choices 0 and 5 share none.
bool ShareDma(int c1, int c2) {
  if (c1 >= 6 || c2 >= 6) return false;
  int a1, b1, a2, b2;
  DmaChannels(c1, &a1, &b1);
  DmaChannels(c2, &a2, &b2);
  for (int x : {a1, b1}) {
    // Without the zero test, two single-channel boards would seem to share the missing second
    // channel.
    if (x != 0 && (x == a2 || x == b2)) return true;
  }
  return false;
}

// Builds a list of distinct boards inside the entries themselves: the count is in entry 1, and the
// number of the k-th board in entry k. Boards 2, 2, 1 give a count of 2 with the numbers 2 and 1.
// The list is never longer than the entries handled so far, so the slot exists.
void ListBoard(BYTE* first, size_t countField, size_t boardField, size_t stride, BYTE* entries, BYTE board,
               int* listed) {
  int n = first[countField];
  for (int k = 1; k <= n; ++k) {
    if (entries[(k - 1) * stride + boardField] == board) {
      *listed = k;
      return;
    }
  }
  first[countField] = static_cast<BYTE>(n + 1);
  entries[n * stride + boardField] = board;
  *listed = n + 1;
}

// Waits a bounded number of reads for the ready bit of the D/A converter; after false the caller
// must not write a value.
bool DacReady(const BYTE* board) {
  for (int i = 0; i < 19999; ++i) {
    if (In(board, kDaControl) & 0x0080) return true;
  }
  // The last two of the 20001 reads no longer count.
  In(board, kDaControl);
  In(board, kDaControl);
  return false;
}

// Writes one output value per entry through the given service and cell.
void WriteOutputs(BYTE* group, size_t service, size_t cell, bool report) {
  BYTE* call = OutCall(group);
  BYTE* list = drv::Ptr<BYTE>(group, drv::kGroupList);
  WORD count = Get<WORD>(group, drv::kGroupCount);
  DWORD g = group[drv::kGroupNumber], sub = group[drv::kGroupSub];
  // Analog values go to the board at once. Digital ones only change the board's image, which is
  // written once after the loop, so all bits of a port change together and untouched bits keep
  // their state.
  for (int j = 1; j <= count; ++j) {
    BYTE* e = OutEntry(group, j);
    BYTE* board = Board(list, e[kOutBoard]);
    if (board == nullptr) continue;
    BYTE flag = 0;
    drv::Svc<void>(call, service, DWORD{e[kOutRef0]}, DWORD{e[kOutRef1]}, DWORD{Get<WORD>(e, kOutRef4)}, g, sub,
                   static_cast<DWORD>(j), &flag);
    // The host sets the flag when it has a value for this entry; otherwise the output keeps its
    // last one.
    if (flag == 0) continue;
    WORD value = Get<WORD>(call, cell);
    LONG number = Get<LONG>(e, kOutNumber);
    switch (e[kOutKind]) {
      case 1:
        // Skips only this value; the other entries are still served. The cycle routine passes
        // false for report and stays silent.
        if (!DacReady(board)) {
          if (report) Fail(call, eDacNotReady);
          break;
        }
        // Selects the converter before its value is written: channel 0 needs 0x0100 without
        // 0x0200, the other needs both. The supervisor write that follows the data must stay last.
        if (number == 0) Out(board, kDaControl, static_cast<uint16_t>((In(board, kDaControl) | 0x0100) & 0xFDFF));
        else Or(board, kDaControl, 0x0300);
        Out(board, kDaData, value);
        Out(board, kSupervisor, 0x0080);
        break;
      case 2: {
        WORD image = Get<WORD>(board, kBdImage);
        WORD bit = static_cast<WORD>(1u << (number & 15));
        // Only the low byte of the value decides. Bit 3 switched on turns image 0x0041 into
        // 0x0049.
        image = (value & 0xFF) != 0 ? static_cast<WORD>(image | bit) : static_cast<WORD>(image & ~bit);
        Put<WORD>(board, kBdImage, image);
        break;
      }
      case 3: {
        WORD image = Get<WORD>(board, kBdImage);
        BYTE byte = static_cast<BYTE>(value);
        // Replaces one byte and keeps the other: with image 0x12AB and value 0x34, number 1 gives
        // 0x34AB and number 0 gives 0x1234.
        image = number == 1 ? static_cast<WORD>((image & 0x00FF) | (byte << 8)) : static_cast<WORD>((image & 0xFF00) | byte);
        Put<WORD>(board, kBdImage, image);
        break;
      }
      case 4: Put<WORD>(board, kBdImage, value); break;
      default: break;
    }
  }
  BYTE* first = OutEntry(group, 1);
  // An empty group has no first entry to read the board count from.
  if (count == 0) return;
  for (int k = 1; k <= first[kOutListCount]; ++k) {
    BYTE* listed = OutEntry(group, k);
    BYTE* board = Board(list, listed[kOutListBoard]);
    // Boards with analog outputs only are passed over, so their digital port is not written.
    if (board != nullptr && listed[kOutListDigital] != 0) Out(board, kDigital, Get<WORD>(board, kBdImage));
  }
}

}  // namespace

// Returns null for a number outside the table, which callers must test before using the limits.
const Model* ModelOf(int model) { return model >= 0 && model < 12 ? &kModels[model] : nullptr; }

// An index outside the table gives 0. InputSetup divides by the result, so it checks the index
// first.
double GainFactor(int index) {
  static const double kGain[7] = {1, 2, 4, 8, 10, 100, 500};
  return index >= 0 && index < 7 ? kGain[index] : 0;
}

// One module object for the whole driver, created on first use; its error field is the latch that
// Fail tests.
drv::MessageModule& Messages() {
  static drv::MessageModule module("dt282xdrv");
  return module;
}

// Shows only the first error: once the latch is set, later calls return at once. The latch is set
// even when the host asks for silence, and message numbers are the error codes plus one.
void Fail(const void* call, int error, const std::string& text) {
  drv::MessageModule& m = Messages();
  if (m.error != 0) return;
  m.error = -1;
  LONG* silent = drv::Ptr<LONG>(drv::HostInfo(call), drv::kInfoSilent);
  if (silent != nullptr && *silent != 0) return;
  m.Error(call, static_cast<WORD>(error + 1), text);
}

// The busy-board message: always shown, with the board name and the unit
// name in a text block the host allocates.
void Busy(const void* call, const BYTE* board, int group) {
  BYTE* block = nullptr;
  // Without a block there is no message, and nothing has to be freed.
  if (!drv::Yes(drv::SvcNoCookie<BOOL>(call, drv::sBlockAlloc, &block, LONG{255})) || block == nullptr) return;
  // Each text is cut to 126 characters, so both with their terminators need at most 254 of the 255
  // bytes. The zeroed block supplies the terminators.
  std::string name = drv::GetShort(board, drv::kBoardName).substr(0, 126);
  std::string unit = UnitName(call, group).substr(0, 126);
  std::memset(block, 0, 255);
  std::memcpy(block, name.c_str(), name.size());
  std::memcpy(block + name.size() + 1, unit.c_str(), unit.size());
  WORD language = drv::Language(call);
  if (Messages().Slot(language) != nullptr) {
    nMsgrErrorExt(language, Messages().Handle(language), kBusyMessage, reinterpret_cast<char*>(block), 2);
  }
  // Reached whether or not a message slot exists, so the block always goes back to the host.
  drv::SvcNoCookie<BOOL>(call, drv::sBlockFree, &block, LONG{255});
}

// Input and output groups keep this pointer at different offsets; use OutCall for an output group.
BYTE* Call(const void* group) { return drv::Ptr<BYTE>(group, drv::kGroupCall); }
BYTE* OutCall(const void* group) { return drv::Ptr<BYTE>(group, drv::kGroupOutCall); }

// Numbers start at 1, so board 3 lies two board sizes into the array. 0 and numbers beyond the
// count give null, which lets a zero board number mark an unused or ended entry.
BYTE* Board(const BYTE* list, int number) {
  if (list == nullptr || number < 1 || number > Get<WORD>(list, drv::kListCount)) return nullptr;
  BYTE* boards = drv::Ptr<BYTE>(list, drv::kListBoards);
  return boards != nullptr ? boards + static_cast<size_t>(number - 1) * drv::kBoardSize : nullptr;
}

// Entries are counted from 1 and the index is not checked; the caller keeps j between 1 and the
// group's count.
BYTE* InEntry(const BYTE* group, int j) {
  return drv::Ptr<BYTE>(group, drv::kGroupChannels) + static_cast<size_t>(j - 1) * drv::kChannelSize;
}
BYTE* OutEntry(const BYTE* group, int j) {
  return drv::Ptr<BYTE>(group, drv::kGroupChannels) + static_cast<size_t>(j - 1) * drv::kOutChannelSize;
}
// Null until Hardware has allocated the block, so callers test it before use.
BYTE* Shared(const BYTE* board) { return drv::Ptr<BYTE>(board, kBdShared); }
uint16_t Base(const BYTE* board) { return Get<WORD>(board, kBdBase); }

uint16_t In(const BYTE* board, Register r) { return _inpw(static_cast<unsigned short>(Base(board) + r)); }
void Out(const BYTE* board, Register r, uint16_t v) { _outpw(static_cast<unsigned short>(Base(board) + r), v); }
// A read followed by a separate write, so it suits only bits that can be read back from the
// register.
void Or(const BYTE* board, Register r, uint16_t bits) { Out(board, r, static_cast<uint16_t>(In(board, r) | bits)); }
void And(const BYTE* board, Register r, uint16_t mask) { Out(board, r, static_cast<uint16_t>(In(board, r) & mask)); }

// A board without a shared block counts as free.
uint8_t Flags(const BYTE* board) {
  BYTE* s = Shared(board);
  return s != nullptr ? drv::Shared<uint8_t>(s, kShFlags).load(std::memory_order_acquire) : 0;
}
// Changes the bits in one atomic step, because program and interrupt handlers work on the same
// byte and must not undo each other's flags.
void SetFlags(const BYTE* board, uint8_t bits) {
  if (BYTE* s = Shared(board)) drv::Shared<uint8_t>(s, kShFlags).fetch_or(bits, std::memory_order_acq_rel);
}
void ClearFlags(const BYTE* board, uint8_t bits) {
  if (BYTE* s = Shared(board)) {
    drv::Shared<uint8_t>(s, kShFlags).fetch_and(static_cast<uint8_t>(~bits), std::memory_order_acq_rel);
  }
}

void Open(void* call) {
  Messages().Open(call);
  // The regions the cycle routines touch stay resident: the cycle code, the
  // port functions and the service calls.
  auto lock = [call](const void* from, const void* to) {
    // Two functions may lie in memory in either order, so the lower address becomes the start and
    // the distance the length.
    uintptr_t a = reinterpret_cast<uintptr_t>(from), b = reinterpret_cast<uintptr_t>(to);
    drv::HostFn<void>(call, drv::kInfoLock, reinterpret_cast<void*>(a < b ? a : b),
                      static_cast<DWORD>(a < b ? b - a : a - b));
  };
  lock(reinterpret_cast<const void*>(&SingleConversion), reinterpret_cast<const void*>(&OutputCycle));
  lock(reinterpret_cast<const void*>(&_inpw), reinterpret_cast<const void*>(&_outpw));
  drv::Svc<void>(call, drv::sOpenFlags, DWORD{1}, DWORD{1}, DWORD{1});
}

void Close(void* call) { Messages().Close(call); }

// Turns each board's configured choices into addresses and channels, checks them against the later
// boards, then tests whether the board answers. The first board with an error ends the check, and
// one message reports it.
void Hardware(BYTE* list) {
  BYTE* call = drv::Ptr<BYTE>(list, drv::kListCall);
  drv::Bytes18 head;
  std::memcpy(head.b, list, 18);
  drv::Svc<void>(call, drv::sBoardSetup, head, DWORD{1});
  WORD boards = Get<WORD>(list, drv::kListCount);
  // A block still held from an earlier check goes back to the host first.
  for (int i = 1; i <= boards; ++i) {
    BYTE* b = Board(list, i);
    if (Shared(b) != nullptr) drv::SvcNoCookie<BOOL>(call, drv::sBlockFree, drv::At(b, kBdShared), LONG{13});
    // Cleared for all boards before anything is allocated: if the check stops early, the remaining
    // boards have no block instead of a pointer to a freed one.
    Put<DWORD>(b, kBdShared, 0);
  }
  int error = 0;
  for (int i = 1; i <= boards && error == 0; ++i) {
    BYTE* b = Board(list, i);
    if (!drv::Yes(drv::SvcNoCookie<BOOL>(call, drv::sBlockAlloc, drv::At(b, kBdShared), LONG{13})) ||
        Shared(b) == nullptr) {
      error = eSharedAlloc;
      break;
    }
    // The interrupt handlers write to this block, so it has to stay in memory.
    drv::HostFn<void>(call, drv::kInfoLock, static_cast<void*>(Shared(b)), DWORD{13});
    // This byte arrives holding the address choice and is overwritten with the DMA channel below,
    // so it is saved first. Choice 2 gives base 0x200 + 64 = 0x240.
    int choice = b[kBdDma1];
    Put<WORD>(b, kBdBase, static_cast<WORD>(0x200 + 32 * choice));
    b[43] = 0;
    int d1, d2;
    DmaChannels(b[kBdDmaChoice], &d1, &d2);
    b[kBdDma1] = static_cast<BYTE>(d1);
    b[kBdDma2] = static_cast<BYTE>(d2);
    b[kBdIrq] = static_cast<BYTE>(IrqOf(b[kBdIrqChoice]));
    for (size_t f : {kBdTimerSingle, kBdMaxRate, kBdImage, kBdClock, kBdTimerDma, kBdDual}) Put<WORD>(b, f, 0);
    b[kBdInUse] = 0;
    b[kBdOutUse] = 0;
    for (int j = i + 1; j <= boards && error == 0; ++j) {
      BYTE* o = Board(list, j);
      // Later boards have not been converted yet, so their byte still holds the address choice and
      // can be compared with the saved one.
      if (o[kBdDma1] == choice) error = eSameBase;
      if (ShareDma(b[kBdDmaChoice], o[kBdDmaChoice])) error = eSameDma;
      // Equal interrupt choices clash, except 5, which stands for no interrupt. If a pair clashes
      // in several ways, the last test decides the message.
      if (b[kBdIrqChoice] == o[kBdIrqChoice] && b[kBdIrqChoice] != 5) error = eSameIrq;
    }
    const Model* m = ModelOf(b[kBdModel]);
    // The range is limited to 0 to 2 before it is used as a shift count. A mask of 0b101 admits
    // ranges 0 and 2 and refuses 1.
    if (error == 0 && (m == nullptr || b[kBdInRange] > 2 || (m->ranges & (1 << b[kBdInRange])) == 0)) error = eRange;
    if (error == 0) {
      Put<WORD>(b, kBdTimerSingle, m->timer);
      Put<WORD>(b, kBdMaxRate, m->maxRate);
      // The ports must be opened before the first register access below.
      drv::HostFn<void>(call, drv::kInfoOpenPorts, DWORD{Base(b)}, DWORD{16});
      Out(b, kSupervisor, 0x0001);
      drv::HostFn<void>(call, drv::kInfoWait, DWORD{10});
      // An address where no board answers reads as all ones; both registers must do so, since one
      // alone might be a real value.
      if (In(b, kDaControl) == 0xFFFF && In(b, kSupervisor) == 0xFFFF) error = eNoBoard;
    }
  }
  if (error != 0) Fail(call, error);
}

// Checks each input entry and stores what the conversion needs later: the channel word or bit
// mask, shift and inversion. It also lists the distinct boards, then chooses cyclic or DMA input
// by the group's mode. The first error ends the loop.
void InputSetup(BYTE* group) {
  BYTE* call = Call(group);
  BYTE* list = drv::Ptr<BYTE>(group, drv::kGroupList);
  WORD count = Get<WORD>(group, drv::kGroupCount);
  LONG mode = Get<LONG>(group, drv::kGroupMode);
  if (count == 0) return;
  BYTE* first = InEntry(group, 1);
  // The board list starts empty on each set-up, or boards of an earlier one would stay in it.
  first[kInListCount] = 0;
  int error = 0;
  bool model11 = false, zeroSeen = false;
  DWORD g = group[drv::kGroupNumber], sub = group[drv::kGroupSub];
  for (int j = 1; j <= count && error == 0; ++j) {
    BYTE* e = InEntry(group, j);
    BYTE* board = Board(list, e[drv::kChBoard]);
    if (board == nullptr) continue;
    const Model* m = ModelOf(board[kBdModel]);
    LONG number = Get<LONG>(e, drv::kChNumber);
    switch (e[drv::kChKind]) {
      case 1: {
        int gain = e[drv::kChOption];
        // A mask of 0x71 admits the gain indices 0, 4, 5 and 6, the factors 1, 10, 100 and 500.
        if (m == nullptr || gain > 6 || (m->gains & (1 << gain)) == 0) {
          error = eGain;
          break;
        }
        board[kBdShift] = static_cast<BYTE>(m->shift);
        // Coding 2 needs its sign bit flipped so that values rise from the low end of the range to
        // the high end, as the scale below expects.
        Put<WORD>(e, kInInvert, board[kBdCoding] == 2 ? 0x8000 : 0);
        double f = GainFactor(gain);
        // The range shrinks with the gain: range 2 with factor 4 runs from -2.5 to 2.5, and a step
        // is 5 / 65536, about 76 microvolts.
        double lo = 0, hi = 10 / f;
        if (board[kBdInRange] == 1) lo = -5 / f, hi = 5 / f;
        if (board[kBdInRange] == 2) lo = -10 / f, hi = 10 / f;
        drv::Svc<void>(call, drv::sInScale, g, sub, static_cast<DWORD>(j), (hi - lo) / 65536, lo, LONG{3});
        // Channel in the low four bits, gain index above: gain index 2 and channel 5 give 0x25.
        Put<WORD>(e, kInWord, static_cast<WORD>(gain * 16 | (number & 0x0F)));
        // Model 11 needs channel 0 in the group as soon as another channel is used. Channels 3 and
        // 0 pass, 3 and 4 fail after the loop, and a single channel 3 fails here because no entry
        // is left for channel 0.
        if (board[kBdModel] == 11 && !zeroSeen) {
          if (number == 0) {
            zeroSeen = true;
          } else {
            model11 = true;
            if (count < 2) error = eModel11Few;
          }
        }
        int limit = board[kBdDiff] == 0 ? m->seLimit : m->diLimit;
        if (error == 0 && limit >= 0 && number > limit) error = eChannelLimit;
        // Must follow the general rule above, because it overrides the inversion for this model
        // when kBdDiff is 0.
        if (board[kBdModel] == 11 && board[kBdDiff] == 0) Put<WORD>(e, kInInvert, 0);
        break;
      }
      case 2: case 3: case 4: {
        // The DMA runs of modes 2 and 3 transfer converter values only, so digital entries are
        // refused there.
        int kind = e[drv::kChKind];
        if (mode == 3) error = eDigitalMode3;
        else if (mode == 2) error = eDigitalMode2;
        if (error != 0) break;
        drv::Svc<void>(call, drv::sInScale, g, sub, static_cast<DWORD>(j), 1.0, 0.0, LONG{kind == 4 ? 3 : 0});
        Put<WORD>(e, kInClear, 0);
        if (kind == 2) {
          // The mask keeps the shift count valid even for a number that the next line refuses.
          Put<WORD>(e, kInWord, static_cast<WORD>(1u << (number & 15)));
          // Marks which byte of the port is read, 1 for bits 0 to 7 and 2 for 8 to 15. OutputSetup
          // refuses outputs on a marked byte, so it depends on inputs being set up first.
          if (number > 15 || number < 0) error = eBitNumber;
          else board[kBdInUse] |= number >= 8 ? 2 : 1;
        } else if (kind == 3) {
          bool low = number == 0;
          // Mask and shift work together in InputCycle to bring either byte down to 0 to 255.
          Put<WORD>(e, kInWord, low ? 0x00FF : 0xFF00);
          Put<WORD>(e, kInShift, low ? 0 : 8);
          if (number > 1 || number < 0) error = eByteNumber;
          else board[kBdInUse] |= low ? 1 : 2;
        } else {
          if (number > 1 || number < 0) error = eByteNumber;
          else board[kBdInUse] |= 3;
        }
        break;
      }
      default:
        // An unknown kind is reported, but the loop goes on; its board is not listed for this
        // entry.
        Fail(call, eKind, drv::GetShort(board, drv::kBoardName));
        continue;
    }
    int listed;
    ListBoard(first, kInListCount, kInListBoard, drv::kChannelSize, first, e[drv::kChBoard], &listed);
  }
  if (error == 0 && model11 && !zeroSeen) error = eModel11Zero;
  if (error == 0) {
    BYTE* board = Board(list, first[drv::kChBoard]);
    // These two bits are the ones OutputSetup sets for the bytes it drives, so both bytes stay
    // undriven until then.
    if (board != nullptr) And(board, kDaControl, 0xFFFC);
    if (mode == 0) {
      if (drv::Yes(drv::Svc<BOOL>(call, drv::sRateText, g))) error = eRefused40;
      if (drv::Yes(drv::Svc<BOOL>(call, drv::sRefuse44, g))) error = eRefused44;
      if (error == 0) {
        // From here on the group counts as cyclic: Start and Stop test for mode 5, and the host
        // gets the routine to call.
        Put<LONG>(group, drv::kGroupMode, 5);
        drv::PutPtr(group, drv::kGroupCycle, reinterpret_cast<const void*>(&IntZyklusHolen005));
      }
    } else if (mode == 1) {
      error = eInMode1;
    } else if (mode == 2 || mode == 3 || mode == 6) {
      PrepareDma(group, &error);
    }
  }
  if (error != 0) Fail(call, error);
}

// Sets scale and board use for each output entry, refuses bytes already read as inputs, and lists
// the distinct boards with a note of what each must write.
void OutputSetup(BYTE* group) {
  BYTE* call = OutCall(group);
  BYTE* list = drv::Ptr<BYTE>(group, drv::kGroupList);
  WORD count = Get<WORD>(group, drv::kGroupCount);
  LONG mode = Get<LONG>(group, drv::kGroupMode);
  if (count == 0) return;
  BYTE* first = OutEntry(group, 1);
  first[kOutListCount] = 0;
  if (mode == 5) drv::PutPtr(group, drv::kGroupCycle, reinterpret_cast<const void*>(&OutputCycle));
  int error = 0;
  DWORD g = group[drv::kGroupNumber], sub = group[drv::kGroupSub];
  for (int j = 1; j <= count && error == 0; ++j) {
    BYTE* e = OutEntry(group, j);
    BYTE* board = Board(list, e[kOutBoard]);
    if (board == nullptr) continue;
    Put<WORD>(e, kOut30, 0x8000);
    LONG number = Get<LONG>(e, kOutNumber);
    int model = board[kBdModel];
    BYTE in = board[kBdInUse];
    int kind = e[kOutKind];
    switch (kind) {
      case 1: {
        int shift = DacShift(model);
        Put<WORD>(e, kOutShift, static_cast<WORD>(shift));
        // Ranges 0 and 1 start at zero, 2 to 4 are symmetric. Range 3 at shift 4 has a step of 10
        // / 4095, about 2.44 mV, starting at -5. A range above 4 gets no scale.
        static const double kSpan[5] = {5, 10, 5, 10, 20}, kOffset[5] = {0, 0, -2.5, -5, -10};
        int r = board[kBdOutRange];
        if (r <= 4) {
          LONG vk = r == 4 && shift == 0 ? 2 : 3;
          drv::Svc<void>(call, drv::sOutScale, g, sub, static_cast<DWORD>(j), kSpan[r] / (0xFFFF >> shift),
                         kOffset[r], vk);
        }
        if (model == 6 || model == 7) error = eDacModel;
        else if (number > 1 || number < 0) error = eDacNumber;
        break;
      }
      case 2:
        drv::Svc<void>(call, drv::sOutScale, g, sub, static_cast<DWORD>(j), 1.0, 0.0, LONG{0});
        if (number > 15 || number < 0) {
          error = eBitNumber;
        } else if (number >= 8) {
          e[kOutClear] = 0;
          // The port is divided by bytes, not bits: an input on bit 9 therefore also rules out an
          // output on bit 12.
          if (in & 2) error = eHighInput;
          else board[kBdOutUse] |= 2;
        } else {
          e[kOutClear] = 0;
          if (in & 1) error = eLowInput;
          else board[kBdOutUse] |= 1;
        }
        break;
      case 3:
        drv::Svc<void>(call, drv::sOutScale, g, sub, static_cast<DWORD>(j), 1.0, 0.0, LONG{0});
        if (number == 0) {
          if (in & 1) error = eLowInput;
          else e[kOutClear] = 0, board[kBdOutUse] |= 1;
        } else {
          if (in & 2) error = eHighInput;
          else board[kBdOutUse] |= 2, e[kOutClear] = 0;
        }
        // Any number but 0 was treated as the high byte above, so numbers other than 0 and 1 are
        // sorted out here.
        if (error == 0 && (number > 1 || number < 0)) error = eByteNumber;
        break;
      case 4:
        drv::Svc<void>(call, drv::sOutScale, g, sub, static_cast<DWORD>(j), 1.0, 0.0, LONG{3});
        // A word output would drive a byte that external hardware drives.
        if (in != 0) {
          error = eLowInput;
        } else {
          board[kBdOutUse] |= 3;
          e[kOutClear] = 0;
          if (number != 0) error = eByteNumber;
        }
        break;
      default:
        Fail(call, eKind, drv::GetShort(board, drv::kBoardName));
        continue;
    }
    int listed;
    ListBoard(first, kOutListCount, kOutListBoard, drv::kOutChannelSize, first, e[kOutBoard], &listed);
    BYTE* item = OutEntry(group, listed);
    // A board with both kinds gets both marks. Start uses the analog mark, WriteOutputs the
    // digital one.
    if (kind == 1) item[kOutListDac] = 1;
    else item[kOutListDigital] = 1;
  }
  for (int k = 1; k <= first[kOutListCount]; ++k) {
    BYTE* board = Board(list, OutEntry(group, k)[kOutListBoard]);
    if (board == nullptr || (board[kBdOutUse] & 3) == 0) continue;
    // The port is zeroed before the direction bits are set, so newly driven lines start at 0.
    Out(board, kDigital, 0);
    Out(board, kDaControl, static_cast<uint16_t>((In(board, kDaControl) & 0xFFFC) | board[kBdOutUse]));
  }
  if (error != 0) {
    Fail(call, error);
    return;
  }
  if (mode == 0) {
    for (int k = 1; k <= first[kOutListCount]; ++k) {
      if (BYTE* board = Board(list, OutEntry(group, k)[kOutListBoard])) Out(board, kTimer, 0x08F9);
    }
  } else if (mode == 1) {
    // Outputs have no form of modes 1 to 3; the set-up above has already been done when the
    // message appears.
    Fail(call, eOutMode1);
  } else if (mode == 2) {
    Fail(call, eOutMode2);
  } else if (mode == 3) {
    Fail(call, eOutMode3);
  }
}

// Differs from OutputCycle in service and value cell, so that neither overwrites a value the other
// has just been given, and it reports a converter that is not ready.
void OutputStep(BYTE* group) { WriteOutputs(group, drv::sNextOutput, drv::kCallValue, true); }

void WINAPI OutputCycle(void* group) {
  WriteOutputs(static_cast<BYTE*>(group), drv::sCycleOutput, drv::kCallCycleValue, false);
}

void OutputKinds(BYTE* group) {
  WORD count = Get<WORD>(group, drv::kGroupCount);
  // The volatile sink keeps the reads from being optimised away; nothing is changed or reported.
  volatile BYTE sink = 0;
  for (int j = 1; j <= count; ++j) sink = static_cast<BYTE>(sink + OutEntry(group, j)[kOutKind]);
  (void)sink;
}

// Returns the blocks Hardware allocated, with the same size of 13. Boards the check never reached
// have none and are skipped.
void Release(BYTE* list) {
  BYTE* call = drv::Ptr<BYTE>(list, drv::kListCall);
  for (int i = 1; i <= Get<WORD>(list, drv::kListCount); ++i) {
    BYTE* b = Board(list, i);
    if (Shared(b) != nullptr) drv::SvcNoCookie<BOOL>(call, drv::sBlockFree, drv::At(b, kBdShared), LONG{13});
  }
}

// Both waits are bounded: a conversion that never ends gives 0.
uint16_t SingleConversion(uint16_t base, uint16_t word, bool* timedOut) {
  // Works on the port base alone, without a board record, so it needs no lookups at interrupt
  // time.
  auto port = [base](Register r) { return static_cast<unsigned short>(base + r); };
  _outpw(port(kSupervisor), 0x2240);
  _outpw(port(kChannelList), 0x8000);
  _outpw(port(kAdControl), word);
  // Ends the loading of the one-entry channel list; the word must have been written before.
  _outpw(port(kChannelList), static_cast<unsigned short>(_inpw(port(kChannelList)) & 0x7FFF));
  _outpw(port(kSupervisor), 0x0010);
  int n = 0;
  // The channel must have settled before the conversion is started below, or the reading could
  // belong to the previous channel.
  while ((_inpw(port(kAdControl)) & 0x0100) != 0 && ++n < kPollLimit) {}
  _outpw(port(kAdControl), static_cast<unsigned short>(_inpw(port(kAdControl)) | 0x0200));
  _outpw(port(kSupervisor), 0x0008);
  int m = 0;
  // Here the awaited bit becomes set, unlike in the wait above, where it had to clear.
  while ((_inpw(port(kAdControl)) & 0x0080) == 0 && ++m < kPollLimit) {}
  uint16_t result = _inpw(port(kAdData));
  _outpw(port(kAdControl), static_cast<unsigned short>(_inpw(port(kAdControl)) & 0xFDFF));
  *timedOut = n >= kPollLimit || m >= kPollLimit;
  // The data register is read in either case, but after a timeout its content is discarded.
  return *timedOut ? 0 : result;
}

// Takes one value per entry and passes it to the host, entry by entry. It shows no messages;
// trouble is left as marks in the records for other code to find.
void WINAPI InputCycle(void* record) {
  BYTE* group = static_cast<BYTE*>(record);
  BYTE* call = Call(group);
  BYTE* list = drv::Ptr<BYTE>(group, drv::kGroupList);
  WORD count = Get<WORD>(group, drv::kGroupCount);
  if (count == 0) return;
  BYTE* first = InEntry(group, 1);
  // The cycle has already ended: each further call only tells the host so and touches no board.
  if (first[drv::kChBoard] == 0) {
    drv::Svc<void>(call, drv::sCycleEnded, group);
    return;
  }
  if (drv::Yes(drv::Svc<BOOL>(call, drv::sCycleEnd, group))) {
    // Board number 0 in the first entry serves as the end mark, tested above and by ChannelProps.
    first[drv::kChBoard] = 0;
    return;
  }
  DWORD g = group[drv::kGroupNumber], sub = group[drv::kGroupSub];
  for (int j = 1; j <= count; ++j) {
    BYTE* e = InEntry(group, j);
    BYTE* board = Board(list, e[drv::kChBoard]);
    if (board == nullptr) continue;
    WORD mask = Get<WORD>(e, kInWord);
    switch (e[drv::kChKind]) {
      case 1: {
        // A DMA run owns the converter, and a single conversion would disturb it, so the host gets
        // no value for this entry.
        if (Flags(board) & 1) continue;
        bool timedOut = false;
        uint16_t raw = SingleConversion(Base(board), mask, &timedOut);
        if (timedOut) {
          // Only the error byte is set; the entry still delivers the 0 that SingleConversion
          // returned, shifted and inverted like any other value.
          if (BYTE* s = Shared(board)) drv::Shared<uint8_t>(s, kShAdError).store(1, std::memory_order_release);
        }
        Put<WORD>(call, drv::kCallCycleValue,
                  static_cast<WORD>(static_cast<uint16_t>(raw << board[kBdShift]) ^ Get<WORD>(e, kInInvert)));
        break;
      }
      // The mask has one bit set, so the result is 1 when that line is high and 0 otherwise.
      case 2: Put<WORD>(call, drv::kCallCycleValue, (In(board, kDigital) & mask) == mask ? 1 : 0); break;
      case 3:
        Put<WORD>(call, drv::kCallCycleValue,
                  static_cast<BYTE>((In(board, kDigital) & mask) >> Get<WORD>(e, kInShift)));
        break;
      case 4: Put<WORD>(call, drv::kCallCycleValue, In(board, kDigital)); break;
      default: continue;
    }
    // The service receives only the entry's position, so the value must already be in the cycle
    // cell.
    drv::Svc<void>(call, drv::sCycleValue, g, sub, static_cast<DWORD>(j));
  }
}

}  // namespace dt

// The exported form of InputCycle; InputSetup stores its address in the group for the host to
// call.
extern "C" DLLEXPORT void WINAPI IntZyklusHolen005(void* group) { dt::InputCycle(group); }
