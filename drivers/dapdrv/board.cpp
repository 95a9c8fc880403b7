// The board and its pipes: settings, start-up, the command sender and its
// log, the board's error queues and the guarded writing of binary data.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dap.h"

namespace dap {

namespace {

// At start-up the code reads the board's ini settings, opens four pipes, asks the board for its
// version and name by text command, and looks up what that board can do in the capability file.
// nBoardInit keeps this order because ParseHello fills the board name under which ReadCapabilities
// searches. Formatted commands go from DapCommand to DapSendText, which writes the log and the
// pipe. Settings, pipe handles, flags and the log live in the one DapModule behind Dap(). Waiting
// is done by polling the tick count on the calling thread.
const char* Section() {
  // Static, so the returned pointer outlives the call; the next call changes the text behind it.
  static std::string section;
  section = DapString(1000);
  return section.c_str();
}

LONG IniInt(const char* key, LONG def) {
  return static_cast<LONG>(GetPrivateProfileIntA(Section(), key, def, Dap().szIniPath));
}

// A leading decimal number of a board text (0 when there is none).
long LeadingNumber(const char* text) { return std::strtol(text, nullptr, 10); }

// The locale is passed explicitly, so the decimal sign does not follow the program's current
// locale. Text without a number gives 0.
double CapDouble(const char* section, const char* key, const char* def) {
  char text[33];
  GetPrivateProfileStringA(section, key, def, text, sizeof text, Dap().szCapPath);
  return _strtod_l(text, nullptr, _get_c_numeric_locale());
}

// Reads what the pipe holds, at most max bytes, as a terminated text.
std::string ReadText(DWORD pipe, LONG max) {
  LONG n = lPipeAvail(pipe);
  if (n > max) n = max;
  // An empty pipe, a closed one (handle 0) or a negative count ends here without a read. Text
  // beyond max stays in the pipe for the next call.
  if (n <= 0) return {};
  std::string text(static_cast<size_t>(n), '\0');
  DapPipeRead(pipe, n, text.data());
  // Cuts the string at the first zero byte, so its size matches what the C string functions see.
  text.resize(std::strlen(text.c_str()));
  return text;
}

}  // namespace

void ReadBoardSettings() {
  DapModule& d = Dap();
  d.lADRange = IniInt("ADRange", 2);
  d.lDARange = IniInt("DARange", 2);
  d.lDacExpand = IniInt("DacExpand", 0);
  d.lDigExpand = IniInt("DigExpand", 0);
  d.lColdChannel = IniInt("ColdChannel", -1);
  d.lColdAverage = IniInt("ColdAverage", 100);
  struct FlagKey {
    const char* key;
    uint32_t bit;
  } const flags[] = {{"SampleHold", kBoardSampleHold}, {"Counter", kBoardCounter}, {"FSMerge", kBoardFSMerge},
                     {"AinExpand", kBoardAinExpand}};
  for (const auto& f : flags) {
    // Just the lowest bit of the number counts: 1 or 3 sets the flag, 0 or 2 clears it. Clearing
    // matters when the settings are read a second time.
    if (IniInt(f.key, 0) & 1)
      d.lBoardFlags |= f.bit;
    else
      d.lBoardFlags &= ~f.bit;
  }
  GetPrivateProfileStringA(Section(), "UNCName", "DAP0", d.szUNCName, sizeof d.szUNCName, d.szIniPath);
  char debug[33];
  GetPrivateProfileStringA(Section(), "debug", "no", debug, sizeof debug, d.szIniPath);
  // The first letter decides, in either case. The cast is needed because toupper is undefined for
  // a negative char.
  char first = static_cast<char>(std::toupper(static_cast<unsigned char>(debug[0])));
  // Both bits are dropped first, so a changed entry leaves no old one behind. Y or J gives the log
  // alone, F or V adds the diagnostics, and other letters, such as the default "no", leave both
  // off.
  d.lBoardFlags &= ~(kBoardCommandLog | kBoardDiagnostics);
  if (first == 'Y' || first == 'J') d.lBoardFlags |= kBoardCommandLog;
  if (first == 'F' || first == 'V') d.lBoardFlags |= kBoardCommandLog | kBoardDiagnostics;
}

// Reads a text such as "DAPL2000 [1.20 NAME]" into version 520 and name "NAME"; with plain "DAPL"
// and 4.30 the version is 430. When it returns false, neither output has been written. nameSize
// must be at least 1, since one byte is kept for the terminator.
bool ParseHello(const char* text, LONG* version, char* boardName, size_t nameSize) {
  // The longer marker is tried first, because "DAPL" is found inside "DAPL2000" too. The extra 400
  // puts DAPL2000 versions above the plain ones, and the 0.5 rounds, as the cast below cuts off
  // the fraction.
  const char* marker = std::strstr(text, "DAPL2000");
  double add = 400.5;
  if (marker == nullptr) {
    marker = std::strstr(text, "DAPL");
    add = 0.5;
  }
  if (marker == nullptr) return false;
  const char* p = text;
  if (const char* bracket = std::strchr(text, '[')) p = bracket + 1;
  const char* blank = std::strchr(p, ' ');
  // Without a blank there is no name to take: the board still counts as found, with version 500
  // and an empty name.
  if (blank == nullptr) {
    *version = 500;
    boardName[0] = 0;
    return true;
  }
  LONG found = 500;
  // Only a digit position followed by a point is read as a version, so "12.5" keeps 500. The
  // length test makes sure p[1] lies before the blank.
  if (blank - p >= 2 && p[1] == '.') {
    // The version must be a whole number text of a board language version;
    // anything else is a board the driver does not know.
    std::string number(p, static_cast<size_t>(blank - p));
    char* end = nullptr;
    const double v = _strtod_l(number.c_str(), &end, _get_c_numeric_locale());
    // The whole text must be a number, so "1.2x" is refused. The negated range test also refuses
    // NaN, and an exponent form such as "1.e9" cannot overflow the cast below.
    if (end != number.c_str() + number.size() || !(v >= 0 && v < 100)) return false;
    found = static_cast<LONG>(v * 100 + add);
  }
  *version = found;
  const char* name = blank + 1;
  const char* end = std::strchr(name, ']');
  size_t n = end ? static_cast<size_t>(end - name) : std::strlen(name);
  // The board's answer is outside input: the name keeps to its field.
  if (n > nameSize - 1) n = nameSize - 1;
  std::memcpy(boardName, name, n);
  boardName[n] = 0;
  return true;
}

void ReadCapabilities() {
  DapModule& d = Dap();
  char section[33];
  strncpy_s(section, sizeof section, d.szBoardName, _TRUNCATE);
  GetPrivateProfileStringA(section, "BoardType", "?", d.szBoardType, sizeof d.szBoardType, d.szCapPath);
  // No section for this board name: the type becomes the text of the "?" section with the name
  // appended, and the limits below come from that section too. The name is appended before it is
  // replaced by "?".
  if (d.szBoardType[0] == '?') {
    GetPrivateProfileStringA("?", "BoardType", "?", d.szBoardType, sizeof d.szBoardType, d.szCapPath);
    size_t used = std::strlen(d.szBoardType);
    strncpy_s(d.szBoardType + used, sizeof d.szBoardType - used, d.szBoardName, _TRUNCATE);
    strcpy_s(section, sizeof section, "?");
    strcpy_s(d.szBoardName, sizeof d.szBoardName, "?");
  }
  // SameAs sends the remaining lookups to another section, one step deep. The board type was read
  // before this and stays the board's own.
  char same[33];
  GetPrivateProfileStringA(section, "SameAs", section, same, sizeof same, d.szCapPath);
  strcpy_s(section, sizeof section, same);
  d.dTimeMinIn = CapDouble(section, "TimeMinIn", "1.3");
  d.dTimeMinOut = CapDouble(section, "TimeMinOut", "3.0");
  d.dTimeMax = CapDouble(section, "TimeMax", "104856");
  d.dTimeIncrement = CapDouble(section, "TimeIncrement", "0.1");
  char ranges[33];
  for (int group = 0; group < 2; ++group) {
    GetPrivateProfileStringA(section, group == 0 ? "RangesIn" : "RangesOut", "abcd", ranges, sizeof ranges,
                             d.szCapPath);
    for (int letter = 0; letter < 5; ++letter) {
      // Letters a to e are bits 0 to 4 for input and 5 to 9 for output, so 'c' in RangesOut is bit
      // 7. RangeList relies on this layout with its first bit 0 or 5.
      WORD bit = static_cast<WORD>(1u << (letter + 5 * group));
      if (std::strchr(ranges, 'a' + letter))
        d.wRanges |= bit;
      else
        d.wRanges &= static_cast<WORD>(~bit);
    }
  }
  d.dMaximumGain = CapDouble(section, "MaximumGain", "500");
  char cls[33];
  GetPrivateProfileStringA(section, "BoardClass", "n", cls, sizeof cls, d.szCapPath);
  // A class text with another first letter leaves the class as it was.
  if (cls[0] == 'n') d.lBoardClass = 0;
  if (cls[0] == 'a') d.lBoardClass = 1;
  if (cls[0] == 'i') d.lBoardClass = 2;
  d.lFFTMode = static_cast<LONG>(GetPrivateProfileIntA(section, "FFTMode", 1, d.szCapPath));
}

// Asks for the variable RUNNING, which nBoardInit creates as 0 after a reset. A leading number
// above 0 sets fBoardBusy, and from then on DapSendText holds commands back. Silence, or 1000
// bytes and more, does not count as busy.
void CheckBoardRunning() {
  DapModule& d = Dap();
  DapCommand("SDISPLAY RUNNING\r\n");
  d.szScratch[0] = 0;
  DelayMs(200);
  LONG waiting = lPipeAvail(d.hSysOut);
  if (waiting > 0 && waiting < 1000) {
    DapPipeReadLine(d.hSysOut, sizeof d.szScratch, d.szScratch);
    d.szScratch[sizeof d.szScratch - 1] = 0;
    if (LeadingNumber(d.szScratch) > 0) d.fBoardBusy = 1;
  }
}

// Returns 0 when a board answered in a form ParseHello accepts, otherwise the number 1051. The
// pipes are closed again on return, so a caller that wants to talk to the board must call
// PipesOpen.
int nBoardInit(HWND) {
  DapModule& d = Dap();
  GlobalParsDefaults();
  std::string cap = std::string(d.szDrive) + d.szDir + "DAP.CAP";
  strncpy_s(d.szCapPath, sizeof d.szCapPath, cap.c_str(), _TRUNCATE);
  ReadBoardSettings();
  d.lDaplVersion = 500;
  // A log left from an earlier start-up is the driver's own block.
  if (d.hCommandLog != nullptr) GlobalFree(d.hCommandLog);
  d.hCommandLog = nullptr;
  PipesOpen();

  DapCommand("HELLO\r\n");
  DelayMs(300);
  // This first answer is thrown away, so that it does not mix with the reply to the RUNNING query.
  if (lPipeAvail(d.hSysOut) > 0) ReadText(d.hSysOut, 999);

  CheckBoardRunning();
  if (!d.fBoardBusy) {
    // Reads CC1, CC2 and so on, and stops at the first entry of two characters or fewer, so a gap
    // hides the entries behind it.
    for (int n = 1;; ++n) {
      char key[16];
      snprintf(key, sizeof key, "CC%d", n);
      GetPrivateProfileStringA(Section(), key, "", d.szScratch, sizeof d.szScratch, d.szIniPath);
      if (std::strlen(d.szScratch) <= 2) break;
      // An entry is a name with an optional number behind the first blank. "X.BIN 2048" is cut in
      // place to "X.BIN" with 2048; without a blank the number is 1024. The WORD cast keeps the
      // low 16 bits, so 65537 becomes 1.
      char* blank = std::strchr(d.szScratch, ' ');
      DWORD number = 1024;
      if (blank != nullptr) {
        *blank = 0;
        number = static_cast<WORD>(std::strtol(blank + 1, nullptr, 10));
      }
      TDapDownload module{sizeof(TDapDownload), d.hSysIn, d.hSysOut, d.szScratch, 0, number};
      DapModuleDownload(&module);
    }
    DapCommand("RESET\r\n");
    DelayMs(200);
    DapCommand("VAR RUNNING = 0 \r\n");
  } else {
    nDapMessageBox(d.hHostWindow, 0, 1084, 1085);
  }
  d.lBoardFlags &= ~kBoardRunActive;
  // Must be cleared before the next HELLO, which DapSendText would otherwise hold back.
  d.fBoardBusy = 0;

  DapCommand("HELLO\r\n");
  DelayMs(300);
  DWORD t0 = GetTickCount();
  bool found = false;
  for (;;) {
    // Up to 35 waiting bytes are taken as an answer still arriving, and the loop polls on. It ends
    // after the first longer answer or after about 1200 ms.
    bool answered = lPipeAvail(d.hSysOut) > 35;
    if (answered) {
      std::string text = ReadText(d.hSysOut, 999);
      found = ParseHello(text.c_str(), &d.lDaplVersion, d.szBoardName, sizeof d.szBoardName) || found;
    }
    ReadCapabilities();
    DelayMs(100);
    if (answered || GetTickCount() - t0 > 1200) break;
  }
  if (found) DelayMs(200);
  if (d.hSysOut != 0) DapPipeFlush(d.hSysOut);
  PipesClose();
  return found ? 0 : 1051;
}

// Handles that are already open are kept, so calling this again opens just the ones that are 0.
void PipesOpen() {
  DapModule& d = Dap();
  struct PipeName {
    DWORD* handle;
    const char* suffix;
    DWORD access;
  } const pipes[] = {{&d.hBinIn, "\\$BinIn", DAPIO_WRITE},
                     {&d.hBinOut, "\\$BinOut", DAPIO_READ},
                     {&d.hSysIn, "\\$SysIn", DAPIO_WRITE},
                     {&d.hSysOut, "\\$SysOut", DAPIO_READ}};
  for (const auto& p : pipes) {
    if (*p.handle != 0) continue;
    std::string name = std::string(d.szUNCName) + p.suffix;
    *p.handle = DapPipeOpen(name.c_str(), p.access);
  }
}

bool fPipesOpen() {
  const DapModule& d = Dap();
  return d.hSysIn != 0 && d.hSysOut != 0 && d.hBinIn != 0 && d.hBinOut != 0;
}

// Setting the handles to 0 is what makes lPipeAvail and DapSendText treat the pipes as closed and
// lets PipesOpen open them anew.
void PipesClose() {
  DapModule& d = Dap();
  for (DWORD* h : {&d.hBinIn, &d.hBinOut, &d.hSysIn, &d.hSysOut}) {
    DapPipeClose(*h);
    *h = 0;
  }
}

// The log is one block of fixed size holding a single terminated string. It is allocated on first
// use, and text that no longer fits is cut: with 5 bytes free, 8 characters leave their first 5.
// If memory is short the text is dropped silently.
void CommandLogAppend(const char* text) {
  DapModule& d = Dap();
  if (d.hCommandLog == nullptr) d.hCommandLog = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kCommandLogSize);
  if (d.hCommandLog == nullptr) return;
  auto* log = static_cast<char*>(GlobalLock(d.hCommandLog));
  if (log == nullptr) return;
  // The search leaves out the last byte, which is reserved for the terminator. A log without a
  // zero in that range counts as full.
  const void* end = std::memchr(log, 0, kCommandLogSize - 1);
  size_t used = end ? static_cast<size_t>(static_cast<const char*>(end) - log) : kCommandLogSize - 1;
  size_t n = std::strlen(text);
  if (n > kCommandLogSize - 1 - used) n = kCommandLogSize - 1 - used;
  std::memcpy(log + used, text, n);
  log[used + n] = 0;
  GlobalUnlock(d.hCommandLog);
}

