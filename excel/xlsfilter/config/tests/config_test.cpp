// The configuration shell and its sections over the in-memory STEP
// stand-in: lookups, result codes, and the values key by key.
#include "cfgfake.h"
#include "frontfixture.h"
#include "xlsconfig.h"
#include "xlsvarshell.h"

#include <hostsim/testdirs.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace xls;
using xlstest::CfgFile;
using xlstest::FakeStepFiles;

// Runs the shell against the fake, with separate directories for kinds 0 and 7 so that tests can
// tell which one a lookup used. The fake is a member, so every test starts with no files, no
// recorded paths and the model present.
class Config : public xlstest::Front {
 protected:
  void SetUp() override {
    Front::SetUp();
    kind0_ = hostsim::testdirs::UniqueTempDir("xlscfg0") + "/";
    kind7_ = hostsim::testdirs::UniqueTempDir("xlscfg7") + "/";
    hostsim::SetDirectory(0, kind0_);
    hostsim::SetDirectory(7, kind7_);
    StepFilesSet(&fake_);
  }
  void TearDown() override {
    // Must happen before the fixture goes away, since the global setting would otherwise keep
    // pointing at its fake_ member.
    StepFilesSet(nullptr);
    std::filesystem::remove_all(kind0_);
    std::filesystem::remove_all(kind7_);
    Front::TearDown();
  }
  // A "file" the fake can load; also placed on disk so the existence test
  // finds it.
  void Put(const std::string& path, const CfgFile& file) {
    fake_.files[path] = file;
    // The directory has to exist already, because ofstream does not create one and reports nothing
    // here if opening fails. The content is just a placeholder, as the values come from the fake's
    // map.
    std::ofstream(path) << "ISO-10303-21;\n";
  }
  // The values are uneven on purpose. TextName has three elements but DecSep two, ColHeader has
  // 120, ColAddInt is empty, ColAuthor is out of range and the first DecSep and DecExp are empty.
  // The tests below rely on these sizes and values, so changing one affects several expectations.
  static CfgFile Example() {
    return {
        {{"Common", "main"}, {"Main"}},
        {{"Common", "import"}, {"Import"}},
        {{"Common", "export"}, {"Export"}},
        {{"Main", "ChnOrder"}, {"1"}},
        {{"Main", "Sheet"}, {"Messung"}},
        {{"Main", "BeginCell"}, {"B3"}},
        {{"Main", "TextName"}, {"", "Kommentare", ""}},
        {{"Main", "ChnType"}, {"datum/zeit", "Textkanal", "Zahl"}},
        {{"Main", "TextFile"}, {"", "", ""}},
        {{"Main", "TextStore"}, {"0", "1", "0"}},
        {{"Import", "ColName"}, {"1"}},
        {{"Import", "ColCom"}, {"0"}},
        {{"Import", "ColUnit"}, {"2"}},
        {{"Import", "ColHeader"}, std::vector<std::string>(120, "3")},
        {{"Import", "ColAddText"}, {"4"}},
        {{"Import", "ColAddReal"}, {"5", "6"}},
        {{"Import", "ColAddInt"}, {}},
        {{"Import", "ColAuthor"}, {"70000"}},
        {{"Import", "ColTitle"}, {"65536"}},
        {{"Import", "DataBegin"}, {"4", "20"}},
        {{"Import", "DataEnd"}, {"10", "0"}},
        {{"Import", "DatComb"}, {"1,2"}},
        {{"Import", "DatFormat"}, {"DD.MM.YYYY"}},
        {{"Import", "DatJhd"}, {"19"}},
        {{"Import", "DecSep"}, {"", ","}},
        {{"Import", "DecExp"}, {"", "E"}},
        {{"Import", "TextCmprs"}, {"0", "1"}},
        {{"Export", "ExpSheetChn"}, {"Kan\xe4le"}},  // texts of the stand-in are Latin-1
        {{"Export", "ExpSheetDsp"}, {"Daten"}},
        {{"Export", "ExpNames"}, {"1"}},   {{"Export", "ExpUnits"}, {"1"}},   {{"Export", "ExpComments"}, {"0"}},
        {{"Export", "ExpLength"}, {"1"}},  {{"Export", "ExpDataType"}, {"0"}}, {{"Export", "ExpFormat"}, {"0"}},
        {{"Export", "ExpNovKey"}, {"0"}},  {{"Export", "ExpMonKey"}, {"0"}},  {{"Export", "ExpValMin"}, {"1"}},
        {{"Export", "ExpValMax"}, {"1"}},  {{"Export", "ExpDSTitle"}, {"0"}}, {{"Export", "ExpDSAuthor"}, {"0"}},
        {{"Export", "ExpDSDate"}, {"1"}},  {{"Export", "ExpDSTime"}, {"1"}},
        {{"Export", "ExpTxt"}, {"1", "0"}}, {{"Export", "ExpVal"}, {"0", "0", "1", "0", "0", "0"}},
        {{"Export", "ExpInt"}, {"0", "0", "0", "0", "1"}}, {{"Export", "ExpDSComm"}, {"1"}},
        {{"Export", "ExpChn"}, {"3", "4", "7"}},
    };
  }

