// A simulated MEC1000 board: a command-driven front end with a byte port
// for ASCII command and reply lines (status handshake), a word port for
// samples and a status port.
//
// Commands it understands (first word; the rest as listed):
//   "!"                reset; answers the single byte 0xE9
//   "ID ?"             "ID MEC1000 V2.1"
//   "CHLIST ?"         "CHLIST" + " n" for every installed channel
//   "MT m ?", "MT m"   "MT m TYPE t": module type of channel/module m
//   "CAL ch ?"         "CAL ch A P1 B C P2 D T E": physical A at raw B,
//                      physical C at raw D, temperature term E
//   "SEL ch"           adds the channel to the scan
//   "CONF ch ..."      stores a configuration; "CONF ch ?" answers
//                      "CONF ch v e1 e2 e3 e4 e5 e6" (v: the channel's
//                      read-back value, e1..: extra calibration values)
//   "FILT ch v"        filter value; "FILT ch ?" answers "FILT ch v"
//   "VLIST ?"          "VLIST" + the scan order (selected channels, ascending)
//   "CHECK"            "CHECK = 1.50 OK"
//   "SETUP IRQ n"      interrupt line n; other SETUP words are taken as given
//   "RATE x", "RATE ?" scans per second; "RATE EXT" keeps the rate
//   "TRIG ..."         arms the trigger (it fires at the trigger scan)
//   "START", "STOP"
// Anything else is taken without an answer. Replies end with CR LF.
//
// Status bits: 0x01 clear = a reply character waits; 0x02 set = not ready
// for a command character; 0x20 set = fewer than 512 sample words wait;
// 0x40 clear = 1024 or more wait; 0x80 set = a sample word waits.
// Sample words: the signal's code with bit 0 cleared; bit 0 marks the first
// word of the trigger scan.
#pragma once

#include <devsim/isa.h>

#include <deque>
#include <map>
#include <set>
#include <string>

namespace devsim {

class Mec1000Board : public IsaBoard {
 public:
  // Board number n: base 0x200 + 16 n (n <= 3), else 0x300 + 16 (n - 4).
  static uint16_t BasePort(int number);

  Mec1000Board(IsaBus* bus, int number, Signal signal);
  ~Mec1000Board() override;

  // Installed channels and their module types (default: channels 0..7,
  // type 0).
  void SetChannels(const std::map<int, int>& typeByChannel);
  void SetCalibration(int channel, double a, double b, double c, double d, double e = 0);
  void SetReadBack(int channel, int value) { readBack_[channel] = value; }
  // The filter value the board really takes for a request (default: as asked).
  void SetFilterStep(double step) { filterStep_ = step; }
  // The scan at which an armed trigger fires (0: the first scan).
  void SetTriggerScan(uint64_t scan) { triggerScan_ = scan; }
  // A board that stops answering: never ready for a command character and
  // no replies.
  void SetDead(bool dead);
  // Answer the reset with this byte instead of 0xE9.
  void SetResetAnswer(uint8_t answer) { resetAnswer_ = answer; }

  // What the host sent, line by line (without CR LF).
  std::vector<std::string> Commands() const;
  double Rate() const;
  bool Started() const;
  int Irq() const;
  // Sample words produced and words lost because nobody read them.
  uint64_t Produced() const;
  uint64_t Overruns() const;
  // The word the board produced at position i of its output (scan order).
  uint16_t WordAt(uint64_t index) const;
  std::vector<int> ScanOrder() const;

  uint8_t InByte(uint16_t offset) override;
  uint16_t InWord(uint16_t offset) override;
  void OutByte(uint16_t offset, uint8_t value) override;
  void OutWord(uint16_t, uint16_t) override {}
  void CatchUp() override;
  void Kick() override { thread_.Notify(); }
  bool Pending() const override;

 private:
  void Execute(const std::string& line);
  void Reply(const std::string& text);
  uint8_t Status() const;
  void ProduceLocked(uint64_t targetWords);
  uint64_t DueWordsLocked() const;
  void ThreadStep();

  IsaBus* bus_;
  int number_;
  Signal signal_;
  mutable std::mutex mutex_;
  std::string line_;
  std::deque<uint8_t> reply_;
  std::vector<std::string> commands_;
  std::map<int, int> types_;
  struct Cal {
    double a, b, c, d, e;
  };
  std::map<int, Cal> cal_;
  std::map<int, int> readBack_;
  std::map<int, double> filter_;
  double filterStep_ = 0;
  std::set<int> selected_;
  std::vector<int> order_;
  double rate_ = 1000.0;
  bool running_ = false;
  bool armed_ = false;
  bool triggerSent_ = false;
  uint64_t triggerScan_ = 0;
  double startTime_ = 0;
  uint64_t produced_ = 0;  // words
  uint64_t overruns_ = 0;
  std::deque<uint16_t> fifo_;
  int irq_ = 0;
  bool dead_ = false;
  uint8_t resetAnswer_ = 0xE9;
  std::atomic<bool> serving_{false};
  BoardThread thread_;
};

}  // namespace devsim
