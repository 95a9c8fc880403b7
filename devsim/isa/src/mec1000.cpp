// The simulated MEC1000 board.
#include <devsim/mec1000.h>

#include <cmath>
#include <cstdio>
#include <sstream>

namespace devsim {

namespace {

// Simulates a board that is driven by text commands and delivers samples through a FIFO. Bytes
// written to offset 0 gather into a line for Execute, whose answers are read back there; offset 4
// gives the status and offset 2 the samples. The number of samples due follows from the clock, the
// rate and the selected channels. Without an interrupt handler, port reads produce them on demand;
// with one, the board thread produces whole blocks and raises an interrupt for each. All of this
// state is shared under mutex_, which is free while a handler runs.
constexpr size_t kBlockWords = 512;
// The board holds two blocks; what it produces beyond them is lost.
constexpr size_t kFifoWords = 2 * kBlockWords;

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

std::string Num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

}  // namespace

uint16_t Mec1000Board::BasePort(int number) {
  // Numbers 0 to 3 sit at 0x200 to 0x230 and higher ones start again at 0x300, so board 1 is at
  // 0x210 and board 5 at 0x310.
  return static_cast<uint16_t>(number <= 3 ? 0x200 + 16 * number : 0x300 + 16 * (number - 4));
}

Mec1000Board::Mec1000Board(IsaBus* bus, int number, Signal signal)
    : bus_(bus), number_(number), signal_(std::move(signal)), thread_([this] { ThreadStep(); }) {
  for (int ch = 0; ch < 8; ++ch) types_[ch] = 0;
  bus_->Attach(this, BasePort(number), 16);
  thread_.Start();
}

Mec1000Board::~Mec1000Board() {
  thread_.Stop();
  bus_->Detach(this);
}

void Mec1000Board::SetChannels(const std::map<int, int>& typeByChannel) {
  std::lock_guard<std::mutex> lock(mutex_);
  types_ = typeByChannel;
}

void Mec1000Board::SetCalibration(int channel, double a, double b, double c, double d, double e) {
  std::lock_guard<std::mutex> lock(mutex_);
  cal_[channel] = {a, b, c, d, e};
}

void Mec1000Board::SetDead(bool dead) {
  std::lock_guard<std::mutex> lock(mutex_);
  dead_ = dead;
  // Unread answer bytes are dropped too; from then on OutByte ignores what is written.
  if (dead) reply_.clear();
}

std::vector<std::string> Mec1000Board::Commands() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return commands_;
}

double Mec1000Board::Rate() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return rate_;
}

bool Mec1000Board::Started() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_;
}

int Mec1000Board::Irq() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return irq_;
}

uint64_t Mec1000Board::Produced() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return produced_;
}

uint64_t Mec1000Board::Overruns() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return overruns_;
}

std::vector<int> Mec1000Board::ScanOrder() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return order_;
}

// Maps a running word number to its scan and channel: with channels 0 and 2 selected, word 3 is
// channel 2 of scan 1.
uint16_t Mec1000Board::WordAt(uint64_t index) const {
  size_t n = order_.empty() ? 1 : order_.size();
  uint64_t scan = index / n;
  int channel = order_.empty() ? 0 : order_[index % n];
  // Bit 0 is kept free of signal data because it marks the trigger, on the first word of the
  // trigger scan only.
  auto word = static_cast<uint16_t>(static_cast<uint16_t>(signal_(channel, scan)) & 0xFFFE);
  if (armed_ && scan == triggerScan_ && index % n == 0) word |= 1;
  return word;
}

// The caller holds mutex_. Bits 0x01, 0x20 and 0x40 are set when something is absent: an idle
// board reads 0x61, one full block without an answer 0xC1, and two blocks 0x81.
uint8_t Mec1000Board::Status() const {
  uint8_t s = 0;
  if (reply_.empty() || dead_) s |= 0x01;
  if (dead_) s |= 0x02;
  if (fifo_.size() < kBlockWords) s |= 0x20;
  if (fifo_.size() < 2 * kBlockWords) s |= 0x40;
  if (!fifo_.empty()) s |= 0x80;
  return s;
}

