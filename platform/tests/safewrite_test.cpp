#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <windows.h>
#include <winplat/safewrite.h>

#include <set>
#include <string>

#include "testutil.h"

namespace {

std::set<std::string> Entries(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.insert(n);
    }
    closedir(d);
  }
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// Writes "new contents" through the safe write and commits; the error
// and its words when a step fails.
struct Outcome {
  bool done;
  DWORD error;
  std::string reason;
};
Outcome WriteNew(const std::string& target) {
  SafeWriteFile f(target, SafeWritePath::kHost);
  if (!f.IsOpen()) return {false, GetLastError(), SafeWriteReason()};
  if (!f.Write("new contents", 12) || !f.Commit()) return {false, GetLastError(), SafeWriteReason()};
  return {true, ERROR_SUCCESS, ""};
}

}  // namespace

TEST(SafeWrite, EachKindOfTargetIsReplacedWholeOrRefusedLeavingItAsItWas) {
  const struct {
    const char* what;
    void (*make)(const TempDir&);  // makes "dir/t" (and what it needs)
    bool done;
    DWORD error;
    const char* reason;
    const char* bytesAfter;  // of the file "t" names; null: not a file then
  } cases[] = {
      {"a new name", [](const TempDir&) {}, true, ERROR_SUCCESS, "", "new contents"},
      {"a regular file", [](const TempDir& d) { WriteFileBytes(d / "t", "old"); }, true, ERROR_SUCCESS, "",
       "new contents"},
      {"a read-only file", [](const TempDir& d) {
         WriteFileBytes(d / "t", "old");
         chmod((d / "t").c_str(), 0444);
       },
       false, ERROR_ACCESS_DENIED, "Permission denied", "old"},
      {"a FIFO", [](const TempDir& d) { mkfifo((d / "t").c_str(), 0666); }, false, ERROR_ACCESS_DENIED,
       "not a regular file: devices, FIFOs and sockets are not written", nullptr},
      {"a folder", [](const TempDir& d) { mkdir((d / "t").c_str(), 0777); }, false, ERROR_ACCESS_DENIED,
       "Is a directory", nullptr},
      {"a symbolic link to a file", [](const TempDir& d) {
         WriteFileBytes(d / "real", "old");
         symlink("real", (d / "t").c_str());
       },
       true, ERROR_SUCCESS, "", "new contents"},
      {"a symbolic link to a FIFO", [](const TempDir& d) {
         mkfifo((d / "fifo").c_str(), 0666);
         symlink("fifo", (d / "t").c_str());
       },
       false, ERROR_ACCESS_DENIED, "not a regular file: devices, FIFOs and sockets are not written", nullptr},
      {"a dangling symbolic link", [](const TempDir& d) { symlink("made", (d / "t").c_str()); }, true,
       ERROR_SUCCESS, "", "new contents"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    c.make(dir);
    const std::set<std::string> before = Entries(dir.path());
    const mode_t modeBefore = ModeOf(dir / "t");
    Outcome o = WriteNew(dir / "t");
    EXPECT_EQ(o.done, c.done);
    EXPECT_EQ(o.error, c.error);
    EXPECT_EQ(o.reason, c.reason);
    if (c.bytesAfter != nullptr) {
      EXPECT_EQ(ReadFileBytes(dir / "t"), c.bytesAfter);
    }
    // The name keeps its kind (a link stays a link, a FIFO a FIFO), a
    // refused target its mode, and no temporary file stays.
    if (modeBefore != 0) {
      EXPECT_EQ(ModeOf(dir / "t") & S_IFMT, modeBefore & S_IFMT);
    }
    if (!c.done) {
      EXPECT_EQ(ModeOf(dir / "t"), modeBefore);
    }
    std::set<std::string> after = Entries(dir.path());
    if (modeBefore == 0 && c.done) after.erase("t");
    if (std::string(c.what) == "a dangling symbolic link") after.erase("made");
    EXPECT_EQ(after, before);
  }
}

TEST(SafeWrite, KeepsTheModeOfTheFileItReplaces) {
  TempDir dir;
  WriteFileBytes(dir / "t", "old");
  chmod((dir / "t").c_str(), 0640);
  ASSERT_TRUE(WriteNew(dir / "t").done);
  EXPECT_EQ(ModeOf(dir / "t") & 07777, 0640u);
  const mode_t mask = umask(022);
  ASSERT_TRUE(WriteNew(dir / "fresh").done);
  umask(mask);
  EXPECT_EQ(ModeOf(dir / "fresh") & 07777, 0644u);
}

TEST(SafeWrite, RefusesAFolderWithoutWritePermissionAndAMissingFolder) {
  TempDir dir;
  mkdir((dir / "ro").c_str(), 0777);
  WriteFileBytes(dir / "ro/t", "old");
  chmod((dir / "ro").c_str(), 0555);
  Outcome o = WriteNew(dir / "ro/t");
  EXPECT_FALSE(o.done);
  EXPECT_EQ(o.error, DWORD{ERROR_ACCESS_DENIED});
  EXPECT_EQ(o.reason, "Permission denied");
  chmod((dir / "ro").c_str(), 0777);
  EXPECT_EQ(ReadFileBytes(dir / "ro/t"), "old");
  EXPECT_EQ(Entries(dir / "ro"), std::set<std::string>{"t"});

  o = WriteNew(dir / "no/such/t");
  EXPECT_FALSE(o.done);
  EXPECT_EQ(o.error, DWORD{ERROR_PATH_NOT_FOUND});
  EXPECT_EQ(o.reason, "No such file or directory");
}

TEST(SafeWrite, RefusesADeviceWhenNotRoot) {
  // As root a fault here would replace the node: the FIFO rows stand for
  // every non-regular target then.
  if (geteuid() == 0) GTEST_SKIP() << "runs as root: /dev/null is not tried";
  Outcome o = WriteNew("/dev/null");
  EXPECT_FALSE(o.done);
  EXPECT_EQ(o.reason, "not a regular file: devices, FIFOs and sockets are not written");
  EXPECT_TRUE(S_ISCHR(ModeOf("/dev/null")));
}

TEST(SafeWrite, AFullDiskLeavesTheOldTargetWholeAndNoTemporaryFile) {
  TempDir dir;
  WriteFileBytes(dir / "t", "old target");
  // A file-size limit stands for the full disk; its signal is ignored so
  // that the write fails as on a full disk.
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  struct sigaction ignore = {}, before;
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &before);
  struct rlimit small = old;
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  bool began, wrote, committed;
  DWORD error;
  std::string reason;
  {
    SafeWriteFile f(dir / "t", SafeWritePath::kHost);
    began = f.IsOpen();
    const std::string block(3000, 'x');
    wrote = f.Write(block.data(), 3000) && f.Write(block.data(), 3000);
    committed = f.Commit();
    error = GetLastError();
    reason = SafeWriteReason();
  }
  setrlimit(RLIMIT_FSIZE, &old);
  sigaction(SIGXFSZ, &before, nullptr);
  EXPECT_TRUE(began);
  EXPECT_FALSE(wrote);
  EXPECT_FALSE(committed);
  EXPECT_EQ(error, DWORD{ERROR_DISK_FULL});
  EXPECT_EQ(reason, "File too large");
  EXPECT_EQ(ReadFileBytes(dir / "t"), "old target");
  EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"t"});
}

