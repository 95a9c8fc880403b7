// The command-line host as a user meets it, on the test plug-in: exit codes,
// the report, variables set for a run, and load errors in words.
#include "clirun.h"

#include <gtest/gtest.h>

namespace {

using clirun::Bin;
using clirun::Folder;
using clirun::Result;

// An empty part is found in every text. The tables below use this: an empty expectation leaves
// that stream unchecked.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// One run of a table: its exit code, and a part of what it printed to
// standard output and standard error.
struct Expected {
  // The order of the fields matters, because the rows below fill them by position.
  std::vector<std::string> args;
  int code;
  std::string inOut;
  std::string inErr;
};

void ExpectRun(const Folder& f, const Expected& e) {
  Result r = f.Host(e.args);
  // Both streams are printed when the code is wrong, as the cause may stand in either.
  EXPECT_EQ(r.code, e.code) << r.out << r.err;
  EXPECT_TRUE(Has(r.out, e.inOut)) << r.out;
  EXPECT_TRUE(Has(r.err, e.inErr)) << r.err;
}

// The rows show four codes: 0 for a run that worked, 1 for a wrong command line, 2 for a plug-in
// that ran without the wanted result, and 3 for a plug-in that cannot be used.
TEST(HostCli, ExitCodesTellWhetherTheRunWorked) {
  Folder f;
  const std::string mini = Bin("miniplugin.so");
  // The content is of no interest; the file only has to exist for the import to reach the plug-in.
  const std::string file = f.Write("data.min", "x");
  struct Case {
    const char* name;
    Expected run;
  } cases[] = {
      {"info", {{"info", mini}, 0, "codes 3 (load, save)", ""}},
      // The plug-in reports error message 1 on every load.
      {"import with an error message", {{"import", mini, file}, 2, "error [miniplugin 2/1]", ""}},
      {"export that writes nothing", {{"export", mini, f.File("out.min")}, 2, "nothing written to", ""}},
      {"missing file argument", {{"import", mini}, 1, "", "wrong number of arguments for import"}},
      {"unknown verb", {{"convert", mini, file}, 1, "", "unknown command convert"}},
      {"missing plug-in", {{"info", "nothere.so"}, 3, "", "cannot load nothere.so: no such file (error 126)"}},
      {"library without callback", {{"info", Bin("hostdata.so")}, 3, "",
       "is not a plug-in of this host: it exports no KelCallBack"}},
      {"malformed --set-var", {{"--set-var", "=1", "info", mini}, 1, "", "--set-var takes NAME=VALUE"}},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, since all rows fail at the same lines of ExpectRun.
    SCOPED_TRACE(c.name);
    ExpectRun(f, c.run);
  }
}

TEST(HostCli, ImportReportNamesFileThenPlugInThenDriverAndReadsTheStore) {
  Folder f;
  const std::string file = f.Write("data.min", "x");
  Result r = f.Host({"import", Bin("miniinstance.so"), file, "--rows", "2"});
  // rfind with start position 0 can match only at the beginning, so a result of 0 means the report
  // starts with these lines in this order. Text found further down would not do.
  EXPECT_EQ(r.out.rfind("file     " + file + "\nplug-in  " + Bin("miniinstance.so") +
                            "\ndriver   minidriver (load, save)\n",
                        0),
            0u)
      << r.out;
  // With --rows 2, two of the three values are listed and the dots stand for the third, while the
  // count and the range still cover all three.
  EXPECT_TRUE(Has(r.out, "values 3 min 1 max 42\n    1 1 ...\n")) << r.out;
  EXPECT_FALSE(Has(r.out, "file function result")) << r.out;
}

TEST(HostCli, AnotherArchitectureIsNamed) {
  Folder f;
  // An ELF header of the other class is enough for the system loader.
  std::string elf("\x7f" "ELF", 4);
  // The fifth byte of an ELF file is its class, 1 for 32 bits and 2 for 64. Choosing the opposite
  // of this build's pointer size makes the test work in both builds.
  elf += sizeof(void*) == 4 ? '\x02' : '\x01';
  // The two bytes stand for little-endian data and ELF version 1. With 57 zeros the file has 4 + 1
  // + 2 + 57 = 64 bytes, the length of a 64-bit ELF header.
  elf += std::string("\x01\x01", 2) + std::string(57, '\0');
  const std::string lib = f.Write("other.so", elf);
  Result r = f.Host({"info", lib});
  EXPECT_EQ(r.code, 3);
  EXPECT_TRUE(Has(r.err, "it is built for another architecture than this " +
                             std::string(sizeof(void*) == 4 ? "32" : "64") + "-bit host (error 193)"))
      << r.err;
  // The system loader's own words have to appear as well, beside the host's explanation.
  EXPECT_TRUE(Has(r.err, "wrong ELF class")) << r.err;
}

TEST(HostCli, SetVarReachesThePlugInsAccessorOrAHostVariable) {
  Folder f;
  const std::string mini = Bin("miniplugin.so");
  // The name decides where a setting goes: one the plug-in knows reaches its accessor, another
  // plain name becomes a host variable. An unknown name with an index can be neither and is
  // refused.
  const Expected cases[] = {
      {{"--set-var", "MiniLong=7", "get", mini, "MiniLong"}, 0, "variable MiniLong = 7\nMiniLong = 7\n", ""},
      {{"--set-var", "MiniText[2,0]=zwei", "get", mini, "MiniText", "2", "0"}, 0, "MiniText[2,0] = zwei\n", ""},
      {{"--set-var", "Pruefer=Anna", "info", mini}, 0, "host variable Pruefer = Anna\n", ""},
      // A setting the plug-in or the host cannot take is a usage mistake.
      {{"--set-var", "Pruefer[1,1]=Anna", "info", mini}, 1, "", "the plug-in has no variable Pruefer"},
      {{"--set-var", "MiniText[4,0]=vier", "info", mini}, 1, "", "row 4 outside 1..3"},
  };
  for (const Expected& c : cases) {
    // args[1] is the NAME=VALUE text, which names the row; a new row therefore has to begin with
    // --set-var.
    SCOPED_TRACE(c.args[1]);
    ExpectRun(f, c);
  }
}

TEST(HostCli, RefusedVariableAccessSaysWhyAndPrintsNoHalfLine) {
  Folder f;
  const std::string mini = Bin("miniplugin.so");
  Result unknown = f.Host({"get", mini, "NoSuch"});
  EXPECT_EQ(unknown.code, 3);
  // Nothing at all may be on standard output, so the name must not be printed before the value has
  // been read.
  EXPECT_EQ(unknown.out, "");
  EXPECT_TRUE(Has(unknown.err, "no variable NoSuch")) << unknown.err;

  // MiniText has rows 1 to 3, so row 4 is the first one beyond the end. Reading it ends with code
  // 3, while setting it through --set-var in the test above ends with code 1.
  Result outside = f.Host({"get", mini, "MiniText", "4", "0"});
  EXPECT_EQ(outside.code, 3);
  EXPECT_EQ(outside.out, "");
  EXPECT_TRUE(Has(outside.err, "variable MiniText[4,0]: accessor refused get (row 4 outside 1..3)")) << outside.err;
}

TEST(HostCli, InfoShowsShapesAndDriverCodesInWords) {
  Folder f;
  Result r = f.Host({"info", Bin("miniplugin.so")});
  EXPECT_EQ(r.code, 0);
  // The report is expected to put type and shape into words; the two variables cover a single
  // value and a vector.
  EXPECT_TRUE(Has(r.out, "\"MiniLong\" id 0x100001: long, single value,")) << r.out;
  EXPECT_TRUE(Has(r.out, "\"MiniText\" id 0x100002: string, vector of 3,")) << r.out;
}

TEST(HostCli, AFileThatCannotBeWrittenNamesTheReason) {
  Folder f;
  const std::string file = f.Write("data.min", "x");
  // The folder no/such is not there, so opening the CSV file fails.
  Result r = f.Host({"import", Bin("miniplugin.so"), file, "--csv", f.File("no/such/folder.csv")});
  // An import with this plug-in otherwise ends with code 2, as the first table shows; the failed
  // CSV file has to turn that into 3.
  EXPECT_EQ(r.code, 3);
  EXPECT_TRUE(Has(r.err, "cannot write " + f.File("no/such/folder.csv") + ": No such file or directory")) << r.err;
}

}  // namespace
