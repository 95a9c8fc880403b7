// The import wizard driven by dialog scripts over workbooks of other
// programs: the variables, the stand-in host and the cache set up per test,
// the shared workbooks by name.
#pragma once

#include "readertestutil.h"
#include "varreads.h"
#include "xlscache.h"
#include "xlscommands.h"
#include "xlsdynvars.h"
#include "xlsvars.h"

#include <hostsim/host.h>
#include <hostsim/testdirs.h>
#include <kel_shared_data.h>
#include <winplat/dialogscript.h>
#include <winplat/gridscript.h>
#include <winplat/modalanswers.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace wizardtest {

class Wizard : public readertest::ReaderFixture, public xlstest::VariableReads {
 protected:
  void SetUp() override {
    ReaderFixture::SetUp();
    hostsim::SetHostVariable("DATADRVUSER", dir_ + "/");
    hostsim::SetDirectory(7, dir_);
    xls::KelVariablesInit();
    xls::ToCashDBSingleton::Initialize();
    winplat::RegisterGridScriptCommands();
    winplat::ClearDialogScripts();
    winplat::ClearDialogLog();
    winplat::ClearFileDialogAnswers();
    winplat::ClearFileDialogLog();
  }
  void TearDown() override {
    winplat::ClearDialogScripts();
    winplat::ClearFileDialogAnswers();
    xls::DynVariablesExit();
    xls::KelVariablesExit();
    ReaderFixture::TearDown();
  }
  // A workbook of the shared test data as the host names files: an
  // absolute path with backslashes.
  static std::string Book(const std::string& name) {
    std::string p = std::filesystem::absolute(hostsim::testdirs::SharedTestData("xls") + "/" + name).lexically_normal().string();
    std::replace(p.begin(), p.end(), '/', '\\');
    return p;
  }
  static bool SharedPresent() { return std::filesystem::exists(hostsim::testdirs::SharedTestData("xls")); }
  // The last modal run's script did every step.
  static void ScriptRanThrough() {
    const auto log = winplat::DialogLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().scriptError, "");
  }
  // The texts of the message boxes shown so far.
  static std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& b : hostsim::MessageBoxes()) out.push_back(b.text);
    return out;
  }
};

}  // namespace wizardtest
