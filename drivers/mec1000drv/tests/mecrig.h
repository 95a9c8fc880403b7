// A MEC1000 driver on simulated boards and the stand-in host.
#pragma once

#include <devsim/mec1000.h>
#include <gtest/gtest.h>
#include <hostsim/drvhost.h>
#include <hostsim/host.h>

#include <memory>
#include <string>
#include <vector>

class MecRig : public ::testing::Test {
 protected:
  void SetUp() override {
    hostsim::Reset();
    bus.Install();
  }
  void TearDown() override {
    if (host != nullptr && host->Loaded()) {
      host->Call(drv::eDrvRelease, host->BoardList());
      host->Call(drv::eDrvClose, host->CallRecord());
    }
    boards.clear();  // board threads end before the driver goes
    host.reset();
    bus.Uninstall();
  }
  devsim::Mec1000Board& AddBoard(int number, devsim::Signal signal = devsim::RampSignal()) {
    boards.push_back(std::make_unique<devsim::Mec1000Board>(&bus, number, std::move(signal)));
    return *boards.back();
  }
  void MakeHost(int count) {
    host = std::make_unique<hostsim::DriverHost>(&bus, "mec1000drv.DLL", "Treiber014", count);
    ASSERT_TRUE(host->Loaded()) << host->LoadError();
    for (int n = 1; n <= count; ++n) host->Board(n)[6] = static_cast<BYTE>(n - 1);
  }
  // A group on board 1 with one entry per channel number.
  hostsim::DriverHost::Group& Group(LONG mode, const std::vector<LONG>& channels, BYTE kind = 1, int number = 1) {
    hostsim::DriverHost::Group& g = host->AddGroup(number, 1, mode, static_cast<int>(channels.size()));
    for (size_t j = 0; j < channels.size(); ++j) {
      BYTE* e = g.Entry(static_cast<int>(j + 1));
      e[0] = 1;
      drv::Put<LONG>(e, 1, channels[j]);
      e[5] = kind;
    }
    return g;
  }
  void Open() { host->Call(drv::eDrvOpen, host->CallRecord()); }
  void Hardware() { host->Call(drv::eDrvHardware, host->BoardList()); }
  void Query() { host->Call(drv::eDrvChannelQuery, host->BoardList()); }
  std::vector<LONG> ErrorNumbers() const {
    std::vector<LONG> out;
    for (const auto& m : hostsim::Messages()) {
      if (m.kind == hostsim::MessageKind::Error) out.push_back(m.number);
    }
    return out;
  }
  bool Sent(const devsim::Mec1000Board& b, const std::string& line) const {
    for (const auto& c : b.Commands()) {
      if (c == line) return true;
    }
    return false;
  }
  bool Aborted() { return *drv::Ptr<BYTE>(host->Info(), drv::kInfoAbort) != 0; }

  devsim::ManualClock clock;
  devsim::IsaBus bus{&clock};
  std::vector<std::unique_ptr<devsim::Mec1000Board>> boards;
  std::unique_ptr<hostsim::DriverHost> host;
};
