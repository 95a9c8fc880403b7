// The data store: strictness, value counts, properties, headers, statistics,
// data-set texts and attributes, CSV and JSON.
#include <host/hostdata.h>
#include <host/hostplug.h>
#include <hostsim/host.h>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <vector>

#include "testutil.h"

namespace {

using hostsim::GetChannel;
using hostsim::kNoValue;
using hostsim::StoreRefusals;

// Each test counts on an empty store and an empty refusal log. Loops over cases call
// hostsim::Reset() themselves, so that every case starts with channel 1 again.
class Store : public testutil::HostTest {};

// lChnCreate returns the number of the first channel of a run: "B" with a count of three takes 2,
// 3 and 4, so four channels exist afterwards.
TEST_F(Store, ChannelsAreNumberedFromOneAndCreatedInRuns) {
  EXPECT_EQ(lChnCreate("A", 10, 1, 0), 1);
  EXPECT_EQ(lChnCreate("B", 5, 3, 1), 2);
  EXPECT_EQ(lChnCountGet(), 4);
  // A run of no channels and a negative row count both return 0, log one refusal each and leave
  // the channel count as it was.
  EXPECT_EQ(lChnCreate("bad", 5, 0, 0), 0);
  EXPECT_EQ(lChnCreate("bad", -1, 1, 0), 0);
  EXPECT_EQ(lChnCountGet(), 4);
  EXPECT_EQ(StoreRefusals().size(), 2u);
  auto c = GetChannel(3);
  EXPECT_EQ(c.name, "B");
  EXPECT_EQ(c.capacity, 5);
  EXPECT_EQ(c.count, 0);
  EXPECT_EQ(c.reference, 1);
  // The unary plus passes a copy of the field's value, because the test macros take references and
  // a field of a packed record cannot be bound to one.
  EXPECT_EQ(+c.header.lSize, kChnHeaderSize);
  EXPECT_EQ(+c.dataType.lSize, 29);
  EXPECT_EQ(+c.range.dMin, kNoValue);
  EXPECT_THROW(GetChannel(5), hostsim::HostError);
}

// Rows run from 1 to the capacity. The cases step just outside at both ends, 0 and 4, and also
// name channels that do not exist.
TEST_F(Store, WritesOutsideTheChannelAreRefusedAndLoggedNotStored) {
  LONG ch = lChnCreate("A", 3, 1, 0);
  struct Case {
    LONG channel, row;
    bool stored;
  } cases[] = {{ch, 1, true}, {ch, 3, true}, {ch, 4, false}, {ch, 0, false}, {ch, -1, false},
               {ch + 1, 1, false}, {0, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channel << "/" << c.row);
    size_t before = StoreRefusals().size();
    ChnValueSet(c.channel, c.row, 7.5);
    EXPECT_EQ(StoreRefusals().size(), before + (c.stored ? 0 : 1));
    if (!c.stored) {
      EXPECT_EQ(StoreRefusals().back().function, "ChnValueSet");
      EXPECT_EQ(StoreRefusals().back().channel, c.channel);
      EXPECT_EQ(StoreRefusals().back().row, c.row);
    }
  }
  auto c = GetChannel(ch);
  EXPECT_EQ(c.count, 3);
  // Row 2 was skipped, so it exists as a gap between the two written rows, and the count is 3
  // although only two values were stored.
  EXPECT_EQ(c.values, (std::vector<double>{7.5, kNoValue, 7.5}));
  double v = 0;
  ChnValueGet(ch, 2, &v);
  EXPECT_EQ(v, kNoValue);
  // Row 2 was a gap inside the channel and read without complaint; row 9 also gives NoValue, but
  // as a refused read it is logged.
  ChnValueGet(ch, 9, &v);
  EXPECT_EQ(v, kNoValue);
  EXPECT_EQ(StoreRefusals().back().function, "ChnValueGet");
}

// The count starts as the highest row written, here 4, and can then be raised by hand up to the
// capacity of 10.
TEST_F(Store, ValueCountFollowsTheHighestRowAndPropertyOneWithinCapacity) {
  LONG ch = lChnCreate("A", 10, 1, 0);
  ChnValueSet(ch, 4, 1);
  TValueCount count{};
  ASSERT_EQ(ChnPropertyAccess(ch, eChnPropValueCountGet, sizeof count, &count), 0);
  EXPECT_EQ(+count.lCapacity, 10);
  EXPECT_EQ(+count.lCount, 4);
  TValueCount set{10, 8};
  EXPECT_EQ(ChnPropertyAccess(ch, eChnPropValueCountSet, sizeof set, &set), 0);
  // Raising the count writes nothing: rows 5 to 8 now exist as gaps.
  EXPECT_EQ(GetChannel(ch).count, 8);
  EXPECT_EQ(GetChannel(ch).values.size(), 8u);
  // One more than the capacity is refused, and the count of 8 stands.
  TValueCount beyond{11, 11};
  EXPECT_NE(ChnPropertyAccess(ch, eChnPropValueCountSet, sizeof beyond, &beyond), 0);
  EXPECT_EQ(GetChannel(ch).count, 8);
  // A wrong block size, a missing channel and an unknown property each add a refusal; with the
  // count beyond the capacity that makes four.
  EXPECT_NE(ChnPropertyAccess(ch, eChnPropValueCountGet, 4, &count), 0);
  EXPECT_NE(ChnPropertyAccess(ch + 1, eChnPropValueCountGet, sizeof count, &count), 0);
  EXPECT_NE(ChnPropertyAccess(ch, 77, sizeof count, &count), 0);
  EXPECT_EQ(StoreRefusals().size(), 4u);
}

// The information block's monotony over channels long enough for the
// block-wise scan: strictly falling, falling with one step up deep
// inside, and falling with a flat pair.
TEST_F(Store, InformationBlockTellsFallingFromNeither) {
  struct Case {
    const char* name;
    LONG upAt;    // row whose value is raised above its predecessor, or 0
    LONG flatAt;  // row that repeats its predecessor, or 0
    // 2 stands for strictly falling and 1 for neither direction; one step that is level or goes up
    // is enough for 1.
    LONG monotony;
  } cases[] = {{"falling", 0, 0, 2}, {"one step up", 3001, 0, 1}, {"one flat pair", 0, 4500, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hostsim::Reset();
    LONG ch = lChnCreate("A", 5000, 1, 0);
    for (LONG r = 1; r <= 5000; ++r) {
      // Row r holds 10000 - r. Raising row 3001 to 10000 puts it above row 3000, which holds 7000;
      // row 4500 repeats the 5501 of row 4499.
      double v = 10000.0 - r;
      if (r == c.upAt) v = 10000.0;
      if (r == c.flatAt) v = 10000.0 - (r - 1);
      ChnValueSet(ch, r, v);
    }
    TChnInfoBlock info{};
    ASSERT_EQ(ChnPropertyAccess(ch, eChnPropInfoCompute, sizeof info, &info), 0);
    EXPECT_EQ(+info.lMonotony, c.monotony);
  }
}

// Without a computation, property 11 gives the gap state and monotony of
// the statistics the import set, and 0 (not calculated) before it set any.
TEST_F(Store, InformationBlockHasTheStatisticsTheImportSet) {
  LONG ch = lChnCreate("A", 3, 1, 0);
  TStatistics st{};
  st.lSize = kStatisticsSize;
  StatisticsInit(&st);
  const double values[] = {1.0, kNoValue, 4.0};
  for (LONG r = 1; r <= 3; ++r) {
    ChnValueSet(ch, r, values[r - 1]);
    StatisticsAdd(values[r - 1], &st);
  }
  TChnInfoBlock info{};
  ASSERT_EQ(ChnPropertyAccess(ch, eChnPropInfoGet, sizeof info, &info), 0);
  // Values are stored by now, but nothing has been computed or handed over, so both states still
  // read 0.
  EXPECT_EQ(+info.lReserved174, 0);
  EXPECT_EQ(+info.lMonotony, 0);
  ChnStatisticsSet(ch, &st);
  ASSERT_EQ(ChnPropertyAccess(ch, eChnPropInfoGet, sizeof info, &info), 0);
  // 2 means that there are gaps. The gap is skipped for the direction, so 1 and 4 count as rising,
  // which is 3.
  EXPECT_EQ(+info.lReserved174, 2);
  EXPECT_EQ(+info.lMonotony, 3);
  EXPECT_EQ(+info.dMinimum, 1.0);
  EXPECT_EQ(+info.dMaximum, 4.0);
}

// The gap state is 1 without gaps and 2 with them. Monotony is 3 for rising, 2 for falling, 1 for
// neither and 0 where no value exists. A single value counts as rising, and two equal ones as
// neither.
TEST_F(Store, RangeIsNoValueUntilPropertyThirteenComputesIt) {
  struct Case {
    std::vector<double> values;
    double min, max;
    LONG gaps, monotony;
  } cases[] = {
      {{0, 0.5, 1, 1.5}, 0, 1.5, 1, 3},
      {{4, 3, -2}, -2, 4, 1, 2},
      {{1, 3, 2}, 1, 3, 1, 1},
      {{1, 1, 2}, 1, 2, 1, 1},
      {{2, 2}, 2, 2, 1, 1},
      {{7}, 7, 7, 1, 3},
      {{1, kNoValue, 2}, 1, 2, 2, 3},
      {{kNoValue}, kNoValue, kNoValue, 2, 0},
  };
  for (const auto& c : cases) {
    hostsim::Reset();
    LONG ch = lChnCreate("A", 10, 1, 0);
    for (size_t i = 0; i < c.values.size(); ++i) ChnValueSet(ch, static_cast<LONG>(i + 1), c.values[i]);
    TRangePair range{};
    // Reading the range does not compute it: it stays NoValue, although the rows are already
    // written.
    ASSERT_EQ(ChnPropertyAccess(ch, eChnPropRangeGet, sizeof range, &range), 0);
    EXPECT_EQ(+range.dMin, kNoValue);
    EXPECT_EQ(+range.dMax, kNoValue);
    TChnInfoBlock info;
    // Filled with a pattern, while the block read later starts as zeros. The byte comparison at
    // the end therefore also catches bytes that the host leaves unwritten.
    std::memset(&info, 0xAB, sizeof info);
    ASSERT_EQ(ChnPropertyAccess(ch, eChnPropInfoCompute, sizeof info, &info), 0);
    EXPECT_EQ(+info.dMinimum, c.min);
    EXPECT_EQ(+info.dMaximum, c.max);
    EXPECT_EQ(+info.lReserved174, c.gaps);
    EXPECT_EQ(+info.lMonotony, c.monotony);
    // The record is read by position here: the number of rows stands at byte 8.
    LONG length;
    std::memcpy(&length, reinterpret_cast<BYTE*>(&info) + 8, 4);
    EXPECT_EQ(length, static_cast<LONG>(c.values.size()));
    ASSERT_EQ(ChnPropertyAccess(ch, eChnPropRangeGet, sizeof range, &range), 0);
    EXPECT_EQ(+range.dMin, c.min);
    EXPECT_EQ(+range.dMax, c.max);
    TChnInfoBlock again{};
    ASSERT_EQ(ChnPropertyAccess(ch, eChnPropInfoGet, sizeof again, &again), 0);
    // The plain read must return what the computation left behind, byte for byte.
    EXPECT_EQ(std::memcmp(&again, &info, sizeof info), 0);
  }
}

// Long channels, scanned in blocks: a change deep inside one shows in the
// block, and of equal extremes 0 and -0 the first written is the one kept.
TEST_F(Store, PropertyThirteenOverLongChannelsSeesEveryRow) {
  constexpr LONG kRows = 5000;
  const double plusZero = 0.0, minusZero = -0.0;
  struct Change {
    LONG row;
    double value;
  };
  struct Case {
    const char* name;
    bool ramp;  // rows 0, 1, 2, ... else -1 everywhere (or 1 for a minimum case)
    double flat;
    std::vector<Change> changes;
    double min, max;
    LONG gaps, monotony;
    // The expected sign has to be listed apart, because 0 and -0 are equal in the min and max
    // columns.
    bool minNegative, maxNegative;  // the sign bit of a zero extreme
  } cases[] = {
      {"ramp", true, 0, {}, 0, 4999, 1, 3, false, false},
      {"one step flat deep inside", true, 0, {{3001, 2999}}, 0, 4999, 1, 1, false, false},
      {"one step down in the tail", true, 0, {{4990, 100}}, 0, 4999, 1, 1, false, false},
      {"a gap deep inside", true, 0, {{4000, kNoValue}}, 0, 4999, 2, 3, false, false},
      {"a new minimum deep inside", true, 0, {{2500, -7.5}}, -7.5, 4999, 1, 1, false, false},
      {"a new maximum deep inside", true, 0, {{2500, 1e9}}, 0, 1e9, 1, 1, false, false},
      {"0 before -0 as maximum", false, -1, {{2001, plusZero}, {2004, minusZero}}, -1, 0, 1, 1, false, false},
      {"-0 before 0 as maximum", false, -1, {{2001, minusZero}, {2004, plusZero}}, -1, 0, 1, 1, false, true},
      {"-0 before 0 as minimum", false, 1, {{1503, minusZero}, {1504, plusZero}}, 0, 1, 1, 1, true, false},
      {"0 before -0 as minimum", false, 1, {{1503, plusZero}, {1504, minusZero}}, 0, 1, 1, 1, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hostsim::Reset();
    LONG ch = lChnCreate("A", kRows, 1, 0);
    std::vector<double> values(kRows);
    for (LONG r = 0; r < kRows; ++r) values[static_cast<size_t>(r)] = c.ramp ? r : c.flat;
    for (const Change& k : c.changes) values[static_cast<size_t>(k.row - 1)] = k.value;
    for (LONG r = 0; r < kRows; ++r) ChnValueSet(ch, r + 1, values[static_cast<size_t>(r)]);
    TChnInfoBlock info{};
    ASSERT_EQ(ChnPropertyAccess(ch, eChnPropInfoCompute, sizeof info, &info), 0);
    EXPECT_EQ(+info.dMinimum, c.min);
    EXPECT_EQ(+info.dMaximum, c.max);
    // EXPECT_EQ takes 0 and -0 as equal, so only the sign bit tells which of them was kept.
    if (c.min == 0) {
      EXPECT_EQ(std::signbit(+info.dMinimum), c.minNegative);
    }
    if (c.max == 0) {
      EXPECT_EQ(std::signbit(+info.dMaximum), c.maxNegative);
    }
    EXPECT_EQ(+info.lReserved174, c.gaps);
    EXPECT_EQ(+info.lMonotony, c.monotony);
  }
}

// The computed maximum was 1. After 5 is written that figure would be wrong, so the range has to
// fall back to NoValue instead of showing a stale one.
TEST_F(Store, AWriteAfterComputingMakesTheRangeUnknownAgain) {
  LONG ch = lChnCreate("A", 3, 1, 0);
  ChnValueSet(ch, 1, 1);
  TChnInfoBlock info;
  ChnPropertyAccess(ch, eChnPropInfoCompute, sizeof info, &info);
  ChnValueSet(ch, 2, 5);
  TRangePair range{};
  ChnPropertyAccess(ch, eChnPropRangeGet, sizeof range, &range);
  EXPECT_EQ(+range.dMax, kNoValue);
}

// Rows written in any order: the next one, an earlier one again, one past
// a gap, and rows above a value count lowered through property 1 (the
// values above it stay stored). The
// values have both 32-bit halves set, so that a half lost on the way shows.
TEST_F(Store, RowsWrittenInAnyOrderKeepEveryValueExactly) {
  // None of these is a round binary fraction, so a value that went through a float or a text on
  // the way would not compare equal.
  constexpr double a = 0.1, b = -1.0 / 3, c = 2.5e-300, d = 123456.789;
  struct Write {
    LONG row;
    double value;
  };
  struct Case {
    const char* name;
    std::vector<Write> writes;
    LONG lowerCountTo;  // before the last write; 0: not lowered
    // In "above a lowered count" the count drops to 1 and the write to row 3 raises it again; row
    // 2 must then show its old value b, not a gap.
    std::vector<double> values;
  } cases[] = {
      {"in order", {{1, a}, {2, b}, {3, c}}, 0, {a, b, c}},
      {"again", {{1, a}, {2, b}, {1, c}, {2, d}}, 0, {c, d}},
      {"backwards", {{3, a}, {2, b}, {1, c}}, 0, {c, b, a}},
      {"past a gap", {{1, a}, {4, b}, {5, c}}, 0, {a, kNoValue, kNoValue, b, c}},
      {"above a lowered count", {{1, a}, {2, b}, {3, c}, {3, d}}, 1, {a, b, d}},
      {"last row", {{6, d}}, 0, {kNoValue, kNoValue, kNoValue, kNoValue, kNoValue, d}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    hostsim::Reset();
    LONG ch = lChnCreate("A", 6, 1, 0);
    for (size_t i = 0; i < k.writes.size(); ++i) {
      // The lowering happens once, right before the last write, so that this write lands above the
      // count.
      if (k.lowerCountTo > 0 && i + 1 == k.writes.size()) {
        TValueCount count{6, k.lowerCountTo};
        ASSERT_EQ(ChnPropertyAccess(ch, eChnPropValueCountSet, sizeof count, &count), 0);
      }
      ChnValueSet(ch, k.writes[i].row, k.writes[i].value);
    }
    // Checked before the reads below, so it speaks for the writes alone: in whatever order they
    // come, none may be refused.
    EXPECT_TRUE(StoreRefusals().empty());
    auto got = GetChannel(ch);
    EXPECT_EQ(got.count, static_cast<LONG>(k.values.size()));
    EXPECT_EQ(got.values, k.values);
    for (size_t i = 0; i < k.values.size(); ++i) {
      double v = 0;
      // Reads through the interface a plug-in uses, besides the copy from GetChannel, since the
      // two could disagree.
      ChnValueGet(ch, static_cast<LONG>(i + 1), &v);
      EXPECT_EQ(v, k.values[i]) << "row " << i + 1;
    }
  }
}

// A long channel written with jumps across thousands of rows, a value
// count set ahead of the writes, then lowered and written above again:
// every row never written reads as NoValue, counts as a gap and leaves the
// extremes alone, wherever the store stands in getting rows ready.
TEST_F(Store, RowsNeverWrittenOfALongChannelAreGapsWhereverTheWritesJump) {
  // Large enough for jumps that leave thousands of rows untouched between two written ones.
  constexpr LONG kRows = 30000;
  struct Write {
    LONG row;
    double value;
  };
  struct Case {
    const char* name;
    LONG presetCount;  // property 1 before the writes; 0: not set
    std::vector<Write> writes;
    LONG lowerCountTo;  // before the last write; 0: not lowered
    LONG count;
    std::vector<Write> reads;  // NoValue where nothing was written
    double min, max;
    LONG gaps;
  } cases[] = {
      {"jumps forward", 0, {{1, 2.5}, {4097, -1.25}, {20000, 7.0}}, 0, 20000,
       {{2, kNoValue}, {4096, kNoValue}, {4097, -1.25}, {4098, kNoValue}, {19999, kNoValue}, {20000, 7.0}},
       -1.25, 7.0, 2},
      {"count set ahead, half written", 30000, {{1, 3.0}, {2, 4.0}}, 0, 30000,
       {{1, 3.0}, {2, 4.0}, {3, kNoValue}, {8193, kNoValue}, {30000, kNoValue}}, 3.0, 4.0, 2},
      {"written backwards from the end", 0, {{30000, 1.0}, {12289, -2.0}, {1, 0.5}}, 0, 30000,
       {{1, 0.5}, {12288, kNoValue}, {12289, -2.0}, {29999, kNoValue}, {30000, 1.0}}, -2.0, 1.0, 2},
      {"above a lowered count, far beyond", 0, {{1, 1.0}, {2, 2.0}, {9000, 3.0}}, 1, 9000,
       {{2, 2.0}, {3, kNoValue}, {8999, kNoValue}, {9000, 3.0}}, 1.0, 3.0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hostsim::Reset();
    const LONG ch = lChnCreate("A", kRows, 1, 0);
    // Sets the count to the full length before any row is written, so the writes that follow fall
    // below the count instead of extending it.
    if (c.presetCount > 0) {
      TValueCount count{kRows, c.presetCount};
      ASSERT_EQ(ChnPropertyAccess(ch, eChnPropValueCountSet, sizeof count, &count), 0);
    }
    for (size_t i = 0; i < c.writes.size(); ++i) {
      if (c.lowerCountTo > 0 && i + 1 == c.writes.size()) {
        TValueCount count{kRows, c.lowerCountTo};
        ASSERT_EQ(ChnPropertyAccess(ch, eChnPropValueCountSet, sizeof count, &count), 0);
      }
      ChnValueSet(ch, c.writes[i].row, c.writes[i].value);
    }
    EXPECT_TRUE(StoreRefusals().empty());
    const auto got = GetChannel(ch);
    // Must hold before the loop goes on, which indexes got.values by row.
    ASSERT_EQ(got.count, c.count);
    for (const Write& r : c.reads) {
      double v = 0;
      ChnValueGet(ch, r.row, &v);
      EXPECT_EQ(v, r.value) << "row " << r.row;
      EXPECT_EQ(got.values[static_cast<size_t>(r.row - 1)], r.value) << "row " << r.row;
      // Three ways of reading have to agree: the interface call and the copy count as before,
      // while ReadChannel takes an index from 0.
      EXPECT_EQ(hostsim::ReadChannel(ch).Value(static_cast<size_t>(r.row - 1)), r.value) << "row " << r.row;
    }
    TChnInfoBlock info{};
    ASSERT_EQ(ChnPropertyAccess(ch, eChnPropInfoCompute, sizeof info, &info), 0);
    EXPECT_EQ(+info.dMinimum, c.min);
    EXPECT_EQ(+info.dMaximum, c.max);
    EXPECT_EQ(+info.lReserved174, c.gaps);
  }
}

// Values far beyond the storage set aside at creation: the rows grow and
// keep the values written before.
TEST_F(Store, AChannelFilledPastItsSetAsideStorageKeepsEveryValue) {
  // That is 8,388,609. The channel has two rows more, so that writing can go on past the jump and
  // one row stays unwritten at the end.
  constexpr LONG far = (LONG{1} << 23) + 1;
  LONG ch = lChnCreate("A", far + 2, 1, 0);
  ChnValueSet(ch, 1, 0.1);
  ChnValueSet(ch, far, -1.0 / 3);
  ChnValueSet(ch, far + 1, 2.5e-300);
  ChnValueSet(ch, 2, 0.7);
  EXPECT_TRUE(StoreRefusals().empty());
  TValueCount count{};
  ASSERT_EQ(ChnPropertyAccess(ch, eChnPropValueCountGet, sizeof count, &count), 0);
  // The highest row written counts, not the last write, which went back to row 2.
  EXPECT_EQ(+count.lCount, far + 1);
  struct Row {
    LONG row;
    // Row far + 2 lies above the count but within the capacity, so it reads as NoValue without a
    // refusal.
    double value;
  } rows[] = {{1, 0.1}, {2, 0.7}, {3, kNoValue}, {far - 1, kNoValue}, {far, -1.0 / 3}, {far + 1, 2.5e-300},
              {far + 2, kNoValue}};
  for (const auto& r : rows) {
    double v = 0;
    ChnValueGet(ch, r.row, &v);
    EXPECT_EQ(v, r.value) << "row " << r.row;
  }
  // One row past the capacity, and the only refusal of this test.
  ChnValueSet(ch, far + 3, 1.0);
  EXPECT_EQ(StoreRefusals().size(), 1u);
}

// A numeric channel's storage is set aside once, for all the rows it was
// made for, and filling it row by row keeps it in place; a text channel
// sets nothing aside.
TEST_F(Store, AChannelIsSizedOnceForTheRowsItWasMadeFor) {
  // A channel for no rows sets nothing aside, and the others exactly what was asked for, with no
  // rounding up to a block size.
  struct Case {
    LONG rows;
    bool text;
    size_t setAside;
  } cases[] = {{0, false, 0}, {1, false, 1}, {4'194'305, false, 4'194'305}, {10'000'000, false, 10'000'000},
               {1000, true, 0}};
  for (const Case& c : cases) {
    const LONG ch = c.text ? lChnTextCreate(u"T", c.rows, 1, 0) : lChnCreate("A", c.rows, 1, 0);
    EXPECT_EQ(hostsim::ChannelRowsSetAside(ch), c.setAside) << c.rows;
  }
  // The cases are created without a reset between them, so the fourth one, with ten million rows,
  // is channel 4. Reordering the cases breaks this number.
  const LONG big = 4;
  for (LONG row = 1; row <= 10'000'000; ++row) ChnValueSet(big, row, 0.5 * row);
  // Asked again after every row has been filled: the figure must not have moved.
  EXPECT_EQ(hostsim::ChannelRowsSetAside(big), 10'000'000u);
  double last = 0;
  ChnValueGet(big, 10'000'000, &last);
  EXPECT_EQ(last, 5e6);
  EXPECT_TRUE(StoreRefusals().empty());
}

// Whatever set the range (property 13 or the statistics), the next write
// makes it and the information block unknown again, each time it was set.
TEST_F(Store, EveryWriteAfterTheRangeWasSetMakesItUnknownAgain) {
  // A fatal assertion in a lambda leaves only the lambda, so after a failure the test goes on to
  // the range checks.
  auto compute = [](LONG ch) {
    TChnInfoBlock info;
    ASSERT_EQ(ChnPropertyAccess(ch, eChnPropInfoCompute, sizeof info, &info), 0);
  };
  // Adds the same two values that the channel holds, so that both ways of setting the range lead
  // to -0.25 and 0.1.
  auto statistics = [](LONG ch) {
    TStatistics st{};
    st.lSize = kStatisticsSize;
    StatisticsInit(&st);
    StatisticsAdd(-0.25, &st);
    StatisticsAdd(0.1, &st);
    ChnStatisticsSet(ch, &st);
  };
  struct Case {
    const char* name;
    // A plain function pointer, which works only because the lambdas capture nothing; the plus in
    // front of them makes the conversion.
    void (*set)(LONG);
  } cases[] = {{"computed", +compute}, {"statistics", +statistics}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    hostsim::Reset();
    LONG ch = lChnCreate("A", 4, 1, 0);
    ChnValueSet(ch, 1, -0.25);
    ChnValueSet(ch, 2, 0.1);
    // Row 2 is set on the second pass, when row 3 already holds 0.0. That value lies between -0.25
    // and 0.1, so the expected range is the same both times.
    for (LONG row : {3, 2}) {  // the next row, then an earlier one
      k.set(ch);
      TRangePair range{};
      ASSERT_EQ(ChnPropertyAccess(ch, eChnPropRangeGet, sizeof range, &range), 0);
      EXPECT_EQ(+range.dMin, -0.25);
      EXPECT_EQ(+range.dMax, 0.1);
      // The new value would not even change the extremes, yet the write has to discard them: the
      // store need not compare, it only forgets.
      ChnValueSet(ch, row, 0.0);
      ASSERT_EQ(ChnPropertyAccess(ch, eChnPropRangeGet, sizeof range, &range), 0);
      EXPECT_EQ(+range.dMin, kNoValue) << "after row " << row;
      EXPECT_EQ(+range.dMax, kNoValue) << "after row " << row;
      TChnInfoBlock info;
      ASSERT_EQ(ChnPropertyAccess(ch, eChnPropInfoGet, sizeof info, &info), 0);
      EXPECT_EQ(+info.dMinimum, kNoValue);
      EXPECT_EQ(+info.dMaximum, kNoValue);
    }
  }
  EXPECT_TRUE(StoreRefusals().empty());
}

// Each block is read, changed and written back. Reading first matters, because it fills in the
// size field that the write checks.
TEST_F(Store, DescriptorAndDataTypeBlocksRoundTripAndCheckTheirSizeField) {
  LONG ch = lChnCreate("A", 3, 1, 0);
  TChnDataType type{};
  ASSERT_EQ(ChnPropertyAccess(ch, eChnPropDataTypeGet, sizeof type, &type), 0);
  EXPECT_EQ(+type.lSize, 29);
  EXPECT_EQ(+type.lKind, 0);
  type.lKind = 1;
  EXPECT_EQ(ChnPropertyAccess(ch, eChnPropDataTypeSet, sizeof type, &type), 0);
  EXPECT_EQ(+GetChannel(ch).dataType.lKind, 1);
  TChnDataType bad = type;
  // With a size of 0 the block is refused as a whole, so the kind stays 1 and does not become 5.
  bad.lSize = 0;
  bad.lKind = 5;
  EXPECT_NE(ChnPropertyAccess(ch, eChnPropDataTypeSet, sizeof bad, &bad), 0);
  EXPECT_EQ(+GetChannel(ch).dataType.lKind, 1);
  TChnDescriptor d{};
  d.dValue = 1.0;
  std::strcpy(d.szText, "a");
  EXPECT_EQ(ChnPropertyAccess(ch, eChnPropDescriptorSet, sizeof d, &d), 0);
  TChnDescriptor back{};
  EXPECT_EQ(ChnPropertyAccess(ch, eChnPropDescriptorGet, sizeof back, &back), 0);
  EXPECT_EQ(+back.dValue, 1.0);
  EXPECT_STREQ(back.szText, "a");
  // Starts at -1, so that the expected 0 can only come from the host.
  LONG flag = -1;
  EXPECT_EQ(ChnPropertyAccess(ch, eChnPropFlagWord, sizeof flag, &flag), 0);
  EXPECT_EQ(flag, 0);
}

// The header has a short name field, while the channel may carry a longer name of its own; the two
// must not overwrite each other by accident.
TEST_F(Store, HeaderSetChecksTheSizeFieldAndKeepsALongerFullName) {
  LONG ch = lChnCreate("Kanal", 3, 1, 0);
  TChnHeader h{};
  ChnHeaderGet(ch, &h);
  EXPECT_EQ(+h.lSize, 127);
  EXPECT_STREQ(h.szName, "Kanal");
  std::strcpy(h.szComment, "Kommentar");
  // The header holds text in the Windows code page, and GetChannel returns it as UTF-8, so the one
  // byte B2 becomes C2 B2.
  std::strcpy(h.szUnit, "m/s\xB2");
  ChnHeaderSet(ch, &h);
  EXPECT_EQ(GetChannel(ch).comment, "Kommentar");
  EXPECT_EQ(GetChannel(ch).unit, "m/s\xC2\xB2");
  // A wrong size refuses the whole header, so the unit "V" does not arrive.
  h.lSize = 0;
  std::strcpy(h.szUnit, "V");
  ChnHeaderSet(ch, &h);
  EXPECT_EQ(GetChannel(ch).unit, "m/s\xC2\xB2");
  EXPECT_EQ(StoreRefusals().back().function, "ChnHeaderSet");

  char target[32];
  std::snprintf(target, sizeof target, "CN(%ld)", static_cast<long>(ch));
  nKelVarValueSet(target, 1023, "\"A very long channel description\"");
  EXPECT_EQ(GetChannel(ch).name, "A very long channel description");
  // Also puts the size field right again, which was 0; without this the writes below would be
  // refused.
  ChnHeaderGet(ch, &h);
  // The field takes 16 characters, so the name is cut after "chan".
  EXPECT_STREQ(h.szName, "A very long chan");
  // The name that comes back equals the cut form of the long one, so it counts as unchanged and
  // the long name stays. An importer that only edits a unit thus loses nothing.
  ChnHeaderSet(ch, &h);
  EXPECT_EQ(GetChannel(ch).name, "A very long channel description");
  // A name that does not match the cut form is a real change and replaces the long one.
  std::strcpy(h.szName, "Other");
  ChnHeaderSet(ch, &h);
  EXPECT_EQ(GetChannel(ch).name, "Other");
}

TEST_F(Store, TextChannelsHoldWideTextsAndRefuseNumbers) {
  LONG ch = lChnTextCreate(u"Texte", 2, 1, 1);
  ChnTextValueSet(ch, 1, u"\u00c4pfel");
  // A null text is accepted and stored as an empty one.
  ChnTextValueSet(ch, 2, nullptr);
  ChnTextValueSet(ch, 3, u"too far");
  ChnValueSet(ch, 1, 1.0);
  auto c = GetChannel(ch);
  EXPECT_TRUE(c.isText);
  EXPECT_EQ(c.name, "Texte");
  EXPECT_EQ(c.texts, (std::vector<std::u16string>{u"\u00c4pfel", u""}));
  // The text beyond the two rows and the number written to a text channel.
  EXPECT_EQ(StoreRefusals().size(), 2u);
}

// A column of numbers with a text here and there: the text stands beside
// the row's value, and the exports show it in its place.
TEST_F(Store, NumericChannelsKeepTextValuesOfSingleRows) {
  LONG ch = lChnCreate("Mixed", 3, 1, 0);
  ChnValueSet(ch, 1, 1.5);
  ChnTextValueSet(ch, 2, u"foo");
  // Writing NoValue into the row afterwards must not remove the text that stands there.
  ChnValueSet(ch, 2, kNoValue);
  ChnValueSet(ch, 3, 3.0);
  ChnTextValueSet(ch, 4, u"too far");
  auto c = GetChannel(ch);
  EXPECT_FALSE(c.isText);
  EXPECT_EQ(c.values, (std::vector<double>{1.5, kNoValue, 3.0}));
  EXPECT_EQ(c.rowTexts, (std::map<LONG, std::u16string>{{2, u"foo"}}));
  ASSERT_EQ(StoreRefusals().size(), 1u);
  WCHAR buffer[8] = {};
  EXPECT_EQ(lChnTextValueGet(ch, 2, buffer), 3);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer)), u"foo");
  // Row 1 has a number but no text, which is told apart by -1 from an empty text of length 0.
  EXPECT_EQ(lChnTextValueGet(ch, 1, nullptr), -1);
  std::ostringstream csv, json;
  hostsim::WriteCsv(csv);
  // The empty second line is the missing unit. The text is quoted, so it differs from the bare
  // numbers around it.
  EXPECT_EQ(csv.str(), "Mixed\n\n1.5\n\"foo\"\n3\n");
  hostsim::WriteJson(json);
  EXPECT_NE(json.str().find("\"values\": [1.5, \"foo\", 3]"), std::string::npos) << json.str();
}

// Numbers are positions, not lasting identities: once channel 2 is gone, "C" is reached as 2, and
// a number kept from before points elsewhere.
TEST_F(Store, DeletingAChannelRenumbersTheOnesAfterIt) {
  lChnCreate("A", 1, 1, 0);
  lChnCreate("B", 1, 1, 0);
  lChnCreate("C", 2, 1, 0);
  ChnValueSet(1, 1, 1.5);
  ChnValueSet(3, 1, 3.5);
  ChnDelete(2);
  ASSERT_EQ(lChnCountGet(), 2);
  EXPECT_EQ(GetChannel(2).name, "C");
  EXPECT_EQ(GetChannel(2).number, 2);
  // The values moved with their channels.
  ChnValueSet(2, 2, 4.5);
  EXPECT_EQ(GetChannel(1).values, std::vector<double>({1.5}));
  EXPECT_EQ(GetChannel(2).values, std::vector<double>({3.5, 4.5}));
  // Only two channels are left, so the old number 3 is refused.
  ChnDelete(3);
  EXPECT_EQ(StoreRefusals().size(), 1u);
}

// Every kind is tried inside its range and outside it: doubles at 5 and 6, strings at 1 and 2,
// longs at 4 and -1. The three outside are the refusals counted at the end.
TEST_F(Store, RegistersKeepTheirIndexRanges) {
  LONG ch = lChnCreate("A", 1, 1, 0);
  ChnDoubleValueSet(ch, 5, 2.5);
  ChnDoubleValueSet(ch, 6, 1);
  ChnStringValueSet(ch, 1, "Gr\xFC\xDF");
  ChnStringValueSet(ch, 2, "x");
  ChnLongValueSet(ch, 4, 9);
  ChnLongValueSet(ch, -1, 9);
  auto c = GetChannel(ch);
  EXPECT_EQ(c.doubleRegisters[5], 2.5);
  EXPECT_EQ(c.stringRegisters[1], "Gr\xC3\xBC\xC3\x9F");
  EXPECT_EQ(c.longRegisters[4], 9);
  EXPECT_EQ(StoreRefusals().size(), 3u);
}

TEST_F(Store, StatisticsKeepMonotonyMinimumMaximumAndSetTheRange) {
  LONG ch = lChnCreate("A", 5, 1, 0);
  TStatistics st{};
  // The size field must be set before the first call, because StatisticsInit, StatisticsAdd and
  // ChnStatisticsSet all check it.
  st.lSize = kStatisticsSize;
  StatisticsInit(&st);
  // It falls from 3 to -1 and rises to 8, with the gap skipped, so the monotony is 1 for neither.
  for (double v : {3.0, -1.0, kNoValue, 8.0}) StatisticsAdd(v, &st);
  ChnStatisticsSet(ch, &st);
  auto c = GetChannel(ch);
  EXPECT_TRUE(c.statistics.set);
  EXPECT_EQ(c.statistics.monotony, 1);
  EXPECT_EQ(c.statistics.minimum, -1.0);
  EXPECT_EQ(c.statistics.maximum, 8.0);
  EXPECT_TRUE(c.statistics.hasNoValue);
  EXPECT_EQ(+c.range.dMin, -1.0);
  EXPECT_EQ(+c.range.dMax, 8.0);

  // Statistics without any value take away the range that the earlier ones had set.
  TStatistics empty{};
  empty.lSize = kStatisticsSize;
  StatisticsInit(&empty);
  ChnStatisticsSet(ch, &empty);
  EXPECT_EQ(+GetChannel(ch).range.dMin, kNoValue);

  // Nothing but gaps: no extremes, the gaps kept.
  TStatistics gaps{};
  gaps.lSize = kStatisticsSize;
  StatisticsInit(&gaps);
  StatisticsAdd(kNoValue, &gaps);
  StatisticsAdd(kNoValue, &gaps);
  ChnStatisticsSet(ch, &gaps);
  // Unlike the empty record, this one remembers that it has seen gaps, although the extremes are
  // NoValue in both.
  c = GetChannel(ch);
  EXPECT_EQ(c.statistics.monotony, 0);
  EXPECT_EQ(c.statistics.minimum, kNoValue);
  EXPECT_EQ(c.statistics.maximum, kNoValue);
  EXPECT_TRUE(c.statistics.hasNoValue);
  EXPECT_EQ(+c.range.dMin, kNoValue);
  EXPECT_EQ(+c.range.dMax, kNoValue);

  // The size is left at 0, so all three calls that follow are refused; the good record for a
  // missing channel makes the fourth.
  TStatistics wrong{};
  StatisticsInit(&wrong);
  StatisticsAdd(1.0, &wrong);
  ChnStatisticsSet(ch, &wrong);
  ChnStatisticsSet(ch + 1, &st);
  EXPECT_EQ(StoreRefusals().size(), 4u);
  // A refused record is not touched, so its bytes are still the zeros it began with.
  for (BYTE b : wrong.abHost) EXPECT_EQ(b, 0);
}

// The record's monotony (offset 20) and gap state (24) as the channel's
// information block has them at 178 and 174.
TEST_F(Store, StatisticsRecordKeepsMonotonyAndGapsWhereTheInformationBlockHasThem) {
  // The first shares the upper half with NoValue and is huge, the second shares the lower half and
  // is barely above 0. High then low therefore falls, and low, gap, high rises.
  const double nearNoValueHigh = std::bit_cast<double>(std::uint64_t{0x4733111300000000});
  const double nearNoValueLow = std::bit_cast<double>(std::uint64_t{0x00000000ac82bfef});
  struct Case {
    std::vector<double> values;
    LONG monotony, gaps;
  };
  // A gap does not break a run: 5, 2, gap, 1 compares 1 with 2 and still falls. An empty record
  // has 0 for both states, while one gap alone already sets the gap state to 2.
  const Case cases[] = {
      {{}, 0, 0},          {{4.0}, 3, 1},       {{1.0, 2.0, 5.0}, 3, 1}, {{5.0, 2.0, kNoValue, 1.0}, 2, 2},
      {{2.0, 2.0}, 1, 1},  {{1.0, 3.0, 2.0}, 1, 1}, {{kNoValue}, 0, 2},  {{3.0, 1.0, 2.0}, 1, 1},
      {{1.0, 2.0, 2.0}, 1, 1}, {{1.0, 3.0, 3.0, 4.0}, 1, 1}, {{3.0, 2.0, 2.0}, 1, 1}, {{2.0, 1.0, 3.0}, 1, 1},
      // Values sharing one 32-bit half with NoValue are values.
      {{nearNoValueHigh, nearNoValueLow}, 2, 1}, {{nearNoValueLow, kNoValue, nearNoValueHigh}, 3, 2},
  };
  for (const Case& c : cases) {
    TStatistics st{};
    st.lSize = kStatisticsSize;
    StatisticsInit(&st);
    for (double v : c.values) StatisticsAdd(v, &st);
    LONG monotony, gaps;
    // abHost begins after the four-byte size field, so its bytes 16 and 20 are offsets 20 and 24
    // of the record.
    std::memcpy(&monotony, st.abHost + 16, 4);
    std::memcpy(&gaps, st.abHost + 20, 4);
    EXPECT_EQ(monotony, c.monotony) << c.values.size();
    EXPECT_EQ(gaps, c.gaps) << c.values.size();
  }
}

// Minimum and maximum of values whose low 32-bit halves differ, and records
// of another size or none at all refused and left as they are.
TEST_F(Store, StatisticsKeepExactExtremesAndRefuseBadRecords) {
  TStatistics st{};
  st.lSize = kStatisticsSize;
  StatisticsInit(&st);
  // The two largest are neighbouring doubles, and so are the two smallest, so a comparison in
  // float or of the upper halves alone would keep the wrong one.
  for (double v : {0.30000000000000004, 0.1, 0.3, 0.30000000000000010, 0.10000000000000002}) StatisticsAdd(v, &st);
  LONG ch = lChnCreate("A", 1, 1, 0);
  ChnStatisticsSet(ch, &st);
  auto c = GetChannel(ch);
  EXPECT_EQ(c.statistics.monotony, 1);
  EXPECT_EQ(c.statistics.minimum, 0.1);
  EXPECT_EQ(c.statistics.maximum, 0.30000000000000010);
  EXPECT_FALSE(c.statistics.hasNoValue);

  struct Case {
    LONG size;
    const char* reason;
  } cases[] = {{0, "statistics record size 0, expected 28"},
               {27, "statistics record size 27, expected 28"},
               {29, "statistics record size 29, expected 28"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.size);
    TStatistics wrong;
    // The pattern and the copy show that a refused record keeps every byte, not only its extremes.
    std::memset(&wrong, 0x5A, sizeof wrong);
    wrong.lSize = k.size;
    const TStatistics before = wrong;
    StatisticsAdd(0.1, &wrong);
    EXPECT_EQ(std::memcmp(&wrong, &before, sizeof wrong), 0);
    ASSERT_FALSE(StoreRefusals().empty());
    EXPECT_EQ(StoreRefusals().back().function, "StatisticsAdd");
    EXPECT_EQ(StoreRefusals().back().reason, k.reason);
  }
  // A null record is refused with a reason of its own, the fourth refusal after the three sizes.
  StatisticsAdd(0.1, nullptr);
  EXPECT_EQ(StoreRefusals().back().function, "StatisticsAdd");
  EXPECT_EQ(StoreRefusals().back().reason, "null statistics record");
  EXPECT_EQ(StoreRefusals().size(), 4u);
}

// One call serves many targets, and the id decides what the pointer must point to: a narrow text,
// a wide text, a double or a LONG. A wrong pairing would still compile.
TEST_F(Store, PropertiesReachTheDataSetTheAttributesAndTheChannelHeader) {
  LONG ch = lChnCreate("A", 1, 1, 0);
  PropertySet(ePropDataSetTitle, 0, 0, "Titel");
  PropertySet(ePropDataSetAuthor, 0, 0, "Qbx");
  PropertySet(ePropDataSetDate, 0, 0, "01.02.2003");
  PropertySet(ePropDataSetTime, 0, 0, "12:00:00");
  PropertySet(ePropDataSetComment, 5, 0, u"Zeile f\u00fcnf");
  PropertySet(ePropDataSetComment, 100, 0, u"beyond");
  // Name and value arrive in separate calls and meet through their index, so these two make one
  // attribute. The value at index 2 has no name and makes a second one with an empty name.
  PropertySet(ePropAttributeName, 0, 0, "Quelle");
  PropertySet(ePropAttributeValue, 0, 0, "RPCIII");
  PropertySet(ePropAttributeValue, 2, 0, "only a value");
  PropertySet(ePropChnCode, ch, 0, "Neuer Name");
  PropertySet(ePropChnComment, ch, 0, "Kommentar");
  PropertySet(ePropChnUnit, ch, 0, "bar");
  PropertySet(ePropChnFileName, ch, 0, u"sample");
  double lower = -5;
  PropertySet(ePropChnDoubles, ch, 1, &lower);
  LONG one = 1;
  PropertySet(ePropChnImported, ch, 0, &one);
  PropertySet(ePropChnImported, ch + 1, 0, &one);
  PropertySet(999, 0, 0, &one);
  PropertySet(2, 0, 0, nullptr);

  auto ds = hostsim::DataSet();
  EXPECT_STREQ(ds.szTitle, "Titel");
  EXPECT_STREQ(ds.szAuthor, "Qbx");
  EXPECT_STREQ(ds.szDate, "01.02.2003");
  EXPECT_STREQ(ds.szTime, "12:00:00");
  // The wide text is kept in the header record in the Windows code page, one byte for the umlaut.
  EXPECT_STREQ(ds.aszComment[5], "Zeile f\xFCnf");
  EXPECT_EQ(+ds.dGapValue, kNoValue);
  auto attributes = hostsim::Attributes();
  ASSERT_EQ(attributes.size(), 2u);
  EXPECT_EQ(attributes[0].name, "Quelle");
  EXPECT_EQ(attributes[0].value, "RPCIII");
  EXPECT_EQ(attributes[1].index, 2);
  EXPECT_EQ(attributes[1].name, "");
  auto c = GetChannel(ch);
  EXPECT_STREQ(c.header.szName, "Neuer Name");
  EXPECT_EQ(c.name, "Neuer Name");
  EXPECT_EQ(c.comment, "Kommentar");
  EXPECT_EQ(c.unit, "bar");
  // Channel properties are kept under the pair of id and sub-index, so the double set at sub-index
  // 1 is found there and not at 0.
  EXPECT_EQ(c.properties.at({ePropChnFileName, 0}).text, "sample");
  EXPECT_EQ(c.properties.at({ePropChnDoubles, 1}).number, -5);
  EXPECT_EQ(c.properties.at({ePropChnImported, 0}).integer, 1);
  EXPECT_EQ(StoreRefusals().size(), 4u);  // line 100, channel 2, id 999, null value
}

TEST_F(Store, DataSetHeaderAndTextLinesAreBoundedAndChecked) {
  TDataSetHeader h;
  std::memset(&h, 0, sizeof h);
  DataSetHeaderGet(&h);
  EXPECT_EQ(+h.lSize, kDataSetHeaderSize);
  EXPECT_EQ(+h.dGapValue, kNoValue);
  std::strcpy(h.szTitle, "Versuch");
  std::strcpy(h.szDateFormat, "#dd.mm.yyyy hh:nn:ss");
  DataSetHeaderSet(&h);
  EXPECT_STREQ(hostsim::DataSet().szTitle, "Versuch");
  // Any size but the full one refuses the header, so the title stays "Versuch".
  h.lSize = 100;
  std::strcpy(h.szTitle, "refused");
  DataSetHeaderSet(&h);
  EXPECT_STREQ(hostsim::DataSet().szTitle, "Versuch");

  std::string longText(100, 'x');
  // The last argument is the size of the field with its terminator: 73 keeps 72 characters of a
  // text, and 31 keeps 30 of a label.
  DataSetTextSet(0, "erste Zeile", 73);
  DataSetTextSet(99, longText.c_str(), 73);
  DataSetTextSet(100, "beyond", 73);
  DataSetCommentSet(0, "Bezeichnung", 31);
  DataSetCommentSet(3, longText.c_str(), 31);
  DataSetCommentSet(-1, "beyond", 31);
  auto texts = hostsim::DataSetTexts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].line, 0);
  EXPECT_EQ(texts[0].label, "Bezeichnung");
  EXPECT_EQ(texts[0].text, "erste Zeile");
  EXPECT_EQ(texts[1].line, 3);
  EXPECT_EQ(texts[1].label, std::string(30, 'x'));
  EXPECT_EQ(texts[2].line, 99);
  EXPECT_EQ(texts[2].text, std::string(72, 'x'));
  EXPECT_EQ(StoreRefusals().size(), 3u);
  DataLoadAbort();
  EXPECT_EQ(hostsim::DataLoadAborts(), 1);
  double nv = 0;
  NoValueGet(&nv);
  EXPECT_EQ(nv, 9.9e34);
}

