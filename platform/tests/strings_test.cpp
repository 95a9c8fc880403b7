/*
 * Checks the Microsoft-style string functions of the C runtime: comparison without regard to case,
 * case changes in place, and the bounded copies that report errors. Both tests run tables in which
 * a row holds the arguments of one call and its expected outcome, followed by single cases that
 * don't fit the table. The tests share no state.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {
// Comparison functions promise only the sign of their result, so it is reduced to -1, 0 or 1
// before it is checked.
int Sign(int v) { return (v > 0) - (v < 0); }
}  // namespace

TEST(Strings, CaseInsensitiveComparison) {
  const struct {
    const char* a;
    const char* b;
    size_t n;
    int sign;
  } cases[] = {
      {"NULL", "null", 99, 0},  {"eKelVARTYPEENUM", "EKELVARTYPEENUM", 99, 0},
      {"abc", "ABD", 99, -1},   {"abd", "ABC", 99, 1},
      {"ab", "abc", 99, -1},    {"abcX", "ABCy", 3, 0},
      {"_", "a", 99, -1},       // compared in lower case: '_' (0x5F) < 'a'
      {"\xE4", "\xC4", 99, 1},  // only ASCII letters fold
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(Sign(_strnicmp(c.a, c.b, c.n)), c.sign);
    // A limit of 99 exceeds every string here, so _stricmp must agree. The row with limit 3 is
    // left out: "abcX" equals "ABCy" only in its first three letters.
    if (c.n == 99) {
      EXPECT_EQ(Sign(_stricmp(c.a, c.b)), c.sign);
    }
  }
  char s[] = "Data.DIF \xE4";
  EXPECT_STREQ(_strupr(s), "DATA.DIF \xE4");
  EXPECT_STREQ(_strlwr(s), "data.dif \xE4");
}

TEST(Strings, BoundedCopiesNeverOverflow) {
  enum Fn { kNcpy, kCpy, kCat };
  // The count matters to strncpy_s alone. With size 8, seven letters and the terminator fit:
  // _TRUNCATE reports the cut as STRUNCATE, while a count of 9 gives ERANGE and still leaves
  // "abcdefg".
  const struct {
    Fn fn;
    const char* initial;
    const char* src;
    size_t count;
    size_t size;
    int result;
    const char* after;
  } cases[] = {
      {kNcpy, "", "abc", _TRUNCATE, 8, 0, "abc"},
      {kNcpy, "", "abcdefghij", _TRUNCATE, 8, STRUNCATE, "abcdefg"},
      {kNcpy, "", "abcdefghij", 3, 8, 0, "abc"},
      {kNcpy, "", "abcdefghij", 9, 8, ERANGE, "abcdefg"},
      {kNcpy, "xx", nullptr, 3, 8, EINVAL, ""},
      {kCpy, "", "1234567", 0, 8, 0, "1234567"},
      {kCpy, "", "12345678", 0, 8, ERANGE, "1234567"},
      {kCat, "abc", "de", 0, 8, 0, "abcde"},
      {kCat, "abc", "defghij", 0, 8, ERANGE, "abcdefg"},
      {kCat, "abcdefg", "", 0, 8, 0, "abcdefg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fn << " " << (c.src ? c.src : "null") << " size " << c.size);
    char buf[16];
    // The buffer is larger than the size passed to the call. The filler beyond it must survive, so
    // even a terminator written at index 8 is noticed.
    memset(buf, '#', sizeof buf);
    strcpy(buf, c.initial);
    int r = c.fn == kNcpy ? strncpy_s(buf, c.size, c.src, c.count)
            : c.fn == kCpy ? strcpy_s(buf, c.size, c.src)
                           : strcat_s(buf, c.size, c.src);
    EXPECT_EQ(r, c.result);
    EXPECT_STREQ(buf, c.after);
    for (size_t i = c.size; i < sizeof buf; ++i) EXPECT_EQ(buf[i], '#') << i;
  }
  // An unterminated target or no room at all.
  char full[4] = {'a', 'b', 'c', 'd'};
  // No terminator lies within the four bytes, so there is no end to append at. The call fails and
  // empties the target.
  EXPECT_EQ(strcat_s(full, sizeof full, "x"), EINVAL);
  EXPECT_EQ(full[0], 0);
  EXPECT_EQ(strcpy_s(nullptr, 4, "x"), EINVAL);
  char one[1];
  EXPECT_EQ(strcpy_s(one, 0, "x"), EINVAL);
}
