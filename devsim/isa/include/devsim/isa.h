// A simulated ISA bus: boards claim port ranges, raise interrupts and move
// words through the bus's DMA channels. Installed as the platform's port
// bus, it is what _inp/_outp reach on this machine.
//
// Time: every board runs on the bus clock. A manual clock moves only when
// the host advances it (tests run a minute of acquisition in a moment); a
// real clock follows the machine's clock, optionally faster.
#pragma once

#include <winplat/portio.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace devsim {

// Seconds of bus time.
class BusClock {
 public:
  virtual ~BusClock() = default;
  virtual double Now() const = 0;
  // The host waits or polls for this long (manual clocks move on; real
  // clocks ignore it).
  virtual void Advance(double seconds) = 0;
  virtual bool Manual() const = 0;
};

class ManualClock : public BusClock {
 public:
  double Now() const override { return now_.load(std::memory_order_acquire); }
  void Advance(double seconds) override;
  bool Manual() const override { return true; }
  // Called after every move of the clock (the bus lets its boards catch up).
  void SetListener(std::function<void()> listener) { listener_ = std::move(listener); }

 private:
  std::atomic<double> now_{0.0};
  std::function<void()> listener_;
};

class RealClock : public BusClock {
 public:
  explicit RealClock(double speed = 1.0) : speed_(speed), start_(std::chrono::steady_clock::now()) {}
  double Now() const override;
  void Advance(double) override {}
  bool Manual() const override { return false; }

 private:
  double speed_;
  std::chrono::steady_clock::time_point start_;
};

class IsaBus;

// A board on the bus. Port numbers are offsets from the board's base.
class IsaBoard {
 public:
  virtual ~IsaBoard() = default;
  virtual uint8_t InByte(uint16_t offset) = 0;
  virtual uint16_t InWord(uint16_t offset) = 0;
  virtual void OutByte(uint16_t offset, uint8_t value) = 0;
  virtual void OutWord(uint16_t offset, uint16_t value) = 0;
  // Produce what is due by the bus clock (called on the board's own
  // thread and when the manual clock moves). Default: nothing.
  virtual void CatchUp() {}
  // Wakes the board's thread after the clock moved.
  virtual void Kick() {}
  // True while the board has interrupts or DMA due that its thread has not
  // served yet.
  virtual bool Pending() const { return false; }
};

// One 16-bit DMA channel of the bus: the host points it at a buffer of
// words; the board writes word by word until the count runs out.
struct DmaChannel {
  uint16_t* address = nullptr;
  uint32_t count = 0;  // words left
  bool enabled = false;
};

// The interrupt handlers of the drivers: no arguments, no result.
using InterruptHandler = void (*)();

class IsaBus : public winplat::PortBus {
 public:
  explicit IsaBus(BusClock* clock);
  ~IsaBus() override;
  IsaBus(const IsaBus&) = delete;
  IsaBus& operator=(const IsaBus&) = delete;

  // The board answers ports base .. base + count - 1; the bus does not own
  // it. Ports no board claims read 0xFF / 0xFFFF.
  void Attach(IsaBoard* board, uint16_t base, uint16_t count);
  void Detach(IsaBoard* board);
  // Installs this bus as the platform's port bus (and removes it again).
  void Install();
  void Uninstall();

  BusClock& Clock() { return *clock_; }

  // Interrupts: the handler runs on the thread of the board that raises.
  void SetHandler(int irq, InterruptHandler handler);
  InterruptHandler Handler(int irq) const;
  // Calls the handler of the line; false when none is installed.
  bool Raise(int irq);
  // Interrupts raised while no handler was installed.
  int LostInterrupts() const { return lost_.load(); }

  // DMA channels 0..7 (the 16-bit ones are 5, 6 and 7).
  void ProgramDma(int channel, uint16_t* address, uint32_t words);
  void DisableDma(int channel);
  // One word from a board; false at terminal count (nothing written).
  bool DmaWrite(int channel, uint16_t word);
  uint32_t DmaLeft(int channel) const;

  // Lets every board catch up with the clock and waits (bounded) until
  // their threads have served what is due.
  void Settle();

  uint8_t InByte(uint16_t port) override;
  uint16_t InWord(uint16_t port) override;
  void OutByte(uint16_t port, uint8_t value) override;
  void OutWord(uint16_t port, uint16_t value) override;

 private:
  struct Slot {
    IsaBoard* board;
    uint16_t base;
    uint16_t count;
  };
  IsaBoard* Find(uint16_t port, uint16_t* offset) const;

  BusClock* clock_;
  mutable std::mutex mutex_;
  std::vector<Slot> slots_;
  std::atomic<InterruptHandler> handlers_[16] = {};
  std::atomic<int> lost_{0};
  mutable std::mutex dmaMutex_;
  DmaChannel dma_[8];
};

// A board thread: calls Step() while running, waking on Notify() or after
// the given period.
class BoardThread {
 public:
  explicit BoardThread(std::function<void()> step);
  ~BoardThread();
  void Start();
  void Stop();
  void Notify();
  bool Running() const { return running_.load(); }

 private:
  void Loop();
  std::function<void()> step_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool notified_ = false;
  std::atomic<bool> running_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Generated test signals: the raw code a board converts for a channel at
// a scan (its n-th value of that channel).
using Signal = std::function<int32_t(int channel, uint64_t scan)>;
// A ramp different on every channel: (channel * 1000 + scan * step) kept
// in 16 bits.
Signal RampSignal(int step = 3);
// A sine of the given amplitude and period in scans, phase by channel.
Signal SineSignal(double amplitude, double period);

}  // namespace devsim
