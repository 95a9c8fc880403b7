// MEC1000 board detection, channel set-up, calibration, wind-up and reset.
#include "mec.h"

#include <conio.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace mec {

namespace {

uint16_t Base(const BYTE* board) { return Get<WORD>(board, kBdBase); }
// One word per channel the board reported: the channel number, plus flags added during set-up.
// 0x8000 marks an entry as taken, 0x200 and 0x400 ask for board operations that ChannelQuery runs
// later. Null until Hardware has identified the board.
WORD* List(const BYTE* board) { return drv::Ptr<WORD>(board, kBdChannelList); }

std::string ChannelText(const BYTE* ch) { return NumberText(Get<LONG>(ch, drv::kChNumber)); }

BYTE* TextTable(size_t bytes) { return static_cast<BYTE*>(std::calloc(1, bytes)); }

// Item i of the text group goes to the record at 11 * i, the layout that RunText and TriggerText
// read.
void ReadTable(const void* call, BYTE* table, int group, int count) {
  for (int i = 0; i < count; ++i) drv::PutShort(table + 11 * i, 0, Entry(call, group, i), 10);
}

// The module type each kind needs (kind 12 takes 11 to 18).
bool TypeFits(int kind, int type) {
  // Indexed by kind. Entries 0 and 12 are not reached, since kind 0 is refused and kind 12 is
  // decided by its range. Kinds 8 to 11 share module type 1, kinds 16 to 19 type 8.
  static const int kTypes[20] = {-1, 0, 28, 7, 4, 27, 5, 29, 1, 1, 1, 1, -2, 3, 2, 6, 8, 8, 8, 8};
  if (kind < 1 || kind > 19) return false;
  if (kind == 12) return type >= 11 && type <= 18;
  return kTypes[kind] == type;
}

std::string Fixed3(double v) {
  char buf[64];
  // The locale is passed explicitly, so the number sent to the board does not follow the process's
  // locale.
  _snprintf_l(buf, sizeof buf, "%.3f", _get_c_numeric_locale(), v);
  return buf;
}

// The ordinal of the module that carries the channel: walk the modules
// from number 0.
int16_t ModuleOrdinal(const void* call, uint16_t base, LONG channel) {
  // The error is set aside so that an earlier message does not stop the walk. Restoring it at the
  // end means a time-out in the walk only cuts the count short.
  LONG saved = Err();
  Err() = 0;
  int16_t count = 0;
  for (LONG m = 0; m < channel && Err() == 0; ++count) {
    // The added blank makes sure that a type number at the very end of the reply is also followed
    // by one.
    std::string reply = Query(base, Entry(call, 3, 1) + NumberText(m)) + " ";
    size_t p = reply.find("TYPE");
    int type = 0;
    if (p != std::string::npos && p + 5 <= reply.size()) {
      std::string rest = reply.substr(p + 5);
      type = TextInt(rest.substr(0, rest.find(' ')));
    }
    // A module takes 1, 8 or 2 channel numbers depending on its type. For channel 8 behind one
    // module of type 7, m goes from 0 to 8 and the ordinal is 1; channel 0 has ordinal 0 without a
    // query.
    m += (type == 6 || (type >= 27 && type <= 29)) ? 1 : (type == 7 ? 8 : 2);
    // Bounds the number of queries when the channel number is large; m grows each round, so the
    // loop would end anyway.
    if (count > 255) break;
  }
  Err() = saved;
  return count;
}

// Builds the arguments of the channel's configuration command from its kind and options. It also
// sets board operation flags in *entry, and for kind 19 it can show an error and set *refused,
// after which the caller must not send the text. Kinds 3, 12 and 13 have no text.
std::string ConfigText(const void* call, BYTE* group, BYTE* ch, WORD* entry, int position, bool* refused) {
  int kind = ch[drv::kChKind];
  int x24 = ch[kChOpt24];
  int x6 = ch[drv::kChOption];
  auto N = [](double v) { return NumberText(v); };
  switch (kind) {
    case 1: case 2: return Entry(call, 22, x24) + " " + Entry(call, 24, x6);
    case 4: case 5: return Entry(call, 23, x24) + " " + Entry(call, 24, x6);
    case 6: case 7: return Entry(call, 25, x24) + " " + Entry(call, 24, x6);
    case 8: case 9: case 10: case 11: {
      // Kinds 8 to 11 become 0 to 3 and select the texts: kind 10 reads group 34 and item 2 of
      // group 31.
      int k = kind - 8;
      std::string c = Entry(call, 32 + k, x24);
      // x6 holds two choices: even or odd picks item 4 or 5, and values above 1 request operation
      // 0x200. So 3 gives item 5 and the flag.
      if (x6 == 0 || x6 == 2) c += Entry(call, 31, 4);
      if (x6 == 1 || x6 == 3) c += Entry(call, 31, 5);
      c += Entry(call, 31, k) + N(Get<double>(ch, kChD60)) + " " + N(Get<double>(ch, kChD78));
      if (x6 > 1) *entry |= 0x200;
      return c;
    }
    case 14: return Entry(call, 36, x6) + " " + Entry(call, 24, 0);
    case 15:
      // Here the two low bits of x6 are separate requests: 1 sets 0x200, 2 sets 0x400 and 3 sets
      // both.
      if (x6 == 1 || x6 == 3) *entry |= 0x200;
      if (x6 == 2 || x6 == 3) *entry |= 0x400;
      return Entry(call, 37, x24) + " " + N(Get<double>(ch, kChD60)) + " " + N(Get<double>(ch, kChD42)) + " " +
             N(Get<double>(ch, kChD78));
    case 16:
      return (x24 == 0 ? Entry(call, 39, 5) : " " + N(Get<WORD>(ch, kChD42))) + " " + Entry(call, 38, x6);
    case 17: {
      // For this kind the option field holds a double, while the kinds above read a single byte at
      // the same place.
      double v = Get<double>(ch, kChOpt24);
      // Choices below 5 have a ready text. Otherwise the value is held between 0.001 and 1.31: 2.0
      // is sent as "1.31", 0.5 as "0.500".
      std::string t = x6 < 5 ? Entry(call, 39, x6) : (v < 0.001 ? "0.001" : (v > 1.31 ? "1.31" : Fixed3(v)));
      return t + " " + Entry(call, 38, 2);
    }
    case 18: {
      double v = Get<double>(ch, kChOpt24);
      // Same scheme with the range 61.036 to 2000000: 50 is sent as "61.036", 100 as "100.000".
      std::string t = x6 == 0 ? Entry(call, 39, 6) : (v < 61.036 ? "61.036" : (v > 2000000 ? "2.0E6" : Fixed3(v)));
      return t + " " + Entry(call, 38, 3);
    }
    case 19: {
      LONG mode = Get<LONG>(group, drv::kGroupMode);
      // A nonzero option is not allowed in modes 1, 3 and 6.
      if (x6 != 0 && (mode == 1 || mode == 3 || mode == 6)) {
        Error(call, 24, ChannelName(call, group, position));
        *refused = true;
      }
      return "0 " + Entry(call, 38, 4);
    }
    default: return std::string();
  }
}

// Takes one channel through its set-up in fixed order: claim the list entry, check the module,
// select the channel, configure it, then set the filter and read it back. A failure returns early
// and leaves the entry claimed.
void SetupChannel(const void* call, BYTE* group, BYTE* board, int position, std::vector<int16_t>* ordinals) {
  BYTE* ch = Channel(group, position);
  uint16_t base = Base(board);
  WORD* list = List(board);
  LONG number = Get<LONG>(ch, drv::kChNumber);
  int taken = -1;
  for (int i = 0; i < Get<WORD>(board, kBdListCount); ++i) {
    // Tested before the claim below, so a channel that is already taken on this board, by this or
    // an earlier group, is refused.
    if ((list[i] & 0xFF) == (number & 0xFF) && (list[i] & 0x8000) != 0) {
      Error(call, 7);
      return;
    }
    // The mask removes the taken mark before comparing. Entry 5 becomes 0x8005 when claimed, and a
    // second request for channel 5 then ends in error 7.
    if ((list[i] & 0x7FFF) == number) {
      list[i] |= 0x8000;
      taken = i;
      break;
    }
  }
  if (taken < 0) {
    Error(call, 6, ChannelName(call, group, position));
    return;
  }
  if (Aborted(call)) return;
  int kind = ch[drv::kChKind];
  std::string chText = ChannelText(ch);
  std::vector<std::string> t = Tokens(Query(base, Entry(call, 3, 1) + chText + " ?"));
  bool comm = CommError();
  // The fourth token is the module type. After a time-out the check is skipped, so a silent board
  // is not reported as a wrong module.
  if (!comm && !TypeFits(kind, TextInt(Token(t, 4)))) {
    Error(call, 21, ChannelName(call, group, position).substr(0, 16));
    return;
  }
  if (comm) return;
  // These kinds need a reading of at least 1.27 from the board before they are configured. Command
  // and reply are handled separately instead of through Query to fit the wait between them.
  if (kind >= 16 && kind <= 19) {
    SendCommand(base, Entry(call, 5, 0));
    drv::Svc<void>(call, drv::sWait, DWORD{1000});
    std::string reply = ReceiveLine(base);
    // The value starts after the first 8 characters of the reply and ends at the next blank.
    std::string value = reply.size() > 8 ? reply.substr(8) : std::string();
    value = value.substr(0, value.find(' '));
    if (!CommError() && TextNumber(value) < 1.27) {
      Error(call, 23, value);
      return;
    }
  }
  SendCommand(base, Entry(call, 4, 1) + chText);
  if (kind == 17 || kind == 18) {
    int16_t ordinal = ModuleOrdinal(call, base, number);
    // Kind 17 stores the ordinal negated, kind 18 as it is, so one module used in both ways shows
    // up as a pair of opposite signs: with 3 stored, a kind 17 channel on the same module gives -3
    // and is refused. Ordinal 0 has no opposite and is left out of the test.
    int16_t mine = kind == 17 ? static_cast<int16_t>(-ordinal) : ordinal;
    Put<int16_t>(ch, kChOrdinal, mine);
    if (std::find(ordinals->begin(), ordinals->end(), static_cast<int16_t>(-mine)) != ordinals->end() && mine != 0) {
      Error(call, 25, ChannelName(call, group, position));
      return;
    }
    ordinals->push_back(mine);
  }
  bool refused = false;
  // Called for kinds without a command too; it may set flags in this channel's list entry.
  std::string c = ConfigText(call, group, ch, &list[taken], position, &refused);
  if (refused) return;
  if (kind != 3 && kind != 12 && kind != 13) SendCommand(base, Entry(call, 4, 2) + chText + " " + c);
  bool filtered = (kind >= 1 && kind <= 11 && kind != 3) || kind == 14;
  // Err() may still hold a message from an earlier channel of the group; the filter is then not
  // set for this one either.
  if (!filtered || Err() != 0) return;
  double value = Get<double>(ch, kind == 14 ? kChOpt24 : kChD42);
  // Values below 10 send a fixed text in place of a number.
  SendCommand(base, Entry(call, 4, 3) + chText + (value >= 10 ? " " + NumberText(value) : Entry(call, 2, 1)));
  if (value < 10 || Err() != 0) return;
  std::string reply = Query(base, Entry(call, 4, 3) + chText + " ?");
  // Two tokens are dropped and the remainder is the value the board really uses.
  std::string rest = reply;
  NextToken(&rest);
  std::string second = NextToken(&rest);
  double read = second.empty() ? 0 : TextNumber(rest);
  // The comparison is exact, so any change made by the board is reported. With write-back on, the
  // board's value also replaces the host's, in entry 2 for kind 14 and entry 3 for the others.
  if (CommError() || read == value) return;
  if (Get<WORD>(board, kBdWriteBack) == 0) {
    Info(call, 4);
  } else {
    Info(call, 5);
    WriteHostValue(call, group[drv::kGroupNumber], group[drv::kGroupSub], position, kind == 14 ? 2 : 3, &read,
                   sizeof read);
  }
}

bool GroupCheck(const void* call, BYTE* board, int group) {
  BYTE* info = drv::HostInfo(call);
  BYTE* refuse = drv::Ptr<BYTE>(info, drv::kInfoRefuse);
  if (refuse != nullptr && *refuse != 0) {
    Error(call, 11, BoardName(board).substr(0, 8));
    return false;
  }
  const BYTE* named = nullptr;
  const BYTE* trig = TriggerRecord(call, group, &named);
  // Without a trigger record there is nothing to check and the group passes. Each test below shows
  // its own message and refuses the group.
  if (trig == nullptr) return true;
  std::string name = named != nullptr ? drv::GetShort(named, 0) : std::string();
  // The record's number must follow the host's base directly: with a base of 4, only 5 passes.
  if (Get<LONG>(trig, 12) != Get<int16_t>(info, drv::kInfoTriggerBase) + 1) {
    Error(call, 12, name);
    return false;
  }
  if (trig[20] == 2) {
    Error(call, 13, name);
    return false;
  }
  if (Get<int16_t>(trig, 27) != 0) {
    Error(call, 14, name);
    return false;
  }
  return true;
}

// Sort callback for ascending channel numbers. The two 104-byte records arrive by value, so the
// signature must stay as the host's sort expects it.
BOOL WINAPI CompareChannels(drv::Bytes104 a, drv::Bytes104 b) {
  return Get<LONG>(a.b, drv::kChNumber) < Get<LONG>(b.b, drv::kChNumber);
}

void SortGroup(const void* call, BYTE* group) {
  int g = group[drv::kGroupNumber];
  int sub = group[drv::kGroupSub];
  WORD count = Get<WORD>(group, drv::kGroupCount);
  BYTE* cfg = BoardCfg(call, g);
  if (cfg == nullptr || g < 1 || g > Get<LONG>(drv::HostInfo(call), drv::kInfoBoardCount)) return;
  if (sub < 1 || sub > Get<WORD>(cfg, kCfgSubCount) || count < 2) return;
  BYTE* unit = drv::Ptr<BYTE>(cfg, kCfgSubUnits) + static_cast<size_t>(sub - 1) * 16;
  if (count > Get<WORD>(unit, 0)) return;
  drv::Svc<void>(call, drv::sSort, group, DWORD{1}, DWORD{count}, &CompareChannels);
  // Once the order has changed, the record behind each slot is told its position j, so that the
  // host's positions match the sorted group.
  for (int j = 1; j <= count; ++j) {
    BYTE* slot = HostSlot(call, g, sub, j);
    if (slot != nullptr) drv::Svc<void>(call, drv::sSlotPosition, DWORD{Get<WORD>(slot, 32)}, static_cast<DWORD>(j));
  }
}

}  // namespace