uint64_t Mec1000Board::DueWordsLocked() const {
  if (!running_ || order_.empty()) return produced_;
  // Only whole scans count: 0.256 s at rate 1000 is 256 scans, or 512 words with two channels. The
  // small addend offsets rounding just below a whole scan.
  double scans = std::floor((bus_->Clock().Now() - startTime_) * rate_ + 1e-9);
  if (scans < 0) scans = 0;
  return static_cast<uint64_t>(scans) * order_.size();
}

void Mec1000Board::ProduceLocked(uint64_t target) {
  while (produced_ < target) {
    // The count also advances for words that are lost, so later words keep their place in time and
    // channel order.
    uint64_t i = produced_++;
    uint16_t w = WordAt(i);
    // TRG is announced once per arming, even if the marked word itself finds the FIFO full.
    if (armed_ && !triggerSent_ && (w & 1) != 0) {
      triggerSent_ = true;
      Reply("TRG");
    }
    if (fifo_.size() >= kFifoWords) {
      ++overruns_;
    } else {
      fifo_.push_back(w);
    }
  }
}

void Mec1000Board::CatchUp() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (irq_ == 0 || bus_->Handler(irq_) == nullptr) ProduceLocked(DueWordsLocked());
}

bool Mec1000Board::Pending() const {
  if (serving_.load()) return true;
  std::lock_guard<std::mutex> lock(mutex_);
  // Without a handler nothing is pending, since the words are made by the next port read.
  if (!running_ || irq_ == 0 || bus_->Handler(irq_) == nullptr) return false;
  return DueWordsLocked() >= produced_ + kBlockWords;
}

// The interrupt side: every finished block raises the board's line; the
// handler runs here, on the board's thread.
void Mec1000Board::ThreadStep() {
  for (;;) {
    int irq;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      irq = irq_;
      if (!running_ || irq == 0 || bus_->Handler(irq) == nullptr) return;
      // A partial block waits for more time: 5000 due words give 9 interrupts and leave 392 words
      // for later.
      if (DueWordsLocked() < produced_ + kBlockWords) return;
      serving_.store(true);
      ProduceLocked(produced_ + kBlockWords);
    }
    // The handler reads samples through InWord, which takes mutex_. irq was copied under the lock
    // because a command may change irq_ meanwhile.
    bus_->Raise(irq);
    serving_.store(false);
  }
}

uint8_t Mec1000Board::InByte(uint16_t offset) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Samples are brought up to date before the status is formed, so polling alone sees the FIFO
  // fill.
  if (irq_ == 0 || bus_->Handler(irq_) == nullptr) ProduceLocked(DueWordsLocked());
  if (offset == 4) return Status();
  if (offset == 0) {
    if (reply_.empty() || dead_) return 0xFF;
    uint8_t c = reply_.front();
    reply_.pop_front();
    return c;
  }
  return 0xFF;
}

uint16_t Mec1000Board::InWord(uint16_t offset) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (offset != 2) return 0xFFFF;
  if (irq_ == 0 || bus_->Handler(irq_) == nullptr) ProduceLocked(DueWordsLocked());
  // A marked word of -1 also reads as 0xFFFF, so status bit 0x80 is what tells an empty FIFO from
  // data.
  if (fifo_.empty()) return 0xFFFF;
  uint16_t w = fifo_.front();
  fifo_.pop_front();
  return w;
}

void Mec1000Board::OutByte(uint16_t offset, uint8_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (offset != 0 || dead_) return;
  if (value == '\n') {
    std::string line = line_;
    line_.clear();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The line is recorded before it runs, so unknown and empty commands appear in Commands as
    // well.
    commands_.push_back(line);
    Execute(line);
  } else {
    line_.push_back(static_cast<char>(value));
  }
}

void Mec1000Board::Reply(const std::string& text) {
  for (char c : text) reply_.push_back(static_cast<uint8_t>(c));
  reply_.push_back('\r');
  reply_.push_back('\n');
}

