// Whole export runs: the workbooks they write, read back cell by cell.
#include "export_test_util.h"

#include <winplat/hooks.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>

namespace {

using exporttest::CellNumber;
using exporttest::CellText;
using exporttest::ExpectGrid;
using exporttest::ExportTest;
using exporttest::HasCell;

using XlsExport = ExportTest;

TEST_F(XlsExport, NothingSelectedWritesNoFileAndSucceedsWithAWarning) {
  Numeric("a", {1, 2});
  EXPECT_EQ(Run(), 0);
  EXPECT_FALSE(Exists(Out()));
  ASSERT_EQ(hostsim::Messages().size(), 1u);
  EXPECT_EQ(hostsim::Messages()[0].kind, hostsim::MessageKind::Warning);
  // The message holds UTF-8, while the literal is in the narrow code page with 0xE4 for the
  // umlaut, so it is converted before the comparison.
  EXPECT_EQ(hostsim::Messages()[0].parameter,
            winplat::AnsiToUtf8("Weder Kan\xe4le (EXCELChnCount, EXCELExpChn) "
                                "noch Zeilen der Eigenschaften (EXCELExpDS...) sind ausgew\xe4hlt."));
}

TEST_F(XlsExport, OnlyTheTitleGivesAPropertiesSheet) {
  PropertySet(ePropDataSetTitle, 0, 0, "Fahrt 3");
  SetText("EXCELExpSheetDsp", "Eigenschaften");
  SetLong("EXCELExpDSTitle", 1);
  ASSERT_EQ(Run(), 0);
  bifftest::Workbook b = Book();
  ASSERT_EQ(b.sheets.size(), 1u);
  EXPECT_EQ(b.sheets[0].name, u"Eigenschaften");
  EXPECT_EQ(CellText(b.sheets[0], 0, 0), "Bezeichnung");
  EXPECT_EQ(CellText(b.sheets[0], 0, 1), "Fahrt 3");
  // The label and its value are the only cells: properties that are not switched on leave no row,
  // not even an empty one.
  EXPECT_EQ(b.sheets[0].cells.size(), 2u);
}

TEST_F(XlsExport, HeaderRowsValuesAndLabels) {
  Numeric("Kraft", {1.5, -2.25, 3}, "kN", "vorn links");
  Numeric("Weg", {10, 20}, "mm");
  // Columns follow the order of the selection, not of the channel list, so Weg (channel 2) comes
  // before Kraft (channel 1) in the grid below.
  Select({2, 1});
  for (const char* v : {"EXCELExpName", "EXCELExpComment", "EXCELExpUnit", "EXCELExpLength", "EXCELExpDataType"})
    SetLong(v, 1);
  // Register indexes count from 0 and the labels in the sheet from 1, so index 1 gives the row
  // "Register Text 2".
  SetLongAt("EXCELExpTxt", 1, 1);
  ASSERT_EQ(Run(), 0);
  bifftest::Workbook b = Book();
  ASSERT_EQ(b.sheets.size(), 1u);
  const bifftest::Sheet& s = b.sheets[0];
  EXPECT_EQ(s.name, u"Daten");
  ExpectGrid(s, {
      {"Name", "Weg", "Kraft"},
      {"Kommentar", "", "vorn links"},
      {"Einheit", "mm", "kN"},
      {"L\xc3\xa4nge", "2", "3"},
      {"Kanalart", "Numeric", "Numeric"},
      {"Register Text 2", "", ""},
      {"1", "10", "1.5"},
      {"2", "20", "-2.25"},
      {"3", "", "3"},
  });
  // ExpectGrid cannot tell a missing cell from an empty text, so the gap needs its own check. Six
  // header rows put the third value in row 8, and Weg has only two values.
  EXPECT_FALSE(HasCell(s, 8, 1));  // the shorter channel leaves a gap
  EXPECT_EQ(s.rowEnd, 9u);
}

TEST_F(XlsExport, RegisterAndRangeRows) {
  const LONG c = Numeric("r", {4, 8});
  ChnDoubleValueSet(c, 5, 6.5);
  ChnStringValueSet(c, 0, "eins");
  ChnLongValueSet(c, 2, -3);
  // Day 59 after 1900-01-01 is 1 March 1900 (31 + 28 days). The workbook's calendar gives 1
  // January the number 1 and also counts a 29 February 1900, so the serial is 59 + 2 = 61, and the
  // next day is 62.
  const LONG t = Times("t", {59 * 86400.0, 60 * 86400.0});
  TChnInfoBlock info{};
  for (LONG n : {c, t}) ChnPropertyAccess(n, eChnPropInfoCompute, sizeof info, &info);
  Select({1, 2});
  SetLong("EXCELExpValMin", 1);
  SetLong("EXCELExpValMax", 1);
  SetLongAt("EXCELExpTxt", 0, 1);
  SetLongAt("EXCELExpVal", 5, 1);
  SetLongAt("EXCELExpInt", 2, 1);
  ASSERT_EQ(Run(), 0);
  const bifftest::Sheet s = Book().sheets.at(0);
  ExpectGrid(s, {
      {"Minimum", "4", "61"},  // a time channel's range as dates
      {"Maximum", "8", "62"},
      {"Register Text 1", "eins", ""},
      {"Register Val 6", "6.5", "0"},
      {"Register Integer 3", "-3", "0"},
  });
  EXPECT_EQ(s.cells.at({0, 2}).xf, 16);
  // Five header rows fill rows 0 to 4, so row 5 holds the first value, with the same serial as the
  // minimum above.
  EXPECT_EQ(CellNumber(s, 5, 2), 61.0);
}

// The gap state and monotony rows of channels as an import leaves them
// (statistics added per value and set), as property 13 computes them, and
// of a channel with neither.
TEST_F(XlsExport, GapAndMonotonyRowsFollowTheStatistics) {
  // Stores statistics built value by value and leaves out the compute property, so the export has
  // to read the state from what ChnStatisticsSet left.
  auto imported = [](const std::string& name, const std::vector<double>& values) {
    const LONG c = Numeric(name, values);
    TStatistics st{};
    st.lSize = kStatisticsSize;
    StatisticsInit(&st);
    for (double v : values) StatisticsAdd(v, &st);
    ChnStatisticsSet(c, &st);
    return c;
  };
  // The gap lies inside a rising channel: it has to show as "Yes" in the gap row without breaking
  // the monotony, since 1 to 3 still increases.
  imported("auf", {1, hostsim::kNoValue, 3});
  const LONG falling = Numeric("ab", {5, 4, 2});
  TChnInfoBlock info{};
  ChnPropertyAccess(falling, eChnPropInfoCompute, sizeof info, &info);
  // Equal neighbours count neither as rising nor as falling, so this channel expects "No
  // monotony".
  imported("flach", {2, 2});
  // These values plainly rise, but no statistics were ever set or computed for them. The export
  // has to say "Not calculated" and not work the state out from the values.
  Numeric("roh", {7, 8});
  Select({1, 2, 3, 4});
  SetLong("EXCELExpNovKey", 1);
  SetLong("EXCELExpMonKey", 1);
  ASSERT_EQ(Run(), 0);
  const bifftest::Sheet s = Book().sheets.at(0);
  EXPECT_EQ(CellText(s, 0, 1), "Yes");
  EXPECT_EQ(CellText(s, 1, 1), "Increasing");
  EXPECT_EQ(CellText(s, 0, 2), "No");
  EXPECT_EQ(CellText(s, 1, 2), "Decreasing");
  EXPECT_EQ(CellText(s, 0, 3), "No");
  EXPECT_EQ(CellText(s, 1, 3), "No monotony");
  EXPECT_EQ(CellText(s, 0, 4), "Not calculated");
  EXPECT_EQ(CellText(s, 1, 4), "Not calculated");
}

TEST_F(XlsExport, ThreeHundredChannelsSplitIntoTwoSheets) {
  // A sheet has 256 columns and the first holds the row labels, which leaves 255 for channels. 300
  // channels thus split into 255 and 45, and the second sheet ends at column 45 with c300.
  for (int i = 1; i <= 300; ++i) Numeric("c" + std::to_string(i), {static_cast<double>(i)});
  std::vector<LONG> all;
  for (LONG i = 1; i <= 300; ++i) all.push_back(i);
  Select(all, "Messung");
  SetLong("EXCELExpName", 1);
  ASSERT_EQ(Run(), 0);
  bifftest::Workbook b = Book();
  ASSERT_EQ(b.sheets.size(), 2u);
  EXPECT_EQ(b.sheets[0].name, u"Messung001");
  EXPECT_EQ(b.sheets[1].name, u"Messung002");
  EXPECT_EQ(CellText(b.sheets[0], 0, 255), "c255");
  // The label column is written again on the second sheet, so the first channel there is in column
  // 1, as on the first sheet.
  EXPECT_EQ(CellText(b.sheets[1], 0, 0), "Name");
  EXPECT_EQ(CellText(b.sheets[1], 0, 1), "c256");
  EXPECT_EQ(CellText(b.sheets[1], 1, 45), "300");
  EXPECT_EQ(CellText(b.sheets[1], 1, 0), "1");
  EXPECT_FALSE(HasCell(b.sheets[1], 0, 46));
}

TEST_F(XlsExport, TwoHundredFiftyFiveChannelsKeepTheSheetName) {
  std::vector<LONG> all;
  // 255 is the largest number of channels that fits beside the label column. The sheet is then
  // full at 256 columns, but it is still the only one and gets no number after its name.
  for (LONG i = 1; i <= 255; ++i) all.push_back(Numeric("c", {1.0}));
  Select(all, "Messung");
  ASSERT_EQ(Run(), 0);
  bifftest::Workbook b = Book();
  ASSERT_EQ(b.sheets.size(), 1u);
  EXPECT_EQ(b.sheets[0].name, u"Messung");
  EXPECT_EQ(b.sheets[0].columnEnd, 256u);
}

TEST_F(XlsExport, RowsAreCutAt65536) {
  std::vector<double> values(70000);
  // Each value is its own index from 0, so the value row labelled n holds n - 1. That makes the
  // last row kept easy to check: label 65513, value 65512.
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i);
  Numeric("lang", values);
  Select({1});
  for (const char* v : {"EXCELExpName", "EXCELExpComment", "EXCELExpUnit", "EXCELExpLength", "EXCELExpDataType",
                        "EXCELExpFormat", "EXCELExpNovKey", "EXCELExpMonKey", "EXCELExpValMin", "EXCELExpValMax"})
    SetLong(v, 1);
  // The ten rows switched on above and the 2 + 6 + 5 register rows make 23 header rows, 0 to 22.
  // They count against the 65536 rows of the sheet, so 65536 - 23 = 65513 of the 70000 values fit.
  for (LONG i = 0; i < 2; ++i) SetLongAt("EXCELExpTxt", i, 1);
  for (LONG i = 0; i < 6; ++i) SetLongAt("EXCELExpVal", i, 1);
  for (LONG i = 0; i < 5; ++i) SetLongAt("EXCELExpInt", i, 1);
  ASSERT_EQ(Run(), 0);
  bifftest::Workbook b = Book();
  const bifftest::Sheet& s = b.sheets.at(0);
  EXPECT_EQ(s.rowEnd, 65536u);
  EXPECT_EQ(CellText(s, 22, 0), "Register Integer 5");
  EXPECT_EQ(CellText(s, 23, 0), "1");
  EXPECT_EQ(CellNumber(s, 65535, 1), 65512.0);  // 65513 value rows below 23 header rows
  EXPECT_EQ(CellText(s, 65535, 0), "65513");
}

