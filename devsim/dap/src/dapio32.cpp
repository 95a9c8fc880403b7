// dapio32.so: the board maker's pipe library in front of simulated DAP
// boards.
#include <devsim/dapboard.h>
#include <devsim/dapio32.h>
#include <winplat/exports.h>

#include "boardprogram.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace {

// The cast to unsigned char matters because toupper is undefined for negative char values other
// than EOF.
std::string Upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

enum class Pipe { SysIn, SysOut, BinIn, BinOut };

// One simulated board: its text queues, binary queues and running program. The exported functions
// take lock before touching the fields, and the public overrides take it again, so it must stay
// recursive: DapPipeWrite holds it while Command calls PushSysOut.
class Board final : public devsim::DapBoard {
 public:
  Board() { Reset(); }

  // Puts the board back to its first state, also from the constructor. openPipes is left alone
  // because handles opened earlier stay valid and will still be counted down by DapPipeClose.
  void Reset() override {
    std::lock_guard<std::recursive_mutex> g(lock);
    present = true;
    // The keys must be upper case, since Command looks up the upper-cased line. SetAnswer can
    // replace these texts until the next Reset.
    answers = {{"HELLO", "Data Acquisition Processor DAPL2000 [4.12 DAP5216a]\r\n"},
               {"SDISPLAY RUNNING", "0\r\n"},
               {"DISPLAY ERRORQ", "0\r\n"},
               {"DISPLAY OVERFLOWQ", "0\r\n"},
               {"DISPLAY UNDERFLOWQ", "0\r\n"},
               {"DISPLAY TMEM", "1048576 bytes free\r\n"}};
    sysOut.clear();
    binOut.clear();
    binIn.clear();
    partial.clear();
    sysInText.clear();
    commands.clear();
    downloads.clear();
    space = nullptr;
    started = false;
    opens = 0;
    scripted = false;
    binInRead = 0;
    program.Clear();
    program.ClearLog();
  }
  void SetPresent(bool p) override {
    std::lock_guard<std::recursive_mutex> g(lock);
    present = p;
  }
  void SetAnswer(const std::string& command, const std::string& answer) override {
    std::lock_guard<std::recursive_mutex> g(lock);
    // An empty answer is stored like any other and adds no bytes to $SysOut, which makes the board
    // silent for that command.
    answers[Upper(command)] = answer;
  }
  void PushSysOut(const std::string& text) override {
    std::lock_guard<std::recursive_mutex> g(lock);
    sysOut.insert(sysOut.end(), text.begin(), text.end());
  }
  void PushBinOut(const void* data, size_t bytes) override {
    std::lock_guard<std::recursive_mutex> g(lock);
    const auto* p = static_cast<const char*>(data);
    binOut.insert(binOut.end(), p, p + bytes);
  }
  void SetScripted(bool s) override {
    std::lock_guard<std::recursive_mutex> g(lock);
    scripted = s;
  }
  std::vector<std::string> Log() const override {
    std::lock_guard<std::recursive_mutex> g(lock);
    return program.Log();
  }
  void SetBinInSpace(std::function<long()> s) override {
    std::lock_guard<std::recursive_mutex> g(lock);
    space = std::move(s);
  }
  std::vector<std::string> Commands() const override {
    std::lock_guard<std::recursive_mutex> g(lock);
    return commands;
  }
  std::string SysInText() const override {
    std::lock_guard<std::recursive_mutex> g(lock);
    return sysInText;
  }
  std::vector<devsim::DapDownloadEntry> Downloads() const override {
    std::lock_guard<std::recursive_mutex> g(lock);
    return downloads;
  }
  std::string BinIn() const override {
    std::lock_guard<std::recursive_mutex> g(lock);
    return binIn;
  }
  size_t BinOutWaiting() const override {
    std::lock_guard<std::recursive_mutex> g(lock);
    return binOut.size();
  }
  bool Started() const override {
    std::lock_guard<std::recursive_mutex> g(lock);
    return started;
  }
  int OpenPipes() const override {
    std::lock_guard<std::recursive_mutex> g(lock);
    return openPipes;
  }
  long PipeOpens() const override {
    std::lock_guard<std::recursive_mutex> g(lock);
    return opens;
  }