TEST_F(Store, CsvRoundTripAndJsonCarryNamesUnitsAndGaps) {
  hostsim::AddChannel("Zeit", "s", {0, 0.5, 1});
  hostsim::AddChannel("Kraft, links", "N", {10, kNoValue});
  std::ostringstream csv;
  hostsim::WriteCsv(csv);
  // The name with a comma is quoted. The second channel has only two rows, a value and a gap, so
  // its fields in the last two lines are both empty.
  EXPECT_EQ(csv.str(), "Zeit,\"Kraft, links\"\ns,N\n0,10\n0.5,\n1,\n");

  std::ostringstream json;
  PropertySet(ePropDataSetTitle, 0, 0, "T\"1");
  hostsim::WriteJson(json);
  EXPECT_NE(json.str().find("\"title\": \"T\\\"1\""), std::string::npos) << json.str();
  EXPECT_NE(json.str().find("\"name\": \"Kraft, links\", \"unit\": \"N\""), std::string::npos);
  // The gap does not take part in the extremes, so both are 10.
  EXPECT_NE(json.str().find("\"min\": 10, \"max\": 10"), std::string::npos);
  EXPECT_NE(json.str().find("[10, null]"), std::string::npos);

  // Without the reset the channels read back would be numbered after the two that are already
  // there.
  hostsim::Reset();
  std::istringstream in(csv.str());
  std::string error;
  ASSERT_TRUE(hostsim::ReadCsv(in, &error)) << error;
  ASSERT_EQ(hostsim::ChannelCount(), 2);
  EXPECT_EQ(GetChannel(2).name, "Kraft, links");
  EXPECT_EQ(GetChannel(2).unit, "N");
  // Three values come back where two were written: in a CSV file a row that never existed looks
  // the same as a gap. The JSON text above keeps them apart, with two entries.
  EXPECT_EQ(GetChannel(2).values, (std::vector<double>{10, kNoValue, kNoValue}));
  // Two fields under a single header column, and below it a word where a number must stand; both
  // make the read fail.
  std::istringstream bad("a\nu\n1,2\n");
  EXPECT_FALSE(hostsim::ReadCsv(bad, &error));
  std::istringstream word("a\nu\nx\n");
  EXPECT_FALSE(hostsim::ReadCsv(word, &error));
}