TEST_F(XlsExport, TextTimeAndNoValueCells) {
  double noValue = 0;
  NoValueGet(&noValue);
  const std::u16string text = u"\u00fcber \u4e2d";
  Texts(u"Notiz", {text, u""});
  Times("Zeit", {59 * 86400.0, noValue});
  const LONG gaps = Numeric("Messwert", {noValue, 2.0});
  TChnInfoBlock info{};
  ChnPropertyAccess(gaps, eChnPropInfoCompute, sizeof info, &info);  // the host learns of the gap
  Numeric("roh", {noValue});  // not calculated: the NoValue is a number
  Select({1, 2, 3, 4});
  // The order of the header rows is fixed by the export, not by the order of these calls: the data
  // type comes in row 0 and the gap state in row 1, so the values start in row 2.
  SetLong("EXCELExpNovKey", 1);
  SetLong("EXCELExpDataType", 1);
  ASSERT_EQ(Run(), 0);
  bifftest::Workbook b = Book();
  const bifftest::Sheet& s = b.sheets.at(0);
  EXPECT_EQ(CellText(s, 0, 1), "Text");
  EXPECT_EQ(CellText(s, 0, 2), "Time");
  EXPECT_EQ(CellText(s, 1, 3), "Yes");
  EXPECT_EQ(CellText(s, 1, 4), "Not calculated");
  EXPECT_EQ(s.cells.at({2, 1}).string, text);  // a host text goes in unchanged
  EXPECT_EQ(CellNumber(s, 2, 2), 61.0);        // 1 March 1900
  EXPECT_EQ(s.cells.at({2, 2}).xf, 16);        // with the date format
  EXPECT_EQ(s.cells.at({3, 3}).xf, 15);
  EXPECT_FALSE(HasCell(s, 2, 3));              // NoValue in a channel that holds NoValues
  EXPECT_EQ(CellNumber(s, 3, 3), 2.0);
  EXPECT_EQ(CellNumber(s, 2, 4), noValue);
  EXPECT_FALSE(HasCell(s, 3, 2));              // a time the calendar cannot hold: no serial 0
}

