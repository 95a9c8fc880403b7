// The fixture of the plug-in tests: the teacimport plug-in loaded once
// through the stand-in host's loader, a fresh host and a temporary folder
// per test, and helpers to write recordings and run the file driver.
#pragma once

#include <gtest/gtest.h>
#include <hostsim/testdirs.h>
#include <hostsim/host.h>
#include <hostsim/loader.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "teacfiles.h"

// Fields of packed records, taken by value.
template <typename T>
T Val(T v) {
  return v;
}

class TeacPlugin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    const char* bin = std::getenv("KEL_BIN_DIR");
    plugin_ = hostsim::Plugin::Load(std::string(bin != nullptr ? bin : ".") + "/teacimport.so", &error);
    ASSERT_NE(plugin_, nullptr) << error;
  }
  static void TearDownTestSuite() { plugin_.reset(); }

  void SetUp() override {
    ASSERT_NE(plugin_, nullptr);
    hostsim::Reset();
    // The variables back to their start-up values.
    plugin_->CallBack(eKelSTARTUP, 0, nullptr);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = hostsim::testdirs::UniqueTempDir("teacimport_" + name);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string PathOf(const std::string& file) const { return (dir_ / file).string(); }
  std::string Write(const std::string& file, const std::string& bytes) const {
    WriteFileBytes(PathOf(file), bytes);
    return PathOf(file);
  }
  // A recording: header "<base>.hdr" and data "<base>.DAT"; the data path.
  std::string Recording(const std::string& base, const std::string& header, const std::string& data) const {
    Write(base + ".hdr", header);
    return Write(base + ".DAT", data);
  }
  static LONG Load(const std::string& path) { return plugin_->FileFct(eKelFILELOAD, path); }
  static LONG Options(const std::string& path) { return plugin_->FileFct(eKelFILELOADDLG, path); }
  static void SetVar(const std::string& name, LONG value, LONG row = 0) {
    plugin_->VariableSet(name, row, 0, std::to_string(value));
  }
  static LONG GetVar(const std::string& name, LONG row = 0) { return std::stol(plugin_->VariableGet(name, row)); }

  static void ExpectNoRefusals() {
    for (const hostsim::StoreRefusal& r : hostsim::StoreRefusals())
      ADD_FAILURE() << r.function << " channel " << r.channel << " row " << r.row << ": " << r.reason;
  }
  // The numbers of the messages shown, in order.
  static std::vector<LONG> MessageNumbers() {
    std::vector<LONG> n;
    for (const hostsim::Message& m : hostsim::Messages()) n.push_back(m.number);
    return n;
  }

  static std::unique_ptr<hostsim::Plugin> plugin_;
  std::filesystem::path dir_;
};

inline std::unique_ptr<hostsim::Plugin> TeacPlugin::plugin_;