// The caller holds mutex_. Unknown commands are ignored without an answer.
void Mec1000Board::Execute(const std::string& line) {
  std::vector<std::string> w = Words(line);
  if (w.empty()) return;
  const std::string& cmd = w[0];
  // The question mark must be a word of its own: "RATE ?" asks, "RATE?" matches no command.
  bool query = w.back() == "?";
  // A missing or unreadable number counts as channel 0.
  auto channelArg = [&]() { return w.size() > 1 ? std::atoi(w[1].c_str()) : 0; };
  if (cmd == "!") {
    running_ = false;
    armed_ = false;
    triggerSent_ = false;
    fifo_.clear();
    reply_.clear();
    selected_.clear();
    order_.clear();
    irq_ = 0;
    // The reset answer is one raw byte without a line end, queued after the old answers are
    // cleared. Rate, calibration and filters are kept.
    reply_.push_back(resetAnswer_);
  } else if (cmd == "ID" && query) {
    Reply("ID MEC1000 V2.1");
  } else if (cmd == "CHLIST" && query) {
    std::string r = "CHLIST";
    for (const auto& [ch, type] : types_) r += " " + std::to_string(ch);
    Reply(r);
  } else if (cmd == "MT") {
    int m = channelArg();
    auto it = types_.find(m);
    Reply("MT " + std::to_string(m) + " TYPE " + std::to_string(it != types_.end() ? it->second : 0));
  } else if (cmd == "CAL" && query) {
    int ch = channelArg();
    // An uncalibrated channel 0 answers "CAL 0 -10 P1 -32768 10 P2 32767 T 0".
    Cal c = cal_.count(ch) ? cal_[ch] : Cal{-10.0, -32768.0, 10.0, 32767.0, 0.0};
    Reply("CAL " + std::to_string(ch) + " " + Num(c.a) + " P1 " + Num(c.b) + " " + Num(c.c) + " P2 " + Num(c.d) +
          " T " + Num(c.e));
  } else if (cmd == "SEL") {
    selected_.insert(channelArg());
    // Channels are scanned in ascending order and once each, whatever the order of the SEL
    // commands.
    order_.assign(selected_.begin(), selected_.end());
  } else if (cmd == "CONF" && query) {
    int ch = channelArg();
    int v = readBack_.count(ch) ? readBack_[ch] : 1;
    Reply("CONF " + std::to_string(ch) + " " + std::to_string(v) + " 0.5 0.25 1.5 2.5 3.5 4.5");
  } else if (cmd == "FILT") {
    int ch = channelArg();
    if (query) {
      Reply("FILT " + std::to_string(ch) + " " + Num(filter_.count(ch) ? filter_[ch] : 0.0));
    } else if (w.size() > 2) {
      double v = std::atof(w[2].c_str());
      // The value snaps to the nearest multiple of the step: with step 10, 47 becomes 50, which a
      // later query reports. A step of 0 keeps it as given.
      if (filterStep_ > 0) v = std::round(v / filterStep_) * filterStep_;
      filter_[ch] = v;
    }
  } else if (cmd == "VLIST" && query) {
    std::string r = "VLIST";
    for (int ch : order_) r += " " + std::to_string(ch);
    Reply(r);
  } else if (cmd == "CHECK") {
    Reply("CHECK = 1.50 OK");
  } else if (cmd == "SETUP" && w.size() > 2 && w[1] == "IRQ") {
    irq_ = std::atoi(w[2].c_str());
  } else if (cmd == "RATE") {
    if (query) {
      Reply("RATE " + Num(rate_));
    } else if (w.size() > 1 && w[1] != "EXT") {
      double r = std::atof(w[1].c_str());
      // Zero, negative or unreadable rates leave the old one in force.
      if (r > 0) rate_ = r;
    }
  } else if (cmd == "TRIG") {
    armed_ = true;
    triggerSent_ = false;
  } else if (cmd == "START") {
    // START on a running board changes nothing; after a STOP it begins again at scan 0 with an
    // empty FIFO.
    if (!running_) {
      running_ = true;
      startTime_ = bus_->Clock().Now();
      produced_ = 0;
      overruns_ = 0;
      fifo_.clear();
      thread_.Notify();
    }
  } else if (cmd == "STOP") {
    // Words already in the FIFO stay readable.
    running_ = false;
  }
}

}  // namespace devsim
