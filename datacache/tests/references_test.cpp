/*
 * Checks that references between instances stay consistent as targets and holders are changed or
 * deleted. The fixture builds one database with a plain entity, an entity whose attributes refer
 * to it, and an unrelated third entity. The tests write references through SetVal or AddVal, then
 * compare the target's reference count with what the holder reads back. The last test builds its
 * own database on the heap, so that it can empty and delete it itself.
 */
#include <gtest/gtest.h>

#include <vector>

#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/inst.h"

namespace {

class References : public ::testing::Test {
 protected:
  // The target entity comes first because each ReferenceAttributeCreate call takes its pointer.
  void SetUp() override {
    node = db.EntityCreate(u"node", 1);
    ASSERT_EQ(node->AttributeCreate(u"label", 8, 0, 1, 1), 0);
    holder = db.EntityCreate(u"holder", 2);
    ASSERT_EQ(holder->ReferenceAttributeCreate(u"one", node, 0, 1, 1), 0);
    ASSERT_EQ(holder->ReferenceAttributeCreate(u"list", node, 1, 0, 0), 0);
    ASSERT_EQ(holder->ReferenceAttributeCreate(u"pair", node, 1, 1, 2), 0);
    other = db.EntityCreate(u"other", 3);
  }
  // The error starts at -1, so a CreateInstance that never writes it fails the check. EXPECT is
  // used because ASSERT cannot return from a function with a result.
  ToInstDa* Make(ToEntityDa* e, const char16_t* name) {
    int32_t error = -1;
    ToInstDa* i = e->CreateInstance(name, &error);
    EXPECT_EQ(error, 0);
    return i;
  }
  // Positions count from 1, and a null reference stays in the result as a null entry.
  std::vector<ToInstDa*> List(ToInstDa* h) {
    std::vector<ToInstDa*> out;
    for (int32_t p = 1; p <= h->ChannelLengthGet(u"list"); ++p) {
      ToInstDa* r = nullptr;
      h->GetVal("list", &r, p, 1);
      out.push_back(r);
    }
    return out;
  }