  FakeStepFiles fake_;
  std::string kind0_, kind7_;
};

TEST_F(Config, OpenFillsTheVariables) {
  const std::string path = kind0_ + "sub/example.stp";
  std::filesystem::create_directories(kind0_ + "sub");
  Put(path, Example());
  ToConfigShell shell;
  // Widens the path char by char, which is correct for ASCII paths only.
  ASSERT_EQ(shell.Open(std::u16string(path.begin(), path.end()).c_str()), 0);
  EXPECT_EQ(Long("EXCELChnOrder"), 1);
  EXPECT_EQ(Text("EXCELSheet"), "Messung");
  EXPECT_EQ(Text("EXCELBeginCell"), "B3");
  // The type names in the file are mapped to fixed ones: "datum/zeit" gives "Date/Time",
  // "Textkanal" gives "Textchannel" and "Zahl" gives "Numeric".
  EXPECT_EQ(TextAt("EXCELChnType", 0), "Date/Time");
  EXPECT_EQ(TextAt("EXCELChnType", 1), "Textchannel");
  EXPECT_EQ(TextAt("EXCELChnType", 2), "Numeric");
  EXPECT_EQ(TextAt("EXCELTextName", 1), "Kommentare");
  EXPECT_EQ(LongAt("EXCELTextStore", 1), 1);
  EXPECT_EQ(Long("EXCELColUnit"), 2);
  // The file has 120 elements; this checks the hundredth.
  EXPECT_EQ(LongAt("EXCELColHeader", 99), 3);
  EXPECT_EQ(LongAt("EXCELColAddText", 0), 4);
  // The file holds one element for this key, so the next one must read as 0.
  EXPECT_EQ(LongAt("EXCELColAddText", 1), 0);
  EXPECT_EQ(LongAt("EXCELColAddReal", 1), 6);
  EXPECT_EQ(LongAt("EXCELColAddReal", 5), 0);
  EXPECT_EQ(Long("EXCELColAuthor"), 0);  // 70000 is out of range
  // 65536 is still accepted, in contrast to the 70000 above.
  EXPECT_EQ(Long("EXCELColTitle"), 65536);
  EXPECT_EQ(Long("EXCELDataCount"), 2);
  EXPECT_EQ(LongAt("EXCELDataBegin", 1), 20);
  EXPECT_EQ(LongAt("EXCELDataEnd", 0), 10);
  EXPECT_EQ(Long("EXCELDatCount"), 1);
  EXPECT_EQ(TextAt("EXCELDatFormat", 0), "DD.MM.YYYY");
  EXPECT_EQ(LongAt("EXCELDatJhd", 0), 19);
  // The import section's channel count (two DecSep values) is the one that stays.
  EXPECT_EQ(Long("EXCELChnCount"), 2);
  // An empty separator in the file is replaced by "." and an empty exponent character by "e",
  // while the second channel keeps its own "," and "E".
  EXPECT_EQ(TextAt("EXCELDecSep", 0), ".");
  EXPECT_EQ(TextAt("EXCELDecSep", 1), ",");
  EXPECT_EQ(TextAt("EXCELDecExp", 0), "e");
  EXPECT_EQ(Text("EXCELExpSheetChn"), "Kan\xe4le");
  EXPECT_EQ(Long("EXCELExpValMax"), 1);
  EXPECT_EQ(LongAt("EXCELExpInt", 4), 1);
  EXPECT_EQ(LongAt("EXCELExpChn", 2), 7);
  // A full path is loaded once as given, without trying the directories of kinds 7 and 0.
  ASSERT_EQ(fake_.loads.size(), 1u);
  EXPECT_EQ(fake_.loads[0], path);
}