void Open(void* call) {
  // The message store comes first because Entry and Error work through it.
  S().msg.Open(call);
  drv::Svc<void>(call, drv::sOpenFlags, DWORD{0}, DWORD{0}, DWORD{0});
}

void Close(void* call) { S().msg.Close(call); }

// Resets each board, identifies it and reads its channel list. A board that fails gets a message
// and is skipped, so the others are still set up; if its list stays null or empty, InputSetup
// reports that later.
void Hardware(BYTE* list) {
  BYTE* call = drv::Ptr<BYTE>(list, drv::kListCall);
  // Releases the tables of an earlier call, so a repeated set-up does not lose them; free accepts
  // null.
  std::free(S().runTexts);
  std::free(S().triggerTexts);
  S().runTexts = S().triggerTexts = nullptr;
  drv::Svc<void>(call, drv::sSetupBegins);
  int boards = list[drv::kListCount];
  for (int i = 1; i <= boards; ++i) {
    BYTE* b = Board(list, i);
    Put<WORD>(b, kBdIrqChoice, b[42]);
    Put<WORD>(b, kBdCfg96, b[96]);
    Put<WORD>(b, kBdExtraCal, b[60]);
    Put<WORD>(b, kBdWriteBack, b[78]);
    // The pointers are cleared before anything can fail, so Release can free them after an early
    // return.
    Put<DWORD>(b, kBdChannelList, 0);
    Put<DWORD>(b, kBdReleased46, 0);
    Put<DWORD>(b, kBdValues, 0);
  }
  if (!drv::Yes(drv::Svc<BOOL>(call, drv::sSetupMayGo, list))) return;
  // 33 bytes are three records of 11, 66 bytes are six.
  S().runTexts = reinterpret_cast<char*>(TextTable(33));
  S().triggerTexts = reinterpret_cast<char*>(TextTable(66));
  if (S().runTexts == nullptr || S().triggerTexts == nullptr) {
    Error(call, 2, BoardName(Board(list, 1)));
    return;
  }
  ReadTable(call, reinterpret_cast<BYTE*>(S().runTexts), 50, 3);
  ReadTable(call, reinterpret_cast<BYTE*>(S().triggerTexts), 49, 6);
  for (int i = 1; i <= boards; ++i) {
    BYTE* b = Board(list, i);
    Err() = 0;
    int n = b[kBdNumber];
    // Boards 0 to 3 sit at 0x200 to 0x230, the later ones from 0x300 on: board 5 gets 0x310.
    uint16_t base = static_cast<uint16_t>(n <= 3 ? 0x200 + 16 * n : 0x300 + 16 * (n - 4));
    Put<WORD>(b, kBdBase, base);
    Put<WORD>(b, kBdSamplePort, static_cast<WORD>(base + 2));
    Put<WORD>(b, kBdStatusPort, static_cast<WORD>(base + 4));
    for (size_t f : {kBdDrainCount, kBdStarted, kBdUseCount, kBdScanCount, kBdReader}) Put<WORD>(b, f, 0);
    // Has to come before the first access to the board's ports.
    drv::HostFn<void>(call, drv::kInfoOpenPorts, DWORD{base}, DWORD{10});
    SendCommand(base, "!");
    drv::Svc<void>(call, drv::sWait, DWORD{1000});
    // After "!" and the wait, the data port must show 0xE9; any other value counts as no board at
    // this address.
    if (_inp(base) != 0xE9) {
      Err() = 0;
      Error(call, 1, BoardName(b));
      continue;
    }
    for (int k = 0; k < 4 && Err() == 0; ++k) SendCommand(base, Entry(call, 1, k));
    if (Err() != 0) {
      Err() = 0;
      Error(call, 1, BoardName(b));
      continue;
    }
    SendCommand(base, Entry(call, 2, 0));
    drv::Svc<void>(call, drv::sWait, DWORD{1000});
    std::string id = ReceiveLine(base);
    std::string want = Entry(call, 1, 0);
    // An empty expected text would be found in any reply, so it is refused as well.
    if (Err() != 0 || want.empty() || id.find(want) == std::string::npos) {
      Err() = 0;
      Error(call, 1, BoardName(b));
      continue;
    }
    if (drv::HostFn<LONG>(call, drv::kInfoFreeMemory) <= 512) {
      Err() = 0;
      Error(call, 2, BoardName(b));
      continue;
    }
    // The board record owns this list until Release frees it. It starts zeroed, with no entry
    // taken.
    WORD* channels = static_cast<WORD*>(std::calloc(kMaxListEntries, sizeof(WORD)));
    if (channels == nullptr) {
      Error(call, 2, BoardName(b));
      continue;
    }
    drv::PutPtr(b, kBdChannelList, channels);
    LONG saved = Err();
    // The first 6 characters of the reply are not part of the list. The added blank closes the
    // last number.
    std::string reply = Query(base, Entry(call, 2, 2)) + " ";
    reply = reply.size() > 6 ? reply.substr(6) : std::string();
    WORD count = 0;
    size_t p = 0;
    while (p < reply.size() && count < kMaxListEntries) {
      size_t q = reply.find(' ', p);
      if (q == std::string::npos) q = reply.size();
      // Empty stretches between blanks are skipped, so "0  2 " gives two entries.
      if (q > p) channels[count++] = static_cast<WORD>(TextInt(reply.substr(p, q - p)));
      p = q + 1;
    }
    Put<WORD>(b, kBdListCount, count);
    // A time-out in this query is not kept as an error. The list then holds what arrived, possibly
    // nothing.
    Err() = saved;
  }
}

