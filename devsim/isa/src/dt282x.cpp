// The simulated DT282x board.
#include <devsim/dt282x.h>

#include <cmath>

namespace devsim {

namespace {
// Simulates a port-mapped analog and digital I/O board whose conversions are worked out from the
// bus clock. A supervisor write starts either a single conversion, whose value goes straight to
// result_, or a DMA run, which ThreadStep carries forward on the board's own thread until
// conversions_ reaches DueLocked. Port calls, test hooks and that thread share their state under
// mutex_, which is released before an interrupt handler runs. For a DMA run the timer, channel
// list and A/D control word are written before the supervisor word that starts it.
enum : uint16_t { kAdControl = 0, kChannelList = 2, kAdData = 4, kDaControl = 6, kDaData = 8, kDigital = 10,
                  kSupervisor = 12, kTimer = 14 };
// Settling is counted in reads of the control register, not in clock time: after a start two reads
// show 0x0100 and the third shows it clear.
constexpr int kSettleReads = 2;
}  // namespace

Dt282xBoard::Dt282xBoard(IsaBus* bus, uint16_t base, int bits, int dmaA, int dmaB, int irq, Signal signal)
    : bus_(bus), base_(base), bits_(bits), dma_{dmaA, dmaB}, irq_(irq), signal_(std::move(signal)),
      thread_([this] { ThreadStep(); }) {
  bus_->Attach(this, base, 16);
  thread_.Start();
}

// Stopping joins the thread first, so no step is still using the bus when the board is detached.
Dt282xBoard::~Dt282xBoard() {
  thread_.Stop();
  bus_->Detach(this);
}

void Dt282xBoard::SetDigitalInputs(uint16_t lines) {
  std::lock_guard<std::mutex> lock(mutex_);
  inputs_ = lines;
}

void Dt282xBoard::SetStuck(bool mux, bool conversion) {
  std::lock_guard<std::mutex> lock(mutex_);
  stuckMux_ = mux;
  stuckConv_ = conversion;
}

void Dt282xBoard::SetDacNotReady(bool notReady) {
  std::lock_guard<std::mutex> lock(mutex_);
  dacNotReady_ = notReady;
}

std::vector<std::pair<int, uint16_t>> Dt282xBoard::DacOutputs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dac_;
}

uint16_t Dt282xBoard::DigitalLatch() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return reg_[kDigital / 2];
}

uint16_t Dt282xBoard::Register(int offset) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return reg_[(offset / 2) & 7];
}

uint64_t Dt282xBoard::Conversions() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return conversions_;
}

uint64_t Dt282xBoard::Lost() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lost_;
}

bool Dt282xBoard::Scanning() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return scanning_;
}

std::vector<uint16_t> Dt282xBoard::ChannelList() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return list_;
}

// Only the low 4 bits pick the channel. A negative signal is cut to the board's width in two's
// complement: with 12 bits, -1 becomes 0x0FFF.
uint16_t Dt282xBoard::CodeFor(uint16_t channelWord, uint64_t scan) const {
  uint16_t mask = bits_ >= 16 ? 0xFFFF : static_cast<uint16_t>((1u << bits_) - 1);
  return static_cast<uint16_t>(static_cast<uint32_t>(signal_(channelWord & 0x0F, scan)) & mask);
}

// The caller holds mutex_. lost_, dac_ and perChannel_ survive a reset.
void Dt282xBoard::ResetLocked() {
  for (uint16_t& r : reg_) r = 0;
  list_.clear();
  muxLeft_ = 0;
  convLeft_ = -1;
  dual_ = false;
  done_ = false;
  scanning_ = false;
  adError_ = false;
  current_ = 0;
}

uint16_t Dt282xBoard::InWord(uint16_t offset) {
  std::lock_guard<std::mutex> lock(mutex_);
  switch (offset) {
    case kAdControl: {
      // Bits 15, 8 and 7 are computed on each read, whatever was written there.
      uint16_t v = reg_[0] & 0x7E7F;
      if (muxLeft_ > 0 || stuckMux_) {
        v |= 0x0100;
        if (muxLeft_ > 0) --muxLeft_;
      }
      // convLeft_ is -1 with no conversion, 1 once started and 0 when done, so the first read
      // after a start lacks 0x0080 and the second shows it.
      if (convLeft_ == 0) v |= 0x0080;
      if (convLeft_ > 0 && !stuckConv_) --convLeft_;
      if (adError_) v |= 0x8000;
      return v;
    }
    case kAdData:
      return result_;
    case kDaControl:
      return static_cast<uint16_t>((reg_[3] & 0xFF7F) | (dacNotReady_ ? 0 : 0x0080));
    case kDigital: {
      // Control bits 0 and 1 make the low and high byte outputs, which read back the latch: with
      // bit 0 alone, latch 0x1234 and inputs 0xABCD read as 0xAB34.
      uint16_t out = static_cast<uint16_t>(((reg_[3] & 1) ? 0x00FF : 0) | ((reg_[3] & 2) ? 0xFF00 : 0));
      return static_cast<uint16_t>((reg_[5] & out) | (inputs_ & ~out));
    }
    case kSupervisor:
      return static_cast<uint16_t>((reg_[6] & 0x7FFF) | (dual_ ? 0x1000 : 0) | (done_ ? 0x8000 : 0));
    default:
      return reg_[(offset / 2) & 7];
  }
}

