/*
 * Builds entity definitions in code and checks what they answer: inherited attribute order,
 * admitted reference targets, enumeration lists, keyword properties and the subtype graph. The
 * fixture reaches the same supertype in two ways, in one call for circle and step by step for
 * square, so that both paths can be compared. Attributes are numbered from 1 in their final order,
 * and the numbered property slots hold what the keyword calls set. Later tests change this model,
 * and the presence of instances or of references to an entity decides which changes are refused.
 */
#include <gtest/gtest.h>

#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/inst.h"

namespace {

// A small model built in code: an abstract shape with a colour
// enumeration, two subtypes, a select over them and a list of references.
class Model : public ::testing::Test {
 protected:
  void SetUp() override {
    shape = db.EntityCreate(u"shape", 1);
    shape->AbstractSet(1);
    shape->SupertypeConstraintSet(1);
    ASSERT_EQ(shape->AttributeCreate(u"label", 8, 0, 1, 1), 0);
    ASSERT_EQ(shape->AttributeCreate(u"colour", 3, 0, 1, 1), 0);
    // The two blanks between the items are deliberate: the list must still count two items and not
    // an empty third.
    ASSERT_EQ(shape->EnumerationSet(u"colour", u"t_colour", u"red  green"), 0);
    circle = db.EntityCreateDerived(u"circle", shape, 2);
    ASSERT_EQ(circle->AttributeCreate(u"radius", 6, 0, 1, 1), 0);
    square = db.EntityCreate(u"square", 3);
    ASSERT_EQ(square->AttributeCreate(u"side", 6, 0, 1, 1), 0);
    ASSERT_EQ(square->AttributeCreate(u"label", 8, 0, 1, 1), 0);
    // By hand the link needs both directions, supertype and subtype, before the attributes are
    // inherited. square declares its own label beforehand so that inheriting meets a duplicate
    // name.
    ASSERT_EQ(square->SupertypeAdd(shape), 0);
    ASSERT_EQ(shape->SubtypeAdd(square), 0);
    ASSERT_EQ(square->AttributesInherit(shape, 2), 0);
    drawing = db.EntityCreate(u"drawing", 4);
    ToEntityDa* both[2] = {circle, square};
    // A select names its admitted entities one by one, while the reference list below names one
    // entity and admits its subtypes.
    ASSERT_EQ(drawing->SelectAttributeCreate(u"main", both, 2, 0, 1, 1), 0);
    ASSERT_EQ(drawing->SelectSet(u"main", u"t_figure"), 0);
    ASSERT_EQ(drawing->ReferenceAttributeCreate(u"shapes", shape, 1, 0, 0), 0);
  }

