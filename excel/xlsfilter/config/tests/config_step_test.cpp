// Configuration files through the data cache's STEP and EXPRESS code: the
// shipped model, files written and read back, and hand-written files.
#include "frontfixture.h"
#include "xlsconfig.h"

#include <hostsim/testdirs.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace xls;

// Binary mode keeps the bytes as they are on disk, without line end conversion.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives each test its own temporary directory holding a copy of the shipped model. No fake is
// installed here, so files are really written to and read from disk.
class StepConfig : public xlstest::Front {
 protected:
  void SetUp() override {
    Front::SetUp();
    dir_ = hostsim::testdirs::UniqueTempDir("xlsstep") + "/";
    // Kinds 0 and 7 share one directory, so the model, the default file and bare names are all
    // found in the same place. The slash at the end of dir_ matters because paths are formed by
    // plain concatenation.
    hostsim::SetDirectory(0, dir_);
    hostsim::SetDirectory(7, dir_);
    std::filesystem::copy_file(hostsim::testdirs::SourceDir() + "/excel/xlsfilter/xlsfilter.exp",
                               dir_ + "xlsfilter.exp");
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    Front::TearDown();
  }
  static std::string Fixture(const std::string& name) {
    return hostsim::testdirs::SourceDir() + "/excel/xlsfilter/config/tests/data/" + name;
  }
  std::string dir_;
};

// Sets variables of different shapes, saves them, clears the variables and loads the file again.
// Each value differs from its neighbours where possible, so a shifted index or swapped key would
// show.
TEST_F(StepConfig, WrittenFileReadsBackKeyByKey) {
  SetLong("EXCELChnOrder", 1);
  VariableSet("EXCELSheet", "Messung 3");
  VariableSet("EXCELBeginCell", "C5");
  SetLong("EXCELChnCount", 3);
  const char* types[] = {"Date/Time", "Textchannel", "Numeric"};
  for (LONG i = 0; i < 3; ++i) {
    VariableIndexSet("EXCELChnType", i, types[i]);
    VariableIndexSet("EXCELDecSep", i, i == 1 ? "," : ".");
    VariableIndexSet("EXCELDecExp", i, "E");
  }
  // Variable indexes start at 0, so index 1 is the channel typed "Textchannel" above.
  VariableIndexSet("EXCELTextName", 1, "Notizen");
  // The path mixes backslashes with a Latin-1 byte, both of which must survive the STEP text form.
  // The hex escape ends at the t, which is not a hex digit.
  VariableIndexSet("EXCELTextFile", 1, "C:\\Daten\\n\xf6tig.txt");
  SetLongAt("EXCELTextStore", 1, 1);
  SetLong("EXCELColName", 2);
  // Index 99 is the last of the hundred elements a save writes for this key.
  SetLongAt("EXCELColHeader", 99, 7);
  SetLongAt("EXCELColAddInt", 4, 9);
  // 65536 must come back unchanged, whereas the 70000 in the hand-written file reads as 0.
  SetLong("EXCELColAuthor", 65536);
  SetLong("EXCELDataCount", 2);
  SetLongAt("EXCELDataBegin", 1, 40);
  SetLongAt("EXCELDataEnd", 1, 80);
  SetLong("EXCELDatCount", 1);
  VariableIndexSet("EXCELDatComb", 0, "1,2");
  VariableIndexSet("EXCELDatFormat", 0, "DD.MM.YYYY hh:mm");
  SetLongAt("EXCELDatJhd", 0, 20);
  VariableSet("EXCELExpSheetChn", "Kan\xe4le");
  SetLong("EXCELExpUnit", 1);
  SetLongAt("EXCELExpVal", 5, 1);
  SetLongAt("EXCELExpChn", 2, 12);
  int32_t reached = 0;
  ASSERT_EQ(ConfigurationSave(u"saved.stp", &reached), 1);
  EXPECT_EQ(reached, 1);
  const std::string text = ReadText(dir_ + "saved.stp");
  EXPECT_NE(text.find("FILE_SCHEMA(('EXCELConfiguration'))"), std::string::npos) << text;
  // One instance of each entity.
  for (const char* entity : {"=COMMON(", "=MAIN(", "=IMPORT(", "=EXPORT("}) {
    const size_t at = text.find(entity);
    EXPECT_NE(at, std::string::npos) << entity << "\n" << text;
    // Searching again from one character past the first hit proves that the entity occurs only
    // once.
    EXPECT_EQ(text.find(entity, at + 1), std::string::npos) << entity;
  }
  // Discards the values set above, so the checks below can pass only with what the file delivers.
  KelVariablesExit();
  KelVariablesInit();
  ASSERT_EQ(ConfigurationLoad(u"saved.stp"), 1);
  EXPECT_EQ(Text("EXCELConfigFile"), "saved.stp");
  EXPECT_EQ(Long("EXCELChnOrder"), 1);
  EXPECT_EQ(Text("EXCELSheet"), "Messung 3");
  EXPECT_EQ(Text("EXCELBeginCell"), "C5");
  EXPECT_EQ(Long("EXCELChnCount"), 3);
  for (LONG i = 0; i < 3; ++i) EXPECT_EQ(TextAt("EXCELChnType", i), types[i]);
  EXPECT_EQ(TextAt("EXCELDecSep", 1), ",");
  EXPECT_EQ(TextAt("EXCELDecExp", 2), "E");
  EXPECT_EQ(TextAt("EXCELTextName", 1), "Notizen");
  EXPECT_EQ(TextAt("EXCELTextFile", 1), "C:\\Daten\\n\xf6tig.txt");
  EXPECT_EQ(LongAt("EXCELTextStore", 1), 1);
  EXPECT_EQ(Long("EXCELColName"), 2);
  EXPECT_EQ(LongAt("EXCELColHeader", 99), 7);
  EXPECT_EQ(LongAt("EXCELColAddInt", 4), 9);
  EXPECT_EQ(Long("EXCELColAuthor"), 65536);
  EXPECT_EQ(Long("EXCELDataCount"), 2);
  EXPECT_EQ(LongAt("EXCELDataBegin", 1), 40);
  EXPECT_EQ(LongAt("EXCELDataEnd", 1), 80);
  EXPECT_EQ(Long("EXCELDatCount"), 1);
  EXPECT_EQ(TextAt("EXCELDatComb", 0), "1,2");
  EXPECT_EQ(TextAt("EXCELDatFormat", 0), "DD.MM.YYYY hh:mm");
  EXPECT_EQ(LongAt("EXCELDatJhd", 0), 20);
  EXPECT_EQ(Text("EXCELExpSheetChn"), "Kan\xe4le");
  EXPECT_EQ(Long("EXCELExpUnit"), 1);
  EXPECT_EQ(LongAt("EXCELExpVal", 5), 1);
  EXPECT_EQ(LongAt("EXCELExpChn", 2), 12);
}

