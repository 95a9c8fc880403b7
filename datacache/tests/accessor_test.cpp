/*
 * Drives the per-attribute calls of an instance against one entity whose attributes differ in
 * element type, kind and bounds. The fixture adds the attributes before it creates instances a and
 * b, and the tests address them by one-based position, so inserting one in the middle shifts the
 * expectations. Instance b serves as the target of copies made from a. Result codes are compared
 * as bare numbers, with 0 for success.
 */
#include <gtest/gtest.h>

#include "datacache/charef.h"
#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/inst.h"

namespace {

class Accessors : public ::testing::Test {
 protected:
  void SetUp() override {
    entity = db.EntityCreate(u"e", 1);
    ASSERT_EQ(entity->AttributeCreate(u"a_one", 6, 0, 1, 1), 0);      // 1
    ASSERT_EQ(entity->AttributeCreate(u"b_list", 6, 1, 0, 0), 0);     // 2 vector
    ASSERT_EQ(entity->AttributeCreate(u"c_int", 3, 1, 0, 0), 0);      // 3
    ASSERT_EQ(entity->AttributeCreate(u"d_none", 0, 0, 1, 1), 0);     // 4 no type
    ASSERT_EQ(entity->AttributeCreate(u"e_fix", 6, 1, 0, 1), 0);      // 5 fixed of 1
    ASSERT_EQ(entity->AttributeCreate(u"f_block", 6, 1, 10, -1), 0);  // 6 segmented
    ASSERT_EQ(entity->AttributeCreate(u"g_vec0", 6, 1, 0, 0), 0);     // 7
    int32_t error = 0;
    a = entity->CreateInstance(u"a", &error);
    b = entity->CreateInstance(u"b", &error);
  }
  ToDataBaseDa db;
  ToEntityDa* entity = nullptr;
  ToInstDa* a = nullptr;
  ToInstDa* b = nullptr;
};

TEST_F(Accessors, StorageKindFollowsKindAndBounds) {
  EXPECT_EQ(a->ChannelSizeGet(1), 1);
  EXPECT_EQ(a->ChannelSizeGet(5), 1);
  // The upper bound of 1 makes length 3 fail with 24; attribute 1, which is no list, gives 24
  // below even for length 1.
  EXPECT_EQ(a->SetChannelLength(5, 3, 0), 24);
  EXPECT_EQ(a->ChannelSizeGet(6), 10);
  EXPECT_EQ(a->ChannelSizeGet(7), 1);
  // An untouched vector reports size 1, yet a request for length 0 is refused with 14.
  EXPECT_EQ(a->SetChannelLength(7, 0, 0), 14);
  EXPECT_EQ(a->SetChannelLength(1, 1, 0), 24);
}

TEST_F(Accessors, WritesMarkModifiedEvenWhenRefused) {
  ToChaRefDa* one = a->ChannelGet(1);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->IsModified(), 0);
  EXPECT_EQ(one->SetVal(2, 1.0), 14);
  EXPECT_EQ(one->IsModified(), 1);
  EXPECT_EQ(a->IsModified(u"a_one"), 1);
  // The reset goes through the instance by name and shows in the accessor, since both look at the
  // same mark.
  EXPECT_EQ(a->ModifiedReset(u"a_one"), 0);
  EXPECT_EQ(one->IsModified(), 0);
  // A typed write of another element type is refused, not reinterpreted.
  EXPECT_EQ(one->SetVal(1, int32_t{5}), 20);
  ToChaRefDa* none = a->ChannelGet(4);
  ASSERT_NE(none, nullptr);
  // Without an element type the request reports success but changes nothing.
  EXPECT_EQ(none->SetLength(5), 0);
  EXPECT_EQ(none->LengthGet(), 0);
  EXPECT_EQ(a->ElementTypeNameGet(4), u"NoTyp");
}

