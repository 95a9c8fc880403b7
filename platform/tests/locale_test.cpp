/*
 * The tests check that number conversions given an explicit locale object ignore the locale of the
 * process and keep the limits of the Windows runtime. The parameterized test runs with the process
 * locale left alone and again under a German one, where a leak would turn the decimal point into a
 * comma. The others cover 32-bit integer ranges, the cutting of formatted text and the refusal of
 * unknown locales.
 */
#include <gtest/gtest.h>
#include <locale.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>

namespace {

// Runs the test body once in the process's "C" locale and once under a
// German locale (decimal comma) when the machine has one.
class NumberLocale : public testing::TestWithParam<const char*> {
 protected:
  // The name is copied into a string because a later setlocale may overwrite the returned buffer.
  // It is saved before the test can be skipped, so TearDown has a valid name to restore.
  void SetUp() override {
    saved_ = setlocale(LC_ALL, nullptr);
    if (GetParam() && setlocale(LC_ALL, GetParam()) == nullptr) GTEST_SKIP() << GetParam() << " not installed";
  }
  void TearDown() override { setlocale(LC_ALL, saved_.c_str()); }
  std::string saved_;
};

}  // namespace

TEST_P(NumberLocale, ConversionsFollowTheCLocale) {
  _locale_t c = _get_c_numeric_locale();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(_get_c_numeric_locale(), c);  // made once
  std::string before = setlocale(LC_ALL, nullptr);

  // consumed counts leading blanks too: "  -2.5e3x" stops at the x after 2 + 6 = 8 characters.
  // "1,5" must stop at the comma, even where the process locale takes it as the decimal sign.
  const struct {
    const char* text;
    double value;
    int consumed;
  } cases[] = {
      {"3.25", 3.25, 4}, {"1,5", 1.0, 1}, {"  -2.5e3x", -2500.0, 8}, {"1e-3", 0.001, 4}, {"abc", 0.0, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    char* end = nullptr;
    EXPECT_DOUBLE_EQ(_strtod_l(k.text, &end, c), k.value);
    EXPECT_EQ(end - k.text, k.consumed);
    EXPECT_DOUBLE_EQ(_atof_l(k.text, c), k.value);
  }
  char buf[32];
  EXPECT_EQ(_snprintf_l(buf, sizeof buf, "%.2f|%g", c, 1.5, 0.25), 9);
  EXPECT_STREQ(buf, "1.50|0.25");

  // A locale made here belongs to the test and is freed; the shared one from _get_c_numeric_locale
  // is not.
  _locale_t own = _create_locale(LC_NUMERIC, "C");
  ASSERT_NE(own, nullptr);
  EXPECT_DOUBLE_EQ(_strtod_l("7.125", nullptr, own), 7.125);
  _free_locale(own);

  // Nothing process-wide changed.
  EXPECT_EQ(std::string(setlocale(LC_ALL, nullptr)), before);
  if (GetParam()) {
    char local[16];
    snprintf(local, sizeof local, "%.1f", 1.5);
    EXPECT_STREQ(local, "1,5");  // the process locale is really German
  }
}

// Null leaves the process locale unchanged.
INSTANTIATE_TEST_SUITE_P(ProcessLocales, NumberLocale, testing::Values(nullptr, "de_DE.UTF-8"));

TEST(NumberConversion, IntegersKeepTheWindowsLongRange) {
  _locale_t c = _get_c_numeric_locale();
  const struct {
    const char* text;
    int base;
    long value;
    bool range;
  } signedCases[] = {
      {"42", 10, 42, false},          {"-17xyz", 10, -17, false},
      {"0x1F", 16, 31, false},        {"0x10", 0, 16, false},
      {"2147483647", 10, 2147483647L, false},
      {"3000000000", 10, 2147483647L, true},
      {"-3000000000", 10, -2147483647L - 1, true},
  };
  for (const auto& k : signedCases) {
    SCOPED_TRACE(k.text);
    // A successful conversion does not clear errno, so an earlier ERANGE would otherwise carry
    // over.
    errno = 0;
    EXPECT_EQ(_strtol_l(k.text, nullptr, k.base, c), k.value);
    EXPECT_EQ(errno == ERANGE, k.range);
  }
  EXPECT_EQ(_atol_l(" 123", c), 123);

  // "-1" is negated modulo 2^32 to 0xFFFFFFFF without a range error, whereas 4294967296 gives the
  // same value with one. Text without a number leaves the end pointer at its start.
  const struct {
    const char* text;
    unsigned long value;
    bool range;
    int consumed;
  } unsignedCases[] = {
      {"4294967295", 0xFFFFFFFFUL, false, 10},
      {"4294967296", 0xFFFFFFFFUL, true, 10},
      {"-1", 0xFFFFFFFFUL, false, 2},
      {" +7", 7, false, 3},
      {"--1", 0, false, 0},
      {"x", 0, false, 0},
  };
  for (const auto& k : unsignedCases) {
    SCOPED_TRACE(k.text);
    errno = 0;
    char* end = nullptr;
    EXPECT_EQ(_strtoul_l(k.text, &end, 10, c), k.value);
    EXPECT_EQ(errno == ERANGE, k.range);
    EXPECT_EQ(end - k.text, k.consumed);
  }
}

TEST(NumberConversion, SnprintfCutsAsTheWindowsRuntimeDoes) {
  _locale_t c = _get_c_numeric_locale();
  char buf[8];
  // The filler shows which bytes the call wrote, a terminator included.
  memset(buf, 'Z', sizeof buf);
  EXPECT_EQ(_snprintf_l(buf, 3, "%s", c, "abcdef"), -1);
  EXPECT_EQ(std::string(buf, 4), "abcZ");  // no terminator, nothing past count
  memset(buf, 'Z', sizeof buf);
  // Exactly three characters fit the count: the length comes back instead of -1, but there is
  // still no room for a terminator.
  EXPECT_EQ(_snprintf_l(buf, 3, "%s", c, "abc"), 3);
  EXPECT_EQ(std::string(buf, 4), "abcZ");
  EXPECT_EQ(_snprintf_l(buf, 8, "%d", c, 12), 2);
  EXPECT_STREQ(buf, "12");
}

TEST(NumberConversion, UnknownLocalesAreRefused) {
  EXPECT_EQ(_create_locale(LC_NUMERIC, "no_such_locale"), nullptr);
  // The locale name is valid here, so the refusal is due to the category.
  EXPECT_EQ(_create_locale(12345, "C"), nullptr);
}
