// The export wizard over the stand-in host: channels made through the
// host's own functions, the EXCEL* variables built before each test, the
// user's answers (dialog scripts, file-dialog answers, message-box
// answers) queued in the headless dialog layer.
#pragma once

#include "varreads.h"
#include "xlsvars.h"

#include <host/hostdata.h>
#include <hostsim/host.h>
#include <winplat/dialogscript.h>
#include <winplat/gridscript.h>
#include <winplat/hooks.h>
#include <winplat/modalanswers.h>
#include <winplat/user.h>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace expwiztest {

class Wizard : public ::testing::Test, public xlstest::VariableReads {
 protected:
  void SetUp() override;
  void TearDown() override;

 public:
  // A numeric channel with its values (rows from 1).
  static LONG Numeric(const std::string& name, const std::vector<double>& values, const std::string& unit = "",
                      const std::string& comment = "");

  static void SetText(const char* name, const std::string& value);
  static void SetLong(const char* name, LONG value);
  static void SetLongAt(const char* name, LONG i, LONG value);
  // EXCELChnCount and EXCELExpChn.
  static void Select(const std::vector<LONG>& positions);

  // Answers for the message boxes, in order (without one: IDYES / IDOK).
  void Answer(int answer) { answers_.push_back(answer); }
  const std::vector<winplat::MessageBoxRequest>& Boxes() const { return boxes_; }

  // Runs the wizard as the front end's launcher does; false when cancelled.
  bool RunWizard(bool* saveOption = nullptr, bool* changed = nullptr, bool* configOnly = nullptr);
  // The last sheet's record.
  winplat::DialogRecord LastSheet() const;

  std::string Path(const std::string& name) const { return dir_ + name; }
  static std::string Bytes(const std::string& path);
  static bool Exists(const std::string& path);
  // Writes a file with the content.
  static void Put(const std::string& path, const std::string& content);

 protected:
  std::string dir_;
  std::deque<int> answers_;
  std::vector<winplat::MessageBoxRequest> boxes_;
};

// The text of a control of the record ("" when it has none).
std::string ControlText(const winplat::DialogRecord& record, int id);

}  // namespace expwiztest
