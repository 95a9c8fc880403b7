// Instance graphs moved between memory and the test driver's store keep
// every value and reference.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/inst.h"
#include "datacache/interfaceex.h"

namespace {

// Fixture with one item x that refers to two parts, rebuilt for each test because gtest makes a
// new fixture object per test. The storage kinds the tests compare read as follows: 0 is held in
// memory alone, 1 has its values in the store and not in memory, 2 is in memory and bound to a
// store object.
class Transfer : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("CACHEDRV_FAIL");
    ToEntityDa* part = db.EntityCreate(u"part", 2);
    part->AttributeCreate(u"label", eTcText, 0, 1, 1);
    ToEntityDa* item = db.EntityCreate(u"item", 1);
    item->AttributeCreate(u"values", eTcDouble, 1, 1, 0);
    item->AttributeCreate(u"label", eTcText, 0, 1, 1);
    item->ReferenceAttributeCreate(u"parts", part, 1, 1, 0);
    // A failed ASSERT here makes gtest skip the test body, so no test runs with store still null.
    ASSERT_EQ(db.DriverAdd(u"mem", u"cachedrvmem.dll"), 0);
    store = db.DriverByNameGet(u"mem");
    int32_t error = 0;
    a = part->CreateInstance(u"a", &error);
    b = part->CreateInstance(u"b", &error);
    a->SetVal("label", DcText(u"part a"), 1, 1);
    b->SetVal("label", DcText(u"part b"), 1, 1);
    x = item->CreateInstance(u"x", &error);
    const double v[3] = {0.1, -2.5, 1e300};
    x->SetVal("values", v, 1, 3);
    x->SetVal("label", DcText(u"the item"), 1, 1);
    // Part a stands at positions 1 and 3, so a transfer that copied per reference instead of per
    // instance would end in two different pointers, which Text reports as "apart".
    ToInstDa* refs[3] = {a, b, a};  // shared twice
    x->SetVal("parts", refs, 1, 3);
  }
  void TearDown() override { unsetenv("CACHEDRV_FAIL"); }

  // Everything an item holds, with its parts' labels, as one text.
  static std::string Text(ToInstDa* item) {
    std::string s = DcNarrow(item->NameGet()) + "|";
    double v[3] = {};
    item->GetVal("values", v, 1, 3);
    for (double d : v) s += std::to_string(d) + ",";
    DcText label;
    item->GetVal("label", &label, 1, 1);
    s += DcNarrow(label) + "|";
    ToInstDa* refs[3] = {};
    int32_t n = item->ChannelLengthGet(u"parts");
    s += std::to_string(n) + ":";
    // The parts are read only when there are exactly three. With another count the text ends after
    // the number, which already makes the comparison fail, and no null reference is followed.
    if (n == 3 && item->GetVal("parts", refs, 1, 3) == 0) {
      for (ToInstDa* r : refs) {
        DcText l;
        r->GetVal("label", &l, 1, 1);
        s += DcNarrow(l) + ";";
      }
      s += refs[0] == refs[2] ? "shared" : "apart";
    }
    return s;
  }

  ToDataBaseDa db;
  ToInterfaceExDa* store = nullptr;
  ToInstDa *a = nullptr, *b = nullptr, *x = nullptr;
};

TEST_F(Transfer, ExportWritesTheGraphIntoTheStoreAndLoadBringsItBack) {
  const std::string before = Text(x);
  ToInstDa* copy = x->ExportToStore(store, 0, DcText());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, x);
  EXPECT_EQ(copy->StorageKindGet(), 1);
  EXPECT_EQ(x->StorageKindGet(), 0);
  EXPECT_EQ(Text(copy), before);
  // Two originals and two counterparts make 4; a second counterpart for the shared part would make
  // 5.
  EXPECT_EQ(db.EntityGet(u"part")->InstanceSlotsGet(), 4);  // one counterpart per part
  ASSERT_EQ(copy->LoadFromStore(0, DcText()), 0);
  EXPECT_EQ(copy->StorageKindGet(), 2);
  EXPECT_NE(copy->ChannelGet(1), nullptr);  // the values are in memory now
  EXPECT_EQ(Text(copy), before);
  ToInstDa* part = nullptr;
  copy->GetVal("parts", &part, 1, 1);
  // Loading follows the references, so the part comes into memory along with the item.
  EXPECT_EQ(part->StorageKindGet(), 2);
  EXPECT_EQ(x->ExportToStore(store, 0, DcText()) != nullptr, true);
}

TEST_F(Transfer, ExportIntoTheOwnStoreGivesTheInstanceItself) {
  ToInstDa* copy = x->ExportToStore(store, 0, DcText());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->ExportToStore(store, 0, DcText()), copy);
}

