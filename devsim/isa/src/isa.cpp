// The simulated ISA bus, its clocks, DMA channels and board threads.
#include <devsim/isa.h>

#include <cmath>

namespace devsim {

// Connects port accesses, interrupts and DMA transfers to the attached boards and gives them a
// common clock. Moving a manual clock stores the new time first and then calls the listener, which
// is Settle: it kicks every board and waits until none has work pending or the time limit passes,
// so tests see finished results when Advance returns. With a real clock there is no listener, and
// each BoardThread finds due work by waking periodically. The slot list and the DMA channels have
// separate mutexes, and neither is held while a board or handler is called.
void ManualClock::Advance(double seconds) {
  if (seconds <= 0) return;
  double now = now_.load(std::memory_order_acquire);
  now_.store(now + seconds, std::memory_order_release);
  if (listener_) listener_();
}

// Simulated seconds run speed_ times as fast as real ones.
double RealClock::Now() const {
  std::chrono::duration<double> d = std::chrono::steady_clock::now() - start_;
  return d.count() * speed_;
}

IsaBus::IsaBus(BusClock* clock) : clock_(clock) {
  if (auto* manual = dynamic_cast<ManualClock*>(clock)) manual->SetListener([this] { Settle(); });
}

// The clock is still used here, so it must outlive the bus.
IsaBus::~IsaBus() {
  Uninstall();
  if (auto* manual = dynamic_cast<ManualClock*>(clock_)) manual->SetListener(nullptr);
}

void IsaBus::Attach(IsaBoard* board, uint16_t base, uint16_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  slots_.push_back({board, base, count});
}

void IsaBus::Detach(IsaBoard* board) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(slots_, [board](const Slot& s) { return s.board == board; });
}

void IsaBus::Install() { winplat::SetPortBus(this); }

void IsaBus::Uninstall() {
  // Another bus may have been installed since; it is left in place.
  if (winplat::CurrentPortBus() == this) winplat::SetPortBus(nullptr);
}

void IsaBus::SetHandler(int irq, InterruptHandler handler) {
  if (irq >= 0 && irq < 16) handlers_[irq].store(handler, std::memory_order_release);
}

InterruptHandler IsaBus::Handler(int irq) const {
  return irq >= 0 && irq < 16 ? handlers_[irq].load(std::memory_order_acquire) : nullptr;
}

// Runs the handler on the calling thread and returns after it has finished. An interrupt without a
// handler, or with a number outside 0 to 15, is only counted as lost.
bool IsaBus::Raise(int irq) {
  InterruptHandler h = Handler(irq);
  if (h == nullptr) {
    lost_.fetch_add(1);
    return false;
  }
  h();
  return true;
}

// The buffer stays the caller's and must remain valid until the count runs out or the channel is
// disabled. A null address or zero words leaves the channel off.
void IsaBus::ProgramDma(int channel, uint16_t* address, uint32_t words) {
  if (channel < 0 || channel > 7) return;
  std::lock_guard<std::mutex> lock(dmaMutex_);
  dma_[channel] = {address, words, address != nullptr && words > 0};
}

void IsaBus::DisableDma(int channel) {
  if (channel < 0 || channel > 7) return;
  std::lock_guard<std::mutex> lock(dmaMutex_);
  dma_[channel].enabled = false;
}

bool IsaBus::DmaWrite(int channel, uint16_t word) {
  if (channel < 0 || channel > 7) return false;
  std::lock_guard<std::mutex> lock(dmaMutex_);
  DmaChannel& c = dma_[channel];
  // Refusing here keeps a transfer within its buffer: with 2 words programmed, the third write
  // returns false and stores nothing.
  if (!c.enabled || c.count == 0) return false;
  *c.address++ = word;
  if (--c.count == 0) c.enabled = false;
  return true;
}

uint32_t IsaBus::DmaLeft(int channel) const {
  if (channel < 0 || channel > 7) return 0;
  std::lock_guard<std::mutex> lock(dmaMutex_);
  // A disabled channel reports 0, just like one that has reached its terminal count.
  return dma_[channel].enabled ? dma_[channel].count : 0;
}

void IsaBus::Settle() {
  std::vector<IsaBoard*> boards;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The list is copied so that the lock is free during the wait; handlers on the board threads
    // need it in Find for their port accesses.
    for (const Slot& s : slots_) boards.push_back(s.board);
  }
  for (IsaBoard* b : boards) b->Kick();
  // Bounded: a board thread that hangs must not hang the host's thread.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (IsaBoard* b : boards) {
    while (b->Pending() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
  }
}

// The first matching slot in order of attachment wins, and offset is written only on a hit.
IsaBoard* IsaBus::Find(uint16_t port, uint16_t* offset) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Slot& s : slots_) {
    if (port >= s.base && port < s.base + s.count) {
      *offset = static_cast<uint16_t>(port - s.base);
      return s.board;
    }
  }
  return nullptr;
}

uint8_t IsaBus::InByte(uint16_t port) {
  uint16_t off;
  IsaBoard* b = Find(port, &off);
  return b != nullptr ? b->InByte(off) : 0xFF;
}

uint16_t IsaBus::InWord(uint16_t port) {
  uint16_t off;
  IsaBoard* b = Find(port, &off);
  return b != nullptr ? b->InWord(off) : 0xFFFF;
}

void IsaBus::OutByte(uint16_t port, uint8_t value) {
  uint16_t off;
  if (IsaBoard* b = Find(port, &off)) b->OutByte(off, value);
}

void IsaBus::OutWord(uint16_t port, uint16_t value) {
  uint16_t off;
  if (IsaBoard* b = Find(port, &off)) b->OutWord(off, value);
}

BoardThread::BoardThread(std::function<void()> step) : step_(std::move(step)) {}

BoardThread::~BoardThread() { Stop(); }

void BoardThread::Start() {
  if (running_.exchange(true)) return;
  stop_.store(false);
  thread_ = std::thread([this] { Loop(); });
}

void BoardThread::Stop() {
  if (!running_.load()) return;
  stop_.store(true);
  Notify();
  // A thread cannot join itself, so a Stop from within a step only asks the loop to end.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  running_.store(false);
}

void BoardThread::Notify() {
  {
    // Setting the flag under the mutex keeps a wake-up from slipping between the loop's check and
    // its wait.
    std::lock_guard<std::mutex> lock(mutex_);
    notified_ = true;
  }
  wake_.notify_one();
}

void BoardThread::Loop() {
  while (!stop_.load()) {
    step_();
    std::unique_lock<std::mutex> lock(mutex_);
    // A Notify that came during the step is still set, so the wait ends at once. The 200 us limit
    // finds work that became due without one.
    wake_.wait_for(lock, std::chrono::microseconds(200), [this] { return notified_ || stop_.load(); });
    notified_ = false;
  }
}

Signal RampSignal(int step) {
  return [step](int channel, uint64_t scan) {
    // The sum wraps at 16 bits: channel 2 at scan 30768 with step 1 reaches 32768 and gives
    // -32768.
    return static_cast<int32_t>(static_cast<int16_t>(static_cast<uint16_t>(channel * 1000 + scan * static_cast<uint64_t>(step))));
  };
}

// Each channel leads the one before it by an eighth of a turn, so channel 2 starts at the peak.
// The period must not be 0.
Signal SineSignal(double amplitude, double period) {
  return [amplitude, period](int channel, uint64_t scan) {
    double phase = 2.0 * M_PI * (static_cast<double>(scan) / period + channel / 8.0);
    return static_cast<int32_t>(std::lround(amplitude * std::sin(phase)));
  };
}

}  // namespace devsim