TEST_F(XlsExport, NamesAndUnitsReachTheWorkbookAsWideTexts) {
  // The euro sign needs a wide channel name, which Texts() takes; Numeric() takes a narrow one.
  Texts(u"\u20ac-Kanal", {u"1"});
  // The literal is split because C is a hex digit and would otherwise be read as part of the
  // escape.
  Numeric("Temperatur", {1}, "\xb0" "C");
  Select({1, 2});
  SetLong("EXCELExpName", 1);
  SetLong("EXCELExpUnit", 1);
  ASSERT_EQ(Run(), 0);
  bifftest::Workbook b = Book();
  EXPECT_EQ(b.sheets.at(0).cells.at({0, 1}).string, u"\u20ac-Kanal");
  EXPECT_EQ(b.sheets.at(0).cells.at({1, 2}).string, u"\u00b0" "C");
}

TEST_F(XlsExport, ASelectionOutsideTheListFailsAndKeepsThePreviousFile) {
  Numeric("a", {1});
  { std::ofstream(Out()) << "previous"; }
  Select({1, 2});
  // The list has one channel, so position 2 does not exist. One bad position fails the whole
  // export, although position 1 is good, and the target keeps its old content.
  EXPECT_EQ(Run(), 100);
  std::ifstream in(Out());
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "previous");
}

