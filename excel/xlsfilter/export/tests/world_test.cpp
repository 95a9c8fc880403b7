// Channels that the other filters read from real files, exported through
// the plug-in as the host calls it: the workbook holds every channel's
// name, unit and values. Channels of the store exported and imported back
// through the same plug-in come back as they were. With KEL_XLS_GOLDEN_OUT=<folder> each workbook and
// its cells are left there for scripts/check-xls-world, which opens them in
// the other programs.
#include "workbook_walker.h"

#include <host/hostrecords.h>
#include <hostsim/host.h>
#include <hostsim/loader.h>
#include <hostsim/testdirs.h>
#include <winplat/hooks.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using hostsim::testdirs::BinDir;

std::string TestData(const std::string& name) {
  const char* source = std::getenv("KEL_SOURCE_DIR");
  return std::string(source != nullptr ? source : "..") + "/../shared/testdata/" + name;
}

struct Source {
  const char* filter;
  const char* file;
  const char* workbook;
};

// Loaded once for the whole run and never unloaded, as the host keeps its
// plug-ins: the dialog layer's windows outlive a library's unload.
hostsim::Plugin& Loaded(const std::string& name) {
  static auto* plugins = new std::map<std::string, hostsim::Plugin*>;
  hostsim::Plugin*& p = (*plugins)[name];
  if (p == nullptr) {
    std::string error;
    p = hostsim::Plugin::Load(BinDir() + "/" + name, &error).release();
    if (p == nullptr) throw std::runtime_error(error);
  }
  return *p;
}

class XlsExportWorld : public ::testing::TestWithParam<Source> {};

TEST_P(XlsExportWorld, ImportedChannelsReachTheWorkbook) {
  const Source& s = GetParam();
  const std::string file = TestData(s.file);
  if (!std::filesystem::exists(file)) {
    if (std::getenv("CI") != nullptr) FAIL() << "missing " << file;
    GTEST_SKIP() << "no " << file;
  }
  hostsim::Reset();
  Loaded(s.filter).FileFct(eKelFILELOAD, file);
  const LONG channels = hostsim::ChannelCount();
  ASSERT_GT(channels, 0);

  hostsim::Plugin* xls = &Loaded("xlsfilter.so");
  const std::string dir = hostsim::testdirs::UniqueTempDir("xlsworld");
  const std::string out = dir + "/" + s.workbook;
  xls->VariableSet("EXCELChnCount", std::to_string(channels));
  for (LONG i = 1; i <= channels; ++i) xls->VariableSet("EXCELExpChn", i, 1, std::to_string(i));
  xls->VariableSet("EXCELExpSheetChn", "Kanäle");
  xls->VariableSet("EXCELExpName", "1");
  xls->VariableSet("EXCELExpUnit", "1");
  hostsim::SetHostVariable("DataDrvUser", dir + "/");
  EXPECT_EQ(xls->FileFct(eKelFILESAVE, out), 0);
  EXPECT_EQ(xls->VariableGet("EXCELStat"), "0");

  bifftest::Workbook book = bifftest::WorkbookRead(out);
  ASSERT_TRUE(book.problems.empty()) << book.problems.front();
  ASSERT_EQ(book.sheets.size(), 1u);
  const bifftest::Sheet& sheet = book.sheets[0];
  EXPECT_EQ(sheet.name, u"Kanäle");
  for (LONG c = 1; c <= channels; ++c) {
    const hostsim::ChannelRows rows = hostsim::ReadChannel(c);
    const uint32_t col = static_cast<uint32_t>(c);
    SCOPED_TRACE(rows.channel->name);
    EXPECT_EQ(winplat::Utf16ToUtf8(sheet.cells.at({0, col}).string), rows.channel->name);
    EXPECT_EQ(winplat::Utf16ToUtf8(sheet.cells.at({1, col}).string), rows.channel->unit);
    for (size_t r = 0; r < static_cast<size_t>(rows.channel->count) && r < 65534; ++r) {
      auto it = sheet.cells.find({static_cast<uint32_t>(r + 2), col});
      if (rows.channel->isText) {
        ASSERT_NE(it, sheet.cells.end()) << r;
        EXPECT_EQ(it->second.string, rows.Text(r)) << r;
      } else if (rows.channel->header.lDateFlag == 0 && std::isfinite(rows.Value(r)) &&
                 rows.Value(r) != hostsim::kNoValue) {
        ASSERT_NE(it, sheet.cells.end()) << r;
        EXPECT_EQ(it->second.number, rows.Value(r)) << r;
      }
    }
  }
  if (const char* keep = std::getenv("KEL_XLS_GOLDEN_OUT")) {
    std::filesystem::copy_file(out, std::string(keep) + "/" + s.workbook);
    std::ofstream(std::string(keep) + "/" + s.workbook + ".cells.tsv", std::ios::binary) << bifftest::CellsText(book);
  }
  std::error_code e;
  std::filesystem::remove_all(dir, e);
}

