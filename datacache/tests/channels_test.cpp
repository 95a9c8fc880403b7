/*
 * Checks the result codes and stored contents of value containers in four storage kinds: one,
 * fixed, vector and block. A shared helper runs an operation through the common base type on a new
 * container of each kind, so one row shows where the kinds differ. Further tests cover growth,
 * shrinking, runs and very long lengths, and a typed suite sends a million values through the two
 * growing kinds. Positions count from 1. The codes expected here are 0 for success, 14 for a
 * refused position or length, 24 for a length that is fixed and 26 for a position without a value.
 */
#include <gtest/gtest.h>

#include <memory>

#include "datacache/channels.h"
#include "datacache/elementtypes.h"

namespace {

// One result-code table over the four kinds.
struct KindCase {
  const char* what;
  int32_t one, fix, vec, block;
};

// The containers are built anew on each call, so rows cannot influence one another. The last three
// start at length 3, which makes index 4 the first one beyond the end.
template <class Op>
void ExpectAcrossKinds(const KindCase& c, Op op) {
  ToChaOneDa<double> one;
  ToChaFixDa<double> fix(3);
  ToChaVecDa<double> vec(3);
  ToChaBlockDa<double> block(3);
  EXPECT_EQ(op(one), c.one) << c.what << " (one)";
  EXPECT_EQ(op(fix), c.fix) << c.what << " (fixed)";
  EXPECT_EQ(op(vec), c.vec) << c.what << " (vector)";
  EXPECT_EQ(op(block), c.block) << c.what << " (block)";
}

TEST(ValueArrays, ResultCodesPerKind) {
  double v = 0;
  ExpectAcrossKinds({"GetVal(0)", 14, 14, 14, 14}, [&](ToChaAbsDa<double>& c) { return c.GetVal(0, &v); });
  ExpectAcrossKinds({"GetVal(1) unset", 26, 26, 26, 26}, [&](ToChaAbsDa<double>& c) { return c.GetVal(1, &v); });
  ExpectAcrossKinds({"GetVal(4)", 14, 14, 14, 14}, [&](ToChaAbsDa<double>& c) { return c.GetVal(4, &v); });
  ExpectAcrossKinds({"SetVal(2)", 14, 0, 0, 0}, [&](ToChaAbsDa<double>& c) { return c.SetVal(2, 1.0); });
  ExpectAcrossKinds({"SetVal(4)", 14, 14, 0, 0}, [&](ToChaAbsDa<double>& c) { return c.SetVal(4, 1.0); });
  ExpectAcrossKinds({"SetLength(5)", 24, 24, 0, 0}, [&](ToChaAbsDa<double>& c) { return c.SetLength(5); });
  ExpectAcrossKinds({"SetLength(0)", 24, 24, 14, 14}, [&](ToChaAbsDa<double>& c) { return c.SetLength(0); });
  double run[2] = {1, 2};
  // Positions 2 and 3 just fit a length of 3; the next row covers 3 and 4, which the fixed kind
  // refuses and the growing kinds extend for.
  ExpectAcrossKinds({"SetVals(2,2)", 14, 0, 0, 0}, [&](ToChaAbsDa<double>& c) { return c.SetVals(2, 2, run); });
  ExpectAcrossKinds({"SetVals(3,2)", 14, 14, 0, 0}, [&](ToChaAbsDa<double>& c) { return c.SetVals(3, 2, run); });
  ExpectAcrossKinds({"GetVals(1,0)", 14, 0, 0, 0}, [&](ToChaAbsDa<double>& c) { return c.GetVals(1, 0, run); });
}

TEST(ValueArrays, VectorGrowsAndKeepsUnsetPositions) {
  ToChaVecDa<double> vec(2);
  EXPECT_EQ(vec.GetValCount(), 0);
  ASSERT_EQ(vec.SetVal(6, 4.5), 0);
  EXPECT_EQ(vec.GetLength(), 6);
  EXPECT_EQ(vec.GetValCount(), 1);
  double v = 0;
  // Writing position 6 raised the length from 2 to 6 but gave position 4 no value, hence 26 and
  // not 14.
  EXPECT_EQ(vec.GetVal(4, &v), 26);
  EXPECT_EQ(vec.GetVal(6, &v), 0);
  EXPECT_EQ(v, 4.5);
  EXPECT_EQ(vec.HighestSetGet(), 6);
}

TEST(ValueArrays, ShrinkAndGrowLeavesNoValues) {
  ToChaVecDa<int32_t> vec(5);
  int32_t five[5] = {1, 2, 3, 4, 5};
  ASSERT_EQ(vec.SetVals(1, 5, five), 0);
  ASSERT_EQ(vec.SetLength(2), 0);
  ASSERT_EQ(vec.SetLength(5), 0);
  // Shrinking to 2 must drop values 3 to 5, or growing back would bring them to light again.
  EXPECT_EQ(vec.GetValCount(), 2);
  int32_t v = 0;
  EXPECT_EQ(vec.GetVal(3, &v), 26);
  // A refused length must leave the old one in place.
  EXPECT_EQ(vec.SetLength(0), 14);
  EXPECT_EQ(vec.GetLength(), 5);
}

TEST(ValueArrays, RunReadStopsAtFirstUnset) {
  ToChaFixDa<int16_t> fix(3);
  fix.SetVal(1, 7);
  fix.SetVal(3, 9);
  int16_t out[3] = {-1, -1, -1};
  EXPECT_EQ(fix.GetVals(1, 3, out), 26);
  EXPECT_EQ(out[0], 7);
  // Position 2 has no value, so the run ends after one copied element and the rest of the buffer
  // stays as the caller filled it.
  EXPECT_EQ(out[1], -1);
}

TEST(ValueArrays, EmptyRunBeyondTheEndGrowsToTheStart) {
  ToChaVecDa<float> vec(1);
  // With a count of 0 the null source is allowed, and the length becomes start minus one: 5 - 1 =
  // 4.
  EXPECT_EQ(vec.SetVals(5, 0, nullptr), 0);
  EXPECT_EQ(vec.GetLength(), 4);
}

TEST(ValueArrays, LongArraysCostNothingUntilWritten) {
  // At 8 bytes each these elements would take 16 GB, so the test relies on length alone not
  // claiming memory.
  ToChaFixDa<double> fix(2000000000);
  EXPECT_EQ(fix.GetLength(), 2000000000);
  EXPECT_EQ(fix.SetVal(10, 1.0), 0);
  double last = 0;
  EXPECT_EQ(fix.GetVal(2000000000, &last), 26);
  EXPECT_EQ(fix.GetVal(2000000001, &last), 14);
  ToChaVecDa<double> vec(1);
  // This is the largest int32_t, so any length + 1 computed in that type would overflow.
  EXPECT_EQ(vec.SetLength(2147483647), 0);
  double v;
  EXPECT_EQ(vec.GetVal(2147483647, &v), 26);
}

// A million values of every element type written one by one and read back
// as a run from each storage kind that grows.
template <class T>
T ValueAt(int32_t i) {
  // Values depend on i alone, so the reader can recompute them. Numbers stay within 0 to 99 to fit
  // uint8_t, and the made-up pointers are compared but never dereferenced.
  if constexpr (std::is_same_v<T, DataCache::ToTimeDa>) return DataCache::ToTimeDa(static_cast<double>(i), 0.5);
  else if constexpr (std::is_same_v<T, DcText>) return DcText(1, static_cast<char16_t>(u'A' + i % 26));
  else if constexpr (std::is_same_v<T, ToInstDa*>) return reinterpret_cast<ToInstDa*>(static_cast<uintptr_t>(i) * 8);
  else return static_cast<T>(i % 100);
}

template <class Channel, class T>
void MillionRoundTrip() {
  constexpr int32_t kCount = 1000000;
  // Starting at length 1 makes every write after the first one extend the channel.
  Channel channel(1);
  for (int32_t i = 1; i <= kCount; ++i) ASSERT_EQ(channel.SetVal(i, ValueAt<T>(i)), 0);
  ASSERT_EQ(channel.GetValCount(), kCount);
  auto out = std::make_unique<T[]>(kCount);
  ASSERT_EQ(channel.GetVals(1, kCount, out.get()), 0);
  for (int32_t i = 1; i <= kCount; ++i) ASSERT_TRUE(out[static_cast<size_t>(i - 1)] == ValueAt<T>(i)) << i;
}

template <class T>
class MillionValues : public ::testing::Test {};
using ElementTypes =
    ::testing::Types<uint8_t, int16_t, int32_t, int64_t, float, double, DataCache::ToTimeDa, DcText, ToInstDa*>;
TYPED_TEST_SUITE(MillionValues, ElementTypes);

TYPED_TEST(MillionValues, VectorAndBlockRoundTrip) {
  MillionRoundTrip<ToChaVecDa<TypeParam>, TypeParam>();
  MillionRoundTrip<ToChaBlockDa<TypeParam>, TypeParam>();
}

}  // namespace
