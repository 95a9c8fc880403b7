// Copies of instances within a root and with their references into another.
#include <gtest/gtest.h>

#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/inst.h"

namespace {

// "node" with a value, a label and references to other nodes; "sheet" with
// an attribute "cells" for the exclusion.
void Model(ToDataBaseDa& db) {
  // node must exist first, because both reference lists take its pointer, one of them from node
  // itself. Both entities carry an attribute "cells", which lets a test exclude it for one and not
  // the other.
  ToEntityDa* node = db.EntityCreate(u"node", 1);
  node->AttributeCreate(u"value", eTcDouble, 0, 1, 1);
  node->AttributeCreate(u"cells", eTcLong, 0, 1, 1);
  node->ReferenceAttributeCreate(u"links", node, 1, 1, 0);
  ToEntityDa* sheet = db.EntityCreate(u"Sheet", 2);
  sheet->AttributeCreate(u"cells", eTcLong, 0, 1, 1);
  sheet->ReferenceAttributeCreate(u"nodes", node, 1, 1, 0);
}

// Needs a data base already prepared by Model, since the entity found by name is used unchecked.
ToInstDa* Node(ToDataBaseDa& db, double value) {
  int32_t error = 0;
  ToInstDa* n = db.EntityGet(u"node")->CreateInstance(u"n", &error);
  n->SetVal("value", value, 1, 1);
  n->SetVal("cells", 7, 1, 1);
  return n;
}

TEST(InstanceCopy, DuplicateKeepsValuesAndPointsToTheSameInstances) {
  ToDataBaseDa db;
  Model(db);
  ToInstDa* a = Node(db, 1.5);
  ToInstDa* b = Node(db, 2.5);
  a->SetVal("links", b, 1, 1);
  ToInstDa* d = a->Duplicate();
  ASSERT_NE(d, nullptr);
  // Three nodes are a, b and the duplicate. A fourth would mean that the link target had been
  // copied too.
  EXPECT_EQ(db.EntityGet(u"node")->InstancesCount(3), 3);
  double v = 0;
  d->GetVal("value", &v, 1, 1);
  EXPECT_EQ(v, 1.5);
  ToInstDa* link = nullptr;
  d->GetVal("links", &link, 1, 1);
  EXPECT_EQ(link, b);
}

TEST(InstanceCopy, ACycleIsCopiedOnceAndExclusionsApplyPerEntity) {
  ToDataBaseDa db, target;
  Model(db);
  Model(target);
  ToInstDa* a = Node(db, 1);
  ToInstDa* b = Node(db, 2);
  a->SetVal("links", b, 1, 1);
  b->SetVal("links", a, 1, 1);
  int32_t error = 0;
  ToInstDa* s = db.EntityGet(u"Sheet")->CreateInstance(u"s", &error);
  s->SetVal("cells", 9, 1, 1);
  s->SetVal("nodes", a, 1, 1);
  // The text pairs an entity with an attribute, and the 1 is the number of pairs. The copy starts
  // at s and follows its references.
  ToInstDa* copy = s->CopyToDatabase(&target, 1, u"Sheet cells");
  ASSERT_NE(copy, nullptr);
  // a and b refer to each other, so a copy without memory of finished instances would not end; two
  // nodes show that each was copied once.
  EXPECT_EQ(target.EntityGet(u"node")->InstancesCount(3), 2);
  EXPECT_EQ(copy->ChannelLengthGet(u"cells"), 0);  // excluded for Sheet
  ToInstDa* ca = nullptr;
  copy->GetVal("nodes", &ca, 1, 1);
  ASSERT_NE(ca, nullptr);
  EXPECT_EQ(ca->DataBaseGet(), &target);
  int32_t cells = 0;
  EXPECT_EQ(ca->GetVal("cells", &cells, 1, 1), 0);  // not excluded for node
  EXPECT_EQ(cells, 7);
  ToInstDa* cb = nullptr;
  ca->GetVal("links", &cb, 1, 1);
  ToInstDa* back = nullptr;
  cb->GetVal("links", &back, 1, 1);
  // Walking copy, ca, cb and back to ca proves that the cycle closes inside the target and does
  // not lead back into the source.
  EXPECT_EQ(back, ca);
}

TEST(InstanceCopy, AFailedCopyLeavesNothingInTheTarget) {
  ToDataBaseDa db, target;
  Model(db);
  // The target lacks "Sheet" references' entity: node is missing there.
  ToEntityDa* sheet = target.EntityCreate(u"Sheet", 2);
  ToEntityDa* other = target.EntityCreate(u"other", 3);
  sheet->AttributeCreate(u"cells", eTcLong, 0, 1, 1);
  sheet->ReferenceAttributeCreate(u"nodes", other, 1, 1, 0);
  int32_t error = 0;
  ToInstDa* s = db.EntityGet(u"Sheet")->CreateInstance(u"s", &error);
  s->SetVal("nodes", Node(db, 1), 1, 1);
  EXPECT_EQ(s->CopyToDatabase(&target, 0, u""), nullptr);
  // The target admits "other" and not "node" in this list, so the copy fails at the reference. The
  // Sheet instance begun before that must not remain.
  EXPECT_EQ(sheet->InstancesCount(3), 0);
  // With a negative pair count no reference is followed.
  ToDataBaseDa plain;
  Model(plain);
  // The same source now succeeds, because the unfollowed reference no longer needs a counterpart
  // in the target.
  ASSERT_NE(s->CopyToDatabase(&plain, -1, u""), nullptr);
  EXPECT_EQ(plain.EntityGet(u"node")->InstancesCount(3), 0);
}

}  // namespace