// Only ColAuthor is removed, yet the title reads as 0 too, although the file still holds 65536 for
// it. The 9 set beforehand shows that the variable is overwritten and not merely left alone.
TEST_F(Config, MissingAuthorAndTitleReadAsZero) {
  CfgFile file = Example();
  file.erase({"Import", "ColAuthor"});
  SetLong("EXCELColTitle", 9);
  Put(kind7_ + "a.stp", file);
  ToConfigShell shell;
  ASSERT_EQ(shell.Open(u"a.stp"), 0);
  EXPECT_EQ(Long("EXCELColTitle"), 0);
  EXPECT_EQ(LongAt("EXCELDataBegin", 0), 4);  // the rest is read
}

TEST_F(Config, Lookups) {
  // Default file from the directory of kind 0; missing: 62, nothing changes.
  ToConfigShell shell;
  VariableSet("EXCELSheet", "vorher");
  EXPECT_EQ(shell.Open(nullptr), 62);
  EXPECT_EQ(shell.Open(u""), 62);
  EXPECT_EQ(Text("EXCELSheet"), "vorher");
  // Failed opens leave the shell without a root.
  EXPECT_EQ(shell.Root(), nullptr);
  Put(kind0_ + "exceldef.stp", Example());
  EXPECT_EQ(shell.Open(nullptr), 0);
  EXPECT_EQ(Text("EXCELSheet"), "Messung");
  // A bare name: kind 7 first, then kind 0.
  fake_.loads.clear();
  Put(kind0_ + "only0.stp", Example());
  EXPECT_EQ(shell.Open(u"only0.stp"), 0);
  // The failed attempt in kind 7 is listed as well, which proves the order of the two directories.
  EXPECT_EQ(fake_.loads, (std::vector<std::string>{kind7_ + "only0.stp", kind0_ + "only0.stp"}));
  // A full path to a missing file: 80 from the schema check.
  EXPECT_EQ(shell.Open(u"/nowhere/x.stp"), 80);
  // Another schema, or the schema in other letter cases: 22, nothing changes.
  for (const char* schema : {"OTHER", "excelconfiguration"}) {
    Put(kind7_ + "other.stp", Example());
    fake_.schemas[kind7_ + "other.stp"] = schema;
    VariableSet("EXCELSheet", "vorher");
    EXPECT_EQ(shell.Open(u"other.stp"), 22) << schema;
    EXPECT_EQ(Text("EXCELSheet"), "vorher");
  }
  // No model: its code.
  fake_.modelMissing = true;
  EXPECT_EQ(shell.Open(u"only0.stp"), 62);
}

TEST_F(Config, NoCommonInstance) {
  CfgFile file = Example();
  // Erasing from a map invalidates the iterator, so the loop continues with the one erase returns.
  // With no "Common" key left, the fake creates no such instance, and Open reports 34.
  for (auto it = file.begin(); it != file.end();) it = it->first.entity == "Common" ? file.erase(it) : std::next(it);
  Put(kind7_ + "nocommon.stp", file);
  ToConfigShell shell;
  EXPECT_EQ(shell.Open(u"nocommon.stp"), 34);
}

