// Run control: Starten, Pause and Stoppen.
#include <cstring>

#include "gen.h"

namespace dap {

std::string& IoText() {
  static std::string text;
  return text;
}

namespace {

// Reads what the board answers into the command log until 300 ms pass
// without new text.
void CollectDiagnostics() {
  DapModule& d = Dap();
  if (d.hCommandLog == nullptr) return;
  DWORD quiet = GetTickCount();
  while (GetTickCount() - quiet <= 300) {
    LONG n = lPipeAvail(d.hSysOut);
    if (n <= 0) continue;
    char text[1000];
    if (n > 999) n = 999;
    DapPipeRead(d.hSysOut, n, text);
    text[n] = 0;
    CommandLogAppend(text);
    quiet = GetTickCount();
  }
}

void LogToClipboard() {
  DapModule& d = Dap();
  if (!(d.lBoardFlags & kBoardCommandLog) || d.hCommandLog == nullptr) return;
  if (!OpenClipboard(d.hHostWindow)) return;
  EmptyClipboard();
  if (SetClipboardData(CF_TEXT, d.hCommandLog) != nullptr) d.hCommandLog = nullptr;  // the clipboard's now
  CloseClipboard();
}

}  // namespace

}  // namespace dap

using namespace dap;


LONG_PTR dap::RunStart(HWND hHostBlock, LONG nType, HLOCAL hRecord) {
  DapModule& d = Dap();
  RunTables& run = Run();
  if (run.blocks.empty()) return 1;
  const bool global = hHostBlock == nullptr;
  if (global) PipesOpen();
  if (!fPipesOpen()) return 0;
  if (global) {
    // The board program first; a program that fails its checks starts
    // nothing and the host learns it from the result.
    std::string startText;
    const int generated = ProgramGenerate(startText, IoText());
    const bool failed = Gen().failed;
    if (d.fBoardBusy) {
      // A measurement runs on the board: the program was not sent.
      d.fBoardBusy = 0;
      PipeDrain(d.hSysOut, true);
      DapCommand("OPTION ERRORQ=ON\r\n");
    } else {
      PipeDrain(d.hSysOut, true);
      DapCommand("OPTION ERRORQ=ON\r\n");
      PipeDrain(d.hBinOut, false);
      if (generated != 0) {
        d.lBoardFlags |= kBoardRunActive;
        if (d.lBoardFlags & kBoardDiagnostics) DapCommand("TASKSTAT CLEAR\r\n");
        if (!startText.empty()) DapCommand("START\r\n");
      }
      PipeDrain(d.hSysOut, true);
    }
    if (failed) return 0;
  } else if (nType == eDapStatus) {
    RecordLock<TDapStatusPars> s(hRecord);
    if (s) s->lReserved = static_cast<int32_t>(GetTickCount());
  }
  return 1;
}

LONG_PTR dap::RunPause(HWND hHostBlock, LONG nPause) {
  if (!fPipesOpen() || hHostBlock != nullptr) return 1;
  if (!IoText().empty()) DapCommand(nPause ? "STOP\r\n" : "START\r\n");
  return 1;
}

LONG_PTR dap::RunStop(HWND hHostBlock) {
  DapModule& d = Dap();
  if (hHostBlock != nullptr) return 1;
  // The run tables go at every global Stoppen, after a failed start too.
  IoText().clear();
  if (!fPipesOpen() || Run().blocks.empty()) {
    RunTablesFree();
    return 1;
  }
  PipeDrain(d.hSysOut, false);
  CheckBoardRunning();
  DapCommand("STOP\r\n");
  RunTablesFree();
  if (d.lBoardFlags & kBoardDiagnostics) {
    DapCommand("DISPLAY ICOUNT\r\n");
    if (d.lBoardClass == 0) DapCommand("DISPLAY OCOUNT\r\n");
    for (const char* c : {"DISPLAY MEMORY\r\n", "TASKSTAT STATUS\r\n", "DISPLAY PIPES\r\n", "DISPLAY CPIPES\r\n",
                          "DISPLAY TRIGGERS\r\n"})
      DapCommand("%s", c);
    CollectDiagnostics();
  }
  if (!d.fBoardBusy) PipeDrain(d.hBinOut, false);
  d.fBoardBusy = 0;
  ErrorQueuesShow(d.hSysOut);
  DapCommand("OPTION ERRORQ=OFF\r\n");
  DelayMs(100);
  PipeDrain(d.hSysOut, true);
  LogToClipboard();
  d.lBoardFlags &= ~kBoardRunActive;
  PipesClose();
  return 1;
}

