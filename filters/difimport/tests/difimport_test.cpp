// The DIF filter through the stand-in host: its information callback and
// variables, imports of small tables (one behaviour each), bad input, and
// real files written by spreadsheet programs.
#include <host/hostdata.h>
#include <kel_shared_data.h>
#include <cmath>
#include <cstring>
#include <map>

#include "diftestutil.h"

using namespace diftest;

namespace {

// The expected vectors below are compared with ==, so a gap has to come out as exactly this value;
// a NaN could not serve as the marker, because it never equals itself.
constexpr double kGap = hostsim::kNoValue;

class DifImport : public PluginTest {};

// Checks the registration records item by item, then the two ways a callback answers 0: a code it
// has no answer for, and a request for the plug-in's information without an instance handle.
TEST_F(DifImport, CallbackDescribesVariablesCommandAndFileDriver) {
  EXPECT_TRUE(hostsim::TextFileProblems().empty());  // difimport.ATD reads cleanly

  struct Var {
    const char* name;
    SHORT type;
    // 0 stands for a single value, any other number for the length of a vector; DifAllCome is the
    // one vector here, with 100 elements.
    LONG rows;
  };
  // The order of this table is part of the expectation: entry i must be item i and carry the id
  // 0x100000 + i. A variable added in the middle shifts the ids of those behind it.
  const Var vars[] = {{"NoDifDialog", eKelVARTYPELONG, 0}, {"DifAllCome", eKelVARTYPELONG, 100},
                      {"DifIdentify", eKelVARTYPELONG, 0}, {"DifAuthor", eKelVARTYPELONG, 0},
                      {"DifChanelN", eKelVARTYPELONG, 0},  {"DifChanelC", eKelVARTYPELONG, 0},
                      {"DifColumnTD", eKelVARTYPELONG, 0}, {"DifTDFormat", eKelVARTYPESTRING, 0},
                      {"DifUnits", eKelVARTYPELONG, 0},    {"DifDoReduc", eKelVARTYPELONG, 0}};
  const auto& items = plugin_->Items();
  // Ten variables, then the command, then the file driver. The fixed indexes 10 and 11 below rely
  // on this order, and the ASSERT keeps them in range.
  ASSERT_EQ(items.size(), 12u);
  for (size_t i = 0; i < std::size(vars); ++i) {
    SCOPED_TRACE(vars[i].name);
    EXPECT_EQ(items[i].name, vars[i].name);
    EXPECT_EQ(items[i].kind, eKelVARIABLE);
    // DifTDFormat, for example, stands at index 7 and so must have the id 0x100007.
    EXPECT_EQ(items[i].id, 0x100000 + static_cast<LONG>(i));
    // EXPECT_EQ binds its arguments by reference; the unary plus hands it a promoted copy instead,
    // so the check does not depend on how the field is aligned inside the record.
    EXPECT_EQ(+items[i].var.nType, vars[i].type);
    EXPECT_EQ(+items[i].var.lRows, vars[i].rows);
    EXPECT_STREQ(items[i].var.szDllName, "difimport");  // "difimport.DLL" does not fit the field
    EXPECT_STREQ(items[i].var.szFunction, "fVariableDo");
  }
  EXPECT_EQ(items[10].name, "DIFImport");
  EXPECT_EQ(items[10].kind, eKelCOMMAND);
  EXPECT_EQ(items[10].id, 0x200000);
  EXPECT_STREQ(items[10].cmd.szFunction, "DIFImport");
  EXPECT_EQ(+items[10].cmd.nFlags, eKelREGISTER);
  ASSERT_EQ(+items[10].cmd.nNumOfParams, 1);
  EXPECT_EQ(+items[10].cmd.aParam[0].nType, eKelVARTYPESTRING);
  EXPECT_EQ(items[11].name, "DIF");
  EXPECT_EQ(items[11].kind, eKelFILEDRIVER);
  EXPECT_EQ(items[11].id, 11);
  EXPECT_STREQ(items[11].file.szDllName, "");
  // The decorated form of a 32-bit stdcall export: a leading underscore, the name, and the 8 bytes
  // of arguments after the at sign.
  EXPECT_STREQ(items[11].file.szFunction, "_FileFct@8");
  EXPECT_EQ(+items[11].file.lFlags, 21);
  EXPECT_EQ(+items[11].file.lReserved100, 100);
  EXPECT_EQ(+items[11].file.nReserved1, 1);
  EXPECT_STREQ(items[11].file.szFilter, "DIF-Dateien (*.DIF)");
  EXPECT_STREQ(items[11].file.szExtension, "DIF");

  // Codes without an answer, and any code but start-up without an instance.
  TDLLInfo other{};
  // 99 is a code without an answer; the return value 0 is how the caller tells that nothing was
  // filled in.
  EXPECT_EQ(plugin_->CallBack(99, 0, &other), 0);
  using Callback = LONG(WINAPI*)(HANDLE, UINT, LPARAM, LPVOID);
  // The plug-in wrapper's CallBack takes no instance, so the export is fetched and called directly
  // to pass a null one. The step through void* keeps compilers from warning about a cast between
  // unrelated function types.
  auto callback = reinterpret_cast<Callback>(reinterpret_cast<void*>(GetProcAddress(plugin_->Module(), "KelCallBack")));
  ASSERT_NE(callback, nullptr);
  EXPECT_EQ(callback(nullptr, eKelGETDLLINFO, 0, &other), 0);
  // The record was zeroed when it was declared, so a version still at 0 shows that the refused
  // call wrote nothing into it.
  EXPECT_EQ(+other.lInterfaceVersion, 0);
}

// Under another file name the plug-in still finds itself: its version
// block, its items, its options for the import.
TEST_F(DifImport, WorksUnderARenamedFile) {
  // Gives up the instance loaded by the fixture before the copy under the new name is loaded into
  // the same member, so the helpers called below work on the copy.
  plugin_.reset();
  const fs::path bin = EnvDir("KEL_BIN_DIR", ".");
  fs::copy_file(bin / "difimport.so", dir_ / "tabelle.so");
  std::string error;
  plugin_ = hostsim::Plugin::Load((dir_ / "tabelle.so").string(), &error);
  ASSERT_NE(plugin_, nullptr) << error;
  EXPECT_EQ(plugin_->DllInfoResult(), 1);
  EXPECT_STREQ(plugin_->Info().szName, "DIF");  // from the version block of the renamed file
  EXPECT_STREQ(plugin_->Info().szDescription, "DIF-Files Import Datafilter");
  EXPECT_EQ(plugin_->Items().size(), 12u);
  EXPECT_EQ(Load(WriteFile("r.dif", Dif({{Num("1")}, {Num("2")}}))), 0);
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(hostsim::ChannelCount(), 1);
  // Its messages come from its own message module.
  EXPECT_EQ(Load((dir_ / "none.dif").string()), 0);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0].module, "difimport");
  EXPECT_EQ(Errors()[0].number, 1);
}

