// A DT282x driver on simulated boards and the stand-in host.
#pragma once

#include <devsim/dt282x.h>
#include <gtest/gtest.h>
#include <hostsim/drvhost.h>
#include <hostsim/host.h>

#include <memory>
#include <string>
#include <vector>

// Builds a complete driver environment for a test: a simulated bus with its clock, boards on that
// bus, and a host that loads the driver and holds its records. One configuration feeds both the
// host's board record and the simulated hardware, so the two agree unless a board is marked
// absent. MakeBoards must come first, since it creates the host that the other helpers use; Open,
// Hardware and the group helpers follow in that order.
struct DtBoardConfig {
  BYTE model = 0, base = 0, dma = 0, irq = 0, range = 2, outRange = 0, coding = 0, diff = 0;
  // False keeps the record in the host's list but puts no board on the bus.
  bool present = true;
};

class DtRig : public ::testing::Test {
 protected:
  void SetUp() override {
    hostsim::Reset();
    bus.Install();
  }
  void TearDown() override {
    if (host != nullptr && host->Loaded()) {
      // The driver releases its boards and closes while the simulated hardware is still there to
      // answer.
      host->Call(drv::eDrvRelease, host->BoardList());
      host->Call(drv::eDrvClose, host->CallRecord());
    }
    // Boards were built on the bus, so they go before it is uninstalled.
    boards.clear();
    host.reset();
    bus.Uninstall();
  }
  // Choices 0 to 2 are channel pairs (5 and 6, 5 and 7, 6 and 7), 3 to 5 a single channel; 0 means
  // none.
  static int DmaA(BYTE c) { static const int a[6] = {5, 5, 6, 5, 6, 7}; return c < 6 ? a[c] : 0; }
  static int DmaB(BYTE c) { static const int b[6] = {6, 7, 7, 0, 0, 0}; return c < 6 ? b[c] : 0; }
  static int Irq(BYTE c) { static const int i[5] = {3, 5, 7, 10, 15}; return c < 5 ? i[c] : 0; }
  // Boards on the bus and in the host's board list, in order.
  void MakeBoards(const std::vector<DtBoardConfig>& configs, devsim::Signal signal = devsim::RampSignal()) {
    host = std::make_unique<hostsim::DriverHost>(&bus, "dt282xdrv.DLL", "Treiber005", static_cast<int>(configs.size()));
    ASSERT_TRUE(host->Loaded()) << host->LoadError();
    for (size_t i = 0; i < configs.size(); ++i) {
      const DtBoardConfig& c = configs[i];
      BYTE* b = host->Board(static_cast<int>(i + 1));
      b[6] = c.model;
      b[24] = c.base;
      b[42] = c.diff;
      b[60] = c.dma;
      b[78] = c.coding;
      b[96] = c.irq;
      b[114] = c.range;
      b[132] = c.outRange;
      drv::PutShort(b, 150, "DT" + std::to_string(i + 1), 8);
      // An absent board takes no place in boards, so boards[0] may belong to the host's second
      // board.
      if (!c.present) continue;
      int bits = (c.model == 5 || c.model == 9 || c.model == 11) ? 16 : 12;
      // Base choices are 32 ports apart: choice 1 gives 0x220.
      boards.push_back(std::make_unique<devsim::Dt282xBoard>(&bus, static_cast<uint16_t>(0x200 + 32 * c.base), bits,
                                                             DmaA(c.dma), DmaB(c.dma), Irq(c.irq), signal));
    }
  }
  hostsim::DriverHost::Group& Inputs(LONG mode, const std::vector<std::pair<BYTE, LONG>>& kindAndNumber,
                                     BYTE option = 0, int number = 1) {
    auto& g = host->AddGroup(number, 1, mode, static_cast<int>(kindAndNumber.size()));
    for (size_t j = 0; j < kindAndNumber.size(); ++j) {
      BYTE* e = g.Entry(static_cast<int>(j + 1));
      e[0] = 1;
      e[5] = kindAndNumber[j].first;
      drv::Put<LONG>(e, 1, kindAndNumber[j].second);
      e[6] = option;
      e[96] = 1;
    }
    return g;
  }
  hostsim::DriverHost::Group& Outputs(LONG mode, const std::vector<std::pair<BYTE, LONG>>& kindAndNumber,
                                      int number = 2) {
    auto& g = host->AddGroup(number, 1, mode, static_cast<int>(kindAndNumber.size()), drv::kOutChannelSize);
    for (size_t j = 0; j < kindAndNumber.size(); ++j) {
      BYTE* e = g.Entry(static_cast<int>(j + 1));
      // Output entries carry the same fields as input entries, six bytes further on.
      e[6] = 1;
      e[11] = kindAndNumber[j].first;
      drv::Put<LONG>(e, 7, kindAndNumber[j].second);
    }
    return g;
  }
  void Open() { host->Call(drv::eDrvOpen, host->CallRecord()); }
  void Hardware() { host->Call(drv::eDrvHardware, host->BoardList()); }
  std::vector<LONG> Shown() const {
    std::vector<LONG> out;
    for (const auto& m : hostsim::Messages()) out.push_back(m.number);
    return out;
  }
  // Follows the pointer at the head of the board record, so it needs the driver's shared block to
  // be attached.
  BYTE SharedByte(int board, size_t offset) { return drv::Ptr<BYTE>(host->Board(board), 0)[offset]; }

  // Declared before the bus, which keeps its address.
  devsim::ManualClock clock;
  devsim::IsaBus bus{&clock};
  std::vector<std::unique_ptr<devsim::Dt282xBoard>> boards;
  std::unique_ptr<hostsim::DriverHost> host;
};
