// The command-line host with the file filters: each format imports with its
// options, variables set for the run reach the import, an RPC III file is
// exported, and the exit code and the report say whether it worked.
#include "clirun.h"

#include <gtest/gtest.h>
#include <kel_shared_data.h>

#include <cstdlib>

namespace {

using clirun::Bin;
using clirun::Folder;
using clirun::Result;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Shared(const std::string& format, const std::string& file) {
  return clirun::Absolute(hostsim::testdirs::SharedTestData(format) + "/" + file);
}

std::string Sample() { return clirun::Absolute(hostsim::testdirs::BinDir() + "/../samples/rpc3/sample.rsp"); }

// Files written by other programs lie beside the repository; under CI their
// absence is a failure, else the test is skipped.
bool Missing(const std::string& file, bool* skipped) {
  // *skipped is set to true but not reset here, so one flag can gather the result of several
  // calls.
  if (std::filesystem::exists(file)) return false;
  const char* ci = std::getenv("CI");
  if (ci != nullptr && std::string(ci) == "true") ADD_FAILURE() << "missing " << file;
  *skipped = true;
  return true;
}

TEST(HostCliFilters, EachFormatImportsWithItsOptionsAndExitsZero) {
  Folder f;
  // firstChannel is a part the report must contain, not a whole report. Some rows give a full
  // channel line, others only its end or the number of channels.
  struct Case {
    const char* plugin;
    std::string file;
    std::string firstChannel;
  } cases[] = {
      {"rpc3filter.so", Sample(), "  1 \"Zeitkanal\" unit \"s\" comment \"Generierter Zeitkanal\" values 4096 min 0 max 8.19\n"},
      {"rpc3filter.so", Shared("rpc3", "galuszkm_test1.rsp"), "values 2048 min 0 max 8.188\n"},
      {"dbfimport.so", Shared("dbf", "people.dbf"), "  1 \"BIRTHDATE\" unit \"\" comment \"DBF-Feldnumber: 2\" values 2"},
      {"teacimport.so", Shared("teac", "test_slice_output_taffmat.dat"),
       "  2 \"CH1_LX-10_DC100K\" unit \"V\" comment \"Sample recordings for unit_testing taffmat.py\" values 1000 "
       "min -1.41024 max 1.41096\n"},
      {"difimport.so", Shared("dif", "write.dif"), "channels 4\n"},
      {"mmeimport.so", Shared("mme", "synthetic_utf8/test.mme"),
       "  2 \"11HEADCG0000ACXP\" unit \"g\" comment \"Kopf-Schwerpunkt Beschleunigung X\" values 20 min 0 max 42\n"},
  };
  bool skipped = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // A missing file passes over its own row only; the other formats are still tried.
    if (Missing(c.file, &skipped)) continue;
    Result r = f.Host({"--dialog-log", "import", Bin(c.plugin), c.file});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, c.firstChannel)) << r.out;
    // An import could end with code 0 and still report no channels, so this is checked on its own.
    EXPECT_FALSE(Has(r.out, "channels 0")) << r.out;
  }
  // Asked after the loop, so that one missing file does not keep the files that exist from being
  // tested.
  KEL_NEED_SHARED_DATA(!skipped, "the test files written by other programs");
}

// A DIF table whose first tuple holds the channel names.
const char kNamedDif[] =
    "TABLE\r\n0,1\r\n\"x\"\r\nVECTORS\r\n0,2\r\n\"\"\r\nTUPLES\r\n0,3\r\n\"\"\r\nDATA\r\n0,0\r\n\"\"\r\n"
    "-1,0\r\nBOT\r\n1,0\r\n\"Kraft\"\r\n1,0\r\n\"Weg\"\r\n"
    "-1,0\r\nBOT\r\n0,1.5\r\nV\r\n0,2\r\nV\r\n"
    "-1,0\r\nBOT\r\n0,3\r\nV\r\n0,4\r\nV\r\n-1,0\r\nEOD\r\n";

TEST(HostCliFilters, TheOptionsStepRunsBeforeTheLoadAndIsAnsweredByScriptVariablesOrEnter) {
  Folder f;
  // The table has three tuples: the names Kraft and Weg, then 1.5 and 2, then 3 and 4. Read with a
  // names row, the first channel is Kraft with 2 values from 1.5 to 3; without it, the column has
  // 3 values and the first one is the text "Kraft".
  const std::string dif = f.Write("named.dif", kNamedDif);
  // The script answers dialog 102 by setting control 1003 to 1 and confirming. The row with
  // DifChanelN=1 expects the same channel, which ties the dialog setting to the variable.
  const std::string names = f.Write("names.script", "dialog 102\nset 1003 1\nok\n");
  // Cancelling the options must stop the run before anything is stored, with exit code 2 and not
  // 0.
  const std::string cancel = f.Write("cancel.script", "dialog 102\ncancel\n");
  const std::string named = "  1 \"Kraft\" unit \" \" comment \"DIF-Import aus " + dif + "\" values 2 min 1.5 max 3\n";
  struct Case {
    const char* name;
    std::vector<std::string> options;
    int code;
    std::string inOut;
  } cases[] = {
      // Enter confirms the dialog as it opens: no names row, the first tuple is text.
      {"confirmed", {}, 0, "  1 \"Spalte_1\" unit \" \" comment \"DIF-Import aus " + dif + "\" values 3\n    \"Kraft\""},
      {"script", {"--dialog-script", names}, 0, named},
      {"variables without the dialog", {"--no-options", "--set-var", "DifChanelN=1"}, 0, named},
      {"cancelled", {"--dialog-script", cancel}, 2, "load options cancelled\nnot done: nothing stored\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.options;
    // The verb, the plug-in and the file follow the options of the row, so each row lists only
    // what differs.
    for (const std::string& a : {std::string("import"), Bin("difimport.so"), dif}) args.push_back(a);
    Result r = f.Host(args);
    EXPECT_EQ(r.code, c.code) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, c.inOut)) << r.out;
  }
}