TEST_F(XlsExport, AnEmptySheetNameFails) {
  Numeric("a", {1});
  Select({1}, "");
  EXPECT_EQ(Run(), 100);
  EXPECT_FALSE(Exists(Out()));
}

// Names a reader would change or refuse fail the export before any file is
// made.
TEST_F(XlsExport, SheetNamesThatReadersCannotKeepFail) {
  Numeric("a", {1});
  PropertySet(ePropDataSetTitle, 0, 0, "Fahrt 3");
  // Each name breaks a rule of its own: characters that are not allowed, in the middle or at the
  // start, an apostrophe at the start, and 32 characters where 31 are the limit.
  const std::string names[] = {"a/b:c", "?x", "'Daten", std::string(32, 'n')};
  for (const std::string& name : names) {
    Select({1}, name);
    EXPECT_EQ(Run(), 100) << name;
    EXPECT_FALSE(Exists(Out())) << name;
    // The folder has to be completely empty, so a temporary file left by the failed run would be
    // noticed as well.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 0) << name;
    // Now the channel sheet has a good name and the properties sheet the bad one. The title row is
    // switched on so that the properties sheet is really wanted.
    Select({1}, "Daten", name);
    SetLong("EXCELExpDSTitle", 1);
    EXPECT_EQ(Run(), 100) << name;
    EXPECT_FALSE(Exists(Out())) << name;
    // Switched off again so that the next name is first tried with a channel sheet alone.
    SetLong("EXCELExpDSTitle", 0);
  }
}