  ToDataBaseDa db;
  ToEntityDa* shape = nullptr;
  ToEntityDa* circle = nullptr;
  ToEntityDa* square = nullptr;
  ToEntityDa* drawing = nullptr;
};

TEST_F(Model, InheritancePlacesSupertypeAttributesFirst) {
  ASSERT_EQ(circle->AttributeCount(), 3);
  EXPECT_EQ(circle->AttributeNameGet(1), "label");
  EXPECT_EQ(circle->AttributeNameGet(2), "colour");
  EXPECT_EQ(circle->AttributeNameGet(3), "radius");
  // Slot 0 tells where an attribute comes from: 1 inherited unchanged, 0 declared here, 2 declared
  // here under a name the supertype also has.
  EXPECT_EQ(circle->AttributePropertyGet(1, 0), 1);
  EXPECT_EQ(circle->AttributePropertyGet(3, 0), 0);
  // square declared label itself: its own descriptor takes the place.
  ASSERT_EQ(square->AttributeCount(), 3);
  EXPECT_EQ(square->AttributeNameGet(1), "label");
  EXPECT_EQ(square->AttributePropertyGet(1, 0), 2);
  EXPECT_EQ(square->AttributeNameGet(2), "colour");
  EXPECT_EQ(square->AttributePropertyGet(2, 0), 1);
  EXPECT_EQ(square->AttributeNameGet(3), "side");
  EXPECT_EQ(circle->SupertypeLastGet(), shape);
  EXPECT_EQ(shape->SubtypeCount(), 2);
}

TEST_F(Model, SubtypeQueriesAndAdmission) {
  EXPECT_EQ(circle->IsSubtypeOf(shape), 1);
  // An entity counts as a subtype of itself, so a reference to shape also admits shape.
  EXPECT_EQ(shape->IsSubtypeOf(shape), 1);
  EXPECT_EQ(shape->IsSubtypeOf(circle), 0);
  EXPECT_EQ(circle->IsSubtypeOf(nullptr), 0);
  EXPECT_EQ(drawing->ReferenceTargetAllowed(2, circle), 1);
  EXPECT_EQ(drawing->ReferenceTargetAllowed(2, drawing), 0);
  EXPECT_EQ(drawing->ReferenceTargetAllowed(1, square), 1);
  // A select does not widen to supertypes: circle and square are listed, shape is not. Attribute 3
  // does not exist and admits nothing.
  EXPECT_EQ(drawing->ReferenceTargetAllowed(1, shape), 0);
  EXPECT_EQ(drawing->ReferenceTargetAllowed(3, shape), 0);
  // Slot 6 holds the number of entities of a select, 2 here, and stays 0 for a plain reference.
  EXPECT_EQ(drawing->AttributePropertyGet(1, 6), 2);
  EXPECT_EQ(drawing->AttributePropertyGet(2, 6), 0);
  EXPECT_EQ(drawing->ReferencedEntityCount(1), 2);
  EXPECT_EQ(drawing->ReferencedEntitiesGet(1).size(), 2u);
  EXPECT_TRUE(drawing->ReferencedEntitiesGet(0).empty());
  EXPECT_EQ(drawing->ReferencedEntityGet(9, 1), nullptr);
}

TEST_F(Model, EnumerationItems) {
  DcText type, items;
  int32_t count = 0;
  ASSERT_EQ(shape->EnumerationItemsGet(u"colour", &type, &count, &items), 0);
  EXPECT_EQ(type, u"t_colour");
  EXPECT_EQ(count, 2);
  EXPECT_EQ(items, u"red green ");
  int32_t error = -1;
  // Items count from 0 and case is ignored, so GREEN is 1.
  EXPECT_EQ(shape->EnumerationItemIndexGet(2, u"GREEN", &error), 1);
  EXPECT_EQ(error, 0);
  // Empty text maps to 2, one past the last item, and stands for no value. Index 2 turns back into
  // empty text without an error, and only 3 is out of range.
  EXPECT_EQ(shape->EnumerationItemIndexGet(2, u"", &error), 2);
  // The index itself signals failure through a number no list can reach, next to the error code
  // 27.
  EXPECT_EQ(shape->EnumerationItemIndexGet(2, u"blue", &error), -1234567890);
  EXPECT_EQ(error, 27);
  EXPECT_EQ(shape->EnumerationItemTextGet(2, 1, &error), u"green");
  EXPECT_EQ(shape->EnumerationItemTextGet(2, 2, &error), u"");
  EXPECT_EQ(error, 0);
  EXPECT_EQ(shape->EnumerationItemTextGet(2, 3, &error), u";;;;;");
  EXPECT_EQ(error, 27);
  EXPECT_EQ(shape->EnumerationItemsGet(u"none", &type, &count, &items), 35);
  // A second attribute naming the same type shares its list.
  ASSERT_EQ(square->EnumerationSet(u"side", u"t_colour", u""), 0);
  EXPECT_EQ(square->AttributePropertyGet(3, 2), shape->AttributePropertyGet(2, 2));
  EXPECT_EQ(square->AttributePropertyGet(3, 3), 2);
  EXPECT_EQ(shape->IsEnumeration(u"colour"), 1);
}

TEST_F(Model, KeywordResultCodes) {
  struct Case {
    const char16_t* attribute;
    const char16_t* keyword;
    uint32_t value;
    int32_t code;
  } cases[] = {
      {u"label", u"AGGRTYPE", 3, 0},  {u"label", u"AGGRTYPE", 4, 24}, {u"label", u"OPTIONAL", 2, 23},
      {u"label", u"INVERSE", 2, 0},   {u"label", u"LOGICAL", 3, 23},  {u"label", u"DEFTYPE", 0, 0},
      {u"label", u"whatever", 9, 0},  {u"label", u"optional", 9, 0},  {u"none", u"OPTIONAL", 1, 35},
  };
  // A wrong value for a known keyword gives 23 or 24. Unknown words, among them "optional" in
  // lower case, are ignored with 0, so a misspelt keyword goes unreported. The attribute name is
  // checked even when keyword and value are valid.
  for (const auto& c : cases) {
    EXPECT_EQ(shape->AttributeKeywordSet(c.attribute, c.keyword, c.value), c.code) << DcNarrow(c.keyword) << c.value;
  }
  // OPTIONAL also changes the bounds: the lower bound 1 drops to 0 while the upper stays 1.
  ASSERT_EQ(shape->AttributeKeywordSet(u"label", u"OPTIONAL", 1), 0);
  int32_t lower = -1, upper = -1;
  shape->AttributeBoundsGet(1, &lower, &upper);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, 1);
  // Still 3 from the AGGRTYPE case above; the refused value 4 did not overwrite it.
  EXPECT_EQ(shape->AttributePropertyGet(1, 5), 3);
  EXPECT_EQ(shape->AttributePropertySet(1, 9, 1), 23);
  EXPECT_EQ(shape->AttributePropertySet(1, -1, 1), 23);
  EXPECT_EQ(shape->AttributePropertySet(9, 1, 1), 14);
  EXPECT_EQ(shape->AttributePropertyGet(1, -3), 0);
  // The 0 clears OPTIONAL, which slot 7 confirms below, while the -1 arguments leave their
  // settings alone.
  EXPECT_EQ(shape->AttributeKeywordsSet(u"label", -1, 0, -1, -1), 0);
  EXPECT_EQ(shape->AttributePropertyGet(1, 7), 0);
  ASSERT_EQ(shape->InverseSet(u"label", u"owner"), 0);
  EXPECT_EQ(shape->InverseGet(u"label"), u"owner");
  EXPECT_EQ(shape->InverseSet(u"none", u"x"), 35);
}

