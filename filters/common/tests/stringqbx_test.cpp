// CStringQbx: numbers at fixed positions, blanks, splitting and the
// length-prefixed file form.
#include <gtest/gtest.h>

#include <kelframe/stringqbx.h>

#include <filesystem>
#include <random>
#include <string>

namespace {

// Checks CStringQbx on short literal texts: reading and writing numbers at a position, handling
// blanks, counting and splitting, and the binary file form. Positions count from 0, and a part is
// a start and a length, so (2, 3) of the text below is " 12" and (10, 8) is "  3.25e2". A part
// without a number, or one beyond the text, reads as 0 instead of failing.
TEST(StringQbx, NumbersOfParts) {
  const CStringQbx s("ab 12,5x-7  3.25e2");
  EXPECT_EQ(s.LongOfPart(2, 3), 12);
  EXPECT_EQ(s.ShortOfPart(8, 2), -7);
  EXPECT_EQ(s.LongOfPart(0, 2), 0);  // no number
  EXPECT_DOUBLE_EQ(s.DoubleOfPart(10, 8), 325.0);
  EXPECT_FLOAT_EQ(s.FloatOfPart(12, 4), 3.25f);
  EXPECT_EQ(s.LongOfPart(40, 3), 0);  // beyond the text
}

TEST(StringQbx, WritingNumbersAtAPosition) {
  struct Case {
    const char* text;
    int position;
    int width;
    long number;
    const char* result;
    int written;
  };
  const Case cases[] = {
      {"Spalte", 7, 1, 12, "Spalte 12", 2},    // padded up to the position first
      {"Kanal-Nr-XYZ", 6, 1, 4, "Kanal-4r-XYZ", 1},  // written over; the rest stays
      {"abc", 0, 5, 7, "7bc", 1},              // the blanks of the field width are dropped
      {"", 2, 1, -30, "  -30", 3},
  };
  for (const Case& c : cases) {
    CStringQbx s(c.text);
    // The answer is the number of characters the number itself took, without padding: "-30"
    // answers 3 although two blanks were put in front of it.
    EXPECT_EQ(s.WriteLongAt(c.position, c.width, c.number), c.written) << c.text;
    EXPECT_STREQ(s, c.result) << c.text;
  }
  CStringQbx s("xxxxxxxxxx");
  EXPECT_EQ(s.WriteShortAt(1, 3, 42), 2);
  EXPECT_STREQ(s, "x42xxxxxxx");
  EXPECT_EQ(s.WriteDoubleAt(0, 1, 0.5), 3);
  EXPECT_STREQ(s, "0.5xxxxxxx");
  // Four characters from position 8 run past the ten that exist, so the text grows to twelve.
  EXPECT_EQ(s.WriteFloatAt(8, 1, 1.25f), 4);
  EXPECT_STREQ(s, "0.5xxxxx1.25");
}

TEST(StringQbx, PadSqueezeAndCount) {
  CStringQbx s("ab");
  s.Pad(5);
  EXPECT_STREQ(s, "ab   ");
  // Padding to less than the present length changes nothing; it never cuts.
  s.Pad(2);
  EXPECT_STREQ(s, "ab   ");

  struct Case {
    const char* text;
    int k;
    const char* result;
    int answer;
  };
  const Case cases[] = {
      {"a    b  c", 1, "a b c", 4},
      {"a    b", 0, "ab", 4},
      {"a  b   ", 1, "a b", 3},  // the trailing run's length
      {"abc", 2, "abc", 0},
  };
  for (const Case& c : cases) {
    CStringQbx t(c.text);
    // Runs of blanks shrink to k, but a trailing run goes away entirely, even with k = 1. In each
    // case the answer is the length of the longest run before squeezing, such as 4 for runs of 4
    // and 2.
    EXPECT_EQ(t.SqueezeBlanks(c.k), c.answer) << c.text;
    EXPECT_STREQ(t, c.result) << c.text;
  }
  const CStringQbx u("a,b,,c,");
  EXPECT_EQ(u.CountChar(','), 4);
  EXPECT_EQ(u.CountChar(',', 2, 4), 2);
  // The two numbers are the first and last index, both included: the comma at index 1 is counted.
  // A negative start counts from the beginning.
  EXPECT_EQ(u.CountChar(',', -5, 1), 1);
}

TEST(StringQbx, SplitAndField) {
  CStringQbxArray parts;
  // The rest after the last separator is trimmed on both sides, unlike the parts before it.
  EXPECT_EQ(CStringQbx("a; b;;  c  ").Split(';', parts), 1);
  ASSERT_EQ(parts.GetSize(), 4);
  EXPECT_STREQ(parts[0], "a");
  EXPECT_STREQ(parts[1], " b");  // parts before the last separator stay as they are
  EXPECT_STREQ(parts[2], "");
  EXPECT_STREQ(parts[3], "c");
  EXPECT_EQ(CStringQbx("x;  ").Split(';', parts), 1);
  EXPECT_EQ(parts.GetSize(), 1);  // an empty rest is not appended
  EXPECT_EQ(CStringQbx("").Split(';', parts), 0);
  // The array is emptied first, so the part from the call before does not remain.
  EXPECT_EQ(parts.GetSize(), 0);
  EXPECT_STREQ(CStringQbx("a|b|c").Field('|', 1), "b");
  // Fields count from 0, so 3 is past the last one and gives an empty text.
  EXPECT_STREQ(CStringQbx("a|b|c").Field('|', 3), "");
}

TEST(StringQbx, FileFormIsALengthAndTheCharacters) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("qbx_" + std::to_string(std::random_device{}()))).string();
  {
    // The inner block closes the file before its size is taken, so no buffered data is missing
    // from it.
    CFile f;
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    CStringQbx("Hallo").WriteTo(f);
    CStringQbx("").WriteTo(f);
  }
  // A 4-byte length before each text and no terminator: 4 + 5 for "Hallo" and 4 for the empty
  // text.
  ASSERT_EQ(std::filesystem::file_size(path), 4u + 5u + 4u);
  CFile f;
  ASSERT_TRUE(f.Open(path.c_str(), CFile::modeRead));
  unsigned char head[4] = {};
  ASSERT_EQ(f.Read(head, 4), 4u);
  // The length is stored with its low byte first, so 5 is in byte 0 and the others are 0.
  EXPECT_EQ(head[0], 5);
  EXPECT_EQ(head[1] | head[2] | head[3], 0);
  f.SeekToBegin();
  CStringQbx a, b, c;
  EXPECT_TRUE(a.ReadFrom(f));
  EXPECT_STREQ(a, "Hallo");
  EXPECT_TRUE(b.ReadFrom(f));
  EXPECT_STREQ(b, "");
  EXPECT_FALSE(c.ReadFrom(f));  // the file ends
  // Windows does not remove a file that is still open this way, so it is closed first.
  f.Close();
  std::filesystem::remove(path);
}

}  // namespace
