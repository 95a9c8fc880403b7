// The step descriptions and the dialog data: the import area of a cached
// sheet, channel counts, format checks by message number, generated text
// names and the round trip through the EXCEL* variables.
#include "xlsdialogdata.h"

#include "biffreader.h"
#include "readertestutil.h"
#include "varreads.h"
#include "xlscache.h"
#include "xlsdynvars.h"
#include "xlsstrings.h"
#include "xlsvars.h"

#include <gtest/gtest.h>

namespace {

using namespace readertest;
using xls::ToDialogData;
using xls::ToStep2Description;

// Checks the wizard's data without showing its pages: a small workbook is written, read into the
// process-wide cache and measured, and assignments are trimmed, checked, stored and read back. The
// fixture sets up the host variables first, because names of text files are looked up in the user
// data folder and the round trip goes through the variables. Most tests fill a step description,
// call one operation and compare the result. Channels and rows are indexed from 0 in the
// descriptions, whereas the areas and the stored combinations count from 1.
class DialogData : public ReaderFixture, public xlstest::VariableReads {
 protected:
  void SetUp() override {
    // The base fixture goes first, as the next line already uses its directory.
    ReaderFixture::SetUp();
    hostsim::SetHostVariable("DATADRVUSER", dir_ + "/");
    xls::KelVariablesInit();
  }
  void TearDown() override {
    // Taken down in the reverse order of the set-up, with the base fixture last.
    xls::DynVariablesExit();
    xls::KelVariablesExit();
    ReaderFixture::TearDown();
  }
  // A cache holding sheets "First" (10 rows, 5 columns) and "Second".
  xls::ToCashDB& Cached() {
    // Number takes row and column from 0, so this one cell at 9, 4 stretches the sheet to 10 rows
    // and 5 columns. The second sheet's cell at 2, 1 makes it 3 rows by 2 columns.
    Bytes cells = Number(9, 4, 0, 1.0);
    const Bytes more = Number(0, 0, 0, 2.0);
    cells.insert(cells.end(), more.begin(), more.end());
    CompoundWrite(Path("book.xls"), Workbook(Xf(0), {{"First", cells}, {"Second", Number(2, 1, 0, 3.0)}}));
    xls::ToCashDBSingleton::Initialize();
    xls::ToBIFFReader reader;
    EXPECT_EQ(reader.Open(dir_ + "\\book.xls"), 1);
    reader.Load();
    xls::ToCashDB& cache = xls::ToCashDBSingleton::CashDBGet();
    EXPECT_TRUE(cache.Fill(reader));
    // The cache outlives this function while the reader does not, so the tests work only on what
    // Fill has taken over.
    return cache;
  }
  static void SetLong(const char* name, LONG v) { ASSERT_EQ(xls::VariableSet(name, &v), 0) << name; }
  const xls::ToKelVarShell access_{};
};

// The area is left, top, right, bottom, counted from 1. From B3 in a sheet of 5 columns and 10
// rows there remain 5 - 2 + 1 = 4 channels and 10 - 3 + 1 = 8 rows. Transposed, the two axes
// change places, which gives 8 channels of 4 rows.
TEST_F(DialogData, ImportAreaOfTheBeginCellInBothOrientations) {
  struct Case {
    const char* sheet;
    const char* begin;
    int32_t transposed;
    xls::ToImportArea area;
    int32_t channels, rows;
  };
  const Case cases[] = {
      {"First", "B3", 0, {2, 3, 5, 10}, 4, 8},
      {"First", "B3", 1, {3, 2, 10, 5}, 8, 4},
      {"Nowhere", "A1", 0, {1, 1, 5, 10}, 5, 10},  // an unknown sheet: sheet 1
      {"2", "A1", 0, {1, 1, 2, 3}, 2, 3},          // by its number
      {"First", "Z99", 0, {26, 99, 5, 10}, 0, 0},  // beyond the cells: nothing
  };
  // One object serves all the cases, so a value left over from the case before would show up as a
  // failure.
  ToDialogData data;
  data.CashDBSet(&Cached());
  for (const Case& c : cases) {
    xls::ToStep1Description s1;
    s1.sheetName = c.sheet;
    s1.beginCell = c.begin;
    s1.transposed = c.transposed;
    data.Step1Set(s1);
    ToStep2Description step;
    xls::ToImportArea area;
    // Starts at a value that no case expects, so a call that does not set it is noticed.
    int32_t transposed = -1;
    data.StepPrepare(step, area, false, transposed);
    EXPECT_EQ(transposed, c.transposed);
    EXPECT_EQ(area.left, c.area.left) << c.sheet << c.begin;
    EXPECT_EQ(area.top, c.area.top);
    EXPECT_EQ(area.right, c.area.right);
    EXPECT_EQ(area.bottom, c.area.bottom);
    EXPECT_EQ(step.channelCount, c.channels);
    EXPECT_EQ(step.rowCount, c.rows);
    // There is one width per channel, down to an empty list when the begin cell lies beyond the
    // cells.
    EXPECT_EQ(step.columnWidths.size(), static_cast<size_t>(c.channels));
  }
}

TEST_F(DialogData, KeptColumnWidthsSurviveAPreparation) {
  ToDialogData data;
  data.CashDBSet(&Cached());
  ToStep2Description s;
  data.CurrentStepGet(s);
  s.columnWidths = {40, 50};
  data.CurrentStepStore(s);
  ToStep2Description out;
  xls::ToImportArea area;
  int32_t t = 0;
  data.StepPrepare(out, area, true, t);
  // With true the stored widths come back as they are, although two widths do not match the
  // sheet's five columns.
  EXPECT_EQ(out.columnWidths, (std::vector<int32_t>{40, 50}));
  data.StepPrepare(out, area, false, t);
  // With false they are replaced by one 0 for each of the five columns.
  EXPECT_EQ(out.columnWidths, (std::vector<int32_t>(5, 0)));
}

TEST_F(DialogData, ChannelCountSetTrimsFormatsAndCombinations) {
  ToStep2Description s;
  s.Reset(5, 4);
  s.channelFormats[1].DateTimeSet();
  // With three channels left, index 3 drops out of {1, 3}; the lone 1 is no combination any more
  // and goes too. {0, 1, 4} loses the 4 and stays as {0, 1}.
  s.dateCombinations.DateCombAdd({1, 3});
  s.dateCombinations.DateCombAdd({0, 1, 4});
  s.ChannelCountSet(3, 2);
  EXPECT_EQ(s.channelFormats.size(), 3u);
  EXPECT_EQ(s.dateCombinations.DateCombsGet(), (std::vector<std::vector<int32_t>>{{0, 1}}));
  EXPECT_EQ(s.rowRoles.RowCountGet(), 2);
  EXPECT_EQ(s.channelCount, 5);  // the counts are not changed here
  s.ChannelCountSet(6, 2);
  EXPECT_EQ(s.channelFormats.size(), 6u);
  // Channels added by growing start with type 0.
  EXPECT_EQ(s.channelFormats[5].TypeGet(), 0);
}

TEST_F(DialogData, CurrentStepSetAppendsCopiesOfTheLastAssignment) {
  ToDialogData data;
  ToStep2Description s;
  s.Reset(2, 3);
  s.channelFormats[0].IgnoreSet();
  data.CurrentStepStore(s);
  // Only step 0 exists so far. Going to step 2 fills up steps 1 and 2 with copies, so the ignored
  // channel (type 3) and the three rows must turn up in them.
  data.CurrentStepSet(2);
  std::vector<ToStep2Description> steps;
  // The return value is the index of the current step, the list holds one entry more.
  EXPECT_EQ(data.StepsGet(steps), 2);
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[2].channelFormats[0].TypeGet(), 3);
  EXPECT_EQ(steps[1].rowCount, 3);
}

