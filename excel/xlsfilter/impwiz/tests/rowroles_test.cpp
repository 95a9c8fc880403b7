// Row roles and data ranges: editing, slots, and the round trip through
// the EXCEL* variables.
#include "xlsrowroles.h"

#include "frontfixture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using xls::ToBlockDescriptionArray;
using xls::ToMapNumber2Type;
using Ranges = std::vector<std::pair<int32_t, int32_t>>;

// The tests pin down how rows get roles: data rows are kept as ranges with both ends included, the
// other roles as single rows, numbered slots or ignored rows. Giving a data row another role takes
// it out of the ranges, which can split them. Rows count from 0 in the map but from 1 in the
// EXCEL* variables, where 0 stands for a role without a row. RangesOf turns the block list into
// plain pairs, so that a test can compare the whole list at once.
Ranges RangesOf(const ToBlockDescriptionArray& a) {
  Ranges r;
  for (const auto& b : a.BlocksGet()) r.emplace_back(b.first, b.last);
  return r;
}

TEST(BlockList, AddAndRemoveKeepSortedSeparateRanges) {
  struct Case {
    std::vector<int32_t> add;
    std::vector<int32_t> remove;
    Ranges expected;
  };
  // Adding 4 to {3, 3} and {5, 5} closes the gap and gives {3, 5}; removing it splits the range
  // again. Removing an end row shortens the range, removing its last row drops it, and removing a
  // row that is not there changes nothing.
  const Case cases[] = {
      {{3, 5, 4}, {}, {{3, 5}}},
      {{3, 5, 4}, {4}, {{3, 3}, {5, 5}}},
      {{9, 1, 2}, {}, {{1, 2}, {9, 9}}},
      {{1, 2, 3}, {1}, {{2, 3}}},
      {{1, 2, 3}, {3}, {{1, 2}}},
      {{7}, {7}, {}},
      {{7}, {8}, {{7, 7}}},
  };
  for (const Case& c : cases) {
    ToBlockDescriptionArray a;
    for (int32_t r : c.add) a.BlockRowAdd(r);
    for (int32_t r : c.remove) a.BlockRowRemove(r);
    EXPECT_EQ(RangesOf(a), c.expected);
  }
}

TEST(BlockList, ResetGetAndContains) {
  ToBlockDescriptionArray a;
  a.BlockReset(0);
  EXPECT_EQ(a.BlockCountGet(), 0);
  // The argument is a row count, not a last row: 5 gives the range 0 to 4, and 0 gives no range at
  // all.
  a.BlockReset(5);
  EXPECT_EQ(RangesOf(a), (Ranges{{0, 4}}));
  EXPECT_EQ(a.BlockContains(4), 1);
  EXPECT_EQ(a.BlockContains(5), 0);
  xls::ToBlockDescription b{-7, -7};
  a.BlockGet(1, b);  // outside: untouched
  EXPECT_EQ(b.first, -7);
  a.BlockGet(0, b);
  EXPECT_EQ(b.last, 4);
}

TEST(RoleMap, ResetMakesEveryRowData) {
  ToMapNumber2Type m;
  EXPECT_EQ(m.RowCountGet(), 0);
  m.Reset(5);
  EXPECT_EQ(m.RowCountGet(), 5);
  for (int32_t r = 0; r < 5; ++r) EXPECT_EQ(m.RowRoleGet(r), xls::eRoleData);
  // Row 5 is one past the end; asking for it is allowed and answers with no role.
  EXPECT_EQ(m.RowRoleGet(5), xls::eRoleNone);
}

TEST(RoleMap, SingleRoleIsSetOnceAndTakesTheRowFromData) {
  ToMapNumber2Type m;
  m.Reset(6);
  m.NameRowSet(0);
  EXPECT_EQ(m.RowRoleGet(0), xls::eRoleName);
  m.NameRowSet(1);  // already assigned: nothing
  EXPECT_EQ(m.NameRowGet(), 0);
  EXPECT_EQ(m.RowRoleGet(1), xls::eRoleData);
  m.UnitRowSet(1);
  m.RowIgnore(0);  // moving a single role: the old row becomes ignored first
  EXPECT_EQ(m.NameRowIsSet(), 0);
  m.NameRowSet(2);
  EXPECT_EQ(m.NameRowGet(), 2);
  EXPECT_EQ(m.RowRoleGet(0), xls::eRoleIgnored);
  // Row 0 is ignored, row 1 holds the unit and row 2 the name, which leaves 3 to 5.
  EXPECT_EQ(RangesOf(m.DataBlocksGet()), (Ranges{{3, 5}}));
  // Making row 0 data again also takes it off the ignored list. It stays a range of its own
  // because rows 1 and 2 still separate it from row 3.
  m.DataRowAdd(0);
  EXPECT_TRUE(m.IgnoredRowsGet().empty());
  EXPECT_EQ(RangesOf(m.DataBlocksGet()), (Ranges{{0, 0}, {3, 5}}));
}