// Returns -1 when the command pipe is closed. It returns 1 when the text was written and also when
// the busy flag held it back; held-back text does not enter the log.
LONG DapSendText(const char* text) {
  DapModule& d = Dap();
  if (d.hSysIn == 0) return -1;
  if (d.fBoardBusy) return 1;
  if (d.lBoardFlags & kBoardCommandLog) CommandLogAppend(text);
  size_t n = std::strlen(text);
  if (n > 0) DapPipeWrite(d.hSysIn, static_cast<LONG>(n), text);
  return 1;
}

LONG DapCommand(const char* format, ...) {
  // Formatted whole, whatever its length: a program line can be long.
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up args, so a second pass for long text needs its own copy.
  va_copy(again, args);
  char small[256];
  int n = vsnprintf(small, sizeof small, format, args);
  va_end(args);
  LONG result;
  if (n < 0) {
    result = DapSendText("");
  } else if (static_cast<size_t>(n) < sizeof small) {
    // Up to 255 characters fit here with their terminator; 256 and more go through the heap.
    result = DapSendText(small);
  } else {
    std::vector<char> big(static_cast<size_t>(n) + 1);
    vsnprintf(big.data(), big.size(), format, again);
    result = DapSendText(big.data());
  }
  va_end(again);
  return result;
}