TEST_F(DialogData, WorkbookTitle) {
  // Both kinds of slash end the folder, and only the last extension is cut off: "run.1.xls" keeps
  // its inner dot.
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\Daten\\Versuch.xls", "Versuch"}, {"Versuch", "Versuch"}, {"/data/run.1.xls", "run.1"}};
  ToDialogData data;
  for (const auto& [path, title] : cases) {
    data.WorkbookPathSet(path);
    CString t;
    data.WorkbookTitleGet(t);
    EXPECT_STREQ(t, title) << path;
  }
}

TEST_F(DialogData, FormatChecksByMessageNumber) {
  struct Case {
    const char* what;
    void (*make)(xls::ToFormatType&);
    UINT message;
  };
  const Case cases[] = {
      {"numeric", [](xls::ToFormatType& f) { f.NumericSet(1, "d,D"); }, 0},
      {"bad exponent", [](xls::ToFormatType& f) { f.NumericSet(0, "x"); }, 61498},
      {"bad separator", [](xls::ToFormatType& f) { f.NumericSet(2, "e,E"); }, 61498},
      {"unknown type", [](xls::ToFormatType& f) { f.type = 9; }, 61498},
      {"text channel", [](xls::ToFormatType& f) { f.TextChannelSet(); }, 0},
      {"no target", [](xls::ToFormatType& f) { f.TextTargetSet(5, "", 0); }, 61501},
      {"no variable", [](xls::ToFormatType& f) { f.TextTargetSet(1, "", 0); }, 61502},
      {"variable used", [](xls::ToFormatType& f) { f.TextTargetSet(1, "Used", 0); }, 61503},
      {"bad variable", [](xls::ToFormatType& f) { f.TextTargetSet(1, "9lives", 0); }, 61503},
      {"variable too long", [](xls::ToFormatType& f) { f.TextTargetSet(1, "A1234567890123456", 0); }, 61503},
      {"no file", [](xls::ToFormatType& f) { f.TextTargetSet(2, "", 0); }, 61504},
      {"file used", [](xls::ToFormatType& f) { f.TextTargetSet(2, "same.asc", 0); }, 61505},
      {"file in other case", [](xls::ToFormatType& f) { f.TextTargetSet(2, "SAME.asc", 0); }, 0},
      {"variable", [](xls::ToFormatType& f) { f.TextTargetSet(1, "ExcelText2", 0); }, 0},
  };
  // Channels 0 and 1 occupy a file name and a variable name, and the case is applied to channel 2.
  // That way the checks for names in use have something to collide with.
  for (const Case& c : cases) {
    ToStep2Description s;
    s.Reset(3, 1);
    s.channelFormats[0].TextTargetSet(2, "same.asc", 0);
    s.channelFormats[1].TextTargetSet(1, "Used", 0);
    c.make(s.channelFormats[2]);
    // A passing check has to write 0, so the start value must be neither 0 nor one of the expected
    // numbers.
    UINT message = 12345;
    EXPECT_EQ(s.ChannelFormatCheck(2, message), c.message == 0 ? 1 : 0) << c.what;
    EXPECT_EQ(message, c.message) << c.what;
  }
  // All channels: the first that fails, with its message.
  ToStep2Description s;
  s.Reset(4, 1);
  s.channelFormats[1].TextTargetSet(1, "", 0);
  s.channelFormats[3].NumericSet(0, "q");
  int32_t channel = -1;
  UINT message = 0;
  // Channels 1 and 3 are both faulty, and the lower one is reported. Once it is ignored its empty
  // name no longer counts, and the search goes on to channel 3.
  EXPECT_EQ(s.ChannelFormatsCheck(channel, message), 0);
  EXPECT_EQ(channel, 1);
  EXPECT_EQ(message, 61502u);
  s.channelFormats[1].IgnoreSet();
  EXPECT_EQ(s.ChannelFormatsCheck(channel, message), 0);
  EXPECT_EQ(channel, 3);
  s.channelFormats[3].NumericSet(0, "e,E");
  EXPECT_EQ(s.ChannelFormatsCheck(channel, message), 1);
  // The texts the page shows for them.
  EXPECT_STREQ(xls::ResourceString(61505),
               "Kanal %d hat ein ung\xfcltiges Format:\ndyn. Kel-Variable wird von einem anderen Kanal benutzt.");
  EXPECT_STREQ(xls::ResourceString(61503),
               "Kanal %d has invalid format:\ndyn. Kel-Variable f\xfcr Textdaten wird von einem anderen Kanal benutzt.");
}