// Prepares a board for one group. The refusals come before the board's counters are raised, and
// the channels are set up last, when the board is known to have a channel list.
void InputSetup(BYTE* group) {
  BYTE* call = Call(group);
  BYTE* board = GroupBoard(group);
  if (board == nullptr) return;
  int g = group[drv::kGroupNumber];
  LONG mode = Get<LONG>(group, drv::kGroupMode);
  WORD count = Get<WORD>(group, drv::kGroupCount);
  SortGroup(call, group);
  // The first group with a usable interval fixes the rate for the later ones: an interval of 0.001
  // gives 1000. A rate out of range is reset to 0, so the next group can try again.
  if (S().rate == 0) {
    BYTE* cfg = BoardCfg(call, g);
    double interval = cfg != nullptr ? Get<double>(cfg, kCfgInterval) : 0;
    if (interval > 0) S().rate = 1.0 / interval;
  }
  if (S().rate < 0.01 || S().rate > 100000) {
    Error(call, 22, UnitName(call, g));
    S().rate = 0;
    return;
  }
  if (mode == 2) {
    Error(call, 19, BoardName(board));
    return;
  }
  if (mode == 1 || mode == 3) {
    if (!GroupCheck(call, board, g)) return;
    drv::Put<DWORD>(group, drv::kGroupCycle, 0);
    if (mode == 3 && !PrepareRawFile(group, board)) return;
    // Modes 1 and 3 need the board to themselves: any group set up on it before is a reason to
    // refuse.
    if (Get<WORD>(board, kBdUseCount) != 0) {
      Error(call, 18, BoardName(board));
      return;
    }
  }
  if (mode == 6) drv::Put<DWORD>(group, drv::kGroupCycle, 0);
  uint16_t base = Get<WORD>(board, kBdBase);
  if ((mode == 3 || mode == 6) && Err() == 0) {
    static const int kIrqs[7] = {3, 5, 7, 10, 11, 12, 15};
    int x = Get<WORD>(board, kBdIrqChoice);
    // Choice 2 gives interrupt 7; a choice outside 0 to 6 leaves it at 0.
    S().irq = x >= 0 && x < 7 ? kIrqs[x] : 0;
    SendCommand(base, Entry(call, 4, 0) + Entry(call, 21, x));
    SendCommand(base, Entry(call, 4, 0) + "ON FF ON");
    SendCommand(base, Entry(call, 4, 0) + "ON HF ON");
  }
  if (Err() != 0) return;
  // The value buffer holds 256 words: a board whose groups would scan more
  // is refused.
  if (Get<WORD>(board, kBdScanCount) + count > kMaxListEntries) {
    Error(call, 74);
    return;
  }
  // Counted before the channels are set up, so the board counts as used even if a channel fails.
  Put<WORD>(board, kBdUseCount, static_cast<WORD>(Get<WORD>(board, kBdUseCount) + 1));
  // The first group to use the board stays its reader.
  if (Get<WORD>(board, kBdReader) == 0) Put<WORD>(board, kBdReader, static_cast<WORD>(g));
  Put<WORD>(board, kBdScanCount, static_cast<WORD>(Get<WORD>(board, kBdScanCount) + count));
  if (List(board) == nullptr || Get<WORD>(board, kBdListCount) == 0) {
    Error(call, 5, BoardName(board));
    return;
  }
  std::vector<int16_t> ordinals;
  // An error in one channel does not end the loop, so each later channel is still checked and gets
  // its own message.
  for (int j = 1; j <= count; ++j) SetupChannel(call, group, board, j, &ordinals);
  ResetCounters();
}