// The number of a channel sheet goes on a name cut to fit 31 characters.
TEST_F(XlsExport, NumberedSheetsKeepToThirtyOneCharacters) {
  std::vector<LONG> all;
  // 256 channels are one more than a sheet takes, which forces the numbering. Three digits need
  // room, so the 31 characters are cut to 28.
  for (LONG i = 1; i <= 256; ++i) all.push_back(Numeric("c", {1.0}));
  Select(all, std::string(31, 'm'));
  ASSERT_EQ(Run(), 0);
  bifftest::Workbook b = Book();
  ASSERT_EQ(b.sheets.size(), 2u);
  EXPECT_EQ(b.sheets[0].name, std::u16string(28, u'm') + u"001");
  EXPECT_EQ(b.sheets[1].name, std::u16string(28, u'm') + u"002");
}

// A read-only target is refused as Windows refuses to replace it; it stays
// as it was and no temporary file is left beside it.
TEST_F(XlsExport, AReadOnlyTargetIsRefusedAndKept) {
  Numeric("a", {1, 2});
  { std::ofstream(Out()) << "previous"; }
  // On POSIX a rename over a read-only file succeeds when the folder is writable, so the mode of
  // the file alone would not stop a replacement.
  chmod(Out().c_str(), 0444);
  Select({1});
  EXPECT_EQ(Run(), 100);
  chmod(Out().c_str(), 0644);
  std::ifstream in(Out());
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "previous");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

TEST_F(XlsExport, EmptyChannelsWithoutHeaderRowsGiveOnlyTheProperties) {
  Numeric("leer", {});
  PropertySet(ePropChnOrigin, 1, 0, u"x");
  Numeric("leer2", {});
  // The selected channel has no values and no header row is switched on, so the channel sheet
  // would be empty and is left out; the properties sheet is then the only one.
  Select({1});
  SetLong("EXCELExpDSAuthor", 1);
  ASSERT_EQ(Run(), 0);
  bifftest::Workbook b = Book();
  ASSERT_EQ(b.sheets.size(), 1u);
  EXPECT_EQ(b.sheets[0].name, u"Eigenschaften");
  EXPECT_EQ(CellText(b.sheets[0], 0, 0), "Bearbeiter");
  // And without a properties row nothing is written.
  SetLong("EXCELExpDSAuthor", 0);
  // The workbook of the first run has to go, or the check below would find it and not tell whether
  // the second run wrote one.
  std::remove(Out().c_str());
  EXPECT_EQ(Run(), 0);
  EXPECT_FALSE(Exists(Out()));
}