// Without show the pipe's content is discarded. With show it is read piece by piece, logged under
// the diagnostics flag, and reported when it begins with a number above 0 and does not contain
// "Warning".
void PipeDrain(DWORD pipe, bool show) {
  DapModule& d = Dap();
  if (pipe == 0) return;
  if (!show) {
    if (lPipeAvail(pipe) > 0) DapPipeFlush(pipe);
    return;
  }
  for (LONG n = lPipeAvail(pipe); n > 0; n = lPipeAvail(pipe)) {
    char line[128];
    // Fewer than 128 bytes are read at once, which leaves room for the terminator. A fuller pipe
    // is read byte by byte to the end of a line, or to 127 characters.
    if (n < 128) {
      DapPipeRead(pipe, n, line);
      line[n] = 0;
    } else {
      int k = 0;
      while (k < 127) {
        DapPipeRead(pipe, 1, line + k);
        if (line[k++] == '\n') break;
      }
      line[k] = 0;
      DelayMs(20);
      n = 127;
    }
    if ((d.lBoardFlags & kBoardDiagnostics) && n > 1 && d.hCommandLog != nullptr) CommandLogAppend(line);
    if (std::strstr(line, "Warning") == nullptr && LeadingNumber(line) > 0)
      nDapMessageBox(d.hHostWindow, 0, 1003, 1025, line);
  }
}

