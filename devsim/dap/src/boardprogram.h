// The part of a DAPL board program that the simulated DAP board runs: the
// input section's channel entries produce the board's signals
// (devsim::DapSimSignal) into the input pipes, and the processing
// section's copy and routing commands (COPY, MERGE, MERGEF, NMERGE,
// SEPARATE, SEPARATEF) carry the words between pipes, from $BININ and to
// $BINOUT. Every other command is accepted and ignored; its keyword is
// noted once in the board's log.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace devsim {

class BoardProgram {
 public:
  // Forgets the program (the board's RESET).
  void Clear();
  // One command line of the board's command language, as the board reads it.
  void Line(const std::string& line);
  // Tops $BinOut up to `want` bytes while the program runs; reads the words
  // the host wrote to $BinIn from `binIn` (from `binInRead` on).
  void Produce(std::deque<char>& binOut, size_t want, const std::string& binIn, size_t& binInRead);
  // Notes of the board: commands it ignored, each keyword once.
  const std::vector<std::string>& Log() const { return log_; }
  void ClearLog() {
    log_.clear();
    noted_.clear();
  }

 private:
  struct Entry {
    char kind = 0;  // 'S' single-ended or 'D' differential channel, 'G' ground, 'B' digital port, 0 none
    int channel = 0;
    double gain = 1;
  };
  struct Task {
    std::string keyword;
    std::vector<std::string> args;
    // The words of input channel pipes this task reads, by argument.
    std::map<size_t, std::deque<uint16_t>> own;
    size_t turn = 0;  // SEPARATE: the output of the next value
  };
  void Note(const std::string& what);
  void InputLine(const std::vector<std::string>& words);
  void ProcessLine(const std::string& keyword, const std::string& args);
  std::deque<uint16_t>& Queue(Task& t, size_t arg);
  int Width(const std::string& pipe) const;
  bool Run(Task& t, std::deque<char>& binOut);
  void Put(const std::string& pipe, std::deque<uint16_t>& from, size_t words, std::deque<char>& binOut);
  uint16_t Sample(size_t entry, uint64_t index) const;

  std::string pending_;   // a line whose parentheses are still open
  enum class Section { None, Input, Process, Output } section_ = Section::None;
  std::vector<Entry> entries_;
  double entryTimeUs_ = 0;
  uint64_t count_ = 0;     // entries to sample, 0 for no end
  uint64_t sampled_ = 0;   // entries sampled since START
  std::vector<Task> tasks_;
  std::map<std::string, int> widths_;  // words per value of the declared pipes
  std::map<std::string, std::deque<uint16_t>> pipes_;
  const std::string* binIn_ = nullptr;
  size_t* binInRead_ = nullptr;
  std::vector<std::string> log_;
  std::set<std::string> noted_;
};

}  // namespace devsim