// Covers input that a save would not produce: other spellings, numbers out of range and empty
// texts. It then checks that a refused file leaves the variables alone and that a null name
// selects the default file.
TEST_F(StepConfig, HandWrittenFiles) {
  std::filesystem::copy_file(Fixture("example.stp"), dir_ + "example.stp");
  ASSERT_EQ(ConfigurationLoad(u"example.stp"), 1);
  EXPECT_EQ(Text("EXCELSheet"), "Tabelle1");
  EXPECT_EQ(Text("EXCELBeginCell"), "A2");
  EXPECT_EQ(TextAt("EXCELChnType", 0), "Date/Time");  // written "datum/zeit"
  EXPECT_EQ(TextAt("EXCELChnType", 1), "Numeric");    // in neither list
  EXPECT_EQ(Long("EXCELColName"), 1);
  EXPECT_EQ(Long("EXCELColUnit"), 2);
  EXPECT_EQ(Long("EXCELColAuthor"), 0);  // 70000
  EXPECT_EQ(Long("EXCELColTitle"), 0);   // -1
  EXPECT_EQ(LongAt("EXCELColAddReal", 1), 8);
  // The list element reads as 0, not as a leftover from elsewhere.
  EXPECT_EQ(LongAt("EXCELColAddReal", 2), 0);
  EXPECT_EQ(Long("EXCELChnCount"), 2);
  EXPECT_EQ(TextAt("EXCELDecSep", 0), ".");  // empty in the file
  EXPECT_EQ(TextAt("EXCELDecExp", 0), "e");  // empty in the file
  EXPECT_EQ(TextAt("EXCELDecExp", 1), "E");
  EXPECT_EQ(Text("EXCELExpSheetChn"), "Vorlan");
  EXPECT_EQ(LongAt("EXCELExpChn", 1), 5);
  // Another schema: refused, nothing changed.
  std::filesystem::copy_file(Fixture("otherschema.stp"), dir_ + "otherschema.stp");
  // A marker value: if the refused file were read even in part, "vorher" would be overwritten.
  VariableSet("EXCELSheet", "vorher");
  ToConfigShell shell;
  EXPECT_EQ(shell.Open(u"otherschema.stp"), 22);
  EXPECT_EQ(Text("EXCELSheet"), "vorher");
  // No file at all, and the default file.
  EXPECT_EQ(shell.Open(nullptr), 62);
  std::filesystem::copy_file(Fixture("example.stp"), dir_ + "exceldef.stp");
  // Set again so that "Tabelle1" can only come from the default file, not from the first load.
  VariableSet("EXCELSheet", "vorher");
  EXPECT_EQ(ConfigurationLoad(nullptr), 1);
  EXPECT_EQ(Text("EXCELSheet"), "Tabelle1");
  EXPECT_EQ(Text("EXCELConfigFile"), "exceldef.stp");
}

// Without the model a save must stop before writing: the code 62 comes back, reached is still 0
// and no output file appears.
TEST_F(StepConfig, MissingModel) {
  std::filesystem::remove(dir_ + "xlsfilter.exp");
  int32_t reached = 0;
  ToConfigShell shell;
  EXPECT_EQ(shell.Save(u"x.stp", &reached), 62);
  EXPECT_EQ(reached, 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "x.stp"));
}

}  // namespace