namespace {

// The defaults leave raw values unchanged and are what the host gets when the board gives no
// usable calibration.
struct Calibration {
  double factor = 1, offset = 0;
  LONG kind = 2;
};

// Falls back to 1 when no number is found or it is 0, so Calibrate can divide by the result.
double Gain(const void* call, uint16_t base, const std::string& chText) {
  std::string reply = Query(base, Entry(call, 4, 2) + chText + " ?");
  size_t at = reply.find(chText);
  if (at == std::string::npos) return 1;
  std::string rest = Converted(reply.substr(at + chText.size()));
  size_t blank = rest.find(' ');
  if (blank == std::string::npos) return 1;
  std::string number = rest.substr(0, blank);
  double g = TextNumber(number);
  return g != 0 ? g : 1;
}

// Derives a straight line from two points the board reports, then adjusts it for the channel's
// kind.
Calibration Calibrate(const void* call, BYTE* group, BYTE* board, int position, BYTE* ch) {
  Calibration c;
  int kind = ch[drv::kChKind];
  uint16_t base = Get<WORD>(board, kBdBase);
  std::string chText = ChannelText(ch);
  if (kind == 19) {
    Put<WORD>(ch, kChCountHigh, 0);
    Put<WORD>(ch, kChCountLow, 0);
    c.kind = ch[drv::kChOption] != 0 ? 4 : 3;
  }
  if (kind == 12 || kind == 13) c.kind = 3;
  std::vector<std::string> t = Tokens(Query(base, Entry(call, 3, 0) + chText + " ?"));
  if (CommError() || t.empty()) return c;
  double a = TextNumber(Token(t, 3)), b = TextNumber(Token(t, 5)), cc = TextNumber(Token(t, 6));
  double d = TextNumber(Token(t, 8)), e = TextNumber(Token(t, 10));
  // Two equal points would give a zero factor or a division by zero; the defaults are returned
  // instead.
  if (cc - a == 0 || d - b == 0) {
    Error(call, 41);
    return c;
  }
  bool line = (kind >= 8 && kind <= 11) || kind == 15;
  // Slope through the points (b, a) and (d, cc). With a = 0, b = 0, cc = 10 and d = 2000 the
  // factor is 0.005 and the offset 0; for the kinds in line, e = 100 makes the offset -0.5.
  c.factor = (cc - a) / (d - b);
  c.offset = line ? a - e * c.factor : a - b * c.factor;
  // If the largest raw value, 32767, would map beyond 10.1 either way, the board's line is dropped
  // for a fixed factor.
  if (kind == 3 && std::fabs(c.factor * 32767 + c.offset) > 10.1) {
    c.factor = 0.0003354758785;
    c.offset = 0;
  }
  // e works as a switch or weight: 1 lowers the offset by 273.15, 0 leaves it.
  if (kind == 12 || kind == 13) c.offset -= e * 273.15;
  if (kind == 17 || kind == 18) c.factor /= Gain(call, base, chText);
  if (line && Get<WORD>(board, kBdExtraCal) != 0) {
    std::vector<std::string> x = Tokens(Query(base, Entry(call, 4, 2) + chText + " ?"));
    int g = group[drv::kGroupNumber], sub = group[drv::kGroupSub];
    if (kind == 15) {
      // The tokens do not follow the host's order: 5, 6 and 7 go to entries 4, 3 and 5.
      const int entries[3] = {4, 3, 5};
      for (int i = 0; i < 3; ++i) {
        double v = TextNumber(Token(x, 5 + i));
        WriteHostValue(call, g, sub, position, entries[i], &v, sizeof v);
      }
    } else {
      for (int i = 0; i < 2; ++i) {
        double v = TextNumber(Token(x, 7 + i));
        WriteHostValue(call, g, sub, position, 4 + i, &v, sizeof v);
      }
    }
  }
  return c;
}

// Starts an operation, tells the user, then asks for the identification. Only the arrival of that
// reply matters, as the sign that the board answers again; its text is ignored.
void BoardOperation(const void* call, BYTE* board, int item, WORD info) {
  uint16_t base = Get<WORD>(board, kBdBase);
  SendCommand(base, Entry(call, 4, item));
  Info(call, info);
  SendCommand(base, Entry(call, 2, 0));
  ReceiveLine(base);
  if (CommError()) {
    Err() = 0;
    Error(call, 20, BoardName(board));
  }
}

}  // namespace

