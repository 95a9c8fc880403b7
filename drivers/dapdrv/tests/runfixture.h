// A diagram with DAP blocks on the simulated board, run through the
// plug-in and the stand-in host's diagram runner.
#pragma once

#include <devsim/dapboard.h>
#include <gtest/gtest.h>
#include <hostsim/diagram.h>
#include <winplat/clock.h>
#include <winplat/hooks.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace daprun {


class DapRun : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/dapdrv-run-XXXXXX";
    dir_ = mkdtemp(pattern);
    winplat::SetTickClock(&clock_);
    winplat::SetMessageBoxHandler([this](const winplat::MessageBoxRequest& r) {
      boxes_.push_back(r.text);
      return IDOK;
    });
    board_ = DapSimBoard("DAP0");
    board_->Reset();
    // The tests script the board's stream; the runs of its program say so.
    board_->SetScripted(true);
    std::string error;
    plugin_ = hostsim::BlockPlugin::Load("dapdrv.so", &error);
    ASSERT_TRUE(plugin_) << error;
  }
  void TearDown() override {
    diagram_.reset();
    plugin_.reset();
    winplat::SetMessageBoxHandler(nullptr);
    winplat::SetTickClock(nullptr);
    std::string cmd = "rm -rf '" + dir_ + "'";
    if (std::system(cmd.c_str()) != 0) {
    }
  }
  // A diagram with the settings in the driver's ini section.
  hostsim::Diagram& Make(const std::string& ini, LONG packetSize) {
    std::ofstream(dir_ + "/vorlan.ini", std::ios::binary) << "[DAP]\r\n" << ini;
    hostsim::HostSettings s;
    s.profilePath = dir_ + "/vorlan.ini";
    s.packetSize = packetSize;
    diagram_ = std::make_unique<hostsim::Diagram>(*plugin_, s);
    return *diagram_;
  }
  void Connect(int from, int out, int to, int in) {
    std::string error;
    ASSERT_TRUE(diagram_->Connect(from, out, to, in, &error)) << error;
  }
  // The last board program the driver sent: from its board query to the
  // line before the start options.
  std::string Program() const {
    const std::string all = board_->SysInText();
    const size_t end = all.rfind("OPTION ERRORQ=ON\r\n");
    if (end == std::string::npos) return "";
    const size_t begin = all.rfind("SDISPLAY RUNNING\r\n", end);
    return begin == std::string::npos ? "" : all.substr(begin, end - begin);
  }
  // Changes the block's parameter record in place.
  template <class T, class F>
  void Edit(int node, F change) {
    HLOCAL h = reinterpret_cast<HLOCAL>(diagram_->Handle(node));
    T* record = static_cast<T*>(LocalLock(h));
    ASSERT_NE(record, nullptr);
    change(*record);
    LocalUnlock(h);
  }
  void PushWords(const std::vector<int16_t>& words) { board_->PushBinOut(words.data(), words.size() * 2); }
  // The run's global parameters, as the host hands them from its layout file.
  void GlobalPars(int32_t valueCount, uint32_t modeFlags, int32_t cycleValues, double sampleRate, double outputRate,
                  int32_t outputWait) {
    HGLOBAL h = GlobalAlloc(GHND, 38);
    auto* b = static_cast<char*>(GlobalLock(h));
    const int16_t version = 206;
    const int32_t buffer = 1024;
    std::memcpy(b, &version, 2);
    std::memcpy(b + 2, &valueCount, 4);
    std::memcpy(b + 6, &modeFlags, 4);
    std::memcpy(b + 10, &cycleValues, 4);
    std::memcpy(b + 14, &sampleRate, 8);
    std::memcpy(b + 22, &outputRate, 8);
    std::memcpy(b + 30, &buffer, 4);
    std::memcpy(b + 34, &outputWait, 4);
    GlobalUnlock(h);
    plugin_->SetGlobalPars(h, 0, 0);
  }
  // The driver loaded from a folder of its own, with the capability file
  // it reads there.
  void LoadWithCapabilities(const std::string& cap) {
    diagram_.reset();
    plugin_.reset();
    {
      std::ifstream in("dapdrv.so", std::ios::binary);
      std::ofstream(dir_ + "/dapdrv.so", std::ios::binary) << in.rdbuf();
    }
    std::ofstream(dir_ + "/DAP.CAP", std::ios::binary) << cap;
    std::string error;
    plugin_ = hostsim::BlockPlugin::Load(dir_ + "/dapdrv.so", &error);
    ASSERT_TRUE(plugin_) << error;
  }

  winplat::SteppingTickClock clock_{1000};
  std::string dir_;
  devsim::DapBoard* board_ = nullptr;
  std::unique_ptr<hostsim::BlockPlugin> plugin_;
  std::unique_ptr<hostsim::Diagram> diagram_;
  std::vector<std::string> boxes_;
};

// The options every program on a DAPL 5 board of class n starts with.
inline const char* const kDapOptions =
    "SDISPLAY RUNNING\r\nRESET\r\nOPTION ERRORQ=OFF\r\nOPTION BPOUTPUT=ON\r\nOPTION BUFFERING=MEDIUM\r\n"
    "OPTION SCHEDULING=ADAPTIVE\r\nOPTION QUANTUM=2000\r\nOPTION AINEXPAND=OFF\r\nOPTION FFTSIZE=13\r\n"
    "VAR RUNNING = 0 \r\n";

// Raw words of a -5..+5 V pipe: value = word * 10 / 65536.
inline std::vector<float> Volts(const std::vector<int16_t>& words) {
  std::vector<float> v;
  for (int16_t w : words) v.push_back(static_cast<float>(w * (10.0 / 65536)));
  return v;
}

// The values of a sink's one channel (none when nothing reached it).
inline std::vector<float> Values(const hostsim::SinkResult& sink) {
  return sink.values.empty() ? std::vector<float>{} : sink.values[0];
}

}  // namespace daprun
