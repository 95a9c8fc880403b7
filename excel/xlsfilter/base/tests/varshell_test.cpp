// The typed accessors and their composites.
#include "frontfixture.h"
#include "xlsvarshell.h"

#include <stdexcept>

namespace {

using xlstest::Front;
using namespace xls;

// A refused call must leave its target alone: the channel order still reads 0 after the refused 3,
// and v is preset to 77 so that an unwanted write would show.
TEST_F(Front, ScalarAndElementAccessors) {
  const ToKelVarShell s;
  EXPECT_EQ(s.FileSet(u"C:\\Daten\\M\u00e4rz.xls"), 0);
  EXPECT_EQ(Text("EXCELFile"), "C:\\Daten\\M\xe4rz.xls");  // Windows-1252 in the table
  std::u16string file;
  EXPECT_EQ(s.FileGet(file), 0);
  EXPECT_EQ(file, u"C:\\Daten\\M\u00e4rz.xls");
  int32_t v = 77;
  EXPECT_EQ(s.ChnOrderSet(3), -7);
  EXPECT_EQ(s.ChnOrderGet(v), 0);
  EXPECT_EQ(v, 0);
  v = 77;
  EXPECT_EQ(s.ExpChnGet(256, v), -6);
  EXPECT_EQ(v, 77);  // untouched on a refusal
  // Raising the channel count to 300 gives this variable the rows 0 to 299, so index 299 is valid
  // below although 256 was refused just before.
  EXPECT_EQ(s.ChnCountSet(300), 0);
  EXPECT_EQ(s.ExpChnSet(299, 12), 0);
  EXPECT_EQ(s.ExpChnGet(299, v), 0);
  EXPECT_EQ(v, 12);
}

TEST_F(Front, ListReadersAndWriters) {
  const ToKelVarShell s;
  // Starts with one element so that the empty result proves the call cleared it.
  ToKelVarShell::IntList list{9};
  EXPECT_EQ(s.DataBeginListGet(list), 0);  // EXCELDataCount 0
  EXPECT_TRUE(list.empty());
  SetLong("EXCELDataCount", 3);
  SetLongAt("EXCELDataBegin", 2, 40);
  EXPECT_EQ(s.DataBeginListGet(list), 0);
  EXPECT_EQ(list, (ToKelVarShell::IntList{0, 0, 40}));
  // EXCELDataCount does not grow the 256 rows of EXCELDataBegin, so a read of 300 elements fails
  // on the index.
  SetLong("EXCELDataCount", 300);  // more than the rows: the list stays
  EXPECT_EQ(s.DataBeginListGet(list), -6);
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(s.ColAddRealListSet({1, 2, 3, 4, 5, 6}), 0);
  EXPECT_EQ(s.ColAddRealListGet(list), 0);
  EXPECT_EQ(list, (ToKelVarShell::IntList{1, 2, 3, 4, 5, 6}));
  // Written from the last element down: a refused first element leaves the
  // later ones written.
  EXPECT_EQ(s.ExpTxtListSet({2, 1}), -7);
  EXPECT_EQ(LongAt("EXCELExpTxt", 1), 1);
  EXPECT_EQ(LongAt("EXCELExpTxt", 0), 0);
  // The list reader takes its length from the channel count: with 2 it returns two names, not one
  // for each of the 256 rows.
  SetLong("EXCELChnCount", 2);
  ToKelVarShell::TextList names;
  EXPECT_EQ(s.TextNameListSet({u"a", u"b"}), 0);
  EXPECT_EQ(s.TextNameListGet(names), 0);
  EXPECT_EQ(names, (ToKelVarShell::TextList{u"a", u"b"}));
}

TEST_F(Front, ChannelTypeCodes) {
  const ToKelVarShell s;
  // A code is the position in the English list Numeric, Textchannel, Text, Date/Time, Ignore,
  // counted from 0. Date/Time therefore gives 3, while the German name is stored unchanged but
  // reads as -1.
  VariableIndexSet("EXCELChnType", 0, "Date/Time");
  VariableIndexSet("EXCELChnType", 1, "Datum/Zeit");
  int32_t code = 9;
  EXPECT_EQ(s.ChnTypeIndexGet(0, code), 0);
  EXPECT_EQ(code, 3);
  EXPECT_EQ(s.ChnTypeIndexGet(1, code), 0);
  EXPECT_EQ(code, -1);
  EXPECT_EQ(s.ChnTypeIndexSet(2, 4), 0);
  EXPECT_EQ(TextAt("EXCELChnType", 2), "Ignore");
  // The last valid code is 4 (Ignore); a code beyond it throws instead of returning a result
  // number.
  EXPECT_THROW(s.ChnTypeIndexSet(2, 5), std::invalid_argument);
  SetLong("EXCELChnCount", 3);
  ToKelVarShell::TypeList types;
  EXPECT_EQ(s.ChnTypeCodeListGet(types), 0);
  EXPECT_EQ(types, (ToKelVarShell::TypeList{eChnDateTime, static_cast<TcChannelType>(-1), eChnIgnore}));
  EXPECT_EQ(s.ChnTypeCodeListSet({eChnText, eChnNumeric}), 0);
  EXPECT_EQ(TextAt("EXCELChnType", 0), "Text");
  EXPECT_EQ(TextAt("EXCELChnType", 1), "Numeric");
}

TEST_F(Front, DateCombinationNumbers) {
  const ToKelVarShell s;
  EXPECT_EQ(s.DatCombNumbersSet(1, {3, 5, 7}), 0);
  EXPECT_EQ(TextAt("EXCELDatComb", 1), "3,5,7");
  ToKelVarShell::IntList list;
  EXPECT_EQ(s.DatCombNumbersGet(1, list), 0);
  EXPECT_EQ(list, (ToKelVarShell::IntList{3, 5, 7}));
  // Empty and non-numeric parts read as 0 and keep their place, while the trailing comma adds no
  // element.
  VariableIndexSet("EXCELDatComb", 2, "4,,x,12,");
  EXPECT_EQ(s.DatCombNumbersGet(2, list), 0);
  EXPECT_EQ(list, (ToKelVarShell::IntList{4, 0, 0, 12}));
  EXPECT_EQ(s.DatCombNumbersSet(3, {}), 0);
  EXPECT_EQ(TextAt("EXCELDatComb", 3), "");
  EXPECT_EQ(s.DatCombNumbersGet(256, list), -6);
}

TEST_F(Front, BeginCellPosition) {
  const ToKelVarShell s;
  struct Case {
    const char* text;
    int32_t result, column, row;
  };
  // Blanks and letter case do not matter, and an empty text means A1. Letters count in base 26: AA
  // is 26 + 1 = 27 and IV is 9 * 26 + 22 = 256, the last column, so IW (257) and row 65537 are
  // refused.
  const Case cases[] = {{"  b3  ", 0, 2, 3}, {"", 0, 1, 1},     {"AA10", 0, 27, 10}, {"IV65536", 0, 256, 65536},
                        {"IW1", -1, 0, 0},   {"A65537", -1, 0, 0}, {"3B", -1, 0, 0},   {"A0", -1, 0, 0}};
  for (const Case& c : cases) {
    VariableSet("EXCELBeginCell", c.text);
    int32_t column = 0, row = 0;
    EXPECT_EQ(s.BeginCellPositionGet(column, row), c.result) << c.text;
    EXPECT_EQ(column, c.column) << c.text;
    EXPECT_EQ(row, c.row) << c.text;
  }
  // EXCELBeginCell still holds the refused A0 of the last case here, and the result is true all
  // the same.
  EXPECT_TRUE(s.fExamine());
}

}  // namespace
