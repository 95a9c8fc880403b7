// The export over the stand-in host: channels made through the host's own
// functions, the EXCEL* variables set as a script would, the workbook read
// back with the record library's walker.
#pragma once

#include "workbook_walker.h"
#include "xlsvars.h"

#include <host/hostdata.h>
#include <hostsim/host.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace exporttest {

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

 public:

  // A numeric channel with its values (rows from 1); unit and comment as
  // the filters write them.
  static LONG Numeric(const std::string& name, const std::vector<double>& values, const std::string& unit = "",
                      const std::string& comment = "");
  static LONG Texts(const std::u16string& name, const std::vector<std::u16string>& values);
  // A time channel of host time values (seconds from 1900-01-01).
  static LONG Times(const std::string& name, const std::vector<double>& values);
  // Changes the channel's header record.
  static void HeaderChange(LONG channel, const std::function<void(TChnHeader&)>& change);
  // Selects channel-list positions (from 1) and names the sheets.
  static void Select(const std::vector<LONG>& positions, const std::string& sheet = "Daten",
                     const std::string& dspSheet = "Eigenschaften");
  static void SetLong(const char* name, LONG v);
  static void SetLongAt(const char* name, LONG i, LONG v);
  static void SetText(const char* name, const std::string& v);

  // Runs the export into out.xls of the test's folder; the reason of a
  // failure in Reason().
  int32_t Run();
  const std::string& Reason() const { return reason_; }
  std::string Out() const { return dir_ + "/out.xls"; }
  bifftest::Workbook Book() const;
  static bool Exists(const std::string& path);

 protected:
  std::string dir_;
  std::string reason_;
};

// The text or number of a cell as a short string ("" for a missing cell).
std::string CellText(const bifftest::Sheet& sheet, uint32_t row, uint32_t column);
double CellNumber(const bifftest::Sheet& sheet, uint32_t row, uint32_t column);
bool HasCell(const bifftest::Sheet& sheet, uint32_t row, uint32_t column);
// The cells from A1 on, as CellText shows them, row by row.
void ExpectGrid(const bifftest::Sheet& sheet, const std::vector<std::vector<std::string>>& rows);

}  // namespace exporttest