INSTANTIATE_TEST_SUITE_P(Filters, XlsExportWorld,
                         ::testing::Values(Source{"rpc3filter.so", "rpc3/galuszkm_test1.rsp", "world_rpc3.xls"},
                                           Source{"dbfimport.so", "dbf/dBaseIII_nomemo.dbf", "world_dbase.xls"},
                                           Source{"difimport.so", "dif/ErrorTypes.dif", "world_dif.xls"}),
                         [](const ::testing::TestParamInfo<Source>& info) {
                           const std::string f = info.param.filter;
                           return f.substr(0, f.find('.'));
                         });

// Names row, units row, then the values: the layout the export writes is
// the plan the batch import is given, and every channel comes back with
// its name, unit and each value bit for bit.
TEST(XlsRoundTrip, ExportedChannelsImportBackAsTheyWere) {
  struct Exported {
    std::string name, unit;
    std::vector<double> values;
  };
  std::vector<Exported> channels = {
      {"Weg", "mm", {}}, {"Kraft \xc3\xa4u\xc3\x9f" "ere", "\xc2\xb0" "C", {}}, {"Zeitpunkt", "s", {}}};
  // Every row a value of its own: steps of a fraction around zero, then
  // the cases a cell's number format could lose.
  for (int i = 0; i < 300; ++i) {
    channels[0].values.push_back(-37.5 + 0.125 * i);
    channels[1].values.push_back(1000.0 * i + 0.1);
    channels[2].values.push_back(i);
  }
  const double specials[] = {-1234.5678, 0.1, 1.0 / 3.0, 9.87654321e15, 123456789.125, -2.5e-7, 1e300, -7.5e9};
  for (size_t k = 0; k < std::size(specials); ++k) channels[k % 3].values[100 + k] = specials[k];
  channels[1].values[299] = 4294967296.75;

  hostsim::Reset();
  for (const Exported& c : channels) hostsim::AddChannel(c.name, c.unit, c.values);
  hostsim::Plugin* xls = &Loaded("xlsfilter.so");
  xls->Command("ExcelReset");
  const std::string dir = hostsim::testdirs::UniqueTempDir("xlsround");
  const std::string out = dir + "/round.xls";
  xls->VariableSet("EXCELChnCount", "3");
  for (LONG i = 1; i <= 3; ++i) xls->VariableSet("EXCELExpChn", i, 1, std::to_string(i));
  xls->VariableSet("EXCELExpSheetChn", "Daten");
  xls->VariableSet("EXCELExpName", "1");
  xls->VariableSet("EXCELExpUnit", "1");
  hostsim::SetHostVariable("DataDrvUser", dir + "/");
  ASSERT_EQ(xls->FileFct(eKelFILESAVE, out), 0);
  ASSERT_EQ(xls->VariableGet("EXCELStat"), "0");

  hostsim::Reset();
  xls->Command("ExcelReset");
  // Column A holds the export's row labels: not a channel of the store.
  xls->VariableSet("EXCELChnCount", "4");
  xls->VariableSet("EXCELChnType", 1, 0, "Ignore");
  for (LONG i = 2; i <= 4; ++i) xls->VariableSet("EXCELChnType", i, 0, "Numeric");
  xls->VariableSet("EXCELColName", "1");
  xls->VariableSet("EXCELColUnit", "2");
  xls->VariableSet("EXCELDataCount", "1");
  xls->VariableSet("EXCELDataBegin", 1, 0, "3");
  xls->VariableSet("EXCELDataEnd", 1, 0, "0");
  xls->Command("ExcelLoad", out.c_str(), "", LONG{0});
  ASSERT_EQ(xls->VariableGet("EXCELStat"), "0");

  ASSERT_EQ(hostsim::ChannelCount(), 3);
  for (LONG c = 1; c <= 3; ++c) {
    const Exported& e = channels[static_cast<size_t>(c - 1)];
    const hostsim::Channel got = hostsim::GetChannel(c);
    SCOPED_TRACE(e.name);
    EXPECT_FALSE(got.isText);
    EXPECT_EQ(got.name, e.name);
    EXPECT_EQ(got.unit, e.unit);
    ASSERT_EQ(got.values.size(), 300u);
    for (size_t r = 0; r < got.values.size(); ++r) {
      EXPECT_EQ(got.values[r], e.values[r]) << r;
    }
  }
  // The literal values at their rows, as a reader of the workbook sees them.
  EXPECT_EQ(hostsim::GetChannel(1).values[0], -37.5);
  EXPECT_EQ(hostsim::GetChannel(1).values[299], -0.125);
  EXPECT_EQ(hostsim::GetChannel(2).values[107], -7.5e9);
  EXPECT_EQ(hostsim::GetChannel(2).values[101], 0.1);
  EXPECT_EQ(hostsim::GetChannel(1).values[103], 9.87654321e15);
  EXPECT_EQ(hostsim::GetChannel(3).values[105], -2.5e-7);
  EXPECT_EQ(hostsim::GetChannel(1).values[106], 1e300);
  EXPECT_EQ(hostsim::GetChannel(2).values[299], 4294967296.75);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