TEST_F(Accessors, FlagWordOfTheAttribute) {
  ToChaRefDa* acc = a->ChannelGet(2);
  acc->SetFlag(0, 3);
  acc->SetFlag(0, 7);
  acc->ResetFlag(0, 3);
  // Flags count from 1, so flag 7 is the bit 1 << 6 = 64; flag 3 (value 4) was cleared again.
  EXPECT_EQ(acc->GetFlags(0), 64);
  EXPECT_EQ(acc->SetFlag(0, 16), 1);
  EXPECT_EQ(acc->SetFlag(1, 3), 1);
  EXPECT_EQ(acc->GetFlags(0), 64);
  // 32768 is 1 << 15, flag 16: writing the whole word can set the bit that SetFlag refuses.
  acc->SetFlags(0, 32768);
  EXPECT_EQ(acc->TestFlag(0, 16), 1);
  acc->SetFlags(0, 0);
  EXPECT_EQ(acc->TestFlag(0, 16), 0);
  EXPECT_EQ(acc->TestFlag(0, 0), 0);
}

TEST_F(Accessors, CopyKeepsPositionsAndEmptiesTheTarget) {
  EXPECT_EQ(a->ChannelGet(2)->ValuesCopy(a->ChannelGet(3)), 20);
  a->SetVal("b_list", 2.0, 2, 1);
  a->SetVal("b_list", 4.0, 4, 1);
  const double old[6] = {9, 9, 9, 9, 9, 9};
  b->SetVal("b_list", old, 1, 6);
  ASSERT_EQ(a->ChannelGet(2)->ValuesCopy(b->ChannelGet(2)), 0);
  // The size is the highest position, 4, while the length counts the two values present; position
  // 1 loses its old 9 and reads as unset, 26.
  EXPECT_EQ(b->ChannelSizeGet(2), 4);
  EXPECT_EQ(b->ChannelLengthGet(2), 2);
  double v = 0;
  EXPECT_EQ(b->GetVal("b_list", &v, 1, 1), 26);
  ASSERT_EQ(b->GetVal("b_list", &v, 4, 1), 0);
  EXPECT_EQ(v, 4.0);
  // Copying an attribute without values empties the target.
  ASSERT_EQ(a->ChannelGet(7)->ValuesCopy(b->ChannelGet(2)), 0);
  EXPECT_EQ(b->ChannelLengthGet(2), 0);
}

TEST_F(Accessors, AttributeCopyBetweenStorages) {
  a->SetVal("b_list", 1.0, 1, 1);
  a->SetVal("b_list", 3.0, 3, 1);
  const double old[5] = {7, 7, 7, 7, 7};
  b->SetVal("b_list", old, 1, 5);
  ASSERT_EQ(a->StorageGet()->CopyAttributeTo(2, b->StorageGet(), 1), 0);
  EXPECT_EQ(b->ChannelLengthGet(2), 2);
  double v = 0;
  EXPECT_EQ(b->GetVal("b_list", &v, 2, 1), 26);
  ASSERT_EQ(b->GetVal("b_list", &v, 3, 1), 0);
  EXPECT_EQ(v, 3.0);
  ASSERT_EQ(a->StorageGet()->CopyAttributeTo(2, b->StorageGet(), 0), 0);
  EXPECT_EQ(b->ChannelSizeGet(2), 3);
}

TEST_F(Accessors, InfoAndLookups) {
  int32_t type = -1, kind = -1, index = -1;
  ToChaRefDa* acc = nullptr;
  EXPECT_EQ(a->AttributeInfoGet(u"c_int", &type, &kind, &index, &acc), 1);
  EXPECT_EQ(type, 3);
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(index, 3);
  EXPECT_EQ(a->AttributeIndexOfChannel(acc), 3);
  // A miss still overwrites the outputs: kind becomes 3 and the accessor null, so the return value
  // decides whether they mean anything.
  EXPECT_EQ(a->AttributeInfoGet(u"zz", &type, &kind, &index, &acc), 0);
  EXPECT_EQ(kind, 3);
  EXPECT_EQ(acc, nullptr);
  EXPECT_EQ(a->AttributeTest(u"c_int", 3, 1), 1);
  EXPECT_EQ(a->AttributeTest(u"c_int", 3, 0), 0);
  EXPECT_EQ(a->IsInstanceOf(entity), 1);
  EXPECT_EQ(a->ChannelGet(u"zz"), nullptr);
  EXPECT_EQ(a->SetChannelLength(u"zz", 3, 0), 35);
  EXPECT_EQ(a->ElementTypeNameGet(u"zz"), u"undefined");
}

}  // namespace