TEST(HostCliFilters, AVariableSetForTheRunReachesTheImport) {
  Folder f;
  const std::string file = Shared("teac", "test_slice_output_taffmat.dat");
  bool skipped = false;
  // The whole test rests on this one file, so its absence is dealt with before the first run.
  KEL_NEED_SHARED_DATA(!Missing(file, &skipped), file);
  // Reduced loading: the first value of each of 100 blocks of 10 samples.
  Result r = f.Host({"--no-options", "--set-var", "TEACReduceFlag=1", "--set-var", "TEACRedLength=10", "--set-var",
                     "TEACRedNumber=100", "--set-var", "TEACRedEnd=999", "import", Bin("teacimport.so"), file});
  // 100 blocks of 10 samples match the 1000 values that the full import of this file reports in
  // the first test.
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_TRUE(Has(r.out, "variable TEACReduceFlag = 1\n")) << r.out;

  // Without the number of blocks the channels stay empty: nothing stored.
  Result empty = f.Host({"--no-options", "--set-var", "TEACReduceFlag=1", "import", Bin("teacimport.so"), file});
  // This run sets the reduce flag but no block count. The channels exist but hold no values, and
  // that counts as nothing stored.
  EXPECT_EQ(empty.code, 2) << empty.out << empty.err;
  EXPECT_TRUE(Has(empty.out, "values 0 min NoValue max NoValue\n")) << empty.out;
  EXPECT_TRUE(Has(empty.out, "\nnot done: nothing stored\n")) << empty.out;
  // Back to the first run: 100 values remain of 1000. Their range, -1.39072 to 1.39144, lies
  // inside the full range of -1.41024 to 1.41096, as the extreme samples are not among those kept.
  EXPECT_TRUE(Has(r.out, "\"CH1_LX-10_DC100K\" unit \"V\" comment \"Sample recordings for unit_testing taffmat.py\" "
                         "values 100 min -1.39072 max 1.39144\n    0.23672 1.19464 "))
      << r.out;
}

TEST(HostCliFilters, AnInterruptedLoadIsNotASuccess) {
  Folder f;
  // The sample has 4096 rows per channel, so the expected stop after 2048 rows falls halfway
  // through the load.
  Result r = f.Host({"--break-after", "2", "import", Bin("rpc3filter.so"), Sample()});
  EXPECT_EQ(r.code, 2) << r.out << r.err;
  // The report must tell how far the load came; rows already read do not turn the run into a
  // success.
  EXPECT_TRUE(Has(r.out, "\nnot done: interrupted after 2048 rows\n")) << r.out;
}

TEST(HostCliFilters, AnImportThatStoresNothingShowsThePlugInsDebugOutput) {
  Folder f;
  // The expected debug text complains about the file extension, so the name data.txt matters here.
  const std::string file = f.Write("data.txt", "not a measurement");
  Result r = f.Host({"import", Bin("ncodeimport.so"), file});
  EXPECT_EQ(r.code, 2) << r.out << r.err;
  EXPECT_TRUE(Has(r.out, "nothing stored\n")) << r.out;
  EXPECT_FALSE(Has(r.out, "data set")) << r.out;
  // The plug-in's debug output is expected on standard error, apart from the report on standard
  // output.
  EXPECT_TRUE(Has(r.err, "debug: Unbekannte File-Extension")) << r.err;
}

TEST(HostCliFilters, ExportRunsTheSaveOptionsAndWritesAnRpc3File) {
  Folder f;
  // This import supplies the CSV file that both exports below read.
  Result import = f.Host({"import", Bin("rpc3filter.so"), Sample(), "--csv", "sample.csv"});
  // ASSERT ends the test here, since without the CSV file the later runs would fail for a reason
  // of their own.
  ASSERT_EQ(import.code, 0) << import.out << import.err;
  Result r = f.Host({"--dialog-log", "export", Bin("rpc3filter.so"), "copy.rsp", "--from-csv", "sample.csv"});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  // The dialog log is the proof that the save options ran and were confirmed before the file was
  // written.
  EXPECT_TRUE(Has(r.out, "dialog 101 \"Zeitkanal\" -> IDOK")) << r.out;
  EXPECT_TRUE(Has(r.out, "wrote copy.rsp (29184 bytes)\n")) << r.out;
  // Reading the copy back shows that its content is usable: the fourth channel still has its name,
  // unit and 4096 values.
  Result back = f.Host({"import", Bin("rpc3filter.so"), "copy.rsp"});
  EXPECT_EQ(back.code, 0) << back.out << back.err;
  EXPECT_TRUE(Has(back.out, "  4 \"Displacement\" unit \"mm\" comment \"Displacement\" values 4096 ")) << back.out;

  // The same CSV file is used with a driver that only loads, so the refusal comes from the
  // driver's abilities and not from the input.
  Result refused = f.Host({"export", Bin("dbfimport.so"), "copy.dbf", "--from-csv", "sample.csv"});
  EXPECT_EQ(refused.code, 3);
  EXPECT_TRUE(Has(refused.err, "file driver dBaseDriver does not save files (it offers load, load options)"))
      << refused.err;
  // A refused export must not leave a file behind, not even an empty one.
  EXPECT_FALSE(std::filesystem::exists(f.File("copy.dbf")));
}

}  // namespace