TEST_F(Store, CsvLineTwoIsUnitsOnlyWithoutANumberAndEmptyLinesAmongTheValuesAreGaps) {
  const double nv = kNoValue;
  const struct Case {
    const char* text;
    std::string firstUnit;
    std::vector<double> first;
  } cases[] = {
      {"t,x\ns,V\n1,2\n", "s", {1}},
      // One header line, as diagram --csv writes: line 2 is the first row.
      {"t,x\n1,2\n3,4\n", "", {1, 3}},
      {"t,x\n,5\n", "", {nv}},
      {"t\n-2.5e1\n", "", {-25}},
      // A one-channel file keeps its gaps among the values; empty lines at
      // the end of the file are none.
      {"x\nkN\n1\n\n3\n\n", "kN", {1, nv, 3}},
      {"x\n1\n\n3\n", "", {1, nv, 3}},
      // An empty line 2 is the units of a channel that has none.
      {"x\n\n7\n", "", {7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    hostsim::Reset();
    std::istringstream in(c.text);
    std::string error;
    ASSERT_TRUE(hostsim::ReadCsv(in, &error)) << error;
    EXPECT_EQ(GetChannel(1).unit, c.firstUnit);
    EXPECT_EQ(GetChannel(1).values, c.first);
  }
}

// JSON has no literal for an infinity or for NaN, so these become strings, and null is left free
// to mean NoValue.
TEST_F(Store, JsonWritesNonFiniteValuesAsStringsAndNoValueAsNull) {
  hostsim::AddChannel("x", "", {INFINITY, -INFINITY, NAN, kNoValue, 1.5});
  std::ostringstream json;
  hostsim::WriteJson(json);
  EXPECT_NE(json.str().find("\"values\": [\"inf\", \"-inf\", \"nan\", null, 1.5]"), std::string::npos) << json.str();
}

}  // namespace