// The result says whether the name can be used. The flag tells two refusals apart: 1 for a name
// that is empty or not allowed, 0 for a file that cannot be created at that place.
TEST_F(DialogData, FileNameCheckLooksWhereTheTextFileGoesAndLeavesNoFile) {
  ToStep2Description s;
  s.Reset(1, 1);
  int32_t bad = -1;
  // A bare name is checked in the user data folder and not left there.
  EXPECT_EQ(s.TextTargetNameCheck(0, "probe.asc", 2, &bad), 1);
  EXPECT_EQ(bad, 0);
  EXPECT_FALSE(std::filesystem::exists(Path("probe.asc")));
  // An existing file keeps its contents.
  FileWrite(Path("kept.asc"), Bytes{'a', 'b'});
  // The check must not truncate a file that is already there, so the bytes are compared
  // afterwards.
  EXPECT_EQ(s.TextTargetNameCheck(0, "kept.asc", 2, &bad), 1);
  EXPECT_EQ(FileRead(Path("kept.asc")), (Bytes{'a', 'b'}));
  // A folder that does not exist.
  EXPECT_EQ(s.TextTargetNameCheck(0, "C:\\no\\such\\folder\\x.asc", 2, &bad), 0);
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(s.TextTargetNameCheck(0, "", 2, &bad), 0);
  EXPECT_EQ(bad, 1);
  // Target 1 is a variable, whose name may not hold an underscore.
  EXPECT_EQ(s.TextTargetNameCheck(0, "a_b", 1, &bad), 0);
  EXPECT_EQ(bad, 1);
}

