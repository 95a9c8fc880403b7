/*
 * Drives whole exports for the tests: the helpers fill the simulated host and the export
 * variables, Run() writes out.xls into a folder of the test's own, and Book() reads it back for
 * the cell helpers. The host and the variables are state shared outside the fixture, so SetUp()
 * starts both anew. Channels and variables have to be in place before Run(), and Book() needs a
 * run that wrote a file.
 */
#include "export_test_util.h"

#include "xlsexporter.h"

#include <hostsim/testdirs.h>
#include <winplat/hooks.h>

#include <filesystem>

namespace exporttest {

void ExportTest::SetUp() {
  hostsim::Reset();
  xls::KelVariablesInit();
  dir_ = hostsim::testdirs::UniqueTempDir("xlsexport");
  SetText("EXCELFile", Out());
}

void ExportTest::TearDown() {
  xls::KelVariablesExit();
  std::error_code e;
  std::filesystem::remove_all(dir_, e);
}

LONG ExportTest::Numeric(const std::string& name, const std::vector<double>& values, const std::string& unit,
                         const std::string& comment) {
  const LONG c = lChnCreate(name.c_str(), static_cast<LONG>(values.size()), 1, 0);
  for (size_t i = 0; i < values.size(); ++i) ChnValueSet(c, static_cast<LONG>(i + 1), values[i]);
  if (!unit.empty()) PropertySet(ePropChnUnit, c, 0, unit.c_str());
  if (!comment.empty()) PropertySet(ePropChnComment, c, 0, comment.c_str());
  return c;
}

LONG ExportTest::Texts(const std::u16string& name, const std::vector<std::u16string>& values) {
  const LONG c = lChnTextCreate(reinterpret_cast<const WCHAR*>(name.c_str()), static_cast<LONG>(values.size()), 1, 0);
  for (size_t i = 0; i < values.size(); ++i)
    ChnTextValueSet(c, static_cast<LONG>(i + 1), reinterpret_cast<const WCHAR*>(values[i].c_str()));
  return c;
}

LONG ExportTest::Times(const std::string& name, const std::vector<double>& values) {
  const LONG c = Numeric(name, values);
  HeaderChange(c, [](TChnHeader& h) { h.lDateFlag = 1; });
  return c;
}

void ExportTest::HeaderChange(LONG channel, const std::function<void(TChnHeader&)>& change) {
  // The header is read, changed and written back whole, so fields the callback does not touch keep
  // their values.
  TChnHeader h{};
  h.lSize = kChnHeaderSize;
  ChnHeaderGet(channel, &h);
  change(h);
  ChnHeaderSet(channel, &h);
}

void ExportTest::Select(const std::vector<LONG>& positions, const std::string& sheet, const std::string& dspSheet) {
  // Only as many entries as there are positions are overwritten; older ones stay behind them, and
  // the count marks where the selection ends. Both sheet names are set on each call too, so a name
  // set earlier is lost.
  SetLong("EXCELChnCount", static_cast<LONG>(positions.size()));
  for (size_t i = 0; i < positions.size(); ++i) SetLongAt("EXCELExpChn", static_cast<LONG>(i), positions[i]);
  SetText("EXCELExpSheetChn", sheet);
  SetText("EXCELExpSheetDsp", dspSheet);
}

// A failed ASSERT leaves only this helper, and the calling test goes on.
void ExportTest::SetLong(const char* name, LONG v) { ASSERT_EQ(xls::VariableSet(name, &v), 0) << name; }
void ExportTest::SetLongAt(const char* name, LONG i, LONG v) {
  ASSERT_EQ(xls::VariableIndexSet(name, i, &v), 0) << name << " " << i;
}
void ExportTest::SetText(const char* name, const std::string& v) {
  ASSERT_EQ(xls::VariableSet(name, v.c_str()), 0) << name;
}

int32_t ExportTest::Run() {
  reason_.clear();
  return xls::ToExcelExporter().Export(&reason_);
}

bifftest::Workbook ExportTest::Book() const {
  bifftest::Workbook book = bifftest::WorkbookRead(Out());
  // The streamed text is evaluated only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(book.problems.empty()) << book.problems.front();
  return book;
}

bool ExportTest::Exists(const std::string& path) {
  std::error_code e;
  return std::filesystem::exists(path, e);
}

std::string CellText(const bifftest::Sheet& sheet, uint32_t row, uint32_t column) {
  auto it = sheet.cells.find({row, column});
  if (it == sheet.cells.end()) return "";
  if (it->second.text) return winplat::Utf16ToUtf8(it->second.string);
  char buf[64];
  // 17 digits show a double exactly enough to tell it from its neighbours: 1.5 stays "1.5", but
  // 0.1 would print as 0.10000000000000001.
  std::snprintf(buf, sizeof buf, "%.17g", it->second.number);
  return buf;
}

double CellNumber(const bifftest::Sheet& sheet, uint32_t row, uint32_t column) {
  auto it = sheet.cells.find({row, column});
  // A missing cell or a text gives -12345, a number the tests do not expect.
  return it == sheet.cells.end() || it->second.text ? -12345.0 : it->second.number;
}

bool HasCell(const bifftest::Sheet& sheet, uint32_t row, uint32_t column) {
  return sheet.cells.count({row, column}) != 0;
}

void ExpectGrid(const bifftest::Sheet& sheet, const std::vector<std::vector<std::string>>& rows) {
  // Only the cells listed are compared; further cells in the sheet go unnoticed.
  for (uint32_t r = 0; r < rows.size(); ++r)
    for (uint32_t c = 0; c < rows[r].size(); ++c) EXPECT_EQ(CellText(sheet, r, c), rows[r][c]) << r << "," << c;
}

}  // namespace exporttest
