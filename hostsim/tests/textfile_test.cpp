// The message-module text format: entries, fields, escapes, groups,
// problems, code page.
#include <hostsim/textfile.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using hostsim::ParseTextFile;

struct FieldCase {
  const char* line;
  const char* whole;
  std::vector<std::string> fields;
};

TEST(TextFile, EntryTextsAndFieldsResolveEscapesAndSplitAtUnescapedBars) {
  const FieldCase cases[] = {
      {"1 = plain text", "plain text", {"plain text"}},
      {"1=no blanks", "no blanks", {"no blanks"}},
      {"  1   =   lead and trail   ", "lead and trail", {"lead and trail"}},
      {"1 = a|b|c", "a|b|c", {"a", "b", "c"}},
      {"1 = a||c|", "a||c|", {"a", "", "c", ""}},
      {"1 = x\\|y|z", "x|y|z", {"x|y", "z"}},
      {"1 = back\\\\slash|n", "back\\slash|n", {"back\\slash", "n"}},
      {"1 = two\\nlines\\ttab", "two\nlines\ttab", {"two\nlines\ttab"}},
      {"1 = keep blank\\ ", "keep blank ", {"keep blank "}},
      {"1 = other \\q stays", "other \\q stays", {"other \\q stays"}},
      {"1 = Name | 48 |  1 |", "Name | 48 |  1 |", {"Name", "48", "1", ""}},
      {"1 = a\\ | \\ b", "a |  b", {"a ", " b"}},
      {"1 =", "", {""}},
      {"1 = crlf\r", "crlf", {"crlf"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto file = ParseTextFile(c.line);
    // Entries ahead of any [n] header belong to group 0.
    const auto* e = file.Find(0, 1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->whole, c.whole);
    EXPECT_EQ(e->fields, c.fields);
    // An unknown escape such as \q keeps its backslash and does not count as a problem.
    EXPECT_TRUE(file.problems.empty());
  }
}

TEST(TextFile, GroupsCommentsAndLaterEntriesReplaceEarlierOnes) {
  auto file = ParseTextFile(
      "# head comment\n"
      "0 = before any group\n"
      "[2]\n"
      "  # indented comment\n"
      "\n"
      "15 = first\n"
      "15 = second\n"
      "[ 3 ]\n"
      "15 = three\n");
  ASSERT_NE(file.Find(0, 0), nullptr);
  EXPECT_EQ(file.Find(0, 0)->whole, "before any group");
  ASSERT_NE(file.Find(2, 15), nullptr);
  EXPECT_EQ(file.Find(2, 15)->whole, "second");
  ASSERT_NE(file.Find(3, 15), nullptr);
  EXPECT_EQ(file.Find(3, 15)->whole, "three");
  // A missing id in a known group and a missing group both give null.
  EXPECT_EQ(file.Find(2, 16), nullptr);
  EXPECT_EQ(file.Find(4, 15), nullptr);
  EXPECT_TRUE(file.problems.empty());
}

TEST(TextFile, MalformedLinesAreReportedAndTheRestIsStillRead) {
  auto file = ParseTextFile("[1]\nno equals sign\nx = not a number\n-3 = negative\n[oops]\n7 = kept\n");
  ASSERT_EQ(file.problems.size(), 4u);
  // rfind with position 0 can match only at the start, so this is a prefix check.
  EXPECT_EQ(file.problems[0].rfind("line 2:", 0), 0u);
  EXPECT_EQ(file.problems[3].rfind("line 5:", 0), 0u);
  // The rejected header [oops] leaves group 1 in force, so entry 7 lands there.
  ASSERT_NE(file.Find(1, 7), nullptr);
  EXPECT_EQ(file.Find(1, 7)->line, 6);
}

TEST(TextFile, Utf8IsHandedOnAsWindows1252AndOther8BitTextStaysAsItIs) {
  // The literals are split because a hex escape would otherwise take in the following "1" or "e"
  // as further digits.
  auto utf8 = ParseTextFile("\xEF\xBB\xBF" "1 = Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC");
  ASSERT_NE(utf8.Find(0, 1), nullptr);
  EXPECT_EQ(utf8.Find(0, 1)->whole, "Gr\xF6\xDF" "e \x80");
  // F6 DF is not valid UTF-8, so the bytes pass through unconverted.
  auto ansi = ParseTextFile("1 = Gr\xF6\xDF" "e");
  ASSERT_NE(ansi.Find(0, 1), nullptr);
  EXPECT_EQ(ansi.Find(0, 1)->whole, "Gr\xF6\xDF" "e");
}

TEST(TextFile, BoundedCopyCutsAndAlwaysTerminates) {
  // The size counts the terminator: 4 leaves room for "abc", and 1 only for the empty string.
  struct Case {
    long size;
    const char* expected;
    size_t copied;
  } cases[] = {{10, "abcdef", 6}, {7, "abcdef", 6}, {4, "abc", 3}, {1, "", 0}};
  for (const auto& c : cases) {
    char buffer[12];
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(hostsim::CopyBounded("abcdef", buffer, c.size), c.copied);
    EXPECT_STREQ(buffer, c.expected);
    // The largest size is 10, so this index stays inside the 12-byte buffer.
    EXPECT_EQ(buffer[c.size], 'X') << "wrote beyond the buffer of " << c.size;
  }
  char untouched = 'X';
  // With size 0 not even a terminator may be written.
  EXPECT_EQ(hostsim::CopyBounded("abc", &untouched, 0), 0u);
  EXPECT_EQ(untouched, 'X');
  EXPECT_EQ(hostsim::CopyBounded("abc", nullptr, 5), 0u);
}

}  // namespace