  // The command interpreter: one complete line.
  void Command(const std::string& line) {
    // The line is recorded as it came in, before upper-casing and trimming, so Commands() shows
    // the host's own spelling.
    commands.push_back(line);
    OutputDebugStringA(("DAP board " + name + ": " + line + "\n").c_str());
    std::string word = Upper(line);
    while (!word.empty() && word.back() == ' ') word.pop_back();
    if (word == "RESET") {
      started = false;
      binOut.clear();
      program.Clear();
      // Bytes the host wrote before RESET are skipped, so the next program does not take them.
      // binIn itself is kept because BinIn() reports everything written.
      binInRead = binIn.size();
    } else if (word == "START") {
      started = true;
    } else if (word == "STOP") {
      started = false;
    }
    // RESET has already cleared the program above. START and STOP change the board's flag and are
    // passed to the program as well.
    if (word != "RESET") program.Line(line);
    auto it = answers.find(word);
    if (it != answers.end()) PushSysOut(it->second);
  }
  // The running program tops $BinOut up before the host looks at it.
  void RunProgram() {
    // The caller holds lock. Only DapPipeAvail gets here, so a host that reads without asking for
    // the available count sees just what is already queued. A scripted board never runs its
    // program, which leaves $BinOut to PushBinOut.
    if (started && !scripted) program.Produce(binOut, 4096, binIn, binInRead);
  }
  // Collects text until a line feed completes a command, because the host may split its writes
  // anywhere. With "HEL" held in partial, a write of "LO\r\nSDI" runs HELLO and leaves "SDI" for
  // the next write.
  void WriteSysIn(const char* p, size_t n) {
    sysInText.append(p, n);
    partial.append(p, n);
    // One write can hold several lines, and each runs in order before the write returns.
    for (size_t lf; (lf = partial.find('\n')) != std::string::npos;) {
      std::string line = partial.substr(0, lf);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      partial.erase(0, lf + 1);
      Command(line);
    }
  }
  // The callback runs on every query with lock held; without one the board reports 1048576 free
  // bytes.
  long BinInSpace() { return space ? space() : 1L << 20; }

  // Mutable so that the const getters can take it.
  mutable std::recursive_mutex lock;
  bool present = true;
  std::map<std::string, std::string> answers;
  std::deque<char> sysOut, binOut;
  // binIn only grows until Reset; binInRead marks how far the program has got in it.
  std::string binIn, partial, sysInText;
  std::vector<std::string> commands;
  std::vector<devsim::DapDownloadEntry> downloads;
  std::function<long()> space;
  bool started = false;
  bool scripted = false;
  // The spelling used when the board was first asked for, shown in the debug output.
  std::string name;
  devsim::BoardProgram program;
  size_t binInRead = 0;  // the host's $BinIn words the program has taken
  int openPipes = 0;
  long opens = 0;
};

// The pointer stays valid as long as the library is loaded, because boards are never removed from
// the map.
struct OpenPipe {
  Board* board;
  Pipe pipe;
};

// Lock order is this lock first, then a board's lock, as DapPipeClose takes them. Taking this one
// while holding a board's lock could deadlock.
struct Library {
  std::mutex lock;
  std::map<std::string, std::unique_ptr<Board>> boards;
  std::map<DWORD, OpenPipe> pipes;
  // Incremented before use, so the first handle is 1 and 0 can mean failure.
  DWORD next = 0;
};

// Goes with the library when it is unloaded.
Library& Lib() {
  static Library lib;
  return lib;
}

// Finds or creates the board. The upper-cased key makes "Dap7" and "DAP7" the same board, and a
// name not seen before gets a new board that is present.
Board* BoardNamed(const std::string& name) {
  Library& l = Lib();
  std::lock_guard<std::mutex> g(l.lock);
  auto& b = l.boards[Upper(name)];
  if (!b) {
    b = std::make_unique<Board>();
    b->name = name;
  }
  return b.get();
}