  ToDataBaseDa db;
  ToEntityDa* node = nullptr;
  ToEntityDa* holder = nullptr;
  ToEntityDa* other = nullptr;
};

TEST_F(References, DeletingATargetClearsEveryReferenceToIt) {
  ToInstDa* a = Make(node, u"A");
  ToInstDa* t = Make(node, u"T");
  ToInstDa* b = Make(node, u"B");
  ToInstDa* c = Make(node, u"C");
  ToInstDa* h = Make(holder, u"H");
  ASSERT_EQ(h->SetVal("one", t, 1, 1), 0);
  ToInstDa* const list[5] = {a, t, b, t, c};
  ASSERT_EQ(h->SetVal("list", list, 1, 5), 0);
  // One reference from "one" and two from the repeated entry in "list": duplicates count
  // separately.
  EXPECT_EQ(t->ReferenceCountGet(), 3);
  ASSERT_EQ(node->DeleteInstance(t), 0);
  // Starts non-null, so the null below must have been written by GetVal.
  ToInstDa* one = a;
  ASSERT_EQ(h->GetVal("one", &one, 1, 1), 0);
  EXPECT_EQ(one, nullptr);
  // Order is not kept: a, t, b, t, c becomes a, c, b, as when the last value fills a gap.
  EXPECT_EQ(List(h), (std::vector<ToInstDa*>{a, c, b}));
  EXPECT_EQ(a->ReferenceCountGet(), 1);
  EXPECT_EQ(c->ReferenceCountGet(), 1);
}

TEST_F(References, RemovingTheOnlyValueEmptiesTheList) {
  ToInstDa* t = Make(node, u"T");
  ToInstDa* h = Make(holder, u"H");
  ASSERT_EQ(h->AddVal("list", t), 0);
  ToInstDa* const pair[2] = {t, t};
  ASSERT_EQ(h->SetVal("pair", pair, 1, 2), 0);
  ASSERT_EQ(node->DeleteInstance(t), 0);
  // "list" shrinks to nothing, while both positions of "pair" remain readable as null.
  EXPECT_EQ(h->ChannelLengthGet(u"list"), 0);
  ToInstDa* out[2] = {};
  ASSERT_EQ(h->GetVal("pair", out, 1, 2), 0);
  EXPECT_EQ(out[0], nullptr);
  EXPECT_EQ(out[1], nullptr);
}

TEST_F(References, CountsFollowOverwritesShrinksAndDeletedHolders) {
  ToInstDa* a = Make(node, u"A");
  ToInstDa* b = Make(node, u"B");
  ToInstDa* h = Make(holder, u"H");
  h->SetVal("one", a, 1, 1);
  h->SetVal("one", b, 1, 1);
  EXPECT_EQ(a->ReferenceCountGet(), 0);
  EXPECT_EQ(b->ReferenceCountGet(), 1);
  ToInstDa* const three[3] = {a, a, b};
  h->SetVal("list", three, 1, 3);
  EXPECT_EQ(a->ReferenceCountGet(), 2);
  // Cutting a, a, b to one value releases one a and one b; b keeps the reference from "one".
  h->SetChannelLength(u"list", 1, 0);
  EXPECT_EQ(a->ReferenceCountGet(), 1);
  EXPECT_EQ(b->ReferenceCountGet(), 1);
  h->DeleteInChannel(u"list", 1, -1);
  EXPECT_EQ(a->ReferenceCountGet(), 0);
  ASSERT_EQ(holder->DeleteInstance(h), 0);
  EXPECT_EQ(b->ReferenceCountGet(), 0);
  // With nothing pointing at it, deleting stops at once.
  EXPECT_EQ(node->DeleteInstance(a), 0);
}

TEST_F(References, AdmissionOfTargets) {
  ToInstDa* h = Make(holder, u"H");
  ToInstDa* o = Make(other, u"O");
  EXPECT_EQ(h->SetVal("one", o, 1, 1), 22);
  // A refused write must leave the channel empty.
  EXPECT_EQ(h->ChannelLengthGet(u"one"), 0);
  ToDataBaseDa elsewhere;
  ToEntityDa* foreign = elsewhere.EntityCreate(u"node", 1);
  foreign->AttributeCreate(u"label", 8, 0, 1, 1);
  int32_t error = 0;
  ToInstDa* f = foreign->CreateInstance(u"F", &error);
  EXPECT_EQ(h->SetVal("one", f, 1, 1), 22);  // another root's instance
  double d = 1;
  EXPECT_EQ(h->SetVal("one", &d, 1, 1), 20);
  // Null is a valid value, unlike the refused instances and the double.
  EXPECT_EQ(h->SetVal("one", static_cast<ToInstDa*>(nullptr), 1, 1), 0);
  EXPECT_EQ(h->Minimum(u"one"), 0.0);
}

TEST_F(References, WholeDatabaseGoesWithoutCleanUp) {
  auto* local = new ToDataBaseDa;
  ToEntityDa* n = local->EntityCreate(u"n", 1);
  n->AttributeCreate(u"x", 3, 0, 1, 1);
  ToEntityDa* h = local->EntityCreate(u"h", 2);
  h->ReferenceAttributeCreate(u"r", n, 1, 0, 0);
  int32_t error = 0;
  ToInstDa* target = n->CreateInstance(u"t", &error);
  for (int i = 0; i < 100; ++i) {
    ToInstDa* holderInstance = h->CreateInstance(u"h", &error);
    holderInstance->AddVal("r", target);
  }
  EXPECT_EQ(target->ReferenceCountGet(), 100);
  EXPECT_EQ(local->InstancesDeleteAll(), 0);
  EXPECT_EQ(n->InstancesCount(3), 0);
  // The global must be back at 0 once the mass deletion has ended.
  EXPECT_EQ(bulkDeletion, 0);
  delete local;
}

}  // namespace
