// Shared by the DIF filter's tests: the plug-in loaded through the stand-in
// host for each test, a temporary folder and a writer of small DIF tables.
#pragma once

#include <gtest/gtest.h>

#include <hostsim/host.h>
#include <hostsim/loader.h>
#include <winplat/dialogscript.h>
#include <winplat/hooks.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace diftest {

namespace fs = std::filesystem;

inline std::string EnvDir(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : fallback;
}

// One value of a tuple: its type line and its value line.
struct Cell {
  std::string type;
  std::string value;
};
inline Cell Num(const std::string& number) { return {"0," + number, "V"}; }
inline Cell Text(const std::string& text) { return {"1,0", "\"" + text + "\""}; }
inline Cell Special(const std::string& indicator) { return {"0,0", indicator}; }

using Tuple = std::vector<Cell>;

// A DIF table: TABLE, VECTORS, TUPLES, the extra header items, DATA, the
// tuples, EOD. Lines end with CR LF as the spreadsheet programs write them.
// vectorCount: the VECTORS count to write instead of the widest tuple's.
inline std::string Dif(const std::vector<Tuple>& tuples, const std::string& headerExtra = "", bool eod = true,
                       long vectorCount = -1) {
  size_t vectors = 0;
  for (const Tuple& t : tuples) vectors = std::max(vectors, t.size());
  if (vectorCount >= 0) vectors = static_cast<size_t>(vectorCount);
  std::string s = "TABLE\r\n0,1\r\n\"\"\r\nVECTORS\r\n0," + std::to_string(vectors) + "\r\n\"\"\r\nTUPLES\r\n0," +
                  std::to_string(tuples.size()) + "\r\n\"\"\r\n" + headerExtra + "DATA\r\n0,0\r\n\"\"\r\n";
  for (const Tuple& t : tuples) {
    s += "-1,0\r\nBOT\r\n";
    for (const Cell& c : t) s += c.type + "\r\n" + c.value + "\r\n";
  }
  if (eod) s += "-1,0\r\nEOD\r\n";
  return s;
}

inline std::string Label(int column, const std::string& text) {
  return "LABEL\r\n" + std::to_string(column) + ",0\r\n\"" + text + "\"\r\n";
}
inline std::string Units(int column, const std::string& text) {
  return "UNITS\r\n" + std::to_string(column) + ",0\r\n\"" + text + "\"\r\n";
}

inline std::string RealDataDir() {
  return EnvDir("KEL_SOURCE_DIR", ".") + std::string("/../shared/testdata/dif");
}

class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hostsim::Reset();
    winplat::ClearDialogScripts();
    winplat::ClearDialogLog();
    winplat::FixLocalTime(2026, 5, 4, 9, 7, 3);
    // Loaded for each test: the plug-in keeps its options for its lifetime.
    std::string error;
    plugin_ = hostsim::Plugin::Load(EnvDir("KEL_BIN_DIR", ".") + "/difimport.so", &error);
    ASSERT_NE(plugin_, nullptr) << "difimport.so does not load: " << error;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("difimport_" + std::string(info->name()) + "_" + std::to_string(std::random_device{}()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    plugin_.reset();
    winplat::SetLocalTimeSource(nullptr);
    winplat::ClearDialogScripts();
    fs::remove_all(dir_);
  }

  // A fresh store and plug-in, as a new session of the host has them.
  void Reload() {
    hostsim::Reset();
    plugin_.reset();
    std::string error;
    plugin_ = hostsim::Plugin::Load(EnvDir("KEL_BIN_DIR", ".") + "/difimport.so", &error);
    ASSERT_NE(plugin_, nullptr) << error;
  }

  std::string WriteFile(const std::string& name, const std::string& content) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }
  LONG Load(const std::string& path) { return plugin_->FileFct(eKelFILELOAD, path); }
  LONG Options(const std::string& path) { return plugin_->FileFct(eKelFILELOADDLG, path); }
  void Set(const std::string& name, const std::string& value) { plugin_->VariableSet(name, value); }

  std::vector<hostsim::Message> Errors() const {
    std::vector<hostsim::Message> errors;
    for (const hostsim::Message& m : hostsim::Messages())
      if (m.kind == hostsim::MessageKind::Error) errors.push_back(m);
    return errors;
  }

  std::unique_ptr<hostsim::Plugin> plugin_;
  fs::path dir_;
};

inline std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(static_cast<char>(c));
  return out;
}

}  // namespace diftest