void ErrorQueuesShow(DWORD pipe) {
  DapModule& d = Dap();
  if (pipe == 0) return;
  struct Queue {
    const char* query;
    UINT text;
  } const queues[] = {{"DISPLAY ERRORQ\r\n", 1004}, {"DISPLAY OVERFLOWQ\r\n", 1005}, {"DISPLAY UNDERFLOWQ\r\n", 1006}};
  for (const auto& q : queues) {
    // Emptied first, so that the text read below is the answer to this query and not older output.
    PipeDrain(pipe, true);
    if (q.text != 1006 || d.lBoardClass == 0) DapCommand("%s", q.query);
    DelayMs(150);
    DWORD start = GetTickCount();
    // The first text to arrive ends the wait, whether or not it reports an error; silence ends it
    // after 700 ms. The unsigned difference stays right when the tick count wraps.
    while (GetTickCount() - start <= 700) {
      if (lPipeAvail(pipe) > 0) {
        std::string text = ReadText(pipe, 999);
        if ((d.lBoardFlags & kBoardDiagnostics) && d.hCommandLog != nullptr) CommandLogAppend(text.c_str());
        long number = LeadingNumber(text.c_str());
        if (number > 0) {
          if (q.text == 1004)
            nDapMessageBox(d.hHostWindow, 48, 1003, q.text, static_cast<int>(number));
          else
            nDapMessageBox(d.hHostWindow, 48, 1003, q.text, number);
        }
        break;
      }
    }
  }
  PipeDrain(pipe, true);
}