// The second argument of the get and set calls is the row, the third the column. With column 0 the
// row picks the element; with any other column the column picks it and the row is ignored.
TEST_F(DifImport, VariablesKeepValuesWithinTheirShape) {
  plugin_->VariableSet("DifAllCome", 3, 0, "7");
  EXPECT_EQ(plugin_->VariableGet("DifAllCome", 3), "7");
  EXPECT_EQ(plugin_->VariableGet("DifAllCome", 2), "0");
  // A vector addressed with a column other than 0 takes the element the
  // column names, whatever the row.
  EXPECT_EQ(plugin_->VariableGet("DifAllCome", 5, 3), "7");
  // Element 1 is read here, which was never set; the 7 in element 3 does not show through although
  // the row says 3.
  EXPECT_EQ(plugin_->VariableGet("DifAllCome", 3, 1), "0");
  // Column 2 wins over row 9: the 4 lands in element 2, and element 9 stays 0.
  plugin_->VariableSet("DifAllCome", 9, 2, "4");
  EXPECT_EQ(plugin_->VariableGet("DifAllCome", 2), "4");
  EXPECT_EQ(plugin_->VariableGet("DifAllCome", 9), "0");
  // Element 101 lies one past the 100 declared rows. It is refused whether the row or the column
  // names it, and for reading as well as for writing.
  EXPECT_THROW(plugin_->VariableGet("DifAllCome", 1, 101), hostsim::HostError);
  EXPECT_THROW(plugin_->VariableGet("DifAllCome", 101), hostsim::HostError);
  EXPECT_THROW(plugin_->VariableSet("DifAllCome", 101, 0, "1"), hostsim::HostError);
  Set("DifTDFormat", "dd.mm.yyyy");
  EXPECT_EQ(plugin_->VariableGet("DifTDFormat"), "dd.mm.yyyy");
  Set("DifUnits", "4");
  EXPECT_EQ(plugin_->VariableGet("DifUnits"), "4");
}