TEST_F(DialogData, GeneratedTextNamesFollowTheHighestInUse) {
  ToStep2Description s;
  s.Reset(4, 1);
  s.textBaseName = "Messung";
  s.channelFormats[0].TextTargetSet(1, "ExcelText3", 0);
  s.channelFormats[1].TextTargetSet(1, "ExcelText12a", 0);
  s.channelFormats[2].TextTargetSet(2, "Messung#007.ASC", 0);
  s.channelFormats[3].TextTargetSet(2, "Other#009.ASC", 0);
  // Only names of the exact pattern count. "ExcelText12a" has a letter after its number and
  // "Other#009.ASC" another base name, so the highest numbers are 3 and 7 and not 12 and 9.
  s.TextNameCountersUpdate();
  EXPECT_EQ(s.textVarCounter, 3);
  EXPECT_EQ(s.textFileCounter, 7);
  CString name;
  s.TextVariableNameNext(name);
  EXPECT_STREQ(name, "ExcelText4");
  s.TextFileNameNext(name);
  // File numbers are padded to three digits, variable numbers are not.
  EXPECT_STREQ(name, "Messung#008.ASC");
  ToStep2Description fresh;
  fresh.textBaseName = "Messung";
  // Without names in use the counter starts at 0 and the first file gets 001.
  fresh.TextFileNameNext(name);
  EXPECT_STREQ(name, "Messung#001.ASC");
}

