// The MEC1000 port protocol, texts, messages and host table access.
#include "mec.h"

#include <conio.h>
#include <host/hostbase.h>
#include <host/hostmsg.h>

namespace mec {

namespace {
// A status wait for one command character: at most this many reads.
constexpr int kSendPolls = 300000;
// A reply line must be complete within this time.
constexpr DWORD kReceiveLimitMs = 2000;
}  // namespace

// A function-local static, built on the first call, holds what the driver's functions share
// between host calls: the error code, the message store, the text tables, the rate and the
// interrupt.
State& S() {
  static State state;
  return state;
}

// The error stays set until someone clears it: 0 is none, -1 a message already shown, and two
// further codes mark port time-outs. It is returned by reference, so callers can save, clear and
// restore it.
LONG& Err() { return S().msg.error; }

BYTE* Call(const void* group) { return drv::Ptr<BYTE>(group, drv::kGroupCall); }

BYTE* BoardList(const void* group) { return drv::Ptr<BYTE>(group, drv::kGroupList); }

// Board numbers count from 1. A missing list, 0 or a number above the list's count gives null.
BYTE* Board(const BYTE* list, int number) {
  if (list == nullptr || number < 1 || number > list[drv::kListCount]) return nullptr;
  BYTE* boards = drv::Ptr<BYTE>(list, drv::kListBoards);
  return boards != nullptr ? boards + static_cast<size_t>(number - 1) * drv::kBoardSize : nullptr;
}

// The index counts from 1 and is not checked here; callers keep it within 1 and the group's
// channel count.
BYTE* Channel(const BYTE* group, int index) {
  BYTE* ch = drv::Ptr<BYTE>(group, drv::kGroupChannels);
  return ch != nullptr ? ch + static_cast<size_t>(index - 1) * drv::kChannelSize : nullptr;
}

// The first channel decides which board a group belongs to. An empty group has none, so callers
// test for null.
BYTE* GroupBoard(const BYTE* group) {
  if (Get<WORD>(group, drv::kGroupCount) == 0) return nullptr;
  return Board(BoardList(group), Channel(group, 1)[drv::kChBoard]);
}

BYTE* BoardCfg(const void* call, int group) {
  BYTE* cfg = drv::Ptr<BYTE>(drv::HostInfo(call), drv::kInfoBoardCfg);
  if (cfg == nullptr || group < 1) return nullptr;
  return cfg + static_cast<size_t>(group - 1) * drv::kHostBoardCfgSize;
}

// Goes from the group's configuration to a 16-byte unit record (slot count at 0, slot array at 8)
// and on to the slot. All three numbers count from 1; sub and position are also checked against
// the stored counts.
BYTE* HostSlot(const void* call, int group, int sub, int position) {
  BYTE* cfg = BoardCfg(call, group);
  if (cfg == nullptr || sub < 1 || position < 1 || sub > Get<WORD>(cfg, kCfgSubCount)) return nullptr;
  BYTE* subs = drv::Ptr<BYTE>(cfg, kCfgSubUnits);
  if (subs == nullptr) return nullptr;
  BYTE* unit = subs + static_cast<size_t>(sub - 1) * 16;
  if (position > Get<WORD>(unit, 0)) return nullptr;
  BYTE* slots = drv::Ptr<BYTE>(unit, 8);
  return slots != nullptr ? slots + static_cast<size_t>(position - 1) * drv::kHostChannelSlotSize : nullptr;
}

std::string BoardName(const BYTE* board) { return board != nullptr ? drv::GetShort(board, drv::kBoardName) : ""; }

// A shown message (-1) is not a port failure, so commands may still be sent after one.
bool CommError() { return Err() == kErrSendTimeout || Err() == kErrReceiveTimeout; }

// Each character waits for the board to take it. After a time-out the rest
// of the line is not sent: a board that was not ready must not receive a
// garbled command.
void SendCommand(uint16_t base, const std::string& text) {
  // The limit of 255 includes the line end, so a command text must stay within 253 characters to
  // be sent complete.
  std::string line = (text + "\r\n").substr(0, 255);
  for (char c : line) {
    int status = _inp(static_cast<unsigned short>(base + 4));
    // Bit 1 set means the board cannot take a character yet. With a time-out already recorded the
    // loop is skipped and a single status read decides, so a dead board costs the full wait once
    // until the error is cleared.
    for (int n = 0; (status & 0x02) != 0 && n < kSendPolls && !CommError(); ++n) {
      status = _inp(static_cast<unsigned short>(base + 4));
    }
    if ((status & 0x02) != 0) {
      Err() = kErrSendTimeout;
      return;
    }
    _outp(base, static_cast<unsigned char>(c));
  }
}

// A shown message (-1) does not cut a reply short: the rest of the line
// would otherwise stay in the board and answer the next query.
std::string ReceiveLine(uint16_t base) {
  std::string line;
  DWORD start = GetTickCount();
  int status = 0;
  do {
    // Bit 0 set means no character is waiting. The time limit runs from the start of the whole
    // reply, and the unsigned difference stays right when the tick counter wraps.
    status = _inp(static_cast<unsigned short>(base + 4));
    while ((status & 0x01) != 0 && !CommError() && GetTickCount() - start < kReceiveLimitMs) {
      status = _inp(static_cast<unsigned short>(base + 4));
    }
    if ((status & 0x01) != 0) {
      Err() = kErrReceiveTimeout;
      break;
    }
    line.push_back(static_cast<char>(_inp(base)));
    // The status is read again because a line feed ends the reply only when nothing more is
    // waiting. Lines that follow at once are therefore joined into one reply, and only the last
    // line end is removed below.
    status = _inp(static_cast<unsigned short>(base + 4));
  } while (!CommError() && line.size() < 254 && !(line.back() == '\n' && (status & 0x01) != 0));
  if (!line.empty() && line.back() == '\n') line.pop_back();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Cuts the first word off *text together with the blanks behind it. A brace ends the parsing and
// drops the rest: "12 34 {x" gives "12", "34" and then an empty token. A leading blank also gives
// an empty token.
std::string NextToken(std::string* text) {
  size_t cut = text->find_first_of(" {");
  std::string token = text->substr(0, cut);
  while (!token.empty() && token.back() == ' ') token.pop_back();
  if (cut == std::string::npos || (*text)[cut] == '{') {
    text->clear();
    return token;
  }
  size_t rest = text->find_first_not_of(' ', cut);
  if (rest == std::string::npos) {
    text->clear();
  } else {
    text->erase(0, rest);
  }
  return token;
}

// The loop ends because NextToken either clears the text or shortens it by at least one character.
std::vector<std::string> Tokens(std::string reply) {
  std::vector<std::string> out;
  while (!reply.empty()) out.push_back(NextToken(&reply));
  return out;
}

// Counts from 1. A token the reply does not have is returned as an empty string, so a short reply
// is no error here.
std::string Token(const std::vector<std::string>& t, size_t n) { return n >= 1 && n <= t.size() ? t[n - 1] : ""; }

// After a failed send no reply is awaited. An empty result can also be a real empty line, so
// callers use CommError() to tell them apart.
std::string Query(uint16_t base, const std::string& text) {
  SendCommand(base, text);
  if (CommError()) return std::string();
  return ReceiveLine(base);
}

// Command words for the board come from these text entries as well as texts for the user, so
// changing an entry can change the protocol.
std::string Entry(const void* call, int group, int item) {
  WCHAR buffer[256] = {};
  WORD language = drv::Language(call);
  ATDReadTextW(language, S().msg.Handle(language), group, item, buffer, 255);
  return drv::Narrow(buffer).substr(0, 255);
}

std::string NumberText(double value) {
  WCHAR buffer[64] = {};
  NumberToText(buffer, value, 0);
  return drv::Narrow(buffer);
}

double TextNumber(const std::string& text) { return dTextToNumber(drv::Widen(text).c_str()); }

int16_t TextInt(const std::string& text) { return nTextToInt(drv::Widen(text).c_str()); }

// The output has room for as many characters as the input plus the terminator, so the conversion
// must not lengthen the text.
std::string Converted(const std::string& text) {
  std::u16string in = drv::Widen(text);
  std::u16string out(in.size() + 1, u'\0');
  TextConvert(out.data(), in.c_str());
  return drv::Narrow(out.c_str());
}

// i runs from 0 to 2 over 11-byte records that Hardware fills. Without the table the text is
// empty.
std::string RunText(int i) {
  return S().runTexts != nullptr ? drv::GetShort(S().runTexts + 11 * i, 0, 10) : std::string();
}

// Same layout as the run texts, with i from 0 to 5.
std::string TriggerText(int i) {
  return S().triggerTexts != nullptr ? drv::GetShort(S().triggerTexts + 11 * i, 0, 10) : std::string();
}

// Setting -1 replaces a pending time-out code, so CommError() turns false while steps that test
// Err() for 0 stop.
void Error(const void* call, WORD number, const std::string& text) {
  Err() = -1;
  S().msg.Error(call, number, text);
}

void Info(const void* call, WORD number, const std::string& text) { S().msg.Info(call, number, text); }

std::string ChannelName(const void* call, const BYTE* group, int position) {
  char buffer[256] = {};
  char* p = buffer;
  drv::Svc<void>(call, drv::sChannelName, DWORD{group[drv::kGroupNumber]}, DWORD{group[drv::kGroupSub]},
                 static_cast<DWORD>(position), &p, DWORD{255});
  // Guarantees an end of text even if the host fills all 255 characters.
  buffer[255] = 0;
  return buffer;
}

void SetAbort(const void* call) {
  if (BYTE* flag = drv::Ptr<BYTE>(drv::HostInfo(call), drv::kInfoAbort)) *flag = 1;
}

// A host without the flag counts as not aborted.
bool Aborted(const void* call) {
  BYTE* flag = drv::Ptr<BYTE>(drv::HostInfo(call), drv::kInfoAbort);
  return flag != nullptr && *flag != 0;
}

// slot +32 -> 51-byte record (tables of +119, +262; from 1); with 8270 at
// +22 and a nonzero index at +26 -> 37-byte record (tables of +123, +24;
// from 1) -> its 18-byte value entries (pointer at +33; entry n from 1).
void WriteHostValue(const void* call, int group, int sub, int position, int n, const void* value, size_t size) {
  BYTE* slot = HostSlot(call, group, sub, position);
  BYTE* info = drv::HostInfo(call);
  BYTE* t119 = drv::Ptr<BYTE>(info, drv::kInfoTables119);
  BYTE* t123 = drv::Ptr<BYTE>(info, drv::kInfoTables123);
  // A missing table or slot, or an index of 0 further down, ends the call without a message and
  // leaves the host's values as they are.
  if (slot == nullptr || t119 == nullptr || t123 == nullptr || n < 1) return;
  BYTE* recs51 = drv::Ptr<BYTE>(t119, 262);
  BYTE* recs37 = drv::Ptr<BYTE>(t123, 24);
  WORD index = Get<WORD>(slot, 32);
  if (recs51 == nullptr || recs37 == nullptr || index < 1) return;
  BYTE* r51 = recs51 + static_cast<size_t>(index - 1) * 51;
  LONG sub37 = Get<LONG>(r51, 26);
  if (Get<LONG>(r51, 22) != 8270 || sub37 < 1) return;
  BYTE* r37 = recs37 + static_cast<size_t>(sub37 - 1) * 37;
  BYTE* entries = drv::Ptr<BYTE>(r37, 33);
  if (entries == nullptr) return;
  // Entry n = 3 starts at byte 36. The caller answers for n being within the table and for size
  // fitting the 18 bytes of an entry; callers pass 8 for a double and 2 for an int16_t.
  std::memcpy(entries + static_cast<size_t>(n - 1) * 18, value, size);
}

}  // namespace mec