TEST_F(Model, RedefinitionAndDeletion) {
  EXPECT_EQ(square->AttributeCreate(u"side", 3, 0, 1, 1), 51);
  square->RedefinitionAllowedSet(1);
  square->AttributeKeywordSet(u"side", u"OPTIONAL", 1);
  // The replacement stays at position 3 and takes the new type, yet keeps the OPTIONAL set before.
  // Without the permission given above the same call is refused with 51.
  ASSERT_EQ(square->AttributeCreate(u"side", 3, 0, 1, 1), 0);
  EXPECT_EQ(square->AttributeIndexGet(u"side"), 3);
  EXPECT_EQ(square->AttributeTypeGet(3), 3);
  EXPECT_EQ(square->AttributePropertyGet(3, 7), 1);

  ToEntityDa* e = db.EntityCreate(u"five", 9);
  for (const char16_t* n : {u"a1", u"a2", u"a3", u"a4", u"a5"}) e->AttributeCreate(n, 3, 0, 1, 1);
  e->AttributePropertySet(3, 8, 2);
  ASSERT_EQ(e->AttributeDelete(u"a3"), 0);
  EXPECT_EQ(e->AttributePropertyGet(2, 8), 3);
  ASSERT_EQ(e->AttributeDelete(u"a1"), 0);
  EXPECT_EQ(e->AttributeNameGet(1), "a2");
  // a2 moved from position 2 to 1 and its slot 8 moved with it, so the property still reads 3.
  EXPECT_EQ(e->AttributePropertyGet(1, 8), 3);
  EXPECT_EQ(e->AttributeDelete(u"a9"), 35);
}