TEST_F(XlsExport, PropertiesRowsAndASheetNameDifferingOnlyInCase) {
  Numeric("a", {1});
  PropertySet(ePropDataSetTitle, 0, 0, "T");
  PropertySet(ePropDataSetTime, 0, 0, "12:00:00");
  DataSetCommentSet(7, "Ort", 31);
  DataSetTextSet(7, "Halle 2", 73);
  DataSetCommentSet(9, "", 31);
  // Sheet names that differ only in case count as the same name in a workbook, so the properties
  // sheet gives way and gets an added letter: "daten" becomes "datena".
  Select({1}, "Daten", "daten");
  SetLong("EXCELExpDSTitle", 1);
  SetLong("EXCELExpDSTime", 1);
  SetLongAt("EXCELExpDSComm", 7, 1);
  SetLongAt("EXCELExpDSComm", 9, 1);
  ASSERT_EQ(Run(), 0);
  bifftest::Workbook b = Book();
  ASSERT_EQ(b.sheets.size(), 2u);
  EXPECT_EQ(b.sheets[1].name, u"datena");
  const bifftest::Sheet& p = b.sheets[1];
  ExpectGrid(p, {{"Bezeichnung", "T"}, {"Speicherzeit", "12:00:00"}, {"Ort", "Halle 2"}, {"", ""}});
  // The grid check above takes a missing cell for an empty text, so only this line shows that
  // comment 9, which has no name, still gets its label cell.
  EXPECT_TRUE(HasCell(p, 3, 0));  // an empty name is still written
}