// Works board by board: read the scan order, run requested operations, calibrate the channels of
// the board's groups and pass the scaling to the host, then settle the rate. InputSetup must have
// run, as it sets the scan count and the flags.
void ChannelQuery(BYTE* list) {
  BYTE* call = drv::Ptr<BYTE>(list, drv::kListCall);
  int boards = list[drv::kListCount];
  for (int i = 1; i <= boards; ++i) {
    BYTE* b = Board(list, i);
    uint16_t base = Get<WORD>(b, kBdBase);
    if (drv::HostFn<LONG>(call, drv::kInfoFreeMemory) < 512) {
      Error(call, 74);
      continue;
    }
    // A repeated query replaces the value buffer instead of losing the old one.
    std::free(drv::Ptr<void>(b, kBdValues));
    WORD* values = static_cast<WORD*>(std::calloc(kMaxListEntries, sizeof(WORD)));
    drv::PutPtr(b, kBdValues, values);
    if (values == nullptr) {
      Error(call, 74);
      continue;
    }
    std::string reply = Query(base, Entry(call, 4, 4));
    // The first token is skipped; the numbers after it are the channels in the order the board
    // scans them.
    NextToken(&reply);
    std::vector<WORD> order;
    for (int k = 0; k < Get<WORD>(b, kBdScanCount) && !reply.empty(); ++k) {
      order.push_back(static_cast<WORD>(TextInt(NextToken(&reply))));
    }
    WORD* chl = List(b);
    bool op400 = false, op200 = false;
    for (int k = 0; chl != nullptr && k < Get<WORD>(b, kBdListCount); ++k) {
      // The flags of all channels are merged, so an operation runs once per board however many
      // channels ask for it.
      op400 |= (chl[k] & 0x400) != 0;
      op200 |= (chl[k] & 0x200) != 0;
    }
    if (op400) BoardOperation(call, b, 7, 2);
    if (op200) BoardOperation(call, b, 6, 1);
    SendCommand(base, Entry(call, 4, 5));

    BYTE group = 1, sub = 0;
    BYTE image[drv::kGroupSize] = {};
    BYTE second[64] = {};
    drv::Bytes18 head;
    std::memcpy(head.b, list, 18);
    uint32_t blockTotal = 0;
    LONG lastMode = -1;
    int lastGroup = 0;
    WORD lastCount = 0;
    int guard = 0;
    // The host advances group and sub through their addresses and sets both to 0 after the last
    // group. The guard ends the walk after 4096 rounds in case that does not happen.
    while (!(group == 0 && sub == 0) && guard++ < 4096) {
      std::memset(image, 0, sizeof image);
      drv::Svc<void>(call, drv::sNextGroup, &group, &sub, image, second, head);
      WORD count = Get<WORD>(image, drv::kGroupCount);
      if (count == 0) continue;
      int g = image[drv::kGroupNumber];
      drv::PutPtr(image, drv::kGroupList, list);
      // Only the groups on this board: block mode uses its own board.
      if (Board(list, Channel(image, 1)[drv::kChBoard]) != b) continue;
      // The values of the last matching group are kept for the steps after the loop, which apply
      // to the board as a whole.
      lastMode = Get<LONG>(image, drv::kGroupMode);
      lastGroup = g;
      lastCount = count;
      // Err() is not cleared per board, so one error also ends the calibration for the groups and
      // boards that follow.
      for (int j = 1; j <= count && !Aborted(call) && Err() == 0; ++j) {
        BYTE* ch = Channel(image, j);
        if (ch == nullptr) continue;
        Calibration c = Calibrate(call, image, b, j, ch);
        if (Err() == 0) {
          drv::Svc<void>(call, drv::sInScale, DWORD{image[drv::kGroupNumber]}, DWORD{image[drv::kGroupSub]},
                         static_cast<DWORD>(j), c.factor, c.offset, c.kind);
        }
        LONG number = Get<LONG>(ch, drv::kChNumber);
        auto it = std::find(order.begin(), order.end(), static_cast<WORD>(number));
        // Place in the scan order from 1, or 0 if the board does not scan the channel: with the
        // order 4, 7, channel 7 gets 2. This overwrites part of a field that ConfigText reads as a
        // double, so it must come after the set-up.
        ch[kChD78] = it != order.end() ? static_cast<BYTE>(it - order.begin() + 1) : 0;
      }
      // Words of the group's block: samples x per-sample factor x channels.
      BYTE* cfg = BoardCfg(call, g);
      BYTE* rec = cfg != nullptr ? drv::Ptr<BYTE>(cfg, kCfgBlockRec) : nullptr;
      if (rec != nullptr) {
        // Computed in 64 bits, since the product can exceed 32: 1000 samples with factor 2 and 4
        // channels are 8000 words. Zero or negative results add nothing.
        int64_t words = int64_t{Get<LONG>(cfg, kCfgSamples)} * Get<int16_t>(rec, 22) * count;
        if (words > 0) blockTotal += static_cast<uint32_t>(std::min<int64_t>(words, 0x7FFFFFFF));
      }
    }
    // One store serves the whole board, so it is prepared only after the words of all its groups
    // are added up.
    if (lastMode == 1 && Err() == 0) {
      const BYTE* named = nullptr;
      PrepareBlockStore(b, call, lastCount, blockTotal, TriggerRecord(call, lastGroup, &named));
    }
    if (Err() != 0) continue;
    if (drv::Yes(drv::Svc<BOOL>(call, drv::sRateText, static_cast<DWORD>(lastGroup > 0 ? lastGroup : 1)))) {
      SendCommand(base, (RunText(2) + TriggerText(5)).substr(0, 20));
    } else {
      // The board may not run at exactly the requested rate, so it is asked for the real one and
      // the host gets that interval: 1000 becomes 0.001. A reply of 0 or less is an error.
      SendCommand(base, RunText(2) + NumberText(S().rate));
      std::string r = Query(base, (RunText(2) + "?").substr(0, 11));
      NextToken(&r);
      double x = TextNumber(r);
      if (!CommError() && x > 0) {
        drv::Svc<void>(call, drv::sGroupInterval, static_cast<DWORD>(lastGroup > 0 ? lastGroup : 1), 1.0 / x);
      } else if (!CommError()) {
        Error(call, 22, UnitName(call, lastGroup));
      }
    }
  }
}