TEST_F(Model, ChangesUnderLiveInstancesAreRefused) {
  int32_t error = 0;
  // One live instance is enough to block changes that would move or retype stored values. The
  // three refused calls must leave count and type as they were.
  ToInstDa* c = circle->CreateInstance(u"c1", &error);
  ASSERT_NE(c, nullptr);
  circle->RedefinitionAllowedSet(1);
  EXPECT_EQ(circle->AttributeCreate(u"radius", 3, 0, 1, 1), 40);
  EXPECT_EQ(circle->AttributeDelete(u"radius"), 40);
  EXPECT_EQ(circle->AttributesInherit(shape, 2), 40);
  EXPECT_EQ(circle->AttributeCount(), 3);
  EXPECT_EQ(circle->AttributeTypeGet(3), 6);
  EXPECT_EQ(circle->AttributeCreate(u"extra", 3, 0, 1, 1), 0);  // appending stays allowed
  // The instance made before "extra" was added still accepts values.
  EXPECT_EQ(c->SetVal("radius", 2.5, 1, 1), 0);
}

TEST_F(Model, DeletedEntityIsUnlinkedAndTargetsAreKept) {
  EXPECT_EQ(db.EntityDelete(circle), 40);  // drawing's select names it
  EXPECT_EQ(db.EntityIndexGet(circle), 2);
  ToEntityDa* loose = db.EntityCreateDerived(u"loose", shape, 7);
  ASSERT_EQ(shape->SubtypeCount(), 3);
  // Nothing refers to loose, so it can go, and its entry must leave the subtype list of shape as
  // well. The remaining subtypes keep their order.
  ASSERT_EQ(db.EntityDelete(loose), 0);
  EXPECT_EQ(shape->SubtypeCount(), 2);
  EXPECT_EQ(shape->SubtypeGet(1), circle);
  EXPECT_EQ(shape->SubtypeGet(2), square);
}

TEST_F(Model, TypeListsOfSuperAndSubtypes) {
  EXPECT_EQ(circle->SupertypeAdd(shape), 50);
  EXPECT_EQ(circle->SupertypeRemove(square), 32);
  EXPECT_EQ(shape->SubtypeRemove(drawing), 33);
  EXPECT_EQ(shape->SubtypeAdd(circle), 50);
  shape->SubtypesAtFrontSet(1);
  // With this setting on, adding a known subtype moves it to the front and returns 0 instead of
  // 50. The count stays 2.
  EXPECT_EQ(shape->SubtypeAdd(square), 0);
  EXPECT_EQ(shape->SubtypeGet(1), square);
  EXPECT_EQ(shape->SubtypeCount(), 2);
  EXPECT_EQ(shape->SubtypeCountFreeze(), 2);
  // A cycle in the graph does not hang the subtype test.
  circle->SubtypeAdd(shape);
  // circle and shape are now subtypes of each other. The search must remember where it has been,
  // or it would run in circles.
  EXPECT_EQ(drawing->IsSubtypeOf(circle), 0);
}

TEST(AttributeKeyLength, PrefixRule) {
  ToDataBaseDa db;
  ToEntityDa* e = db.EntityCreate(u"e", 1);
  e->AttributeCreate(u"length", 6, 0, 1, 1);
  // With a single attribute one letter is enough to identify it.
  EXPECT_EQ(e->AttributeKeyLengthGet(), 1);
  e->AttributeCreate(u"lengthUnit", 8, 0, 1, 1);
  e->AttributeCreate(u"name", 8, 0, 1, 1);
  // "length" is the first six letters of "lengthUnit", so only the seventh character, or its
  // absence, separates them.
  EXPECT_EQ(e->AttributeKeyLengthGet(), 7);
  EXPECT_EQ(e->AttributeKeyLengthCompute(), 7);
  db.OptionSet(32, 0, 0, u"");
  // With option 32 at 0 the names are compared in full, and the longest, lengthUnit, has 10
  // characters.
  EXPECT_EQ(e->AttributeKeyLengthCompute(), 10);
}

}  // namespace