// Copies the entry out, so the library lock is released before the caller takes the board's lock.
bool Find(DWORD h, OpenPipe* out) {
  Library& l = Lib();
  std::lock_guard<std::mutex> g(l.lock);
  auto it = l.pipes.find(h);
  if (it == l.pipes.end()) return false;
  *out = it->second;
  return true;
}

// The queue the host reads from, or null for the two pipes it writes to. The caller must hold the
// board's lock while using it.
std::deque<char>* Readable(OpenPipe& p) {
  return p.pipe == Pipe::SysOut ? &p.board->sysOut : p.pipe == Pipe::BinOut ? &p.board->binOut : nullptr;
}

}  // namespace

extern "C" {

devsim::DapBoard* DapSimBoard(const char* name) { return BoardNamed(name ? name : ""); }

// Splits the name at the last "\$": "\\.\Dap7\$SysIn" gives board "\\.\Dap7" and pipe "SYSIN".
// Returns 0 on failure.
DLLEXPORT DWORD WINAPI DapPipeOpen(const char* szName, DWORD dwAccess) {
  if (szName == nullptr) return 0;
  std::string name = szName;
  size_t cut = name.rfind("\\$");
  if (cut == std::string::npos) return 0;
  std::string board = name.substr(0, cut), pipe = Upper(name.substr(cut + 2));
  Pipe kind;
  if (pipe == "SYSIN") kind = Pipe::SysIn;
  else if (pipe == "SYSOUT") kind = Pipe::SysOut;
  else if (pipe == "BININ") kind = Pipe::BinIn;
  else if (pipe == "BINOUT") kind = Pipe::BinOut;
  else return 0;
  bool writes = kind == Pipe::SysIn || kind == Pipe::BinIn;
  // $SysIn and $BinIn need write access, the other two read access. Checking this before
  // BoardNamed keeps a refused open from creating a board.
  if ((dwAccess & (writes ? DAPIO_WRITE : DAPIO_READ)) == 0) return 0;
  Board* b = BoardNamed(board);
  {
    // The inner scope drops the board's lock before the library lock is taken, which keeps the
    // lock order.
    std::lock_guard<std::recursive_mutex> g(b->lock);
    if (!b->present) return 0;
    ++b->openPipes;
    ++b->opens;
  }
  Library& l = Lib();
  std::lock_guard<std::mutex> g(l.lock);
  DWORD h = ++l.next;
  l.pipes[h] = OpenPipe{b, kind};
  return h;
}

DLLEXPORT DWORD WINAPI DapPipeClose(DWORD hPipe) {
  Library& l = Lib();
  std::lock_guard<std::mutex> g(l.lock);
  auto it = l.pipes.find(hPipe);
  // A handle that is unknown or already closed returns here, so openPipes is not counted down
  // twice.
  if (it == l.pipes.end()) return 0;
  {
    std::lock_guard<std::recursive_mutex> bg(it->second.board->lock);
    --it->second.board->openPipes;
  }
  l.pipes.erase(it);
  return 1;
}

DLLEXPORT LONG WINAPI DapPipeAvail(DWORD hPipe) {
  OpenPipe p;
  if (!Find(hPipe, &p)) return 0;
  std::lock_guard<std::recursive_mutex> g(p.board->lock);
  // The program runs on demand, here, so the count includes what it has just produced.
  if (p.pipe == Pipe::BinOut) p.board->RunProgram();
  auto* q = Readable(p);
  return q ? static_cast<LONG>(std::min<size_t>(q->size(), 0x7FFFFFFF)) : 0;
}

DLLEXPORT LONG WINAPI DapPipeSpace(DWORD hPipe) {
  OpenPipe p;
  if (!Find(hPipe, &p)) return 0;
  std::lock_guard<std::recursive_mutex> g(p.board->lock);
  if (p.pipe == Pipe::BinIn) return p.board->BinInSpace();
  // Command text is consumed as it is written, so $SysIn always has the same room. Pipes the host
  // reads report 0.
  return p.pipe == Pipe::SysIn ? 1L << 20 : 0;
}

DLLEXPORT DWORD WINAPI DapPipeRead(DWORD hPipe, LONG lBytes, void* pBuffer) {
  OpenPipe p;
  if (!Find(hPipe, &p) || lBytes <= 0 || pBuffer == nullptr) return 0;
  std::lock_guard<std::recursive_mutex> g(p.board->lock);
  auto* q = Readable(p);
  if (q == nullptr) return 0;
  // Never waits: a request for more than is queued gets what is there, possibly 0 bytes.
  size_t n = std::min(q->size(), static_cast<size_t>(lBytes));
  std::copy(q->begin(), q->begin() + static_cast<long>(n), static_cast<char*>(pBuffer));
  q->erase(q->begin(), q->begin() + static_cast<long>(n));
  return static_cast<DWORD>(n);
}

DLLEXPORT DWORD WINAPI DapPipeWrite(DWORD hPipe, LONG lBytes, const void* pBuffer) {
  OpenPipe p;
  if (!Find(hPipe, &p) || lBytes <= 0 || pBuffer == nullptr) return 0;
  std::lock_guard<std::recursive_mutex> g(p.board->lock);
  const auto* bytes = static_cast<const char*>(pBuffer);
  if (p.pipe == Pipe::SysIn) {
    p.board->WriteSysIn(bytes, static_cast<size_t>(lBytes));
  } else if (p.pipe == Pipe::BinIn) {
    // Only stored here; a running program takes the bytes at the next DapPipeAvail on $BinOut. The
    // whole write is accepted whatever DapPipeSpace reported.
    p.board->binIn.append(bytes, static_cast<size_t>(lBytes));
  } else {
    return 0;
  }
  return static_cast<DWORD>(lBytes);
}

DLLEXPORT DWORD WINAPI DapPipeFlush(DWORD hPipe) {
  OpenPipe p;
  if (!Find(hPipe, &p)) return 0;
  std::lock_guard<std::recursive_mutex> g(p.board->lock);
  // Input pipes have nothing to drop and still answer 1. A running program can refill $BinOut at
  // the next DapPipeAvail.
  if (auto* q = Readable(p)) q->clear();
  return 1;
}

DLLEXPORT DWORD WINAPI DapPipeReadLine(DWORD hPipe, LONG lMax, char* szBuffer) {
  OpenPipe p;
  if (!Find(hPipe, &p) || szBuffer == nullptr || lMax <= 0) return 0;
  std::lock_guard<std::recursive_mutex> g(p.board->lock);
  auto* q = Readable(p);
  std::string line;
  if (q != nullptr) {
    // The +1 keeps room for the terminating zero. A longer line is cut at lMax - 1 characters and
    // its rest stays queued; if no line feed is queued, the text so far is returned.
    while (!q->empty() && line.size() + 1 < static_cast<size_t>(lMax)) {
      char c = q->front();
      q->pop_front();
      if (c == '\n') break;
      line.push_back(c);
    }
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::memcpy(szBuffer, line.c_str(), line.size() + 1);
  return static_cast<DWORD>(line.size());
}

DLLEXPORT DWORD WINAPI DapModuleDownload(const TDapDownload* pModule) {
  if (pModule == nullptr || pModule->dwSize != sizeof(TDapDownload)) return 0;
  OpenPipe in, out;
  // Both handles must be open, and the first must be a $SysIn pipe, whose board records the
  // download.
  if (!Find(pModule->hSysIn, &in) || !Find(pModule->hSysOut, &out) || in.pipe != Pipe::SysIn) return 0;
  std::lock_guard<std::recursive_mutex> g(in.board->lock);
  // Only the module's name and number are kept; the module is not loaded.
  in.board->downloads.push_back({pModule->szModule ? pModule->szModule : "", pModule->dwNumber});
  return 1;
}

// The table ends at the entry with the null name.
static const WinExportOrdinal kOrdinals[] = {
    {1, "DapPipeRead"},    {3, "DapPipeWrite"},  {6, "DapModuleDownload"}, {13, "DapPipeClose"},
    {14, "DapPipeOpen"},   {17, "DapPipeAvail"}, {18, "DapPipeFlush"},      {26, "DapPipeSpace"},
    {28, "DapPipeReadLine"}, {0, nullptr}};
DLLEXPORT const WinExportOrdinal* WinExportOrdinals(void) { return kOrdinals; }

}  // extern "C"