// The stored values are checked first and the object read back second, so that two errors which
// cancel each other in writing and reading do not go unnoticed.
TEST_F(DialogData, RoundTripThroughTheVariables) {
  ToDialogData data;
  xls::ToStep1Description s1;
  s1.configFile = "C:\\cfg\\a.stp";
  s1.workbookPath = "C:\\Daten\\Versuch.xls";
  s1.beginCell = "C4";
  s1.sheetName = "Werte";
  s1.transposed = 1;
  data.Step1Set(s1);
  ToStep2Description s;
  s.Reset(4, 6);
  s.rowRoles.NameRowSet(0);
  s.rowRoles.UnitRowSet(1);
  s.rowRoles.RowIgnore(2);
  s.channelFormats[0].DateTimeSet();
  s.channelFormats[1].DateTimeSet();
  s.channelFormats[2].TextTargetSet(2, "Versuch#001.ASC", 1);
  s.channelFormats[3].NumericSet(1, "d,D");
  s.dateCombinations.DateCombAdd({0, 1});
  data.CurrentStepStore(s);
  data.VariablesWrite(access_);
  EXPECT_EQ(Long("EXCELChnCount"), 4);
  // The transposed flag of step 1 is stored as the channel order.
  EXPECT_EQ(Long("EXCELChnOrder"), 1);
  EXPECT_EQ(TextAt("EXCELChnType", 3), "Numeric");
  EXPECT_EQ(TextAt("EXCELDecSep", 3), ",");
  // Only the first letter of the pair "d,D" is stored; reading it back has to rebuild the pair.
  EXPECT_EQ(TextAt("EXCELDecExp", 3), "d");
  // Channels 0 and 1 are stored counting from 1.
  EXPECT_EQ(TextAt("EXCELDatComb", 0), "1,2");

  ToDialogData back;
  // Read into a fresh object, so nothing can come from the one that was written.
  back.VariablesRead(access_);
  xls::ToStep1Description r1;
  back.Step1Get(r1);
  EXPECT_STREQ(r1.configFile, "C:\\cfg\\a.stp");
  EXPECT_STREQ(r1.workbookPath, "C:\\Daten\\Versuch.xls");
  EXPECT_STREQ(r1.beginCell, "C4");
  EXPECT_STREQ(r1.sheetName, "Werte");
  EXPECT_EQ(r1.transposed, 1);
  CString title;
  back.WorkbookTitleGet(title);
  EXPECT_STREQ(title, "Versuch");
  ToStep2Description r;
  back.CurrentStepGet(r);
  ASSERT_EQ(r.channelFormats.size(), 4u);
  EXPECT_EQ(r.channelFormats[0].TypeGet(), 1);
  int32_t target = 0, compress = 0, sep = 0;
  CString v, f, e;
  // The fields of a format mean something only if its getter returns 1, hence the assertion before
  // they are compared.
  ASSERT_EQ(r.channelFormats[2].TextGet(target, v, f, compress), 1);
  EXPECT_STREQ(f, "Versuch#001.ASC");
  EXPECT_EQ(compress, 1);
  ASSERT_EQ(r.channelFormats[3].NumericGet(sep, e), 1);
  EXPECT_EQ(sep, 1);
  EXPECT_STREQ(e, "d,D");
  // Asked in the opposite order, since a combination is the same whatever the order of its
  // channels.
  EXPECT_EQ(r.dateCombinations.DateCombExists({1, 0}), 1);
  // Covers the rows without a role as well, which must not gain one on the way.
  for (int32_t row = 0; row < 6; ++row) EXPECT_EQ(r.rowRoles.RowRoleGet(row), s.rowRoles.RowRoleGet(row)) << row;
}

TEST_F(DialogData, RefusedWriteIsThrownAsItsCode) {
  ToDialogData data;
  xls::ToStep1Description s1;
  s1.beginCell = CString('A', 300);  // longer than the variable takes
  data.Step1Set(s1);
  try {
    data.VariablesWrite(access_);
    // Reached only if the write was accepted. The code has to arrive as a long, because another
    // type would pass this handler by.
    FAIL();
  } catch (long code) {
    EXPECT_EQ(code, -7);
  }
}

}  // namespace
