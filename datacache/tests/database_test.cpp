/*
 * Exercises the database root together with the entities, instances and type lists reached through
 * it: defaults, options, name lookup, deletion, sorting, flags, copying a model and modified
 * state. Each test creates its own root, so settings and entities do not carry over, but
 * bulkDeletion is global and has to be put back. Entities, attributes, type lists and words are
 * numbered from 1. Lookups that miss give a null pointer or an empty text, while refused changes
 * mostly show as a nonzero code.
 */
#include <gtest/gtest.h>

#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/inst.h"

namespace {

TEST(DataBase, NewRootDefaults) {
  ToDataBaseDa db;
  EXPECT_EQ(db.EntityCountGet(), 0);
  EXPECT_EQ(db.EntityByIndexGet(1), nullptr);
  EXPECT_EQ(db.SchemaNameGet(), u"");
  EXPECT_EQ(db.VersionGet(), u"3.0");
  EXPECT_EQ(db.NumberFormatGet(3), u"md.dddddddddesdd");
  EXPECT_EQ(db.ModifiedGet(), 0);
  EXPECT_EQ(db.DriverCountGet(), 0);
  EXPECT_EQ(db.DriverGet(1), nullptr);
  // The conversion tests spell out several of these markers as literals, such as 1.1111111e300 and
  // -1234567890, so changing a default affects them as well.
  const ToSettingsDa& s = db.SettingsGet();
  EXPECT_EQ(s.lMaxDrivers, 20);
  EXPECT_EQ(s.lListGrowth, 20);
  EXPECT_EQ(s.lInstancePageSize, 200);
  EXPECT_EQ(s.strReadLogName, u"read.log");
  EXPECT_EQ(s.nNoValueShort, -32767);
  EXPECT_EQ(s.lNoValueLong, -1234567890);
  EXPECT_EQ(s.llNoValueInt64, -1234567890);
  EXPECT_EQ(s.fNoValueFloat, 1.111111e30f);
  EXPECT_EQ(s.dNoValueDouble, 1.1111111e300);
  EXPECT_EQ(s.strNoValueText, u";;;;;");
  EXPECT_EQ(s.lShortNames, 1);
  EXPECT_EQ(s.lEagerChannels, 0);
}

TEST(DataBase, OptionSetTable) {
  ToDataBaseDa db;
  // The option number decides which of the three values counts. Option 12 keeps the low 16 bits,
  // so 0x12345 is stored as 0x2345, and option 17 keeps 100 whole seconds of 100.25. Option 23
  // changes the format of type 3 and leaves type 2 alone. Option 5 refuses 1 and accepts 2. For 9,
  // 29, 40 and -1 only the code is checked.
  struct Case {
    int32_t number, i;
    double r;
    const char16_t* t;
    int32_t code;
  } cases[] = {
      {14, -5, 0, u"", 0}, {12, 0x12345, 0, u"", 0}, {15, 0, 2.5, u"", 0}, {17, 0, 100.25, u"", 0},
      {23, 0, 0, u"%5d", 0}, {4, 0, 0, u"", 14},   {5, 1, 0, u"", 14},  {5, 2, 0, u"", 0},
      {9, 77, 0, u"x", 0},  {29, 77, 0, u"x", 0},  {40, 1, 0, u"", 0},  {-1, 1, 0, u"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(db.OptionSet(c.number, c.i, c.r, c.t), c.code) << c.number;
  const ToSettingsDa& s = db.SettingsGet();
  EXPECT_EQ(s.llNoValueInt64, -5);
  EXPECT_EQ(s.nNoValueShort, 0x2345);
  EXPECT_EQ(s.fNoValueFloat, 2.5f);
  EXPECT_EQ(s.tNoValueTime.SecondsGet(), 100.0);
  EXPECT_EQ(db.NumberFormatGet(3), u"%5d");
  EXPECT_EQ(db.NumberFormatGet(2), u"md.dddddddddesdd");
  EXPECT_EQ(s.lListGrowth, 20);
  EXPECT_EQ(s.lInstancePageSize, 2);
  // Option 0 puts the defaults back, undoing the changes made by the table.
  db.OptionSet(0, 0, 0, u"");
  EXPECT_EQ(db.SettingsGet().llNoValueInt64, -1234567890);
  EXPECT_EQ(db.SettingsGet().lInstancePageSize, 200);
}

TEST(DataBase, NamesFollowTheCaseRule) {
  ToDataBaseDa db;
  ToEntityDa* sheet = db.EntityCreate(u"Sheet", 1);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(db.EntityGet(u"sheet"), sheet);
  EXPECT_TRUE(db.EntityExists(u"SHEET"));
  EXPECT_EQ(db.EntityCreate(u"Sheet", 2), nullptr);  // exactly the same name
  // The switch also applies to entities that already exist, so the lookup must not depend on the
  // rule in force at creation.
  db.CaseSensitiveSet(1);
  EXPECT_EQ(db.EntityGet(u"sheet"), nullptr);
  EXPECT_FALSE(db.EntityExists(u"SHEET"));
  EXPECT_EQ(db.EntityGet(u"Sheet"), sheet);
  db.CaseSensitiveSet(0);
  // A rename has to reach the name lookup at once: the old name stops matching and the new one is
  // found in any case.
  sheet->NameSet(u"Table");
  EXPECT_EQ(db.EntityGet(u"sheet"), nullptr);
  EXPECT_EQ(db.EntityGet(u"TABLE"), sheet);
  EXPECT_EQ(db.EntityByIdGet(1), sheet);
  EXPECT_EQ(db.EntityByIdGet(9), nullptr);
}

TEST(DataBase, DeletionKeepsOrderAndRefusesEntitiesInUse) {
  ToDataBaseDa db;
  ToEntityDa* a = db.EntityCreate(u"a", 1);
  ToEntityDa* b = db.EntityCreate(u"b", 2);
  ToEntityDa* c = db.EntityCreate(u"c", 3);
  db.TypeListAdd(1);
  int32_t error = 0;
  ASSERT_EQ(b->AttributeCreate(u"x", 3, 0, 1, 1), 0);
  ASSERT_NE(b->CreateInstance(u"i", &error), nullptr);
  db.FilterActiveSet(1);
  // The entity still has an instance, so the deletion is refused with 40. Position, instance and
  // filter state must then be exactly as before.
  EXPECT_EQ(db.EntityDelete(b), 40);
  EXPECT_EQ(db.EntityIndexGet(b), 2);
  EXPECT_EQ(b->InstancesCount(3), 1);
  EXPECT_EQ(db.FilterActiveGet(), 1);
  ASSERT_EQ(b->InstancesDelete(3), 0);
  EXPECT_EQ(db.EntityDelete(b), 0);
  EXPECT_EQ(db.EntityByIndexGet(1), a);
  // With b gone, c moves up from position 3 to 2, so indexes held across a deletion no longer
  // match.
  EXPECT_EQ(db.EntityByIndexGet(2), c);
  EXPECT_EQ(db.EntityDeleteByName(u"zz"), 31);
  ToDataBaseDa other;
  // An entity of another root gets the same code as an unknown name.
  EXPECT_EQ(db.EntityDelete(other.EntityCreate(u"x", 1)), 31);
  EXPECT_EQ(db.EntityDelete(a), 0);
  // The type list outlives a because c still exists; it goes when the last entity is deleted.
  EXPECT_EQ(db.TypeListCountGet(), 1);
  EXPECT_EQ(db.EntityDelete(c), 0);
  EXPECT_EQ(db.TypeListCountGet(), 0);
}

TEST(DataBase, SortByNameAndNumber) {
  ToDataBaseDa db;
  db.EntityCreate(u"b", 3);
  db.EntityCreate(u"A", 1);
  db.EntityCreate(u"c", 2);
  auto names = [&] {
    DcText out;
    for (int32_t i = 1; i <= db.EntityCountGet(); ++i) out += db.EntityByIndexGet(i)->NameGet();
    return out;
  };
  // An unknown sort key leaves the creation order untouched.
  db.EntitiesSort(7);
  EXPECT_EQ(names(), u"bAc");
  db.EntitiesSort(0);
  EXPECT_EQ(names(), u"Abc");
  // Key 1 sorts by the number given at creation: A is 1, c is 2, b is 3.
  db.EntitiesSort(1);
  EXPECT_EQ(names(), u"Acb");
  db.CaseSensitiveSet(1);
  db.EntitiesSort(0);
  EXPECT_EQ(names(), u"Abc");
}

TEST(DataBase, TypeLists) {
  ToDataBaseDa db;
  ASSERT_EQ(db.TypeListAdd(1), 1);
  // The result is the position of the new word, or 0 when the list does not exist, as for list 9
  // below.
  EXPECT_EQ(db.TypeListWordAdd(1, u"color"), 1);
  EXPECT_EQ(db.TypeListWordAdd(1, u"red"), 2);
  EXPECT_EQ(db.TypeListTextGet(1), u" color red ");
  EXPECT_EQ(db.TypeListWordGet(1, 2), u"red");
  EXPECT_EQ(db.TypeListWordGet(1, 3), u"");
  EXPECT_EQ(db.TypeListWordGet(2, 1), u"");
  int32_t count = -1;
  EXPECT_EQ(db.TypeListWordCount(1, &count), 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(db.TypeListWordDelete(1, 1), 1);
  EXPECT_EQ(db.TypeListTextGet(1), u" red ");
  // There is no word 5, yet the result is 1, so it does not tell whether a word was removed.
  EXPECT_EQ(db.TypeListWordDelete(1, 5), 1);
  EXPECT_EQ(db.TypeListWordAdd(9, u"x"), 0);
  EXPECT_EQ(db.TypeListKindGet(1), 1);
  EXPECT_EQ(db.TypeListKindGet(0), 0);
  // Nineteen more lists fill the capacity of 20 exactly. The next one raises it to 40, and the
  // text of list 1 must survive that growth.
  for (int32_t i = 2; i <= 20; ++i) db.TypeListAdd(0);
  EXPECT_EQ(db.TypeListCapacityGet(), 20);
  EXPECT_EQ(db.TypeListAdd(0), 21);
  EXPECT_EQ(db.TypeListCapacityGet(), 40);
  EXPECT_EQ(db.TypeListTextGet(1), u" red ");
}

TEST(DataBase, Flags) {
  ToDataBaseDa db;
  // Flags run from 1 to 16, and flag n is bit n - 1, so 16 gives 0x8000. Number 17 is ignored,
  // while 0 acts as flag 1.
  db.FlagSet(17);
  EXPECT_EQ(db.FlagMaskGet(), 0);
  EXPECT_EQ(db.FlagGet(17), 0);
  db.FlagSet(0);
  EXPECT_EQ(db.FlagMaskGet(), 1);
  db.FlagSet(16);
  EXPECT_EQ(db.FlagMaskGet(), 0x8001);
  db.FlagClear(1);
  EXPECT_EQ(db.FlagGet(16), 1);
  EXPECT_EQ(db.FlagGet(1), 0);

  ToEntityDa* e = db.EntityCreate(u"e", 1);
  e->AttributeCreate(u"v", 6, 0, 1, 1);
  int32_t error = 0;
  ToInstDa* i = e->CreateInstance(u"i", &error);
  i->SetFlag(1, 0, 3);
  i->SetFlag(1, 0, 4);
  // Clearing reaches the flags of the instances: 3 and 4 are bits 4 and 8, so 8 remains. The
  // root's own flag 16 has a different number and stays until it is cleared in the same way.
  db.FlagClearAll(3);
  EXPECT_EQ(i->GetFlags(1, 0, &error), 8);
  EXPECT_EQ(db.FlagGet(16), 1);
  db.FlagClearAll(16);
  EXPECT_EQ(db.FlagMaskGet(), 0);
}

TEST(DataBase, ModelCopyCarriesEntitiesAttributesAndTypes) {
  ToDataBaseDa db;
  db.SchemaNameSet(u"S");
  ToEntityDa* base = db.EntityCreate(u"base", 1);
  base->AttributeCreate(u"kind", 3, 0, 1, 1);
  base->EnumerationSet(u"kind", u"t_kind", u"x y");
  ToEntityDa* derived = db.EntityCreateDerived(u"derived", base, 2);
  derived->ReferenceAttributeCreate(u"link", base, 1, 0, 0);
  auto* target = new ToDataBaseDa;
  target->TypeListAdd(0);  // the copy's type numbers move behind this one
  ASSERT_EQ(db.ModelCopy(target), 0);
  EXPECT_EQ(target->SchemaNameGet(), u"S");
  ToEntityDa* tb = target->EntityGet(u"base");
  ToEntityDa* td = target->EntityGet(u"derived");
  ASSERT_NE(tb, nullptr);
  ASSERT_NE(td, nullptr);
  // Supertypes, subtypes and references in the copy must point to entities of the target, not back
  // into db.
  EXPECT_EQ(td->SupertypeGet(1), tb);
  EXPECT_EQ(tb->SubtypeGet(1), td);
  // The inherited attribute counts too and comes first, so link is number 2.
  EXPECT_EQ(td->AttributeCount(), 2);
  EXPECT_EQ(td->ReferencedEntityGet(2, 1), tb);
  // The target already had one type list, so the copied attribute has to refer to list 2.
  EXPECT_EQ(tb->AttributePropertyGet(1, 2), 2);
  DcText type, items;
  int32_t count = 0;
  ASSERT_EQ(tb->EnumerationItemsGet(1, &type, &count, &items), 0);
  EXPECT_EQ(type, u"t_kind");
  EXPECT_EQ(count, 2);
  EXPECT_EQ(target->EntityCountGet(), 2);
  delete target;
}

TEST(DataBase, BulkDeletionIsRestoredAfterDeletingAllInstances) {
  bulkDeletion = 0;
  ToDataBaseDa db;
  ToEntityDa* e = db.EntityCreate(u"e", 1);
  e->AttributeCreate(u"v", 3, 0, 1, 1);
  int32_t error = 0;
  for (int i = 0; i < 3; ++i) e->CreateInstance(u"i", &error);
  {
    // The guard raises the global to 1. InstancesDeleteAll must restore the value it found;
    // resetting to 0 would end the outer guard's effect too early.
    ToBulkDeletionDa outer;
    EXPECT_EQ(db.InstancesDeleteAll(), 0);
    EXPECT_EQ(bulkDeletion, 1);
  }
  EXPECT_EQ(bulkDeletion, 0);
  EXPECT_EQ(e->InstancesCount(3), 0);
  EXPECT_EQ(db.InstancesDeleteAll(), 0);
  EXPECT_EQ(bulkDeletion, 0);
}

TEST(DataBase, ModifiedStateAggregates) {
  ToDataBaseDa db;
  ToEntityDa* e = db.EntityCreate(u"e", 1);
  e->AttributeCreate(u"v", 6, 0, 1, 1);
  int32_t error = 0;
  ToInstDa* i = e->CreateInstance(u"i", &error);
  // Creating an instance does not count as a modification; setting a value does, and it shows at
  // the root.
  EXPECT_EQ(db.ModifiedGet(), 0);
  i->SetVal("v", 1.5, 1, 1);
  EXPECT_EQ(db.ModifiedGet(), 1);
  db.ModifiedClearAll();
  EXPECT_EQ(db.ModifiedGet(), 0);
  db.ModifiedSetAll();
  // Setting the state at the root has to reach down to the single attribute of an instance.
  EXPECT_EQ(i->IsModified(u"v"), 1);
}

}  // namespace
