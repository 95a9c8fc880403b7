/*
 * Gives each wizard test a simulated host and lets it run the wizard from a script instead of a
 * user. SetUp resets the host, creates the variables and a fresh temporary folder and empties the
 * dialog queues, so a test must queue its scripts and file answers after it. RunWizard then starts
 * the wizard, the message box handler records and answers the boxes, and LastSheet returns the
 * record of the sheet that ran. The helpers for channels and variables pass on to ExportTest.
 */
#include "wizfixture.h"

#include "export_test_util.h"
#include "expwizard.h"
#include "xlsexpdata.h"

#include <hostsim/testdirs.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace expwiztest {

void Wizard::SetUp() {
  hostsim::Reset();
  xls::KelVariablesInit();
  dir_ = hostsim::testdirs::UniqueTempDir("xlsexpwiz") + "/";
  hostsim::SetDirectory(0, dir_);
  hostsim::SetDirectory(7, dir_);
  std::filesystem::copy_file(hostsim::testdirs::SourceDir() + "/excel/xlsfilter/xlsfilter.exp",
                             dir_ + "xlsfilter.exp");
  winplat::ClearDialogScripts();
  winplat::ClearDialogLog();
  winplat::ClearFileDialogAnswers();
  winplat::ClearFileDialogLog();
  // These two choices are static and outlive a wizard run, so a test that changed them would
  // otherwise influence the next.
  xls::ToExpStep1Description::SaveConfiguration = 0;
  xls::ToExpStep1Description::ExportData = 1;
  // The handler holds this, so TearDown has to take it off before the fixture goes away. Queued
  // answers are used up in order; with none left, a Yes/No box gets IDYES and other boxes IDOK.
  winplat::SetMessageBoxHandler([this](const winplat::MessageBoxRequest& r) {
    boxes_.push_back(r);
    if (!answers_.empty()) {
      const int a = answers_.front();
      answers_.pop_front();
      return a;
    }
    return (r.type & 0xF) == MB_YESNO ? IDYES : IDOK;
  });
}

void Wizard::TearDown() {
  winplat::SetMessageBoxHandler(nullptr);
  winplat::ClearDialogScripts();
  winplat::ClearFileDialogAnswers();
  xls::KelVariablesExit();
  // With the error code, a folder that cannot be removed does not throw out of TearDown.
  std::error_code e;
  std::filesystem::remove_all(dir_, e);
}

LONG Wizard::Numeric(const std::string& name, const std::vector<double>& values, const std::string& unit,
                     const std::string& comment) {
  return exporttest::ExportTest::Numeric(name, values, unit, comment);
}

void Wizard::SetText(const char* name, const std::string& value) { exporttest::ExportTest::SetText(name, value); }
void Wizard::SetLong(const char* name, LONG value) { exporttest::ExportTest::SetLong(name, value); }
void Wizard::SetLongAt(const char* name, LONG i, LONG value) { exporttest::ExportTest::SetLongAt(name, i, value); }

// Positions count from 1, the array index from 0: {2} sets the count to 1 and EXCELExpChn at index
// 0 to 2. Entries beyond the new count are not touched.
void Wizard::Select(const std::vector<LONG>& positions) {
  SetLong("EXCELChnCount", static_cast<LONG>(positions.size()));
  for (size_t i = 0; i < positions.size(); ++i) SetLongAt("EXCELExpChn", static_cast<LONG>(i), positions[i]);
}

bool Wizard::RunWizard(bool* saveOption, bool* changed, bool* configOnly) {
  bool s = false, c = false, o = false;
  const bool finished = xls::ExportWizardShow(&s, &c, &o);
  if (saveOption != nullptr) *saveOption = s;
  if (changed != nullptr) *changed = c;
  if (configOnly != nullptr) *configOnly = o;
  return finished;
}

winplat::DialogRecord Wizard::LastSheet() const {
  const std::vector<winplat::DialogRecord> log = winplat::DialogLog();
  // Searches from the newest record backwards and skips those that are not sheets, so after
  // several runs the latest one is returned.
  for (auto it = log.rbegin(); it != log.rend(); ++it) {
    if (it->sheet) return *it;
  }
  ADD_FAILURE() << "no property sheet ran";
  return {};
}

std::string Wizard::Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Wizard::Exists(const std::string& path) {
  std::error_code e;
  return std::filesystem::exists(path, e);
}

void Wizard::Put(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::string ControlText(const winplat::DialogRecord& record, int id) {
  for (const winplat::DialogControlState& c : record.controls) {
    if (c.id == id) return c.text;
  }
  return "";
}

}  // namespace expwiztest
