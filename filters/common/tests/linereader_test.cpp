// The filters' line reader: line ends, the kept part of long lines, the
// byte positions, a stream the caller opened.
#include <kelframe/linereader.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class LineReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kel_linereader_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& bytes) {
    const fs::path p = dir_ / "lines.txt";
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }

  fs::path dir_;
};

struct Line {
  std::string text;
  bool cut;
  unsigned long long offset;  // after the line
};

struct ReadCase {
  const char* what;
  std::string bytes;
  size_t maxLine;
  bool skipBom;
  std::vector<Line> lines;
};

std::vector<Line> ReadAll(kelframe::LineReader& reader) {
  std::vector<Line> lines;
  std::string_view view;
  kelframe::LineReader::eResult r;
  while ((r = reader.Next(&view)) == kelframe::LineReader::eLINE)
    lines.push_back({std::string(view), reader.LastLineCut(), reader.Offset()});
  EXPECT_EQ(r, kelframe::LineReader::eEND);
  return lines;
}

TEST_F(LineReaderTest, HandsOutLinesWithoutTheirEndsAndCutsAtTheLimit) {
  const ReadCase cases[] = {
      {"LF and CR LF", "ab\ncd\r\nef\n", 10, false, {{"ab", false, 3}, {"cd", false, 7}, {"ef", false, 10}}},
      {"last line without end", "ab\ncd", 10, false, {{"ab", false, 3}, {"cd", false, 5}}},
      {"empty lines count", "\n\r\nx\n", 10, false, {{"", false, 1}, {"", false, 3}, {"x", false, 5}}},
      {"no byte", "", 10, false, {}},
      {"a line of the limit is whole", "abcd\r\nx\n", 4, false, {{"abcd", false, 6}, {"x", false, 8}}},
      {"a longer line keeps its start", "abcdefgh\nxy\n", 4, false, {{"abcd", true, 9}, {"xy", false, 12}}},
      {"a longer last line", "abcdefgh", 4, false, {{"abcd", true, 8}}},
      {"byte-order mark passed over", "\xEF\xBB\xBFkey\nv\n", 10, true, {{"key", false, 7}, {"v", false, 9}}},
      {"byte-order mark kept", "\xEF\xBB\xBFkey\n", 10, false, {{"\xEF\xBB\xBFkey", false, 7}}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    kelframe::LineReader reader(c.maxLine);
    if (c.skipBom) reader.SkipByteOrderMark();
    ASSERT_TRUE(reader.Open(Write(c.bytes).c_str()));
    const std::vector<Line> lines = ReadAll(reader);
    ASSERT_EQ(lines.size(), c.lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].text, c.lines[i].text) << i;
      EXPECT_EQ(lines[i].cut, c.lines[i].cut) << i;
      EXPECT_EQ(lines[i].offset, c.lines[i].offset) << i;
    }
    reader.Close();
  }
}

TEST_F(LineReaderTest, AnEndlessLineOfZeroBytesIsReadInPiecesAndTheNextLineFollows) {
  // 6 MiB without a line end, far beyond the limit and the reader's block.
  std::string bytes(6u << 20, '\0');
  bytes += "\nnext\n";
  kelframe::LineReader reader(100);
  ASSERT_TRUE(reader.Open(Write(bytes).c_str()));
  std::string_view line;
  ASSERT_EQ(reader.Next(&line), kelframe::LineReader::eLINE);
  EXPECT_EQ(line.size(), 100u);
  EXPECT_EQ(line, std::string(100, '\0'));
  EXPECT_TRUE(reader.LastLineCut());
  EXPECT_EQ(reader.Offset(), 6291457u);
  ASSERT_EQ(reader.Next(&line), kelframe::LineReader::eLINE);
  EXPECT_EQ(line, "next");
  EXPECT_FALSE(reader.LastLineCut());
  EXPECT_EQ(reader.LineNumber(), 2);
  EXPECT_EQ(reader.Next(&line), kelframe::LineReader::eEND);
}

TEST_F(LineReaderTest, RewindStartsOverAndAnAttachedStreamIsReadFromItsBeginning) {
  const std::string path = Write("one\ntwo\n");
  kelframe::LineReader reader;
  ASSERT_TRUE(reader.Open(path.c_str()));
  std::string_view line;
  ASSERT_EQ(reader.Next(&line), kelframe::LineReader::eLINE);
  ASSERT_EQ(reader.Next(&line), kelframe::LineReader::eLINE);
  ASSERT_TRUE(reader.Rewind());
  ASSERT_EQ(reader.Next(&line), kelframe::LineReader::eLINE);
  EXPECT_EQ(line, "one");
  EXPECT_EQ(reader.LineNumber(), 1);

  FILE* stream = std::fopen(path.c_str(), "rb");
  ASSERT_NE(stream, nullptr);
  std::fseek(stream, 5, SEEK_SET);
  kelframe::LineReader attached;
  ASSERT_TRUE(attached.Attach(stream));
  ASSERT_EQ(attached.Next(&line), kelframe::LineReader::eLINE);
  EXPECT_EQ(line, "one");
  ASSERT_EQ(attached.Next(&line), kelframe::LineReader::eLINE);
  EXPECT_EQ(line, "two");
  EXPECT_EQ(attached.Offset(), 8u);
  attached.Close();
  std::fclose(stream);  // still open: the reader does not own it
}

TEST_F(LineReaderTest, AMissingFileDoesNotOpenAndAnEmptyOneSaysSo) {
  kelframe::LineReader reader;
  EXPECT_FALSE(reader.Open((dir_ / "missing.txt").string().c_str()));
  std::string_view line;
  EXPECT_EQ(reader.Next(&line), kelframe::LineReader::eERROR);
  ASSERT_TRUE(reader.Open(Write("").c_str()));
  bool error = true;
  EXPECT_TRUE(reader.IsEmpty(&error));
  EXPECT_FALSE(error);
}

}  // namespace
