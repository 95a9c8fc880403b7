// CFile and CStdioFile over the platform's files.
#include <afx.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs CFile and CStdioFile against real files in a folder of the temp directory that SetUp makes
// for each test and TearDown removes. The helpers Write and Read go through standard streams in
// binary mode, so a test can prepare or inspect the exact bytes without the classes it checks.
// Lines goes the other way and collects what CStdioFile makes of a file. The tests share nothing
// but the path in dir_, which is valid only once SetUp has run.
class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name in the path keeps the tests of one run out of each other's folders.
    dir_ = fs::temp_directory_path() / ("winmfc_file_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                        "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a run that ended before TearDown may have left; a folder that does not exist is
    // no error here.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& bytes) {
    // Binary mode keeps "\r\n" and a lone "\n" as given. The temporary stream closes at the end of
    // this statement, so the bytes are in the file before the path is returned.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return (dir_ / name).string();
  }
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> Lines(const std::string& path) {
    CStdioFile f;
    EXPECT_TRUE(f.Open(path.c_str(), CFile::modeRead | CFile::typeText));
    std::vector<std::string> lines;
    CString line;
    while (f.ReadString(line)) lines.emplace_back(line);
    return lines;
  }

  fs::path dir_;
};

TEST_F(FileTest, ReadStringSplitsCrLfLfAndKeepsALoneCr) {
  struct Case {
    const char* name;
    std::string bytes;
    // The expected lines carry no line end. A last line without one still counts, a CR not
    // followed by LF stays in the text, and an empty file gives no line at all instead of one
    // empty line.
    std::vector<std::string> lines;
  } cases[] = {
      {"crlf", "one\r\ntwo\r\n", {"one", "two"}},
      {"lf", "one\ntwo\n", {"one", "two"}},
      {"mixed", "one\r\ntwo\nthree", {"one", "two", "three"}},
      {"emptyLines", "\r\n\nx\r\n", {"", "", "x"}},
      {"loneCr", "a\rb\n", {"a\rb"}},
      {"crlfAcrossNothing", "last\r", {"last\r"}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Lines(Write(std::string(c.name) + ".txt", c.bytes)), c.lines) << c.name;
  }
}

TEST_F(FileTest, ReadStringTakesLinesLongerThanAnyBuffer) {
  std::string longLine(200000, 'q');
  // The one different character shows a piece that was lost, doubled or swapped, which a run of
  // equal letters could hide.
  longLine[123456] = 'X';
  EXPECT_EQ(Lines(Write("long.txt", longLine + "\r\nshort\r\n")), (std::vector<std::string>{longLine, "short"}));
}

