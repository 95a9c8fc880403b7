// A simulated DT282x board: eight 16-bit registers at base + 0, 2, .. 14.
//
//  +0  AD_CONTROL   bits 0-6 channel word (written into the channel list
//                   while its load is on); reads add 0x0080 conversion done,
//                   0x0100 multiplexer busy, 0x8000 A/D error (a conversion
//                   found no DMA room)
//  +2  CHANNEL_LIST 0x8000 load on (switching it on empties the list)
//  +4  AD_DATA      result of the last single conversion
//  +6  DA_CONTROL   bits 0-1 digital bytes driven as outputs; reads add
//                   0x0080 D/A ready
//  +8  DA_DATA      D/A value, output by SUPERVISOR 0x0080 (bits 0x0100 /
//                   0x0200 of DA_CONTROL select D/A 0 or 1)
//  +10 DIGITAL_DATA output latch for output bytes, external lines otherwise
//  +12 SUPERVISOR   0x0001 reset; 0x0010 preload (multiplexer settles);
//                   0x0008 / 0x0004 trigger: a single conversion, or with
//                   the A/D clock bits 0x0240 of AD_CONTROL and 0x0400 set
//                   the start of a DMA run; 0x1000 second DMA channel in use
//                   (latched until reset); reads add 0x8000 while a
//                   finished DMA transfer is not acknowledged (any write
//                   acknowledges); 0x0080 starts a D/A conversion
//  +14 TIMER        high byte e, low byte 255 - c: one conversion every
//                   2^e * c * 0.25 us
// A DMA run writes each conversion through the board's DMA channel; at the
// channel's terminal count the board raises its interrupt (on its own
// thread) and goes on with the other channel when the second is in use.
#pragma once

#include <devsim/isa.h>

#include <utility>

namespace devsim {

class Dt282xBoard : public IsaBoard {
 public:
  // bits: 16 or 12 (A/D and D/A width); dmaA/dmaB: the DMA channels the
  // board is set to (0 = none); irq: its interrupt line (0 = none).
  Dt282xBoard(IsaBus* bus, uint16_t base, int bits, int dmaA, int dmaB, int irq, Signal signal);
  ~Dt282xBoard() override;

  void SetDigitalInputs(uint16_t lines);
  // Multiplexer or conversion that never finishes; D/A never ready.
  void SetStuck(bool mux, bool conversion);
  void SetDacNotReady(bool notReady);

  std::vector<std::pair<int, uint16_t>> DacOutputs() const;
  uint16_t DigitalLatch() const;
  uint16_t Register(int offset) const;  // as stored, without read-only bits
  uint64_t Conversions() const;          // DMA conversions made
  uint64_t Lost() const;                 // DMA conversions without room
  bool Scanning() const;
  // The code the board gives for entry word w at scan s.
  uint16_t CodeFor(uint16_t channelWord, uint64_t scan) const;
  std::vector<uint16_t> ChannelList() const;

  uint8_t InByte(uint16_t offset) override { return static_cast<uint8_t>(InWord(offset & 0xFE) >> ((offset & 1) * 8)); }
  uint16_t InWord(uint16_t offset) override;
  void OutByte(uint16_t, uint8_t) override {}
  void OutWord(uint16_t offset, uint16_t value) override;
  void Kick() override { thread_.Notify(); }
  bool Pending() const override;

 private:
  double ConversionInterval() const;
  uint64_t DueLocked() const;
  void ThreadStep();
  void ResetLocked();

  IsaBus* bus_;
  uint16_t base_;
  int bits_;
  int dma_[2];
  int irq_;
  Signal signal_;
  mutable std::mutex mutex_;
  uint16_t reg_[8] = {};
  std::vector<uint16_t> list_;
  int muxLeft_ = 0;
  int convLeft_ = -1;  // reads until done; -1 none pending
  bool stuckMux_ = false, stuckConv_ = false, dacNotReady_ = false;
  uint16_t result_ = 0;
  std::vector<uint64_t> perChannel_ = std::vector<uint64_t>(16, 0);
  uint16_t inputs_ = 0;
  std::vector<std::pair<int, uint16_t>> dac_;
  bool dual_ = false;
  bool done_ = false;
  bool scanning_ = false;
  bool adError_ = false;
  int current_ = 0;  // index into dma_
  double startTime_ = 0;
  uint64_t conversions_ = 0;
  uint64_t lost_ = 0;
  std::atomic<bool> serving_{false};
  BoardThread thread_;
};

}  // namespace devsim