void Dt282xBoard::OutWord(uint16_t offset, uint16_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  switch (offset) {
    case kAdControl:
      if (reg_[1] & 0x8000) list_.push_back(value & 0x7F);
      reg_[0] = value;
      return;
    case kChannelList:
      // Only a change of bit 15 from 0 to 1 empties the list; while it stays set, each control
      // write appends a channel.
      if ((value & 0x8000) && !(reg_[1] & 0x8000)) list_.clear();
      reg_[1] = value;
      return;
    case kSupervisor: {
      if (value & 0x0001) {
        ResetLocked();
        return;
      }
      done_ = false;
      reg_[6] = value & 0x7FFF;
      // Dual mode lasts until a reset, so an acknowledging write without this bit does not end it.
      if (value & 0x1000) dual_ = true;
      if (value & 0x0010) muxLeft_ = kSettleReads;
      if (value & 0x0080) {
        int which = (reg_[3] & 0x0300) == 0x0300 ? 1 : 0;
        dac_.emplace_back(which, reg_[4]);
      }
      if (value & 0x000C) {
        bool dmaRun = (reg_[0] & 0x0240) == 0x0240 && (value & 0x0400);
        if (dmaRun && !scanning_) {
          scanning_ = true;
          current_ = 0;
          startTime_ = bus_->Clock().Now();
          conversions_ = 0;
          thread_.Notify();
        } else if (!dmaRun && (reg_[0] & 0x0200)) {
          uint16_t word = list_.empty() ? static_cast<uint16_t>(reg_[0] & 0x7F) : list_[0];
          result_ = CodeFor(word, perChannel_[word & 0x0F]++);
          convLeft_ = 1;
        }
      }
      return;
    }
    default:
      reg_[(offset / 2) & 7] = value;
  }
}

// The high byte is a power-of-two factor, the low byte counts up to 255 in 0.25 us ticks: 0x00D7
// gives 255 - 215 = 40 ticks, or 10 us. At least one tick is kept because DueLocked divides by the
// result.
double Dt282xBoard::ConversionInterval() const {
  int e = reg_[7] >> 8;
  int c = 255 - (reg_[7] & 0xFF);
  if (c <= 0) c = 1;
  return std::ldexp(1.0, e) * 0.25e-6 * c;
}

uint64_t Dt282xBoard::DueLocked() const {
  if (!scanning_) return conversions_;
  // The small addend keeps rounding from losing a conversion that falls exactly on the current
  // time, such as the eighth at 80 us.
  double n = std::floor((bus_->Clock().Now() - startTime_) / ConversionInterval() + 1e-9);
  return n < 0 ? 0 : static_cast<uint64_t>(n);
}

bool Dt282xBoard::Pending() const {
  // conversions_ may already have caught up while the handler is still running.
  if (serving_.load()) return true;
  std::lock_guard<std::mutex> lock(mutex_);
  return scanning_ && DueLocked() > conversions_;
}

// The DMA side: conversions go through the current channel; a terminal
// count raises the interrupt, whose handler runs here.
void Dt282xBoard::ThreadStep() {
  for (;;) {
    bool raise = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!scanning_ || list_.empty()) return;
      uint64_t due = DueLocked();
      if (due <= conversions_) return;
      serving_.store(true);
      // Stopping at the terminal count lets the handler program the channel again before the next
      // conversion is written.
      while (conversions_ < due && !raise) {
        uint64_t k = conversions_++;
        uint16_t word = list_[k % list_.size()];
        uint16_t code = CodeFor(word, k / list_.size());
        int ch = dma_[current_];
        if (ch == 0 || !bus_->DmaWrite(ch, code)) {
          ++lost_;
          adError_ = true;
          continue;
        }
        if (bus_->DmaLeft(ch) == 0) {
          done_ = true;
          raise = true;
          if (dual_ && dma_[1 - current_] != 0) current_ = 1 - current_;
        }
      }
    }
    // The handler may use this board's ports, which take mutex_, so the lock must be free here.
    if (raise && irq_ != 0) bus_->Raise(irq_);
    serving_.store(false);
    if (!raise) return;
  }
}

}  // namespace devsim