// Loads the example, saves it from a second shell and compares the stored keys. The output differs
// from the input wherever loading or saving adjusts a value or a length. Finally the saved file is
// loaded into cleared variables.
TEST_F(Config, SaveWritesEveryKeyAndReadsBack) {
  ToConfigShell reader;
  Put(kind7_ + "in.stp", Example());
  ASSERT_EQ(reader.Open(u"in.stp"), 0);
  int32_t reached = 0;
  ToConfigShell writer;
  ASSERT_EQ(writer.Save(u"out.stp", &reached), 0);
  EXPECT_EQ(reached, 1);
  // A bare name is saved to the directory of kind 7.
  ASSERT_EQ(fake_.writes, (std::vector<std::string>{kind7_ + "out.stp"}));
  const CfgFile& out = fake_.files[kind7_ + "out.stp"];
  // Uses at() because out is const and operator[] would need to insert; a key that was not written
  // throws and so fails the test.
  auto v = [&](const char* e, const char* a) { return out.at({e, a}); };
  using V = std::vector<std::string>;
  EXPECT_EQ(out.count({"Common", "<instances>"}), 0u);  // one instance each
  EXPECT_EQ(v("Common", "main"), V{"Main"});
  EXPECT_EQ(v("Common", "import"), V{"Import"});
  EXPECT_EQ(v("Common", "export"), V{"Export"});
  EXPECT_EQ(v("Main", "Sheet"), V{"Messung"});
  EXPECT_EQ(v("Main", "ChnOrder"), V{"1"});
  // Three types were loaded, but the two DecSep values left the count at 2, so the third type is
  // not written.
  EXPECT_EQ(v("Main", "ChnType"), (V{"Date/Time", "Textchannel"}));  // channel count 2
  EXPECT_EQ(v("Main", "TextStore"), (V{"0", "1"}));
  // The 120 elements of the input come out as 100.
  EXPECT_EQ(v("Import", "ColHeader").size(), 100u);
  // The file gave two values; the save writes all six elements and fills the rest with "0".
  EXPECT_EQ(v("Import", "ColAddReal"), (V{"5", "6", "0", "0", "0", "0"}));
  // The 70000 was already turned into 0 on loading, so that is what gets saved.
  EXPECT_EQ(v("Import", "ColAuthor"), V{"0"});
  EXPECT_EQ(v("Import", "DataEnd"), (V{"10", "0"}));
  EXPECT_EQ(v("Import", "DatComb"), V{"1,2"});
  EXPECT_EQ(v("Import", "DecSep"), (V{".", ","}));
  EXPECT_EQ(v("Import", "TextCmprs"), (V{"0", "1"}));
  EXPECT_EQ(v("Export", "ExpSheetChn"), V{"Kan\xe4le"});
  EXPECT_EQ(v("Export", "ExpTxt"), (V{"1", "0"}));
  EXPECT_EQ(v("Export", "ExpDSComm").size(), 100u);
  // The input had a third value, 7, which is not written.
  EXPECT_EQ(v("Export", "ExpChn"), (V{"3", "4"}));
  // And back: the same variables.
  KelVariablesExit();
  KelVariablesInit();
  ToConfigShell again;
  ASSERT_EQ(again.Open(u"out.stp"), 0);
  EXPECT_EQ(TextAt("EXCELChnType", 0), "Date/Time");
  EXPECT_EQ(LongAt("EXCELDataBegin", 1), 20);
  EXPECT_EQ(Text("EXCELExpSheetChn"), "Kan\xe4le");
  EXPECT_EQ(LongAt("EXCELExpChn", 1), 4);
}