TEST_F(Transfer, AFailedExportLeavesNoInstanceBehind) {
  // Set only after SetUp has built the model, and removed by TearDown even when an assertion ends
  // the test early.
  setenv("CACHEDRV_FAIL", "create", 1);
  EXPECT_EQ(x->ExportToStore(store, 0, DcText()), nullptr);
  // These are the counts SetUp left, one item and two parts, so no half-made counterpart remains.
  EXPECT_EQ(db.EntityGet(u"item")->InstanceSlotsGet(), 1);
  EXPECT_EQ(db.EntityGet(u"part")->InstanceSlotsGet(), 2);
  EXPECT_EQ(x->StoreInto(store, 0, DcText(), 0), 79);
  EXPECT_EQ(x->StorageKindGet(), 0);
  EXPECT_EQ(a->StorageKindGet(), 0);
}

TEST_F(Transfer, StoreIntoMovesTheGraphIntoTheStore) {
  const std::string before = Text(x);
  ASSERT_EQ(x->StoreInto(store, 0, DcText(), 0), 0);
  EXPECT_EQ(x->StorageKindGet(), 1);
  EXPECT_EQ(a->StorageKindGet(), 1);
  EXPECT_EQ(b->StorageKindGet(), 1);
  EXPECT_EQ(x->ChannelGet(1), nullptr);
  EXPECT_EQ(Text(x), before);
  // Counts the parts whose values are in the store alone: 2 here, and back to 0 after the load
  // below.
  EXPECT_EQ(db.EntityGet(u"part")->ExternalInstanceCountGet(), 2);
  // And back into memory.
  ASSERT_EQ(x->LoadFromStore(0, DcText()), 0);
  EXPECT_EQ(x->StorageKindGet(), 2);
  EXPECT_EQ(Text(x), before);
  EXPECT_EQ(db.EntityGet(u"part")->ExternalInstanceCountGet(), 0);
}

TEST_F(Transfer, StoreIntoKeepingInMemoryBindsAndSyncsBothWays) {
  const std::string before = Text(x);
  ASSERT_EQ(x->StoreInto(store, 0, DcText(), 1), 0);
  EXPECT_EQ(x->StorageKindGet(), 2);
  EXPECT_EQ(a->StorageKindGet(), 2);
  EXPECT_EQ(Text(x), before);
  EXPECT_EQ(x->TestFlag(3, 0, 7, nullptr), 1);
  // A change in memory goes to the store object, and one in the store
  // comes back.
  x->SetVal("label", DcText(u"changed"), 1, 1);
  // The last argument picks the direction: 0 writes memory to the store object, 1 further down
  // reads the store object into memory.
  ASSERT_EQ(x->SyncWithStore(0, DcText(), 0), 0);
  // Reading through the store by storage id goes past the values x holds in memory, so this sees
  // what the sync really wrote.
  ToAttrValuesDa record(u"label", 1, 1);
  ASSERT_EQ(store->ValuesGet(x->StorageInstanceIdGet(), &record), 0);
  ASSERT_EQ(record.values.CountGet(), 1);
  EXPECT_EQ(*static_cast<const DcText*>(record.values.DataGet()), u"changed");
  ToAttrValuesDa update(u"label", 1, 1);
  const DcText fromStore = u"from the store";
  update.values.Set(&fromStore, 1);
  ASSERT_EQ(store->ValuesSet(x->StorageInstanceIdGet(), &update), 0);
  ASSERT_EQ(x->SyncWithStore(0, DcText(), 1), 0);
  DcText label;
  x->GetVal("label", &label, 1, 1);
  EXPECT_EQ(label, u"from the store");
  EXPECT_EQ(x->ChannelLengthGet(u"parts"), 3);
}

TEST_F(Transfer, WithoutAStoreOrWithNothingToDo) {
  EXPECT_EQ(x->StoreInto(nullptr, 0, DcText(), 0), 39);
  // x has never been bound to a store object, which gives the same code as passing no store.
  // Loading it is no error, since its values are in memory already.
  EXPECT_EQ(x->SyncWithStore(0, DcText(), 0), 39);
  EXPECT_EQ(x->LoadFromStore(0, DcText()), 0);
  EXPECT_EQ(x->ExportToStore(nullptr, 0, DcText()), nullptr);
  ToInstDa* copy = x->ExportToStore(store, 0, DcText());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->SyncWithStore(0, DcText(), 0), 0);
}

TEST_F(Transfer, ANegativePairCountLeavesReferencesBehind) {
  // With -1 the references are not followed: the copy has no parts, and the part entity keeps its
  // two instances.
  ToInstDa* copy = x->ExportToStore(store, -1, DcText());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->ChannelLengthGet(u"parts"), 0);
  EXPECT_EQ(db.EntityGet(u"part")->InstanceSlotsGet(), 2);
}

}  // namespace
