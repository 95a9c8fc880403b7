// The DIF reading pieces in-process: line reader, value tokens, header
// items and the comment-row list of the options dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "difformat.h"

namespace fs = std::filesystem;

namespace {

class DifFormatFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = fs::temp_directory_path() / ("difformat_" + std::to_string(std::random_device{}()) + ".dif");
  }
  void TearDown() override { fs::remove(path_); }
  void Write(const std::string& content) { std::ofstream(path_, std::ios::binary) << content; }
  std::vector<std::string> Lines() {
    DifLineReader reader;
    EXPECT_TRUE(reader.Open(path_.string().c_str()));
    std::vector<std::string> lines;
    std::string line;
    while (reader.Next(line)) lines.push_back(line);
    return lines;
  }
  fs::path path_;
};

TEST_F(DifFormatFile, LinesOfAnyLengthWithEitherLineEnd) {
  // Longer than any read buffer: read to its end, its first 65536
  // characters kept.
  const std::string longLine = std::string(65536, 'x') + std::string(200000, 'y');
  Write("TABLE\r\n0,1\n" + longLine + "\r\n\r\nEOD");
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "TABLE");
  EXPECT_EQ(lines[1], "0,1");
  EXPECT_EQ(lines[2], std::string(65536, 'x'));
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4], "EOD");  // the last line without a line end
}

TEST_F(DifFormatFile, RewindReadsFromTheFirstLineAgain) {
  Write("a\nb\n");
  DifLineReader reader;
  ASSERT_TRUE(reader.Open(path_.string().c_str()));
  std::string line;
  ASSERT_TRUE(reader.Next(line));
  ASSERT_TRUE(reader.Next(line));
  EXPECT_FALSE(reader.Next(line));
  ASSERT_TRUE(reader.Rewind());
  ASSERT_TRUE(reader.Next(line));
  EXPECT_EQ(line, "a");
}

TEST_F(DifFormatFile, OpenFailsForAMissingFileAndANullPath) {
  DifLineReader reader;
  EXPECT_FALSE(reader.Open((path_.string() + ".none").c_str()));
  EXPECT_FALSE(reader.Open(nullptr));
}

TEST_F(DifFormatFile, HeaderItemsAndHeaderChecks) {
  struct Case {
    const char* content;
    DifHeaderResult result;
    size_t items;
    long vectors;
  };
  const Case cases[] = {
      {"TABLE\n0,1\n\"\"\nVECTORS\n0,2\n\"\"\nTUPLES\n0,3\n\"\"\nLABEL\n2,0\n\"Kraft\"\nUNITS\n1,0\n\"s\"\nDATA\n0,0\n\"\"\n",
       DifHeaderResult::Ok, 2, 2},
      // TUPLES missing, VECTORS missing, no DATA line at all.
      {"TABLE\n0,1\n\"\"\nVECTORS\n0,2\n\"\"\nDATA\n0,0\n\"\"\n", DifHeaderResult::NotDif, 0, 2},
      {"TABLE\n0,1\n\"\"\nTUPLES\n0,2\n\"\"\nDATA\n0,0\n\"\"\n", DifHeaderResult::NotDif, 0, 0},
      {"a;b;c\n1;2;3\n", DifHeaderResult::NotDif, 0, 0},
      // A DIF header cut before DATA, and one cut inside a LABEL item.
      {"TABLE\n0,1\n\"\"\nVECTORS\n0,2\n\"\"\nTUPLES\n0,3\n", DifHeaderResult::EndOfFile, 0, 2},
      {"VECTORS\n0,7\n\"\"\nTUPLES\n0,3\n\"\"\nLABEL\n2,0\n", DifHeaderResult::EndOfFile, 0, 7},
  };
  for (const Case& c : cases) {
    Write(c.content);
    DifLineReader reader;
    ASSERT_TRUE(reader.Open(path_.string().c_str()));
    std::vector<DifHeaderItem> items;
    long vectors = -1;
    EXPECT_EQ(DifReadHeader(reader, &items, &vectors), c.result) << c.content;
    EXPECT_EQ(vectors, c.vectors) << c.content;
    if (c.result == DifHeaderResult::Ok) {
      ASSERT_EQ(items.size(), c.items);
      EXPECT_TRUE(items[0].isLabel);
      EXPECT_EQ(items[0].column, 2);
      EXPECT_EQ(items[0].text, "Kraft");
      EXPECT_FALSE(items[1].isLabel);
      EXPECT_EQ(items[1].column, 1);
      EXPECT_EQ(items[1].text, "s");
    }
  }
}