TEST_F(Config, SaveEdgeCases) {
  // 5 is a marker: an empty name must return 80 without touching reached.
  int32_t reached = 5;
  ToConfigShell shell;
  EXPECT_EQ(shell.Save(u"", &reached), 80);
  EXPECT_EQ(reached, 5);
  EXPECT_TRUE(fake_.writes.empty());
  // Channel count 0: each per-channel key of the main section has one
  // element that holds no value; the export switch flag ends at 0.
  SetLong("EXCELExpConfig", 1);
  ToConfigShell other;
  // An absolute path is passed on as given. The directory need not exist, since the fake keeps its
  // output in memory.
  ASSERT_EQ(other.Save(u"/tmp/abs/zero.stp", &reached), 0);
  EXPECT_EQ(fake_.writes.back(), "/tmp/abs/zero.stp");
  const CfgFile& out = fake_.files["/tmp/abs/zero.stp"];
  EXPECT_EQ(out.at({"Main", "TextName"}), std::vector<std::string>{"<none>"});
  EXPECT_EQ(Long("EXCELExpConfig"), 0);
  // Reset, then write: the export defaults.
  other.SectionsReset();
  ASSERT_EQ(other.Save(u"reset.stp", &reached), 0);
  const CfgFile& reset = fake_.files[kind7_ + "reset.stp"];
  EXPECT_EQ(reset.at({"Export", "ExpSheetChn"}), std::vector<std::string>{"Vorlan"});
  EXPECT_EQ(reset.at({"Export", "ExpSheetDsp"}), std::vector<std::string>{"VorlanProp"});
  EXPECT_EQ(reset.at({"Export", "ExpNames"}), std::vector<std::string>{"0"});
  EXPECT_EQ(reset.at({"Main", "Sheet"}), std::vector<std::string>{"Sheet1"});
  EXPECT_EQ(reset.at({"Main", "BeginCell"}), std::vector<std::string>{"A1"});
}

// A ChnType list shorter than TextName, one element against three, makes Open throw.
// ConfigurationLoad catches this, returns 0 and leaves the configuration file name empty. The
// loads that follow show that a failure does not block later ones.
TEST_F(Config, ParserExceptionStaysInside) {
  CfgFile file = Example();
  file[{"Main", "ChnType"}] = {"Text"};  // fewer than TextName
  Put(kind7_ + "short.stp", file);
  ToConfigShell shell;
  EXPECT_THROW(shell.Open(u"short.stp"), ToParserException);
  // The loader turns it into a failed load.
  EXPECT_EQ(ConfigurationLoad(u"short.stp"), 0);
  EXPECT_EQ(Text("EXCELConfigFile"), "");
  Put(kind7_ + "good.stp", Example());
  EXPECT_EQ(ConfigurationLoad(u"good.stp"), 1);
  EXPECT_EQ(Text("EXCELConfigFile"), "good.stp");
  Put(kind0_ + "exceldef.stp", Example());
  // With a null name, the variable receives the name of the default file rather than staying at
  // "good.stp".
  EXPECT_EQ(ConfigurationLoad(nullptr), 1);
  EXPECT_EQ(Text("EXCELConfigFile"), "exceldef.stp");
}

TEST_F(Config, AccessFunctionsRaise) {
  // Runs a call and returns the code of its parser exception, or 0 if none was thrown. The cast
  // gives both return statements the type int, which the lambda needs to deduce its result. Other
  // exceptions pass through and fail the test.
  auto code = [](auto f) {
    try {
      f();
    } catch (const ToParserException& e) {
      return static_cast<int>(e.code);
    }
    return 0;
  };
  // A null instance gives 125. An unknown entity and an element without value both give 124, and
  // setting an unknown key gives 121. Asking for the length of an unknown key does not raise but
  // returns 0.
  EXPECT_EQ(code([] { CfgIntGet(nullptr, "x", 1); }), 125);
  EXPECT_EQ(code([] { CfgRefSet(nullptr, nullptr, "main"); }), 125);
  ToDataBaseDa root;
  // The model is built straight into a local root, so neither the shell nor the fake's files are
  // involved.
  xlstest::CfgModelBuild(&root);
  EXPECT_EQ(code([&] { CfgInstanceCreate(&root, "Nothing"); }), 124);
  ToInstDa* main = CfgInstanceCreate(&root, "Main");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(code([&] { CfgIntGet(main, "ChnOrder", 1); }), 124);  // no value yet
  EXPECT_EQ(code([&] { CfgIntSet(main, 1, "NoKey"); }), 121);
  EXPECT_EQ(CfgLengthGet(main, "NoKey"), 0);
  // The value comes before the key here, and the position last. Setting position 3 directly works
  // on a list whose first two elements were not set.
  CfgIntSet(main, 4, "TextStore", 3);
  EXPECT_EQ(CfgIntGet(main, "TextStore", 3), 4);
  // Setting the length to 0 empties the list again, including the element just written.
  CfgLengthSet(main, "TextStore", 0);
  EXPECT_EQ(CfgLengthGet(main, "TextStore"), 0);
}

}  // namespace