TEST_F(DifImport, NumbersAndTextsBecomeChannelsNamedByTheNamesRow) {
  const std::string path = WriteFile(
      "basic.dif", Dif({{Text("Zeit"), Text("Kraft"), Text("Notiz")},
                        {Num("0"), Num("1.5"), Text("a")},
                        {Num("1"), Num("12,5"), Text("b")},
                        {Num("2"), Special("NA"), Text("c")}}));
  // Tuple 1 is taken as the names row and leaves the data, so four tuples give three values per
  // channel.
  Set("DifChanelN", "1");
  EXPECT_EQ(Load(path), 0);
  EXPECT_TRUE(Errors().empty());
  EXPECT_TRUE(hostsim::StoreRefusals().empty());
  ASSERT_EQ(hostsim::ChannelCount(), 3);
  const hostsim::Channel zeit = hostsim::GetChannel(1);
  const hostsim::Channel kraft = hostsim::GetChannel(2);
  const hostsim::Channel notiz = hostsim::GetChannel(3);
  EXPECT_STREQ(zeit.header.szName, "Zeit");
  EXPECT_STREQ(kraft.header.szName, "Kraft");
  EXPECT_STREQ(notiz.header.szName, "Notiz");
  EXPECT_EQ(zeit.values, (std::vector<double>{0, 1, 2}));
  // The decimal comma of 12,5 reads as 12.5, and the NA of the last tuple becomes a gap that keeps
  // its place, so the rows of the three channels stay aligned.
  EXPECT_EQ(kraft.values, (std::vector<double>{1.5, 12.5, kGap}));
  EXPECT_TRUE(notiz.isText);
  ASSERT_EQ(notiz.texts.size(), 3u);
  EXPECT_EQ(Narrow(notiz.texts[2]), "c");
  // The capacity equals the data rows, four tuples less the names row, and not the number of
  // tuples.
  EXPECT_EQ(kraft.capacity, 3);
  // With neither a units row nor a UNITS item, the unit is one blank rather than an empty text.
  EXPECT_STREQ(kraft.header.szUnit, " ");
  // The comment holds at most 71 characters. The fixed words take 15 of them, which leaves 56 for
  // the path; a longer path loses its end.
  EXPECT_EQ(std::string(kraft.header.szComment), "DIF-Import aus " + path.substr(0, 71 - 15));
  // The count covers the rows, gaps included: this channel has two valid values and one gap, and
  // still counts 3.
  EXPECT_EQ(kraft.statistics.count, 3);
  EXPECT_EQ(kraft.properties.count({ePropChnImported, 0}), 1u);
  const TDataSetHeader ds = hostsim::DataSet();
  // A full import writes the date as day, month and four-digit year. The reduced import in the
  // dialog tests writes the same day as 05/04/26, so the two expectations must not be made alike.
  EXPECT_STREQ(ds.szDate, "04.05.2026");
  EXPECT_STREQ(ds.szTime, "09:07:03");
  EXPECT_EQ(+ds.dGapValue, kGap);
  // The information shown while reading, and the progress closed.
  ASSERT_FALSE(hostsim::Messages().empty());
  EXPECT_EQ(hostsim::Messages()[0].kind, hostsim::MessageKind::Info);
  EXPECT_EQ(hostsim::Messages()[0].group, 3);
  EXPECT_EQ(hostsim::Messages()[0].number, 5);
  // One start and one end: a load that opened the progress must also close it, here after success
  // and in the bad-input test after a failure.
  EXPECT_EQ(hostsim::Progress().starts, 1);
  EXPECT_EQ(hostsim::Progress().ends, 1);
}

TEST_F(DifImport, DefaultNamesCarryTheColumnNumber) {
  // A single tuple is enough, since no option row is set and it counts as data. Twelve columns
  // bring in a two-digit number, which shows that the default names are not padded.
  std::vector<Tuple> tuples(1);
  for (int j = 0; j < 12; ++j) tuples[0].push_back(Num(std::to_string(j)));
  EXPECT_EQ(Load(WriteFile("wide.dif", Dif(tuples))), 0);
  ASSERT_EQ(hostsim::ChannelCount(), 12);
  EXPECT_STREQ(hostsim::GetChannel(1).header.szName, "Spalte_1");
  EXPECT_STREQ(hostsim::GetChannel(12).header.szName, "Spalte_12");
}