TEST(DifFormat, TextsLoseOnlyTheQuotesThatArePresent) {
  const std::pair<const char*, const char*> cases[] = {
      {"\"abc\"", "abc"}, {"\"\"", ""}, {"\"", ""}, {"", ""}, {"abc", "abc"}, {"\"abc", "abc"}, {"a\"b", "a\"b"},
  };
  for (const auto& [line, text] : cases) EXPECT_EQ(DifText(line), text) << line;
}

TEST(DifFormat, NumbersOfTypeLines) {
  struct Case {
    const char* line;
    double value;
    bool whole;
  };
  const Case cases[] = {
      {"0,12.5", 12.5, true},        {"0,12,5", 12.5, true},   {"0,-3", -3.0, true},
      {"0,1e3", 1000.0, true},       {"0,2/19/14", 2.0, false}, {"0,", 0.0, false},
      {"0", 0.0, false},             {"0, 7", 7.0, true},      {"0,1.5E+308", 1.5e308, true},
      {"0,2024-01-15", 2024.0, false}, {"0,1,200.00", 1.2, false}, {"0,+4 ", 4.0, true},
  };
  for (const Case& c : cases) {
    double value = -1;
    EXPECT_EQ(DifNumberWhole(c.line, &value), c.whole) << c.line;
    EXPECT_DOUBLE_EQ(value, c.value) << c.line;
  }
  EXPECT_EQ(DifNumberText("0,2/19/14"), "2/19/14");
  EXPECT_EQ(DifColumnNumber("12,0"), 12);
}

TEST(DifFormat, CommentRowList) {
  struct Case {
    const char* text;
    std::vector<LONG> rows;
  };
  std::vector<LONG> hundred;
  for (LONG r = 1; r <= 100; ++r) hundred.push_back(r);
  const Case cases[] = {
      {"1-3,5", {1, 2, 3, 5}},
      {"4,2-2,0,7", {4, 2, 7}},
      {"1-150", hundred},
      {"0", {}},
      {"", {}},
      {"7", {7}},
      {"5-3,9", {9}},  // a range whose end is smaller gives nothing
      {"3,", {3}},     // a comma as the last character ends nothing
      {"2-", {2}},     // so does a hyphen: the item runs to the end
  };
  for (const Case& c : cases) EXPECT_EQ(DifParseCommentList(c.text), c.rows) << c.text;
  // Appending stops at 100 numbers, also for a range that goes on and on.
  EXPECT_EQ(DifParseCommentList("1-2000000000").size(), 100u);
}

TEST(DifFormat, TextEncodings) {
  EXPECT_TRUE(kelframe::IsUtf8Text("Gr\xC3\xB6\xC3\x9F" "e"));
  EXPECT_FALSE(kelframe::IsUtf8Text("Gr\xF6\xDF" "e"));  // Windows-1252
  EXPECT_FALSE(kelframe::IsUtf8Text("plain"));           // nothing beyond ASCII
  EXPECT_FALSE(kelframe::IsUtf8Text("\xC3"));            // cut sequence
  EXPECT_EQ(kelframe::WideFromFileText("Gr\xC3\xB6\xC3\x9F" "e"), u"Gr\u00F6\u00DFe");
  EXPECT_EQ(kelframe::WideFromFileText("\x80\xFF"), std::u16string(u"\u0080\u00FF"));  // byte by byte
  EXPECT_EQ(kelframe::AnsiFromFileText("\xC3\xA4"), "\xE4");
  EXPECT_EQ(kelframe::AnsiFromFileText("\xE4"), "\xE4");
}

}  // namespace

