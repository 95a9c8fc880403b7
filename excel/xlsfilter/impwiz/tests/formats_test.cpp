// Channel formats and date/time combinations, alone and through the
// EXCEL* variables.
#include "xlsformats.h"

#include "frontfixture.h"

#include <gtest/gtest.h>

namespace {

using xls::ToDateCombinationList;
using xls::ToFormatType;
using Combos = std::vector<std::vector<int32_t>>;

TEST(Format, ChannelTypeCodes) {
  struct Case {
    int32_t type, target, code;
  };
  // The code is not the type itself. Text (2) splits by target: target 0 gives 1, targets 1 and 2
  // both give 2. That moves date (1) to 3 and ignored (3) to 4, while -1 and numeric 0 stay as
  // they are.
  const Case cases[] = {{-1, 0, -1}, {0, 2, 0}, {1, 0, 3}, {2, 0, 1}, {2, 1, 2}, {2, 2, 2}, {3, 1, 4}};
  for (const Case& c : cases) {
    ToFormatType f;
    f.type = c.type;
    f.textTarget = c.target;
    EXPECT_EQ(f.cChannelFormatTypeGet(), c.code) << c.type << "/" << c.target;
  }
  ToFormatType f;
  f.type = 7;
  // The error is thrown as a plain string literal, so only a handler for const char* catches it;
  // one for std::exception would not. FAIL() ends the test if nothing is thrown.
  try {
    f.cChannelFormatTypeGet();
    FAIL();
  } catch (const char* text) {
    EXPECT_STREQ(text, "ToFormatType:cChannelFormatTypeGet(): Unknown type!");
  }
}

TEST(Format, GettersAnswerOnlyForTheirType) {
  ToFormatType f;
  int32_t sep = -1, target = -1, compress = -1;
  CString exp, var, file;
  // A fresh format is numeric with separator 0 and the letters "e,E". Each getter returns 1 for
  // its own type and 0 for another, so callers must look at the result before using the output
  // arguments.
  EXPECT_EQ(f.NumericGet(sep, exp), 1);
  EXPECT_EQ(sep, 0);
  EXPECT_STREQ(exp, "e,E");
  EXPECT_EQ(f.TextGet(target, var, file, compress), 0);
  f.TextTargetSet(2, "a.asc", 1);
  EXPECT_EQ(f.TextGet(target, var, file, compress), 1);
  EXPECT_EQ(compress, 1);
  EXPECT_STREQ(file, "a.asc");
  // The target decides which name is replaced: 2 sets the file name, 1 the variable name.
  // Switching to a variable therefore leaves "a.asc" in place.
  f.TextTargetSet(1, "Var1", 0);
  EXPECT_EQ(f.TextGet(target, var, file, compress), 1);
  EXPECT_EQ(compress, 0);  // the compress flag belongs to files only
  EXPECT_STREQ(file, "a.asc");  // kept from before
  f.DateTimeSet();
  EXPECT_EQ(f.IsDate(), 1);
  EXPECT_EQ(f.NumericGet(sep, exp), 0);
}

class FormatVariables : public xlstest::Front {
 protected:
  void SetUp() override {
    Front::SetUp();
    // The tests below use the zero-based channel indexes 0 to 3, which four channels just cover.
    SetLong("EXCELChnCount", 4);
  }
  const xls::ToKelVarShell access_{};
};

TEST_F(FormatVariables, FreshFormatWritesNumericPointAndE) {
  ToFormatType f;
  f.VariablesWrite(access_, 0);
  EXPECT_EQ(TextAt("EXCELChnType", 0), "Numeric");
  EXPECT_EQ(TextAt("EXCELDecSep", 0), ".");
  EXPECT_EQ(TextAt("EXCELDecExp", 0), "e");
}

TEST_F(FormatVariables, ReadingTheStoredTexts) {
  struct Case {
    const char* chnType;
    const char* decSep;
    const char* decExp;
    int32_t type;
    int32_t target;
    int32_t separator;
    const char* exponent;
  };
  // A target or separator of -1 and a null exponent mean that the value is not checked for that
  // row. Upper and lower case do not matter in the type text, and one exponent letter selects its
  // pair, so "d" gives "d,D". An unknown type or separator and an empty exponent end at numeric,
  // point and "e,E".
  const Case cases[] = {
      {"textCHANNEL", "", "", 2, 0, -1, nullptr},
      {"Date/Time", "", "", 1, -1, -1, nullptr},
      {"ignore", "", "", 3, -1, -1, nullptr},
      {"Numeric", ",", "d", 0, -1, 1, "d,D"},
      {"Numeric", ".", "E", 0, -1, 0, "e,E"},
      {"nonsense", ";", "", 0, -1, 0, "e,E"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(xls::VariableIndexSet("EXCELChnType", 1, c.chnType), 0);
    ASSERT_EQ(xls::VariableIndexSet("EXCELDecSep", 1, c.decSep), 0);
    ASSERT_EQ(xls::VariableIndexSet("EXCELDecExp", 1, c.decExp), 0);
    // A new object for each case keeps the result of the previous row from showing through where a
    // text is not recognised.
    ToFormatType f;
    f.VariablesRead(access_, 1);
    EXPECT_EQ(f.type, c.type) << c.chnType;
    if (c.target >= 0) {
      EXPECT_EQ(f.textTarget, c.target);
    }
    if (c.separator >= 0) {
      EXPECT_EQ(f.decimalSeparator, c.separator);
    }
    if (c.exponent != nullptr) {
      EXPECT_STREQ(f.exponentChars, c.exponent) << c.decExp;
    }
  }
}

TEST_F(FormatVariables, TextTargetsRoundTrip) {
  ToFormatType file, var;
  file.TextTargetSet(2, "Messung#001.ASC", 1);
  var.TextTargetSet(1, "ExcelText1", 0);
  file.VariablesWrite(access_, 2);
  var.VariablesWrite(access_, 3);
  EXPECT_EQ(TextAt("EXCELChnType", 2), "Text");
  // The stored number differs from the target in memory: a file, target 2, is written as 0, while
  // a variable, target 1, is written as 1. Reading back must turn 0 into 2 again, which the checks
  // on a and b prove.
  EXPECT_EQ(LongAt("EXCELTextStore", 2), 0);
  EXPECT_EQ(LongAt("EXCELTextCmprs", 2), 1);
  EXPECT_EQ(LongAt("EXCELTextStore", 3), 1);
  ToFormatType a, b;
  a.VariablesRead(access_, 2);
  b.VariablesRead(access_, 3);
  int32_t target = 0, compress = 0;
  CString v, f;
  ASSERT_EQ(a.TextGet(target, v, f, compress), 1);
  EXPECT_EQ(target, 2);
  EXPECT_STREQ(f, "Messung#001.ASC");
  EXPECT_EQ(compress, 1);
  ASSERT_EQ(b.TextGet(target, v, f, compress), 1);
  EXPECT_EQ(target, 1);
  EXPECT_STREQ(v, "ExcelText1");
}

TEST(DateCombinations, EqualityIgnoresOrderAndAddKeepsOneOfEach) {
  ToDateCombinationList l;
  l.DateCombAdd({0, 2});
  // {2, 0} counts as the same combination as {0, 2}, so the second add changes nothing.
  // DateCombExists needs the same set of channels, which is why {0, 2, 3} is not found, while
  // DateCombContains looks for one channel inside the combinations.
  l.DateCombAdd({2, 0});
  EXPECT_EQ(l.DateCombCountGet(), 1);
  EXPECT_EQ(l.DateCombExists({2, 0}), 1);
  EXPECT_EQ(l.DateCombExists({0, 2, 3}), 0);
  EXPECT_EQ(l.DateCombContains(2), 1);
  EXPECT_EQ(l.DateCombContains(1), 0);
}

TEST(DateCombinations, ChannelRemoval) {
  struct Case {
    Combos before;
    int32_t channel;
    Combos after;
  };
  // A combination needs at least two channels. Taking 0 out of {0, 2} leaves only 2, so it
  // disappears, while {0, 2, 5} lives on as {2, 5}. Removing channel 9, which is in none, leaves
  // the list as it was.
  const Case cases[] = {
      {{{0, 2}, {0, 2, 5}}, 0, {{2, 5}}},
      {{{0, 1, 2}, {1, 2}}, 0, {{1, 2}}},  // now equal to another: one goes
      {{{1, 3}, {4, 5}}, 3, {{4, 5}}},
      {{{1, 3}, {4, 5}}, 9, {{1, 3}, {4, 5}}},
  };
  for (const Case& c : cases) {
    ToDateCombinationList l;
    for (const auto& combo : c.before) l.DateCombAdd(combo);
    l.DateCombChannelRemove(c.channel);
    EXPECT_EQ(l.DateCombsGet(), c.after) << c.channel;
  }
}

TEST_F(FormatVariables, CombinationsThroughTheVariables) {
  SetLong("EXCELDatCount", 3);
  // The texts count channels from one and the list from zero, so "1,3" becomes {0, 2}. The single
  // "2" is dropped for lack of a partner, and the blank in "4, 5,6" does no harm.
  ASSERT_EQ(xls::VariableIndexSet("EXCELDatComb", 0, "2"), 0);
  ASSERT_EQ(xls::VariableIndexSet("EXCELDatComb", 1, "1,3"), 0);
  ASSERT_EQ(xls::VariableIndexSet("EXCELDatComb", 2, "4, 5,6"), 0);
  ToDateCombinationList l;
  l.VariablesRead(access_);
  EXPECT_EQ(l.DateCombsGet(), (Combos{{0, 2}, {3, 4, 5}}));
  l.VariablesWrite(access_);
  // Writing stores only the combinations that were kept, so the count falls from 3 to 2 and the
  // texts move up to start at index 0.
  EXPECT_EQ(Long("EXCELDatCount"), 2);
  EXPECT_EQ(TextAt("EXCELDatComb", 0), "1,3");
  EXPECT_EQ(TextAt("EXCELDatComb", 1), "4,5,6");
}

}  // namespace
