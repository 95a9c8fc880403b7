#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <windows.h>
#include <winplat/hooks.h>

#include <climits>
#include <string>

#include "testutil.h"

namespace {

// root/Data/SubDir/File.TXT, root/amb/{Foo.txt,FOO.txt}, root/Müller/x.dat
class PathTree : public testing::Test {
 protected:
  void SetUp() override {
    mkdir((tmp / "Data").c_str(), 0755);
    mkdir((tmp / "Data/SubDir").c_str(), 0755);
    WriteFileBytes(tmp / "Data/SubDir/File.TXT", "content");
    mkdir((tmp / "amb").c_str(), 0755);
    WriteFileBytes(tmp / "amb/Foo.txt", "1");
    WriteFileBytes(tmp / "amb/FOO.txt", "2");
    mkdir((tmp / "M\xC3\xBCller").c_str(), 0755);  // UTF-8 on disk
    WriteFileBytes(tmp / "M\xC3\xBCller/x.dat", "x");
  }
  void TearDown() override { winplat::SetDriveRoot('D', ""); }
  TempDir tmp;
};

}  // namespace

TEST_F(PathTree, ResolvesSeparatorsDrivesAndCase) {
  const std::string& r = tmp.path();
  const struct {
    std::string windows;
    std::string host;
  } cases[] = {
      {r + "/Data/SubDir/File.TXT", r + "/Data/SubDir/File.TXT"},
      {r + "\\DATA\\subdir\\file.txt", r + "/Data/SubDir/File.TXT"},
      {WindowsPath(r) + "\\data\\SUBDIR\\FILE.txt", r + "/Data/SubDir/File.TXT"},
      {r + "\\data\\subdir\\", r + "/Data/SubDir/"},
      {r + "\\data\\\\subdir\\.\\file.txt", r + "/Data/SubDir/./File.TXT"},
      // a new file in a folder found without regard to case
      {r + "\\data\\subdir\\New.txt", r + "/Data/SubDir/New.txt"},
      // from the first component that matches nothing on, the rest stays
      {r + "\\nope\\SubDir\\file.txt", r + "/nope/SubDir/file.txt"},
      // two names that differ only in case: only the exact one is taken
      {r + "\\amb\\foo.txt", r + "/amb/foo.txt"},
      {r + "\\amb\\FOO.txt", r + "/amb/FOO.txt"},
      // a Windows-1252 name matches its UTF-8 form in any case
      {r + "\\m\xFCller\\X.DAT", r + "/M\xC3\xBCller/x.dat"},
      {r + "\\M\xDCLLER\\x.dat", r + "/M\xC3\xBCller/x.dat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.windows);
    EXPECT_EQ(winplat::ResolvePath(c.windows.c_str()), c.host);
  }
}

TEST_F(PathTree, DriveRootsAndDriveRelativePaths) {
  const std::string& r = tmp.path();
  winplat::SetDriveRoot('d', r);
  EXPECT_EQ(winplat::ResolvePath("D:\\data\\subdir\\file.txt"), r + "/Data/SubDir/File.TXT");
  EXPECT_EQ(winplat::ResolvePath("d:/DATA"), r + "/Data");
  EXPECT_EQ(winplat::ResolvePath("D:data"), r + "/Data");
  EXPECT_EQ(winplat::ResolvePath("D:"), r);
  // Without a root a drive is dropped; "C:name" is relative.
  EXPECT_EQ(winplat::ResolvePath("C:\\"), "/");
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(r.c_str()), 0);
  std::string relative = winplat::ResolvePath("C:data\\subdir\\file.txt");
  std::string plain = winplat::ResolvePath("DATA\\SubDir");
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(relative, "Data/SubDir/File.TXT");
  EXPECT_EQ(plain, "Data/SubDir");
}

TEST_F(PathTree, FileFunctionsUseTheResolution) {
  std::string mixed = WindowsPath(tmp.path()) + "\\DATA\\subdir\\file.txt";
  HANDLE h = CreateFileA(mixed.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char buf[16] = {};
  DWORD n = 0;
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "content");
  CloseHandle(h);
  EXPECT_EQ(GetFileAttributesA((WindowsPath(tmp.path()) + "\\data").c_str()),
            static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  FILE* f = _fsopen(mixed.c_str(), "rb", _SH_DENYNO);
  ASSERT_NE(f, nullptr);
  fclose(f);
}

TEST(SplitPath, SplitsIntoDriveDirectoryNameAndExtension) {
  const struct {
    const char* path;
    const char* drive;
    const char* dir;
    const char* fname;
    const char* ext;
  } cases[] = {
      {"C:\\data\\run.1\\test.rsp", "C:", "\\data\\run.1\\", "test", ".rsp"},
      {"d:/x/y.tar.gz", "d:", "/x/", "y.tar", ".gz"},
      {"C:name.dat", "C:", "", "name", ".dat"},
      {"\\dir/mixed\\file", "", "\\dir/mixed\\", "file", ""},
      {"noext", "", "", "noext", ""},
      {".hidden", "", "", "", ".hidden"},
      {"dir\\", "", "dir\\", "", ""},
      {"", "", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
    _splitpath(c.path, drive, dir, fname, ext);
    EXPECT_STREQ(drive, c.drive);
    EXPECT_STREQ(dir, c.dir);
    EXPECT_STREQ(fname, c.fname);
    EXPECT_STREQ(ext, c.ext);
    // Any part may be left out.
    char only[_MAX_FNAME];
    _splitpath(c.path, nullptr, nullptr, only, nullptr);
    EXPECT_STREQ(only, c.fname);
  }
}

TEST(SplitPath, MakePathJoinsParts) {
  const struct {
    const char* drive;
    const char* dir;
    const char* fname;
    const char* ext;
    const char* path;
  } cases[] = {
      {"C:", "\\data", "test", "rsp", "C:\\data\\test.rsp"},
      {"c", "\\data\\", "test", ".rsp", "c:\\data\\test.rsp"},
      {"", "x/", "y", "", "x/y"},
      {nullptr, nullptr, "name", nullptr, "name"},
  };
  for (const auto& c : cases) {
    char path[MAX_PATH];
    _makepath(path, c.drive, c.dir, c.fname, c.ext);
    EXPECT_STREQ(path, c.path);
  }
  // A result longer than MAX_PATH is cut, never written past it.
  std::string longName(400, 'a');
  char path[MAX_PATH + 8];
  memset(path, 'Z', sizeof path);
  _makepath(path, "C:", "\\d", longName.c_str(), "txt");
  EXPECT_EQ(strlen(path), static_cast<size_t>(MAX_PATH - 1));
  EXPECT_EQ(path[MAX_PATH], 'Z');
}