// Reads final values back from the board and gives up what the run used, depending on the mode.
void ChannelProps(BYTE* group) {
  BYTE* call = Call(group);
  BYTE* board = GroupBoard(group);
  if (board == nullptr) return;
  LONG saved = Err();
  LONG mode = Get<LONG>(group, drv::kGroupMode);
  uint16_t base = Get<WORD>(board, kBdBase);
  WORD count = Get<WORD>(group, drv::kGroupCount);
  for (int j = 1; j <= count; ++j) {
    BYTE* ch = Channel(group, j);
    // Only channels of kind 16 with a nonzero value in this field are read back, and the result
    // goes to entry 3 as an int16_t.
    if (ch[drv::kChKind] != 16 || Get<double>(ch, kChD60) == 0) continue;
    std::vector<std::string> t = Tokens(Query(base, Entry(call, 4, 2) + ChannelText(ch) + " ?"));
    int16_t v = TextInt(Token(t, 3));
    if (!CommError()) WriteHostValue(call, group[drv::kGroupNumber], group[drv::kGroupSub], j, 3, &v, sizeof v);
  }
  if (mode == 1) FreeBlockStore(board, call);
  if ((mode == 3 || mode == 6) && Get<WORD>(board, kBdFileOpen) == 1) {
    FreeRings();
    if (mode == 3) {
      CloseRawFile();
      RegisterRawChannels(group, board);
      // Both flags are read after FreeRings, which must leave them intact. A failed write takes
      // precedence, so only one message is shown.
      if (S().rings.writeFailed.load() != 0) {
        Error(call, 16);  // the file took no more: no room for the recording
      } else if (S().rings.overflow.load(std::memory_order_acquire) != 0) {
        Error(call, 10, BoardName(board));
      }
    }
    Put<WORD>(board, kBdFileOpen, 0);
  }
  // Errors raised here have been shown and do not outlast the call.
  Err() = saved;
}

void Release(BYTE* list) {
  BYTE* call = drv::Ptr<BYTE>(list, drv::kListCall);
  LONG saved = Err();
  for (int i = 1; i <= list[drv::kListCount]; ++i) {
    BYTE* b = Board(list, i);
    // Cleared for each board, so that a time-out on one does not shorten the wait for the next.
    Err() = 0;
    SendCommand(Get<WORD>(b, kBdBase), "!");
    // Each pointer is zeroed after the free, so a second Release does not free it again.
    for (size_t f : {kBdValues, kBdChannelList, kBdReleased46}) {
      std::free(drv::Ptr<void>(b, f));
      Put<DWORD>(b, f, 0);
    }
    FreeBlockStore(b, call);
  }
  std::free(S().runTexts);
  std::free(S().triggerTexts);
  S().runTexts = S().triggerTexts = nullptr;
  Err() = saved;
}

}  // namespace mec
