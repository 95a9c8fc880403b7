// The plug-in as the host loads it, for the tests that go through the
// loader: one load per test program, the host reset before each test.
#pragma once

#include <hostsim/testdirs.h>
#include <hostsim/host.h>
#include <hostsim/loader.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace rpc3test {

using hostsim::testdirs::BinDir;
using hostsim::testdirs::EnvOr;
using hostsim::testdirs::SourceDir;
// Small fixtures of this filter.
inline std::string DataFile(const std::string& name) {
  return SourceDir() + "/filters/rpc3filter/tests/data/" + name;
}
// Real files written by other programs, read in place.
inline std::string RealDataDir() {
  return EnvOr("KEL_RPC3_TESTDATA", hostsim::testdirs::SharedTestData("rpc3"));
}

inline std::vector<char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class PluginTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (plugin_) return;
    std::string error;
    plugin_ = hostsim::Plugin::Load(BinDir() + "/rpc3filter.so", &error);
    ASSERT_TRUE(plugin_) << error;
  }

  void SetUp() override {
    ASSERT_TRUE(plugin_);
    hostsim::Reset();
    temp_ = std::filesystem::temp_directory_path() /
            ("rpc3test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(temp_);
    std::filesystem::create_directories(temp_);
    // The plug-in's variables outlive a test: back to their defaults.
    plugin_->VariableSet("RPC3TimeType", "1");
    plugin_->VariableSet("RPC3ChannelNo", "1");
    plugin_->VariableSet("RPC3TimeInc", "1");
    plugin_->VariableSet("RPC3File", "");
  }

  void TearDown() override { std::filesystem::remove_all(temp_); }

  hostsim::Plugin& P() { return *plugin_; }
  std::string Temp(const std::string& name) const { return (temp_ / name).string(); }

  LONG Import(const std::string& path) { return plugin_->FileFct(eKelFILELOAD, path); }
  LONG Export(const std::string& path) { return plugin_->FileFct(eKelFILESAVE, path); }

  // The numbers of the error messages logged so far.
  static std::vector<LONG> ErrorNumbers() {
    std::vector<LONG> n;
    for (const hostsim::Message& m : hostsim::Messages())
      if (m.kind == hostsim::MessageKind::Error) n.push_back(m.number);
    return n;
  }

  static inline std::unique_ptr<hostsim::Plugin> plugin_;
  std::filesystem::path temp_;
};

}  // namespace rpc3test