TEST(RoleMap, EveryRoleReadsBackItsCode) {
  ToMapNumber2Type m;
  m.Reset(12);
  m.NameRowSet(0);
  m.CommentRowSet(1);
  m.UnitRowSet(2);
  m.TitleRowSet(3);
  m.AuthorRowSet(4);
  // The slot setters take the slot first and the row second: header slot 7 gets row 5.
  // HeaderSlotOf goes the other way, from row to slot.
  m.HeaderSlotSet(7, 5);
  m.RegTextSlotSet(1, 6);
  m.RegRealSlotSet(5, 7);
  m.RegIntSlotSet(4, 8);
  m.RowIgnore(9);
  const xls::TcRowRole expected[] = {xls::eRoleName,    xls::eRoleComment, xls::eRoleUnit,   xls::eRoleTitle,
                                     xls::eRoleAuthor,  xls::eRoleHeader,  xls::eRoleRegText, xls::eRoleRegReal,
                                     xls::eRoleRegInt,  xls::eRoleIgnored, xls::eRoleData,   xls::eRoleData};
  for (int32_t r = 0; r < 12; ++r) EXPECT_EQ(m.RowRoleGet(r), expected[r]) << r;
  EXPECT_EQ(m.HeaderSlotOf(5), 7);
  for (int32_t r = 0; r < 10; ++r) {
    // A cleared row does not fall back to data; it has no role until one is given.
    m.RoleClear(r);
    EXPECT_EQ(m.RowRoleGet(r), xls::eRoleNone) << r;
  }
  EXPECT_EQ(m.HeaderHasUsedSlot(), 0);
}

TEST(RoleMap, SlotSearch) {
  ToMapNumber2Type m;
  m.Reset(200);
  m.HeaderSlotSet(5, 50);
  EXPECT_EQ(m.HeaderNextFreeSlot(5, +1), 6);
  EXPECT_EQ(m.HeaderNextFreeSlot(5, -1), 4);
  // The second argument is a row. Slot 5 already holds row 50, so it counts as free for that row,
  // while row 51 has to move on to slot 6.
  EXPECT_EQ(m.HeaderFirstFreeSlot(5, 50), 5);
  EXPECT_EQ(m.HeaderFirstFreeSlot(5, 51), 6);
  // This fills all 100 header slots, and slot 5 now holds row 105 instead of 50. With nothing free
  // the searches return the slot they started from, so only HeaderHasFreeSlot tells a full set
  // from a hit.
  for (int32_t s = 0; s < 100; ++s) m.HeaderSlotSet(s, 100 + s);
  EXPECT_EQ(m.HeaderHasFreeSlot(), 0);
  EXPECT_EQ(m.HeaderNextFreeSlot(5, +1), 5);
  EXPECT_EQ(m.HeaderNextFreeSlot(5, -1), 5);
  EXPECT_EQ(m.HeaderFirstFreeSlot(5, 3), 5);

  // Both text registers used: stepping slot 1 down keeps it there.
  m.RegTextSlotSet(0, 10);
  m.RegTextSlotSet(1, 11);
  EXPECT_EQ(m.RegTextNextFreeSlot(1, -1), 1);
  EXPECT_EQ(m.RegTextSlotOf(10), 0);
  // Cyclic: from the last slot upwards the first free is slot 0.
  m.RegIntSlotSet(4, 12);
  EXPECT_EQ(m.RegIntNextFreeSlot(4, +1), 0);
}

TEST(RoleMap, NextUsedHeaderSlotSteps) {
  ToMapNumber2Type m;
  m.Reset(10);
  EXPECT_EQ(m.HeaderNextUsedSlot(0, +1), 1);  // none used
  // With no slot in use the search just steps by one, and it wraps: one down from 0 is 99.
  EXPECT_EQ(m.HeaderNextUsedSlot(0, -1), 99);
  m.HeaderSlotSet(3, 2);
  m.HeaderSlotSet(90, 4);
  EXPECT_EQ(m.HeaderNextUsedSlot(3, +1), 90);
  // Going up from 90 finds nothing to 99, wraps and stops at 3.
  EXPECT_EQ(m.HeaderNextUsedSlot(90, +1), 3);
  EXPECT_EQ(m.HeaderNextUsedSlot(3, -1), 90);
}

TEST(RoleMap, RowCountSetClearsOrAddsRows) {
  ToMapNumber2Type m;
  m.Reset(10);
  m.NameRowSet(8);
  m.HeaderSlotSet(0, 9);
  m.RowIgnore(7);
  // Rows 5 to 9 go, and with them the name on row 8, the header on row 9 and the ignored row 7.
  m.RowCountSet(5);
  EXPECT_EQ(m.NameRowIsSet(), 0);
  EXPECT_EQ(m.HeaderHasUsedSlot(), 0);
  EXPECT_TRUE(m.IgnoredRowsGet().empty());
  EXPECT_EQ(m.RowCountGet(), 5);
  // The new rows 5 to 7 come in as data and join 0 to 4 as one range. Row 7 does not become
  // ignored again.
  m.RowCountSet(8);
  EXPECT_EQ(RangesOf(m.DataBlocksGet()), (Ranges{{0, 7}}));
}