// Each row: a table, the options, and the values every channel must hold
// afterwards (texts as text rows); a channel list shorter than the columns
// means channels were deleted.
TEST_F(DifImport, TableCases) {
  struct Case {
    const char* what;
    std::vector<Tuple> tuples;
    std::map<std::string, std::string> options;
    // One inner vector per channel that must remain, in column order. A deleted column has no
    // entry, so the channels behind it move up by one.
    std::vector<std::vector<double>> channels;
    long vectors = -1;  // the VECTORS count, else the widest tuple's
  };
  // In the case with a short first tuple, the widest tuple gives VECTORS 3, so columns 2 and 3
  // exist although tuple 1 ends after one value: column 2 reads gap, 99, gap. With VECTORS forced
  // to 1, the 99 and the text of the second tuple are dropped and one channel is left.
  const Case cases[] = {
      {"first tuple is the names row: kinds from the second",
       {{Text("a"), Text("b")}, {Num("1"), Num("2")}},
       {{"DifChanelN", "1"}},
       {{1}, {2}}},
      {"a numeric column without any valid value is deleted",
       {{Num("1"), Special("NA")}, {Num("2"), Special("ERROR")}},
       {},
       {{1, 2}}},
      {"a short tuple ends at its BOT: the missing values are gaps",
       {{Num("1"), Num("2"), Num("3")}, {Num("4")}, {Num("7"), Num("8"), Num("9")}},
       {},
       {{1, 4, 7}, {2, kGap, 8}, {3, kGap, 9}}},
      {"a column of another type owns a numeric channel",
       {{Num("1"), {"2,0", "\"x\""}, Num("3")}, {Num("4"), Num("5"), Num("6")}},
       {},
       {{1, 4}, {kGap, 5}, {3, 6}}},
      {"magnitudes of 1e308 or more are gaps",
       {{Num("1e308"), Num("1")}, {Num("-2e308"), Num("2")}, {Num("5"), Num("3")}},
       {},
       {{kGap, kGap, 5}, {1, 2, 3}}},
      {"values beyond the VECTORS count are passed over",
       {{Num("1")}, {Num("2"), Num("99"), Text("zz")}, {Num("3")}},
       {},
       {{1, 2, 3}},
       1},
      {"a first tuple shorter than VECTORS keeps the columns behind it",
       {{Num("1")}, {Num("2"), Num("99"), Num("5")}, {Num("3")}},
       {},
       {{1, 2, 3}, {kGap, 99, kGap}, {kGap, 5, kGap}}},
      {"VECTORS beyond the widest tuple adds no column",
       {{Num("1"), Num("2")}, {Num("3")}},
       {},
       {{1, 3}, {2, kGap}},
       1000000},
      {"TRUE and FALSE keep their numbers",
       {{{"0,1", "TRUE"}, {"0,0", "FALSE"}}, {{"0,0", "FALSE"}, Num("4")}},
       {},
       {{1, 0}, {0, 4}}},
      {"TRUE and FALSE in the number field (LibreOffice) are 1 and 0",
       {{{"0,TRUE", "V"}, Num("2")}, {{"0,FALSE", "V"}, Num("3")}},
       {},
       {{1, 0}, {2, 3}}},
      {"a number that does not read wholly is a gap",
       {{Num("1"), Num("2024-01-15")}, {Num("2"), Num("1,200.00")}, {Num("3"), Num(" 7 ")}},
       {},
       {{1, 2, 3}, {kGap, kGap, 7}}},
      {"units and comments rows set the headers, not values",
       {{Text("m"), Text("s")}, {Text("Weg"), Text("Zeit")}, {Num("1"), Num("2")}},
       {{"DifUnits", "1"}, {"DifChanelC", "2"}},
       {{1}, {2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Options set by one case must not reach the next, as a case names just those it needs. A
    // fatal failure inside a helper ends the helper alone, so the macro is needed to stop this
    // test too.
    ASSERT_NO_FATAL_FAILURE(Reload());
    for (const auto& [name, value] : c.options) Set(name, value);
    EXPECT_EQ(Load(WriteFile("case.dif", Dif(c.tuples, "", true, c.vectors))), 0);
    EXPECT_TRUE(Errors().empty());
    EXPECT_TRUE(hostsim::StoreRefusals().empty());
    // Has to be an ASSERT: the loop below asks for channels by number, and one missing channel
    // would shift or overrun the rest.
    ASSERT_EQ(hostsim::ChannelCount(), static_cast<LONG>(c.channels.size()));
    for (size_t k = 0; k < c.channels.size(); ++k)
      EXPECT_EQ(hostsim::GetChannel(static_cast<LONG>(k) + 1).values, c.channels[k]) << "channel " << k + 1;
  }
}

TEST_F(DifImport, UnitsAndCommentsRowsAndHeaderItems) {
  // Three option rows and one data row. The header items name column 2 and give column 1 a unit;
  // the LABEL columns 99 and 0 lie on either side of the valid range 1 to 2.
  const std::string path =
      WriteFile("hdr.dif", Dif({{Text("mm"), Text("s")}, {Text("Weg"), Text("Zeit")}, {Text("N1"), Text("N2")},
                                {Num("1"), Num("2")}},
                               Label(2, "Dauer") + Units(1, "Meter") + Label(99, "weit weg") + Label(0, "null")));
  Set("DifUnits", "1");
  Set("DifChanelC", "2");
  // Even unused, tuple 3 still counts as the names row and stays out of the data, which is why one
  // value remains per channel.
  Set("DifChanelN", "3");  // not used for names: a LABEL was seen
  EXPECT_EQ(Load(path), 0);
  ASSERT_EQ(hostsim::ChannelCount(), 2);
  const hostsim::Channel a = hostsim::GetChannel(1);
  const hostsim::Channel b = hostsim::GetChannel(2);
  // One LABEL anywhere switches the names row off for all columns: column 1, which has no LABEL of
  // its own, gets the default name and not N1.
  EXPECT_STREQ(a.header.szName, "Spalte_1");
  EXPECT_STREQ(b.header.szName, "Dauer");
  EXPECT_STREQ(a.header.szUnit, "mm");  // the units row comes after the UNITS item
  EXPECT_STREQ(b.header.szUnit, "s");
  EXPECT_STREQ(a.header.szComment, "Weg");
  EXPECT_STREQ(b.header.szComment, "Zeit");
  // LABEL columns outside the table touch no channel.
  EXPECT_TRUE(hostsim::StoreRefusals().empty());
  EXPECT_EQ(a.values, (std::vector<double>{1}));
}

TEST_F(DifImport, OptionRowsFillTheDataSetHeader) {
  const std::string longText(60, 'x');
  const std::string path = WriteFile(
      "ds.dif", Dif({{Text("Versuch "), Text("12")},
                     {Text("Meier"), Text("")},
                     {Text("Zeile eins"), Num("3")},
                     {Num("1"), Num("2")},
                     {Text(longText), Text(longText)},
                     {Num("4"), Num("5")}}));
  // Element n of DifAllCome holds the tuple number for comment line n. Tuple 3 therefore fills the
  // first comment and tuple 5 the second; elements left at 0 fill none.
  plugin_->VariableSet("DifAllCome", 1, 0, "3");
  plugin_->VariableSet("DifAllCome", 2, 0, "5");
  Set("DifIdentify", "1");
  Set("DifAuthor", "2");
  Set("DifTDFormat", "dd.mm.yyyy");
  EXPECT_EQ(Load(path), 0);
  const TDataSetHeader ds = hostsim::DataSet();
  EXPECT_EQ(+ds.lSize, 7951);
  // The texts of a row are joined without a separator; the blank in the title comes from the first
  // text itself.
  EXPECT_STREQ(ds.szTitle, "Versuch 12");
  EXPECT_STREQ(ds.szAuthor, "Meier");
  // A number in an option row is joined as its text, so the 3 follows the words directly.
  EXPECT_STREQ(ds.aszComment[0], "Zeile eins3");
  // Two texts of 60 characters make 120; the first 71 are kept.
  EXPECT_EQ(std::string(ds.aszComment[1]), std::string(71, 'x'));  // joined texts are bounded
  EXPECT_STREQ(ds.aszComment[2], "");
  EXPECT_STREQ(ds.szDateFormat, "dd.mm.yyyy");
  ASSERT_EQ(hostsim::ChannelCount(), 2);
  // Tuples 1, 2, 3 and 5 serve as title, author and comments. Tuples 4 and 6 are left as data,
  // which gives 1 and 4 here and a capacity of 2 below.
  EXPECT_EQ(hostsim::GetChannel(1).values, (std::vector<double>{1, 4}));
  EXPECT_EQ(hostsim::GetChannel(2).capacity, 2);
}

TEST_F(DifImport, DateTimeColumnIsParsedWithThePicture) {
  const std::string path = WriteFile(
      "dt.dif", Dif({{Text("04.05.2026 09:07:03"), Num("1")},
                     {Text("31.12.1999 23:59:59"), Num("2")},
                     {Text("kein Datum"), Num("3")},
                     {{"0,05.05.2026 00:00:00", "V"}, Num("4")}}));
  // Naming the date column makes it numeric although its first tuple is a text; without this the
  // column would be a text channel.
  Set("DifColumnTD", "1");
  Set("DifTDFormat", "dd.mm.yyyy hh:nn:ss");
  EXPECT_EQ(Load(path), 0);
  ASSERT_EQ(hostsim::ChannelCount(), 2);
  const hostsim::Channel t = hostsim::GetChannel(1);
  EXPECT_FALSE(t.isText);
  ASSERT_EQ(t.values.size(), 4u);
  EXPECT_DOUBLE_EQ(t.values[0], *hostsim::TimeValue(2026, 5, 4, 9, 7, 3));
  EXPECT_DOUBLE_EQ(t.values[1], *hostsim::TimeValue(1999, 12, 31, 23, 59, 59));
  // A text that does not match the picture costs its own row a gap and nothing else: no error, and
  // the row after it is still converted.
  EXPECT_EQ(t.values[2], kGap);
  // The fourth tuple has its date in the number field instead of a text line. It goes through the
  // same picture, and midnight equals the value for the date alone.
  EXPECT_DOUBLE_EQ(t.values[3], *hostsim::TimeValue(2026, 5, 5));
  EXPECT_EQ(t.statistics.count, 4);
}

TEST_F(DifImport, ProgressPassesMultiplesOfFive) {
  std::vector<Tuple> tuples(1000, Tuple{Num("1")});
  EXPECT_EQ(Load(WriteFile("p.dif", Dif(tuples))), 0);
  const std::vector<LONG>& v = hostsim::Progress().values;
  // With 1000 tuples one percent is ten tuples. Twenty multiples of five from 0 to 95, each
  // reported for ten tuples, make 200 calls; 100 is not reported.
  ASSERT_EQ(v.size(), 200u);  // ten tuples for each of 0, 5, ..., 95
  // The integer division must come before the multiplication: for i = 25 it gives 2 * 5 = 10, the
  // value shared by entries 20 to 29.
  for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i], static_cast<LONG>(i / 10 * 5)) << i;
  EXPECT_EQ(hostsim::GetChannel(1).values.size(), 1000u);
}

TEST_F(DifImport, CancelledDialogMakesTheLoadDoNothing) {
  // Sets the flag directly, as a cancelled options dialog leaves it, so no dialog script is
  // needed.
  Set("NoDifDialog", "1");
  const std::string path = WriteFile("x.dif", Dif({{Num("1")}}));
  EXPECT_EQ(Load(path), 0);
  EXPECT_EQ(hostsim::ChannelCount(), 0);
  // Nothing loaded, and the user is told why.
  ASSERT_EQ(hostsim::Messages().size(), 1u);
  EXPECT_EQ(hostsim::Messages()[0].kind, hostsim::MessageKind::Info);
  EXPECT_EQ(hostsim::Messages()[0].number, 11);
  // Message texts are compared as UTF-8, where the umlaut takes two bytes, unlike channel names,
  // which are Windows-1252.
  EXPECT_EQ(hostsim::Messages()[0].text, "Die Optionen f\xc3\xbcr die Datei " + path +
                                             " wurden abgebrochen (NoDifDialog = 1); es wird nichts geladen.");
  // The load stops before the reading starts, so no progress is opened that would need closing.
  EXPECT_EQ(hostsim::Progress().starts, 0);
}

TEST_F(DifImport, ScriptCommandImportsTheNamedFile) {
  // Not const, unlike the other paths, so that data() yields a plain char* for the command's
  // argument.
  std::string path = WriteFile("cmd.dif", Dif({{Num("1")}, {Num("2")}}));
  plugin_->Command("DIFImport", path.data());
  ASSERT_EQ(hostsim::ChannelCount(), 1);
  EXPECT_EQ(hostsim::GetChannel(1).values, (std::vector<double>{1, 2}));
}

TEST_F(DifImport, BadInputGivesANumberedMessage) {
  // A valid table from which the damaged ones are cut: find and rfind pick the place, so each
  // damaged file is correct up to exactly that point.
  const std::string good = Dif({{Num("1"), Num("2")}, {Num("3"), Num("4")}});
  struct Case {
    const char* what;
    // Because an empty string means a missing file, the case of the empty file has to hold one
    // blank instead.
    std::string content;  // empty: the file does not exist
    LONG message;
    LONG channelsLeft;
  };
  // Message 1 is a file that cannot be opened, 2 one that ends too early, 3 a table without
  // tuples, 4 something that is not DIF. A header that reaches DATA without TUPLES is therefore 4,
  // while one that stops before DATA is 2.
  const Case cases[] = {
      {"missing file", "", 1, 0},
      {"not a DIF file", "Zeit;Kraft\r\n1;2\r\n", 4, 0},
      {"header without TUPLES", "TABLE\r\n0,1\r\n\"\"\r\nVECTORS\r\n0,2\r\n\"\"\r\nDATA\r\n0,0\r\n\"\"\r\n-1,0\r\nBOT\r\n0,1\r\nV\r\n-1,0\r\nEOD\r\n", 4, 0},
      {"header cut before DATA", good.substr(0, good.find("DATA")), 2, 0},
      {"table without EOD", Dif({{Num("1"), Num("2")}, {Num("3"), Num("4")}}, "", false), 2, 0},
      {"table cut inside a value", good.substr(0, good.rfind("V\r\n-1,0\r\nEOD")), 2, 0},
      {"empty file", " ", 4, 0},
      {"table without tuples", Dif({}), 3, 0},
      // 8 MiB of zero bytes without a line end: read in pieces, not held.
      {"an endless line of zero bytes", "TABLE\r\n" + std::string(8u << 20, '\0'), 4, 0},
      {"a table whose last value never ends", good.substr(0, good.rfind("-1,0\r\nEOD")) + std::string(8u << 20, 'x'),
       2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Reload());
    const std::string path = c.content.empty() ? (dir_ / "none.dif").string() : WriteFile("bad.dif", c.content);
    EXPECT_EQ(Load(path), 0);  // a failed load still answers 0
    const auto errors = Errors();
    // Exactly one message per failure; the ASSERT also protects the access to errors[0] below.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].group, 3);
    EXPECT_EQ(errors[0].number, c.message);
    // The path goes with each of these messages, also with number 2, for which the options dialog
    // passes no name.
    EXPECT_EQ(errors[0].parameter, path);
    // 0 in each case, also where complete tuples were read before the fault: a failed load leaves
    // no partly filled channels behind.
    EXPECT_EQ(hostsim::ChannelCount(), c.channelsLeft);
    EXPECT_TRUE(hostsim::StoreRefusals().empty());
    EXPECT_FALSE(hostsim::Progress().open);
  }
}

// Files written by spreadsheet programs, read in place.
TEST_F(DifImport, RealFilesImportWithTheExportedValues) {
  const std::string dir = RealDataDir();
  // The check looks for write.dif alone; ErrorTypes.dif, loaded further down, has to lie in the
  // same directory.
  KEL_NEED_SHARED_DATA(fs::exists(dir + "/write.dif"), dir);
  // write.dif: 4 columns, 4 rows.
  EXPECT_EQ(Load(dir + "/write.dif"), 0);
  EXPECT_TRUE(Errors().empty());
  EXPECT_TRUE(hostsim::StoreRefusals().empty());
  // Columns 1-3 numeric from the first tuple, column 4 text.
  ASSERT_EQ(hostsim::ChannelCount(), 4);
  // Row 2 holds TRUE and FALSE (1 and 0); the date "0,2/19/14" of row 3 is
  // not a number as a whole and becomes a gap. The texts of the numeric
  // columns stand beside their rows' gaps; their empty texts are empty
  // cells.
  using RowTexts = std::map<LONG, std::u16string>;
  EXPECT_EQ(hostsim::GetChannel(1).values, (std::vector<double>{1, 1, kGap, kGap}));
  // The keys are row numbers from 1: foo belongs to row 3, whose numeric value is the gap at index
  // 2 of the vector above.
  EXPECT_EQ(hostsim::GetChannel(1).rowTexts, (RowTexts{{3, u"foo"}, {4, u"baz"}}));
  EXPECT_EQ(hostsim::GetChannel(2).values, (std::vector<double>{2, 0, kGap, kGap}));
  EXPECT_EQ(hostsim::GetChannel(2).rowTexts, (RowTexts{{3, u"bar"}}));
  EXPECT_EQ(hostsim::GetChannel(3).values, (std::vector<double>{3, kGap, kGap, kGap}));
  EXPECT_EQ(hostsim::GetChannel(3).rowTexts, (RowTexts{{4, u"qux"}}));
  const hostsim::Channel text = hostsim::GetChannel(4);
  ASSERT_TRUE(text.isText);
  ASSERT_EQ(text.texts.size(), 4u);
  EXPECT_EQ(Narrow(text.texts[1]), "sheetjs");
  EXPECT_EQ(Narrow(text.texts[2]), "0.3");

  // Drops the four channels and the options, so the channel numbers below start again at 1 for the
  // second file.
  ASSERT_NO_FATAL_FAILURE(Reload());
  // ErrorTypes.dif: 14 columns, a names row, error values as gaps.
  Set("DifChanelN", "1");
  EXPECT_EQ(Load(dir + "/ErrorTypes.dif"), 0);
  EXPECT_TRUE(Errors().empty());
  EXPECT_TRUE(hostsim::StoreRefusals().empty());
  // Kinds from the second tuple: numeric, numeric, text, text, then
  // numbers. Error values (ERROR, NA) are gaps; the texts of the numeric
  // columns are their rows' text values, so the column Bang, whose values
  // are error values and texts, stays; truth values keep their numbers; the
  // dates "0,10/11/14" are not numbers as a whole.
  std::vector<std::string> names;
  for (LONG c = 1; c <= hostsim::ChannelCount(); ++c) names.push_back(hostsim::GetChannel(c).header.szName);
  // Ten of the fourteen columns remain. The others held neither a number nor a text a numeric
  // channel could keep, and the channel numbers used below count the remaining ones.
  EXPECT_EQ(names, (std::vector<std::string>{"Error", "Bang", "Que", "Non", "Val", "ErrType", "Type", "ISERR",
                                             "ISNA", "ErrTypeIsErr"}));
  ASSERT_EQ(names.size(), 10u);
  // Thirteen data rows: 123 stands in row 9, and the 1 in row 12 is a truth value.
  EXPECT_EQ(hostsim::GetChannel(1).values,
            (std::vector<double>{kGap, kGap, kGap, kGap, kGap, kGap, kGap, kGap, 123, kGap, kGap, 1, kGap}));
  EXPECT_EQ(hostsim::GetChannel(1).rowTexts, (RowTexts{{8, u"#WTF"}, {10, u"foo"}, {13, u"array"}}));
  const hostsim::Channel bang = hostsim::GetChannel(2);
  EXPECT_EQ(bang.values, std::vector<double>(13, kGap));
  EXPECT_EQ(bang.rowTexts, (RowTexts{{5, u"#NAME!"},
                                     {7, u"#N/A!"},
                                     {8, u"#WTF!"},
                                     {9, u"123!"},
                                     {10, u"foo!"},
                                     {11, u"10/11/14!"},
                                     {12, u"TRUE!"},
                                     {13, u"array!"}}));
  EXPECT_EQ(hostsim::GetChannel(5).values,
            (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 69, 123, kGap, kGap, 1, kGap}));
  EXPECT_EQ(hostsim::GetChannel(5).rowTexts, (RowTexts{{10, u"foo"}, {13, u"array"}}));
  // This column and the next complement each other over the seven error rows: ISERR is 1 for rows
  // 1 to 6, while row 7, the #N/A row, is 1 in ISNA alone.
  EXPECT_EQ(hostsim::GetChannel(8).values, (std::vector<double>{1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(hostsim::GetChannel(9).values, (std::vector<double>{0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(hostsim::GetChannel(7).values, (std::vector<double>{16, 16, 16, 16, 16, 16, 16, 2, 1, 2, 1, 4, 64}));
  const hostsim::Channel non = hostsim::GetChannel(4);
  ASSERT_TRUE(non.isText);
  std::vector<std::string> texts;
  for (const std::u16string& t : non.texts) texts.push_back(Narrow(t));
  EXPECT_EQ(texts, (std::vector<std::string>{"#NULL", "#DIV/0", "#VALUE", "#REF", "#NAME", "#NUM", "", "#WTF", "123",
                                             "foo", "10/11/14", "1", "array"}));
}

// Tables written by LibreOffice Calc and Gnumeric from messung.csv (see
// tests/data/README.md), with the values read off the CSV.
TEST_F(DifImport, SpreadsheetProgramsTablesImportWithTheirValues) {
  const std::string data = EnvDir("KEL_SOURCE_DIR", ".") + std::string("/filters/difimport/tests/data/");
  // The split before the last e is needed: a hexadecimal escape takes in all hex digits that
  // follow, and e is one, so an unbroken literal would not hold the byte 9F.
  const std::vector<std::string> remarks = {"Start", "", "Mitte", "Gr\xC3\xB6\xC3\x9F" "e", "Ende"};
  // Turns a channel's UTF-16 texts into UTF-8, so they can be compared with byte literals such as
  // the remarks above.
  auto texts = [](const hostsim::Channel& c) {
    std::vector<std::string> out;
    for (const std::u16string& t : c.texts) {
      std::string utf8;
      for (char16_t ch : t) {
        if (ch < 0x80) {
          utf8.push_back(static_cast<char>(ch));
        } else {
          // The two-byte form is enough for characters below U+0800, which covers these tables.
          // The umlaut U+00F6 gives C3 from its upper bits and B6 from its lower six.
          utf8.push_back(static_cast<char>(0xC0 | (ch >> 6)));
          utf8.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
        }
      }
      out.push_back(utf8);
    }
    return out;
  };

  // LibreOffice: dates as texts after "0,", parsed with the picture.
  Set("DifChanelN", "1");
  Set("DifColumnTD", "4");
  // The picture has to follow the file's own date order, year first here; the empty date in row 3
  // then becomes a gap.
  Set("DifTDFormat", "yyyy-mm-dd");
  EXPECT_EQ(Load(data + "lo_messung.dif"), 0);
  EXPECT_TRUE(Errors().empty());
  EXPECT_TRUE(hostsim::StoreRefusals().empty());
  ASSERT_EQ(hostsim::ChannelCount(), 5);
  EXPECT_STREQ(hostsim::GetChannel(1).header.szName, "Zeit");
  EXPECT_EQ(hostsim::GetChannel(1).values, (std::vector<double>{0, 1, 2, 3, 4}));
  EXPECT_EQ(hostsim::GetChannel(2).values, (std::vector<double>{1.5, -2.25, kGap, 1000000, 0.000125}));
  EXPECT_EQ(texts(hostsim::GetChannel(3)), remarks);
  EXPECT_EQ(hostsim::GetChannel(4).values,
            (std::vector<double>{*hostsim::TimeValue(2026, 5, 4), *hostsim::TimeValue(2026, 5, 5), kGap,
                                 *hostsim::TimeValue(2026, 12, 31), *hostsim::TimeValue(2027, 1, 1)}));
  // Times in a column that DifColumnTD does not name stay texts, with an empty text in row 3 where
  // a numeric channel would have a gap.
  EXPECT_EQ(texts(hostsim::GetChannel(5)),
            (std::vector<std::string>{"09:07:03", "10:00:00", "", "23:59:59", "00:00:01"}));

  // Without the date column named, the column of dates LibreOffice wrote
  // in the number field holds nothing a numeric channel can keep: it goes,
  // and an information message names it.
  ASSERT_NO_FATAL_FAILURE(Reload());
  Set("DifChanelN", "1");
  EXPECT_EQ(Load(data + "lo_messung.dif"), 0);
  EXPECT_TRUE(Errors().empty());
  ASSERT_EQ(hostsim::ChannelCount(), 4);
  // Uhrzeit was channel 5 in the load above; with the date column gone it moves up to 4.
  EXPECT_STREQ(hostsim::GetChannel(4).header.szName, "Uhrzeit");
  std::vector<std::string> infos;
  // Loading also shows other information, such as message 5 while reading, so only number 9 is
  // gathered; the comparison then proves that a single column was reported.
  for (const hostsim::Message& m : hostsim::Messages())
    if (m.kind == hostsim::MessageKind::Info && m.number == 9) infos.push_back(m.text);
  EXPECT_EQ(infos, (std::vector<std::string>{
                       "Die Spalte Datum enth\xC3\xA4lt keinen Wert, den ihr Kanal aufnehmen kann (etwa "
                       "Datumsangaben als Text), und wird nicht angelegt. Eine Datumsspalte nennen DifColumnTD und "
                       "DifTDFormat."}));

  // Gnumeric: dates and times as serial numbers.
  ASSERT_NO_FATAL_FAILURE(Reload());
  Set("DifChanelN", "1");
  EXPECT_EQ(Load(data + "gn_messung.dif"), 0);
  EXPECT_TRUE(Errors().empty());
  EXPECT_TRUE(hostsim::StoreRefusals().empty());
  ASSERT_EQ(hostsim::ChannelCount(), 5);
  EXPECT_EQ(hostsim::GetChannel(2).values, (std::vector<double>{1.5, -2.25, kGap, 1e6, 0.000125}));
  EXPECT_EQ(texts(hostsim::GetChannel(3)), remarks);
  EXPECT_STREQ(hostsim::GetChannel(3).header.szName, "Bemerkung");
  // Serial numbers count days: 46146 is 4 May 2026 and 46387 is 31 December, 241 days later. They
  // are plain numbers, so no date column or picture is set for this file.
  EXPECT_EQ(hostsim::GetChannel(4).values, (std::vector<double>{46146, 46147, kGap, 46387, 46388}));
  // Fractions of a day with six significant digits: 09:07:03 is 32823 of 86400 seconds, about
  // 0.379896. The comparison is exact, so the literals must repeat the rounded digits and not be
  // computed from the time.
  EXPECT_EQ(hostsim::GetChannel(5).values, (std::vector<double>{0.379896, 0.416667, kGap, 0.999988, 1.15741e-05}));
}

TEST_F(DifImport, Utf8NamesBecomeWindowsTexts) {
  Set("DifChanelN", "1");
  // The two names of one tuple use different encodings. The choice is made text by text, so a name
  // that is not valid UTF-8 does not change how its neighbour is read.
  EXPECT_EQ(Load(WriteFile("u.dif", Dif({{Text("Gr\xC3\xB6\xC3\x9F" "e"), Text("Stra\xDF" "e")}, {Num("1"), Num("2")}}))), 0);
  ASSERT_EQ(hostsim::ChannelCount(), 2);
  EXPECT_STREQ(hostsim::GetChannel(1).header.szName, "Gr\xF6\xDF" "e");  // from UTF-8
  EXPECT_STREQ(hostsim::GetChannel(2).header.szName, "Stra\xDF" "e");    // Windows-1252 as it stands
}

}  // namespace