TEST_F(FileTest, ReadStringIntoABufferKeepsTheLineEndAndCutsLongLines) {
  std::string path = Write("buf.txt", "abcdef\r\ngh\n");
  CStdioFile f;
  ASSERT_TRUE(f.Open(path.c_str(), CFile::modeRead));
  // Room for four characters and the terminator: "abcdef" comes as "abcd" and then "ef\n", with CR
  // LF turned into a single "\n".
  char buf[5];
  ASSERT_NE(f.ReadString(buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "abcd");
  ASSERT_NE(f.ReadString(buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "ef\n");
  ASSERT_NE(f.ReadString(buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "gh\n");
  EXPECT_EQ(f.ReadString(buf, sizeof buf), nullptr);
}

TEST_F(FileTest, WriteStringWritesCrLfInTextModeOnly) {
  std::string text = (dir_ / "t.txt").string();
  std::string bin = (dir_ / "b.txt").string();
  {
    // Both files live in this block so that they are closed, and their buffers written out, before
    // Read looks at them.
    CStdioFile t;
    ASSERT_TRUE(t.Open(text.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeText));
    t.WriteString("a\nb\n");
    CStdioFile b;
    ASSERT_TRUE(b.Open(bin.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary));
    b.WriteString("a\nb\n");
  }
  EXPECT_EQ(Read(text), "a\r\nb\r\n");
  EXPECT_EQ(Read(bin), "a\nb\n");
}

TEST_F(FileTest, PositionFollowsWhatWasReadNotWhatWasBuffered) {
  std::string path = Write("pos.txt", "first\r\nsecond\r\n");
  CStdioFile f;
  ASSERT_TRUE(f.Open(path.c_str(), CFile::modeRead));
  CString line;
  ASSERT_TRUE(f.ReadString(line));
  // Five letters plus CR LF make 7, although a buffer may already hold all 15 bytes.
  EXPECT_EQ(f.GetPosition(), 7u);
  // Seek has to drop buffered data too, or the next line would be "second".
  f.Seek(0, CFile::begin);
  ASSERT_TRUE(f.ReadString(line));
  EXPECT_STREQ(line, "first");
  EXPECT_EQ(f.GetLength(), 15u);
}

TEST_F(FileTest, BinaryFileReadWriteSeekAndLength) {
  std::string path = (dir_ / "data.bin").string();
  {
    CFile f;
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary));
    // Holds a zero byte and a CR LF pair, which text handling would be likely to change.
    const unsigned char bytes[] = {0, 1, 2, 0x0D, 0x0A, 255};
    f.Write(bytes, sizeof bytes);
    EXPECT_EQ(f.GetLength(), 6u);
    f.Close();
  }
  {
    CFile f;
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeReadWrite | CFile::modeCreate | CFile::modeNoTruncate));
    EXPECT_EQ(f.GetLength(), 6u);  // modeNoTruncate keeps the contents
    EXPECT_EQ(f.Seek(3, CFile::begin), 3u);
    unsigned char two[2] = {0, 0};
    // Takes the bytes at offsets 3 and 4 and leaves the position at 5, so one of the six bytes
    // remains.
    EXPECT_EQ(f.Read(two, 2), 2u);
    EXPECT_EQ(two[0], 0x0D);
    EXPECT_EQ(two[1], 0x0A);
    EXPECT_EQ(f.GetPosition(), 5u);
    unsigned char rest[8];
    // Asking for 8 bytes near the end gives a short count, then 0; the end of the file is not an
    // exception.
    EXPECT_EQ(f.Read(rest, sizeof rest), 1u);
    EXPECT_EQ(f.Read(rest, sizeof rest), 0u);
    EXPECT_STREQ(f.GetFileName(), "data.bin");
  }
}

TEST_F(FileTest, OpenAnswersFalseForAMissingFileAndFillsTheCause) {
  CFile f;
  CFileException e;
  std::string missing = (dir_ / "nope.dat").string();
  EXPECT_FALSE(f.Open(missing.c_str(), CFile::modeRead, &e));
  EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
  // A failed Open leaves the object without a handle.
  EXPECT_EQ(f.m_hFile, CFile::hFileNull);
  CStdioFile s;
  EXPECT_FALSE(s.Open(missing.c_str(), CFile::modeRead | CFile::typeText));
}

TEST_F(FileTest, WindowsPathsWithBackslashesAndOtherCaseOpen) {
  Write("Mixed.TXT", "x\n");
  // Differs from the written name in the separator and in case.
  std::string windowsPath = dir_.string() + "\\mixed.txt";
  CStdioFile f;
  ASSERT_TRUE(f.Open(windowsPath.c_str(), CFile::modeRead));
  CString line;
  ASSERT_TRUE(f.ReadString(line));
  EXPECT_STREQ(line, "x");
}

TEST_F(FileTest, RenameAndRemoveChangeTheFolderAndThrowOnFailure) {
  std::string a = Write("a.txt", "1");
  std::string b = (dir_ / "b.txt").string();
  CFile::Rename(a.c_str(), b.c_str());
  EXPECT_FALSE(fs::exists(a));
  EXPECT_TRUE(fs::exists(b));
  CFile::Remove(b.c_str());
  EXPECT_FALSE(fs::exists(b));
  bool thrown = false;
  try {
    CFile::Remove(b.c_str());
  } catch (CFileException* e) {
    thrown = true;
    EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
    // The exception arrives as a pointer, so whoever catches it has to release it with Delete.
    e->Delete();
  }
  EXPECT_TRUE(thrown);
}

}  // namespace