TEST(SafeWrite, TheTemporaryFileIsNamedForItsTargetAndGoesWithAnAbandonOrAClose) {
  TempDir dir;
  WriteFileBytes(dir / "out.csv", "old");
  HANDLE h = SafeWriteBeginHostPath((dir / "out.csv").c_str());
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char name[MAX_PATH];
  DWORD n = SafeWriteTempName(h, name, sizeof name);
  ASSERT_GT(n, 0u);
  const std::string temp(name, n);
  EXPECT_EQ(temp.substr(0, temp.size() - 6), dir / "out.csv.incomplete-");
  EXPECT_EQ(SafeWriteTempName(h, name, 4), n + 1);  // the size it needs
  EXPECT_EQ(Entries(dir.path()).size(), 2u);
  SafeWriteAbandon(h);
  EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"out.csv"});

  h = SafeWriteBeginHostPath((dir / "out.csv").c_str());
  DWORD done;
  WriteFile(h, "partial", 7, &done, nullptr);
  CloseHandle(h);
  EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"out.csv"});
  EXPECT_EQ(ReadFileBytes(dir / "out.csv"), "old");
}

TEST(SafeWrite, AWriterThatOpensTheTemporaryFileByNameIsCommittedToo) {
  TempDir dir;
  WriteFileBytes(dir / "t.txt", "old");
  SafeWriteFile f((dir / "t.txt").c_str());
  ASSERT_TRUE(f.IsOpen());
  FILE* text = _fsopen(f.TempName().c_str(), "w", _SH_DENYWR);
  ASSERT_NE(text, nullptr);
  fputs("line\n", text);
  ASSERT_EQ(fclose(text), 0);
  ASSERT_TRUE(f.Commit());
  EXPECT_EQ(ReadFileBytes(dir / "t.txt"), "line\r\n");
}

TEST(SafeWrite, ACaughtSignalRemovesTheTemporaryFilesAndEndsTheProcessAsBefore) {
  TempDir dir;
  WriteFileBytes(dir / "t", "old");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SafeWriteCleanOnSignals();
    HANDLE h = SafeWriteBeginHostPath((dir / "t").c_str());
    DWORD done;
    WriteFile(h, "half", 4, &done, nullptr);
    raise(SIGTERM);
    _exit(0);  // not reached
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"t"});
  EXPECT_EQ(ReadFileBytes(dir / "t"), "old");
}