class RoleVariables : public xlstest::Front {};

TEST_F(RoleVariables, ReadMakesGapsIgnoredAndTakesRolesOutOfData) {
  // Each value is one more than its row: name 1 is row 0, unit 3 is row 2, header slot 2 is row 1,
  // real register 0 is row 8, and data 1 to 6 is rows 0 to 5.
  SetLong("EXCELColName", 1);
  SetLong("EXCELColUnit", 3);
  SetLongAt("EXCELColHeader", 2, 2);
  SetLongAt("EXCELColAddReal", 0, 9);
  SetLong("EXCELDataCount", 1);
  SetLongAt("EXCELDataBegin", 0, 1);
  SetLongAt("EXCELDataEnd", 0, 6);
  ToMapNumber2Type m;
  m.VariablesRead(xls::ToKelVarShell());
  EXPECT_EQ(m.NameRowGet(), 0);
  EXPECT_EQ(m.HeaderSlotsGet()[2], 1);
  EXPECT_EQ(m.UnitRowGet(), 2);
  EXPECT_EQ(m.RegRealSlotOf(8), 0);
  // Rows 0 to 2 lie inside the data block but have roles, and the role wins.
  EXPECT_EQ(RangesOf(m.DataBlocksGet()), (Ranges{{3, 5}}));
  // Rows 6 and 7 lie between the data and row 8 and are named by no variable, so they are read as
  // ignored.
  EXPECT_EQ(m.IgnoredRowsGet(), (std::vector<int32_t>{6, 7}));
  EXPECT_EQ(m.CommentRowIsSet(), 0);
}

TEST_F(RoleVariables, WriteThenReadGivesTheSameMap) {
  ToMapNumber2Type m;
  m.Reset(20);
  m.NameRowSet(0);
  m.CommentRowSet(1);
  m.TitleRowSet(2);
  m.AuthorRowSet(3);
  m.HeaderSlotSet(99, 4);
  m.RegTextSlotSet(1, 5);
  m.RegIntSlotSet(2, 6);
  m.RowIgnore(10);
  const xls::ToKelVarShell access;
  m.VariablesWrite(access);
  EXPECT_EQ(Long("EXCELColName"), 1);
  EXPECT_EQ(Long("EXCELColUnit"), 0);
  EXPECT_EQ(LongAt("EXCELColHeader", 99), 5);
  EXPECT_EQ(LongAt("EXCELColAddText", 1), 6);
  // Rows 0 to 6 have roles and row 10 is ignored, so data is 7 to 9 and 11 to 19, written as 8 to
  // 10 and 12 to 20. The ignored row shows as the gap between the blocks.
  EXPECT_EQ(Long("EXCELDataCount"), 2);
  EXPECT_EQ(LongAt("EXCELDataBegin", 0), 8);
  EXPECT_EQ(LongAt("EXCELDataEnd", 0), 10);
  EXPECT_EQ(LongAt("EXCELDataBegin", 1), 12);
  EXPECT_EQ(LongAt("EXCELDataEnd", 1), 20);
  ToMapNumber2Type back;
  back.VariablesRead(access);
  // The loop runs two rows past the 20 of the map, so a different row count would show too.
  for (int32_t r = 0; r < 22; ++r) EXPECT_EQ(back.RowRoleGet(r), m.RowRoleGet(r)) << r;
}

TEST_F(RoleVariables, HugeDataEndIsReadWithoutWalkingItsRows) {
  SetLong("EXCELDataCount", 1);
  SetLongAt("EXCELDataBegin", 0, 1);
  SetLongAt("EXCELDataEnd", 0, 2000000000);
  // The title is row 1999999994, inside the data, and splits it into two blocks. Reading has to
  // work on range ends, because a step per row would take two billion steps.
  SetLong("EXCELColTitle", 2000000000 - 5);
  ToMapNumber2Type m;
  m.VariablesRead(xls::ToKelVarShell());
  EXPECT_EQ(m.DataBlocksGet().BlockCountGet(), 2);
  EXPECT_TRUE(m.IgnoredRowsGet().empty());
  // Shrinking must cope with the same size, and it drops the title far behind the new end.
  m.RowCountSet(10);
  EXPECT_EQ(m.RowCountGet(), 10);
  EXPECT_EQ(m.TitleRowIsSet(), 0);
}

TEST_F(RoleVariables, RefusedReadIsThrownAsItsCode) {
  // More data blocks than the 256 elements of the block variables.
  SetLong("EXCELDataCount", 300);
  ToMapNumber2Type m;
  try {
    // The code is thrown as a plain long, so a handler for another type would not catch it.
    m.VariablesRead(xls::ToKelVarShell());
    FAIL() << "no exception";
  } catch (long code) {
    EXPECT_EQ(code, -6);
  }
}

}  // namespace