// Every failure keeps status 100 and says its reason.
TEST_F(XlsExport, FailuresSayTheirReason) {
  Numeric("a", {1, 2});
  Numeric("b", {3});
  Numeric("c", {4});
  const std::string readOnly = dir_ + "/fest.xls";
  const struct {
    const char* what;
    std::function<void()> set;
    std::string words;
  } cases[] = {
      {"a missing folder", [&] { SetText("EXCELFile", dir_ + "/fehlt/out.xls"); },
       "Die Datei \"" + dir_ + "/fehlt/out.xls\" kann nicht angelegt werden (fehlt der Ordner, oder darf dort "
                               "nicht geschrieben werden?)."},
      {"a read-only target",
       [&] {
         { std::ofstream(readOnly) << "x"; }
         chmod(readOnly.c_str(), 0444);
         SetText("EXCELFile", readOnly);
       },
       "Die Datei \"" + readOnly + "\" ist schreibgesch\xfctzt."},
      {"a sheet name a/b", [] { Select({1}, "a/b"); },
       "Der Blattname \"a/b\" (EXCELExpSheetChn) geht nicht: ein Blattname hat 1 bis 31 Zeichen, keines von : \\ / "
       "? * [ ] und kein Apostroph am Anfang oder Ende."},
      {"the default empty channel sheet name", [] { Select({1}, ""); },
       "Der Blattname (EXCELExpSheetChn) ist leer."},
      {"channel 9 of 3", [] { Select({1, 9}); },
       "EXCELExpChn[2] nennt den Kanal 9; die Kanalliste h\xe4lt 3 Kan\xe4le."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The variables keep their values from case to case, so the file and the selection are put
    // right first and set() then spoils just one thing. Without this, the read-only target of one
    // case would also fail the later ones.
    SetText("EXCELFile", Out());
    Select({1});
    c.set();
    EXPECT_EQ(Run(), 100);
    // The reason numbers the selection from 1: the bad channel 9 is stored at index 1 and reported
    // as EXCELExpChn[2].
    EXPECT_EQ(Reason(), c.words);
  }
  chmod(readOnly.c_str(), 0644);
}

// The workbook holds 65,536 rows and no NaN or infinity: what it leaves
// out of which channels a warning says, after a complete workbook.
TEST_F(XlsExport, ValuesTheWorkbookCannotHoldAreNamedInAWarning) {
  std::vector<double> values(70000, 1.0);
  Numeric("lang", values);
  Numeric("kurz", {1.0, std::nan(""), INFINITY, -INFINITY});
  Numeric("auch lang", std::vector<double>(65600, 2.0));
  const struct {
    std::vector<LONG> channels;
    std::string words;  // "" no warning
  } cases[] = {
      {{1, 2, 3},
       "4530 Werte der Kan\xe4le 1, 3 stehen hinter der Zeile 65536 und wurden nicht geschrieben. 3 Werte des "
       "Kanals 2 sind NaN oder unendlich und stehen als leere Zellen in der Arbeitsmappe."},
      {{2}, "3 Werte des Kanals 2 sind NaN oder unendlich und stehen als leere Zellen in der Arbeitsmappe."},
      {{1}, "4465 Werte des Kanals 1 stehen hinter der Zeile 65536 und wurden nicht geschrieben."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    // Messages pile up over runs, so they are cleared to let the size check below see only those
    // of this case.
    hostsim::ClearMessages();
    Select(c.channels);
    // The name row leaves 65535 rows for values. Channel 1 loses 70000 - 65535 = 4465 values and
    // channel 3 loses 65600 - 65535 = 65, together the 4530 of the first case; the warning adds up
    // the channels.
    SetLong("EXCELExpName", 1);
    ASSERT_EQ(Run(), 0);
    ASSERT_EQ(hostsim::Messages().size(), 1u);
    EXPECT_EQ(hostsim::Messages()[0].kind, hostsim::MessageKind::Warning);
    EXPECT_EQ(hostsim::Messages()[0].parameter, winplat::AnsiToUtf8(c.words));
  }
  // All values held: no word.
  hostsim::ClearMessages();
  Numeric("gut", {1.0, 2.0});
  Select({4});
  ASSERT_EQ(Run(), 0);
  EXPECT_TRUE(hostsim::Messages().empty());
}

// A properties sheet named as the channel sheet is renamed within the 31
// characters of a sheet name.
TEST_F(XlsExport, ARenamedPropertiesSheetKeepsThirtyOneCharacters) {
  Numeric("a", {1});
  PropertySet(ePropDataSetTitle, 0, 0, "T");
  SetLong("EXCELExpDSTitle", 1);
  // The new name takes the letter a at the end if there is room (30 characters become 31), or in
  // place of the last character if there is none. In the third case that gives the old name again,
  // so the next letter, b, is used.
  const struct {
    std::string channelSheet, dspSheet;
    std::u16string renamed;
  } cases[] = {
      {std::string(31, 'x'), std::string(31, 'X'), std::u16string(30, u'X') + u"a"},
      {std::string(30, 'a'), std::string(30, 'a'), std::u16string(31, u'a')},
      {std::string(31, 'a'), std::string(31, 'a'), std::u16string(30, u'a') + u"b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dspSheet);
    Select({1}, c.channelSheet, c.dspSheet);
    ASSERT_EQ(Run(), 0) << Reason();
    bifftest::Workbook b = Book();
    ASSERT_EQ(b.sheets.size(), 2u);
    EXPECT_EQ(b.sheets[1].name, c.renamed);
  }
}

TEST_F(XlsExport, ProgressOverTheChannelRows) {
  std::vector<double> values(200, 1.0);
  Numeric("a", values);
  Select({1});
  ASSERT_EQ(Run(), 0);
  const hostsim::ProgressState& p = hostsim::Progress();
  EXPECT_EQ(p.starts, 1);
  EXPECT_EQ(p.ends, 1);
  // 200 rows are two to a percent, yet a percent is reported once and not per row: an opening 0,
  // then 100 steps from 0 to 99. The value 100 is not reported; the end call closes the display.
  ASSERT_EQ(p.values.size(), 101u);
  EXPECT_EQ(p.values[0], 0);
  EXPECT_EQ(p.values[1], 0);
  EXPECT_EQ(p.values[2], 1);
  EXPECT_EQ(p.values.back(), 99);
}

TEST_F(XlsExport, ProgressIsClosedWhenTheTransferFails) {
  Numeric("a", {1});
  // Position 5 is outside the list of one channel. The progress has already started when the
  // export finds this, so the failing path has to end it too, or the host would be left with an
  // open display.
  Select({1, 5});
  EXPECT_EQ(Run(), 100);
  EXPECT_EQ(hostsim::Progress().starts, 1);
  EXPECT_EQ(hostsim::Progress().ends, 1);
  EXPECT_FALSE(hostsim::Progress().open);
}

}  // namespace
