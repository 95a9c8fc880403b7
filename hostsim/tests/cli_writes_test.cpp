// Every writer the command-line host drives, on every kind of target a
// user may name: the file is replaced whole or not at all, a refused
// target is left as it was, and no temporary file stays behind.
#include "clirun.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>

namespace {

using clirun::Bin;
using clirun::Folder;
using clirun::Result;

constexpr int kBits = sizeof(void*) == 4 ? 32 : 64;
constexpr char kOld[] = "old target\n";
constexpr char kNotRegular[] = "not a regular file: devices, FIFOs and sockets are not written";

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Samples(const std::string& name) {
  return clirun::Absolute(hostsim::testdirs::BinDir() + "/../samples/" + name);
}

// The names in a folder, without the host's own output files.
std::set<std::string> Entries(const std::string& dir) {
  std::set<std::string> names;
  std::error_code ignored;
  for (const auto& e : std::filesystem::directory_iterator(dir, ignored)) {
    const std::string n = e.path().filename().string();
    if (n != ".stdout" && n != ".stderr") names.insert(n);
  }
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// A writer: the command line that writes TARGET, and the words of its
// failure for a target it refuses and for one the disk cannot take.
struct Writer {
  const char* name;
  int bits;  // 0: both builds, else the build its plug-in exists in
  std::function<std::vector<std::string>(const Folder&, const std::string& target)> args;
  int doneCode;  // the exit code of a run that wrote its file
  int failCode;
  std::function<std::string(const std::string& target, const std::string& reason)> refused, full;
  const char* targetName = "target";  // a name the writer keeps as it is
};

std::string HostWords(const std::string& target, const std::string& reason) {
  return "cannot write " + target + ": " + reason;
}

std::string Rpc3Refused(const std::string& target, const std::string&) {
  return "Die Datei " + target + " kann nicht ge\xc3\xb6" "ffnet oder angelegt werden.";
}

std::string Rpc3Full(const std::string& target, const std::string&) {
  return "Fehler beim Schreiben der Datei " + target + ".";
}

// The Excel export reports its failures in its status words; the host
// names the file it did not write.
std::string XlsWords(const std::string& target, const std::string&) { return "nothing written to " + target; }

std::vector<Writer> Writers() {
  const std::string mini = Bin("miniinstance.so");
  const std::string pass = Bin("passblocks.so");
  auto import = [mini](const char* option) {
    return [mini, option](const Folder& f, const std::string& t) {
      return std::vector<std::string>{"import", mini, f.Write("data.min", "x"), option, t};
    };
  };
  auto diagram = [pass](const char* option) {
    return [pass, option](const Folder&, const std::string& t) {
      return std::vector<std::string>{"diagram", pass, Samples("pass.diagram"), option, t};
    };
  };
  // The test plug-in's import reports an error message on every load.
  return {
      {"import --csv", 0, import("--csv"), 2, 3, HostWords, HostWords},
      {"import --json", 0, import("--json"), 2, 3, HostWords, HostWords},
      {"diagram --csv", 0, diagram("--csv"), 0, 3, HostWords, HostWords},
      {"diagram --json", 0, diagram("--json"), 0, 3, HostWords, HostWords},
      {"diagram --save-layout", 0, diagram("--save-layout"), 0, 3, HostWords, HostWords},
      {"diagram --store-csv", 0,
       [pass](const Folder& f, const std::string& t) {
         return std::vector<std::string>{"diagram",    pass, Samples("pass.diagram"), "--from-csv",
                                         f.Write("in.csv", "a\nV\n1\n2\n3\n4\n"), "--store-csv", t};
       },
       0, 3, HostWords, HostWords},
      {"export rpc3filter.so", 32,
       [](const Folder&, const std::string& t) {
         return std::vector<std::string>{"export", Bin("rpc3filter.so"), t, "--from-csv", Samples("rpc3/sample.csv")};
       },
       0, 2, Rpc3Refused, Rpc3Full},
      {"export xlsfilter.so", 32,
       [](const Folder&, const std::string& t) {
         return std::vector<std::string>{"--no-options", "--set-var", "EXCELChnCount=2", "--set-var",
                                         "EXCELExpChn[1,1]=1", "--set-var", "EXCELExpChn[2,1]=2", "--set-var",
                                         "EXCELExpSheetChn=Daten", "export", Bin("xlsfilter.so"), t, "--from-csv",
                                         Samples("rpc3/sample.csv")};
       },
       0, 2, XlsWords, XlsWords, "target.xls"},
      {"diagram --sound-out", 64,
       [](const Folder&, const std::string& t) {
         return std::vector<std::string>{"diagram",    Bin("sounddrv.so"), Samples("sound.diagram"), "--sound-in",
                                         Samples("sound/tone.wav"), "--sound-out", t};
       },
       0, 3, HostWords, HostWords},
  };
}

// A kind of target: how it is made in the folder, and what the run must
// give and leave.
struct TargetKind {
  const char* what;
  // Makes the target `name` in `dir` and gives its path.
  std::function<std::string(const std::string& dir, const std::string& name)> make;
  bool done;            // the writer succeeds
  long long sizeLimit;  // 0: none, else the "disk" takes no more bytes per file
  const char* reason;   // the words of the refusal or failure
  const char* oldAfter;  // the bytes the target's file holds afterwards; null: none (or not a file)
};

std::vector<TargetKind> Kinds() {
  auto old = [](const std::string& dir, const std::string& name) {
    const std::string t = dir + "/" + name;
    std::ofstream(t, std::ios::binary) << kOld;
    return t;
  };
  std::vector<TargetKind> kinds = {
      {"a full disk over an old file", old, false, 8, "File too large", kOld},
      {"a full disk and a new name", [](const std::string& dir, const std::string& name) { return dir + "/" + name; }, false, 8,
       "File too large", nullptr},
      {"a read-only file",
       [old](const std::string& dir, const std::string& name) {
         std::string t = old(dir, name);
         chmod(t.c_str(), 0444);
         return t;
       },
       false, 0, "Permission denied", kOld},
      {"a folder without write permission",
       [old](const std::string& dir, const std::string& name) {
         std::string t = old(dir, name);
         chmod(dir.c_str(), 0555);
         return t;
       },
       false, 0, "Permission denied", kOld},
      {"a FIFO",
       [](const std::string& dir, const std::string& name) {
         std::string t = dir + "/" + name;
         mkfifo(t.c_str(), 0666);
         return t;
       },
       false, 0, kNotRegular, nullptr},
      {"a missing folder", [](const std::string& dir, const std::string& name) { return dir + "/no/such/" + name; }, false, 0,
       "No such file or directory", nullptr},
      {"a symbolic link to a file",
       [](const std::string& dir, const std::string& name) {
         std::ofstream(dir + "/real", std::ios::binary) << kOld;
         symlink("real", (dir + "/" + name).c_str());
         return dir + "/" + name;
       },
       true, 0, "", nullptr},
  };
  // As root a fault would replace the node itself: the FIFO row stands for
  // every device then.
  if (geteuid() != 0) {
    kinds.push_back({"/dev/null", [](const std::string&, const std::string&) { return std::string("/dev/null"); }, false, 0, kNotRegular,
                     nullptr});
  }
  return kinds;
}

}  // namespace

TEST(HostCliWrites, EveryWriterReplacesOnlyAWholeFileAndLeavesARefusedTargetAsItWas) {
  for (const Writer& w : Writers()) {
    if (w.bits != 0 && w.bits != kBits) continue;
    for (const TargetKind& k : Kinds()) {
      SCOPED_TRACE(std::string(w.name) + " on " + k.what);
      Folder f;
      const std::string dir = f.File("out");
      std::filesystem::create_directory(dir);
      const std::string target = k.make(dir, w.targetName);
      const mode_t modeBefore = ModeOf(target);
      const std::set<std::string> before = Entries(dir);
      Result r = f.Host(w.args(f, target), k.sizeLimit);
      chmod(dir.c_str(), 0755);
      const std::string said = r.out + r.err;
      if (k.done) {
        EXPECT_EQ(r.code, w.doneCode) << said;
        // The link stays a link; the file it names has the new contents.
        EXPECT_TRUE(S_ISLNK(ModeOf(target)));
        EXPECT_NE(clirun::ReadAll(dir + "/real"), kOld);
        EXPECT_FALSE(clirun::ReadAll(dir + "/real").empty());
        EXPECT_EQ(Entries(dir), before);
        continue;
      }
      EXPECT_EQ(r.code, w.failCode) << said;
      const std::string words = k.sizeLimit > 0 ? w.full(target, k.reason) : w.refused(target, k.reason);
      EXPECT_TRUE(Has(said, words)) << "expected: " << words << "\n" << said;
      if (k.oldAfter != nullptr) {
        EXPECT_EQ(clirun::ReadAll(target), k.oldAfter);
      }
      if (modeBefore != 0) {
        EXPECT_EQ(ModeOf(target), modeBefore);
      }
      // No temporary file stays beside the target.
      EXPECT_EQ(Entries(dir), before);
    }
  }
}

TEST(HostCliWrites, ARecordingOnAFullDiskEndsAndIsNotDone) {
  if (kBits != 32) GTEST_SKIP() << "the ISA drivers are 32-bit";
  const struct {
    const char* driver;
    const char* file;
    const char* reason;
  } cases[] = {
      {"dt282xdrv.so", "DT282X_000001.DAT", "File too large"},
      // The driver writes its file itself and says so in its own words,
      // never blaming the board.
      {"mec1000drv.so", "MEC000001.I16", "Kein Platz f\xc3\xbcr die Aufzeichnung."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.driver);
    Folder f;
    Result r = f.Host({"isa", Bin(c.driver), "--seconds", "1", "--out", f.path()}, 4096);
    EXPECT_EQ(r.code, 2) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, std::string("not done: cannot write ") + f.File(c.file) + ": " + c.reason)) << r.out;
    EXPECT_FALSE(Has(r.out, "berlauf")) << r.out;
  }
}
