// The simulated DAP board behind dapio32 (the stand-in of the board maker's
// library): what a test or the stand-in host scripts and observes.
//
// One board per name (the part of a pipe name before "\$"), found without
// regard to case. Text written to $SysIn is split into lines (CR LF or LF);
// every line is recorded and the board answers on $SysOut from its answer
// table: HELLO, SDISPLAY RUNNING, DISPLAY ERRORQ, DISPLAY OVERFLOWQ,
// DISPLAY UNDERFLOWQ and DISPLAY TMEM have answers from the start; RESET
// stops the board, forgets its program and empties its binary pipes, START
// and STOP start and stop it. $BinIn collects what the host wrote, as long
// as the free space the test set allows it.
//
// While started, the board runs the part of its program that a plain
// acquisition uses: the input section's entries sample the board's signals
// (DapSimSignal, through a -5..+5 V converter of 16 bits, times the entry's
// gain) at the section's entry time, and the copy and routing commands of
// the processing section (COPY, MERGE, MERGEF, NMERGE, SEPARATE, SEPARATEF)
// carry the words between pipes, from $BININ and to $BINOUT, whenever the
// host asks what $BinOut holds. Other commands are accepted and ignored,
// each keyword noted once in the board's log. A scripted board runs
// nothing: $BinOut delivers only what the test pushed.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace devsim {

// The signal at an input channel of the simulated board, in volts, at the
// time since the start of its program: a sine of 1 + channel / 2 volts at
// 10 x (channel + 1) Hz.
inline double DapSimSignal(int channel, double seconds) {
  return (1.0 + channel / 2.0) * std::sin(2 * 3.14159265358979323846 * 10.0 * (channel + 1) * seconds);
}

struct DapDownloadEntry {
  std::string module;
  uint32_t number = 0;
};

class DapBoard {
 public:
  virtual ~DapBoard() = default;

  // Back to the board as it comes from the factory: default answers, empty
  // pipes and records, present.
  virtual void Reset() = 0;
  // An absent board's pipes do not open.
  virtual void SetPresent(bool present) = 0;
  // The answer to a command line (the line without CR LF, matched without
  // regard to case); an empty answer: the board stays silent.
  virtual void SetAnswer(const std::string& command, const std::string& answer) = 0;
  // Text the board puts on $SysOut unasked (error lines and the like).
  virtual void PushSysOut(const std::string& text) = 0;
  // Bytes for $BinOut, in the order the host will read them.
  virtual void PushBinOut(const void* data, size_t bytes) = 0;
  // A scripted board's $BinOut carries only what the test pushes; its
  // program runs nothing (Reset: not scripted).
  virtual void SetScripted(bool scripted) = 0;
  // What the board noted: the commands it ignored, each keyword once
  // ("FIRFILTER ignored"); RESET keeps the notes, Reset forgets them.
  virtual std::vector<std::string> Log() const = 0;
  // The free space of $BinIn: asked at every space query; null: 1 MiB.
  virtual void SetBinInSpace(std::function<long()> space) = 0;

  // Every command line the host sent, without CR LF.
  virtual std::vector<std::string> Commands() const = 0;
  // All the text written to $SysIn, as written.
  virtual std::string SysInText() const = 0;
  virtual std::vector<DapDownloadEntry> Downloads() const = 0;
  // The bytes the host wrote to $BinIn.
  virtual std::string BinIn() const = 0;
  virtual size_t BinOutWaiting() const = 0;
  virtual bool Started() const = 0;
  // Pipes of the board open now; opens so far.
  virtual int OpenPipes() const = 0;
  virtual long PipeOpens() const = 0;
};

}  // namespace devsim

// The board of that name (made on first use).
extern "C" __attribute__((visibility("default"))) devsim::DapBoard* DapSimBoard(const char* name);