LONG lPipeAvail(DWORD h) { return h ? DapPipeAvail(h) : 0; }
LONG lPipeFree(DWORD h) { return h ? DapPipeSpace(h) : 0; }

// Writes the whole block or nothing, returning count or 0. It gives up when the free space is the
// same at two checks about 2 seconds apart: for 500 bytes, space growing from 100 to 300 earns
// another wait, while 300 both times ends it with a message.
LONG lPipeWrite(DWORD h, const void* buffer, LONG count) {
  if (h == 0) return 0;
  DWORD t = GetTickCount();
  LONG f = lPipeFree(h);
  LONG last = f;
  for (;;) {
    if (f >= count) {
      DapPipeWrite(h, count, buffer);
      return count;
    }
    if (GetTickCount() - t > 2000) {
      if (f == last) break;
      t = GetTickCount();
      last = f;
    }
    MSG msg;
    // The message stays in the queue, but the call lets Windows deliver messages sent from other
    // threads, so their senders are not stuck during the wait.
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    f = lPipeFree(h);
  }
  nDapMessageBox(Dap().hHostWindow, 48, 1003, 1066);
  return 0;
}

// A busy wait: the thread keeps running and handles no messages meanwhile. Because of the <=, even
// 0 lasts until the tick count moves.
void DelayMs(DWORD ms) {
  DWORD s = GetTickCount();
  while (GetTickCount() - s <= ms) {
  }
}

LONG lGainFromId(LONG id) {
  switch (id) {
    case 131: return 10;
    case 132: return 100;
    case 133: {
      // The capability file is outside input: a gain beyond a LONG is held at its end.
      const double g = Dap().dMaximumGain;
      // A gain below 1, or NaN, fails both comparisons and gives 1; 500.7 gives 500.
      return g >= 1 && g < 2147483647.0 ? static_cast<LONG>(g) : g >= 2147483647.0 ? 2147483647 : 1;
    }
    default: return 1;
  }
}

}  // namespace dap
