// The driver table, the driver interface and the instance driver bridge,
// with the two test driver libraries loaded for real, and external
// instances whose values those libraries keep.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/filter.h"
#include "datacache/inst.h"
#include "datacache/interfaceex.h"
#include "datacache/journal.h"

namespace {

// Registers driver libraries with a database, stores instances in them and checks what comes back,
// by return code and by the texts the libraries report through Info. Tests usually begin with Add,
// which registers a library and returns its driver object. External then stores an item through
// that driver and wraps the new id in an instance whose values live in the library, so each later
// read, write, count or undo crosses the library boundary. The environment steers the libraries
// through the CACHEDRV_ variables, which outlive a test, so tests that set them also clear them.
constexpr char16_t kMemory[] = u"cachedrvmem.dll";
constexpr char16_t kFiles[] = u"cachedrvdir.dll";

// Looks the export up in the driver's own module, so the text is what that library recorded about
// the calls it received. A library without the export gives an empty text, and drv must not be
// null.
DcText Info(ToInterfaceExDa* drv, const char* key) {
  using InfoFn = void(WINAPI*)(const char*, std::u16string*);
  // The step through void (*)() makes the change of function type explicit, which a direct cast
  // from the type of GetProcAddress would have compilers warn about.
  auto fn = reinterpret_cast<InfoFn>(reinterpret_cast<void (*)()>(GetProcAddress(drv->ModuleGet(), "CacheDrvInfoGet")));
  // The library writes into a string owned by this side, so both must be built with the same
  // string layout and heap.
  std::u16string out;
  if (fn != nullptr) fn(key, &out);
  return out;
}

// A model of two entities: items with values and a reference to a part.
void Model(ToDataBaseDa& db) {
  // The part entity has to exist first, because item's reference attribute takes a pointer to it.
  ToEntityDa* part = db.EntityCreate(u"part", 2);
  part->AttributeCreate(u"label", eTcText, 0, 1, 1);
  ToEntityDa* item = db.EntityCreate(u"item", 1);
  // Being created first makes this attribute number 1, the index that the ChannelLengthGet(1)
  // calls rely on.
  item->AttributeCreate(u"values", eTcDouble, 1, 1, 0);
  item->AttributeCreate(u"label", eTcText, 0, 1, 1);
  item->AttributeCreate(u"words", eTcText, 1, 1, 0);
  item->ReferenceAttributeCreate(u"part", part, 1, 1, 0);
}

class Drivers : public ::testing::Test {
 protected:
  // The variable is cleared before anything is loaded, since a value inherited from the
  // environment would make DriverAdd fail in tests that expect 0.
  void SetUp() override {
    unsetenv("CACHEDRV_FAIL");
    Model(db);
  }
  void TearDown() override { unsetenv("CACHEDRV_FAIL"); }
  // A failed add is reported but does not stop the test, so the result can be null and callers
  // that go on to use it may assert first.
  ToInterfaceExDa* Add(const char16_t* name = u"mem", const char16_t* path = kMemory) {
    int32_t rc = db.DriverAdd(name, path);
    EXPECT_EQ(rc, 0);
    return db.DriverByNameGet(name);
  }
  // An external instance made in the driver from an in-memory one.
  ToInstDa* External(ToInterfaceExDa* drv, const char16_t* name, double first) {
    int32_t error = 0;
    ToInstDa* source = db.EntityGet(u"item")->CreateInstance(name, &error);
    // Two consecutive numbers make the elements easy to tell apart: first = 1.5 stores 1.5 and
    // 2.5.
    const double v[2] = {first, first + 1};
    source->SetVal("values", v, 1, 2);
    ToInstExIdDa* id = nullptr;
    EXPECT_EQ(drv->InstanceCreate(source, &id, 0, DcText()), 0);
    // With the in-memory source gone, the values can be read back only from the driver, and the
    // entity holds one instance for each call, which the slot counts depend on.
    db.EntityGet(u"item")->DeleteInstance(source);
    ToInstDa* x = db.EntityGet(u"item")->ExternalInstanceCreate(id, drv, 0, &error);
    EXPECT_EQ(error, 0);
    return x;
  }
  ToDataBaseDa db;
};

TEST_F(Drivers, TheTableLoadsOpensFindsAndRemovesDrivers) {
  ToInterfaceExDa* drv = Add();
  ASSERT_NE(drv, nullptr);
  EXPECT_EQ(db.DriverCountGet(), 1);
  EXPECT_EQ(drv->ActiveGet(), 1);
  EXPECT_NE(drv->ModuleGet(), nullptr);
  EXPECT_EQ(db.DriverByNameGet(u"MEM"), drv);  // names fold unless the root is case-sensitive
  // The other library is used here, so 53 can come only from the repeated name, which differs from
  // the registered one in case alone.
  EXPECT_EQ(db.DriverAdd(u"Mem", kFiles), 53);
  EXPECT_EQ(db.DriverAdd(u"other", u"CACHEDRVMEM.DLL"), 81);  // the library serves one driver
  EXPECT_EQ(db.DriverAdd(u"none", u"no-such-driver.dll"), 60);
  EXPECT_EQ(db.DriverAdd(u"empty", u""), 60);
  // The no-value defaults: ten records, the 8-bit one twice.
  EXPECT_EQ(Info(drv, "defaults"), u"1,1,2,3,4,5,6,7,8,9,");
  EXPECT_EQ(Info(drv, "functions"), u"7");
  EXPECT_EQ(drv->DriverInitialize(), 0);
  EXPECT_EQ(Info(drv, "initialized"), u"1");
  EXPECT_EQ(Info(drv, "filterops"), u"14");
  EXPECT_EQ(drv->SupportedFilterOpGet(2), 1);
  // The driver allocates the list with new[] and leaves it to the caller, hence the delete[] once
  // both entries are checked.
  int32_t* ops = nullptr;
  int16_t n = 0;
  drv->SupportedFilterOpsGet(&ops, &n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(ops[0], 0);
  EXPECT_EQ(ops[1], 2);
  delete[] ops;
  ASSERT_NE(Add(u"dir", kFiles), nullptr);
  EXPECT_EQ(db.DriverRemove(u"mem"), 0);
  EXPECT_EQ(db.DriverCountGet(), 1);
  // Positions count from 1 and close up after a removal: dir was second and is now first.
  EXPECT_EQ(db.DriverGet(1)->NameGet(), u"dir");
  EXPECT_EQ(db.DriverRemove(u"mem"), 39);
}

TEST_F(Drivers, CaseSensitiveRootsKeepNamesApart) {
  // This has to come before the adds, as it decides how their names are compared. The second add
  // uses the other library because the memory library already serves mem and would be refused with
  // 81.
  db.CaseSensitiveSet(1);
  Add(u"mem");
  EXPECT_EQ(db.DriverAdd(u"MEM", kFiles), 0);
  EXPECT_EQ(db.DriverCountGet(), 2);
}

TEST_F(Drivers, AFullTableAndFailingLibrariesLeaveTheTableUnchanged) {
  // Option 2 sets how many drivers the table may hold. With 0 the first add is already refused
  // with 102.
  db.OptionSet(2, 0, 0, DcText());
  EXPECT_EQ(db.DriverAdd(u"mem", kMemory), 102);
  db.OptionSet(2, 1, 0, DcText());
  // The two values make loading fail at different stages, told apart by 77 and 78. The table has
  // room for one driver here, so a slot lost to either failure would make the later Add return
  // 102.
  setenv("CACHEDRV_FAIL", "init", 1);
  EXPECT_EQ(db.DriverAdd(u"mem", kMemory), 77);
  setenv("CACHEDRV_FAIL", "object", 1);
  EXPECT_EQ(db.DriverAdd(u"mem", kMemory), 78);
  EXPECT_EQ(db.DriverCountGet(), 0);
  unsetenv("CACHEDRV_FAIL");
  Add();
  EXPECT_EQ(db.DriverAdd(u"dir", kFiles), 102);
  // The setting may grow later; the table grows with it.
  db.OptionSet(2, 2, 0, DcText());
  EXPECT_EQ(db.DriverAdd(u"dir", kFiles), 0);
}

TEST_F(Drivers, ForwardersPassValuesAndRefuseWhatIsNotThere) {
  ToInterfaceExDa* drv = Add();
  // Each forwarder gets a different number, so a call that reached the wrong function of the
  // library would show up in the texts below. Joining 6, 7 and 8 gives 678.
  EXPECT_EQ(drv->ParameterSet(5), 0);
  EXPECT_EQ(Info(drv, "set"), u"5");
  EXPECT_EQ(drv->ParameterGet(6), 0);
  EXPECT_EQ(drv->LoggingOff(7), 0);
  EXPECT_EQ(drv->LoggingParametersSet(8), 0);
  EXPECT_EQ(Info(drv, "get") + Info(drv, "loggingoff") + Info(drv, "logging"), u"678");
  EXPECT_EQ(drv->ModelSave(3), 0);
  EXPECT_EQ(Info(drv, "save"), u"3,null");  // the instance driver gets no root
  EXPECT_EQ(drv->Refresh(), 1);
  EXPECT_EQ(drv->ValuesGet(nullptr, nullptr), 34);
  EXPECT_EQ(drv->InstanceDelete(nullptr), 34);
  EXPECT_EQ(drv->InstanceCopyTo(nullptr, nullptr, 0, DcText()), 34);
  // This variable first serves as the error output of the id's constructor and only later as a
  // count.
  int32_t count = -1;
  ToInstExIdDa unknown(u"x", 999, u"item", &count);
  // No instance was stored under key 999, so the check, the lookup by id and the lookup by key all
  // have to answer 34.
  EXPECT_EQ(drv->InstanceIdCheck(&unknown), 34);
  ToInstDa* found = nullptr;
  EXPECT_EQ(drv->InstanceGetOrCreate(&unknown, &found), 34);
  EXPECT_EQ(drv->InstanceByKeyGet(999, &found), 34);
  EXPECT_EQ(drv->InstancesCount(7, db.EntityGet(u"item"), nullptr, &count), 15);
  // A refused count still sets its output, so callers do not read a leftover value.
  EXPECT_EQ(count, 0);
  std::vector<ToInstExIdDa*> ids;
  EXPECT_EQ(drv->InstancesGet(nullptr, nullptr, 0, 10, 0, ids, &count), 31);
}

TEST_F(Drivers, CreatingAnInstanceSendsOneRecordPerValueAttribute) {
  ToInterfaceExDa* drv = Add();
  int32_t error = 0;
  ToInstDa* source = db.EntityGet(u"item")->CreateInstance(u"src", &error);
  // Three words and one number give records of different type and length. In the recorded text the
  // type comes before the x and the count after it, so words:8x3 is three texts and values:6x1 is
  // one double.
  const DcText words[3] = {u"a", u"b", u"c"};
  source->SetVal("words", words, 1, 3);
  source->SetVal("values", 2.5, 1, 1);
  ToInstExIdDa* id = nullptr;
  EXPECT_EQ(drv->InstanceCreate(source, &id, 1, u"item label"), 0);
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(id->EntityGet(), db.EntityGet(u"item"));
  // The reference and the excluded attribute are left out.
  EXPECT_EQ(Info(drv, "created"), u"values:6x1;words:8x3;");
  // No instance was built on this id, so the caller still owns it and has to release it.
  ToInstExIdDa::IdDelete(id);
  EXPECT_EQ(drv->InstanceCreate(nullptr, &id, 0, DcText()), 16);
}

TEST_F(Drivers, ExternalValuesReadWriteConvertAndFill) {
  ToInterfaceExDa* drv = Add();
  ToInstDa* x = External(drv, u"ext", 1.5);
  EXPECT_EQ(x->StorageKindGet(), 1);
  EXPECT_EQ(drv->RegisteredCountGet(), 1);
  EXPECT_EQ(x->NameGet(), u"ext");
  EXPECT_EQ(x->ChannelLengthGet(1), 2);
  double v[5] = {};
  // Five elements are asked for where two are stored. The call still succeeds, and the places past
  // the stored ones get the database's no-value number instead of keeping their old contents.
  EXPECT_EQ(x->GetVal("values", v, 1, 5), 0);
  EXPECT_EQ(v[0], 1.5);
  EXPECT_EQ(v[1], 2.5);
  EXPECT_EQ(v[3], db.SettingsGet().dNoValueDouble);  // what the driver did not deliver
  int32_t asInt[2] = {};
  EXPECT_EQ(x->GetVal("values", asInt, 1, 2), 0);
  EXPECT_EQ(asInt[1], 2);
  // Writing at position 4 of a two-element array makes it four long and leaves a gap at position
  // 3. Writing 7 and 8 over the start then gives 7, 8, gap, 9.
  EXPECT_EQ(x->SetVal("values", 9.0, 4, 1), 0);  // grows the array first
  EXPECT_EQ(x->ChannelLengthGet(1), 4);
  const int32_t ints[2] = {7, 8};
  EXPECT_EQ(x->SetVal("values", ints, 1, 2), 0);
  EXPECT_EQ(x->GetVal("values", v, 1, 4), 0);
  EXPECT_EQ(v[0], 7.0);
  EXPECT_EQ(v[3], 9.0);
  // The new element goes in before position 2, giving 7, new, 8, gap, 9. Deleting two from
  // position 1 then takes away 7 and the new element and leaves 8, gap, 9, where the gap reads as
  // 0.
  EXPECT_EQ(x->InsertInChannel(u"values", 2, 1), 0);
  EXPECT_EQ(x->ChannelLengthGet(1), 5);
  EXPECT_EQ(x->DeleteInChannel(u"values", 1, 2), 0);
  EXPECT_EQ(x->GetVal("values", v, 1, 3), 0);
  EXPECT_EQ(v[0], 8.0);
  EXPECT_EQ(v[1], 0.0);
  EXPECT_EQ(v[2], 9.0);
  double lo = 0, hi = 0;
  EXPECT_EQ(x->MinMaxGet(u"values", 1, 3, &lo, &hi), 0);
  EXPECT_EQ(lo, 0.0);  // the inserted element
  EXPECT_EQ(hi, 9.0);
  // A range whose start lies after its end is refused, and the outputs are set to the no-value
  // number rather than left at 0 and 9.
  EXPECT_EQ(x->MinMaxGet(u"values", 3, 2, &lo, &hi), 14);
  EXPECT_EQ(lo, db.SettingsGet().dNoValueDouble);
  EXPECT_EQ(x->Maximum(u"values"), 9.0);
  // Text has no numeric maximum, so the result is the lowest finite double, the value from which a
  // search for a maximum starts.
  EXPECT_EQ(x->Maximum(u"words"), -1.7976931348623157e308);
  EXPECT_EQ(x->SetVal("label", DcText(u"one"), 1, 1), 0);
  DcText label;
  EXPECT_EQ(x->GetVal("label", &label, 1, 1), 0);
  EXPECT_EQ(label, u"one");
  double two[2] = {};
  EXPECT_EQ(x->GetVal("values", two, 1, 2), 0);
  EXPECT_EQ(x->SetFlag(1, 0, 2), 37);
  x->SetInstanceName(u"renamed");
  uint32_t key = 0;
  // The key leads back to the same object and not to a second handle, because the driver object
  // keeps a register of its external instances.
  EXPECT_EQ(drv->PersistentKeyGet(x, &key), 0);
  ToInstDa* same = nullptr;
  EXPECT_EQ(drv->InstanceByKeyGet(key, &same), 0);
  EXPECT_EQ(same, x);
}

TEST_F(Drivers, ReferencesResolveToRegisteredOrNewExternalInstances) {
  ToInterfaceExDa* drv = Add();
  ToInstDa* x = External(drv, u"x", 1);
  int32_t error = 0;
  ToInstDa* partSource = db.EntityGet(u"part")->CreateInstance(u"p", &error);
  ToInstExIdDa* pid = nullptr;
  ASSERT_EQ(drv->InstanceCreate(partSource, &pid, 0, DcText()), 0);
  ToInstDa* part = db.EntityGet(u"part")->ExternalInstanceCreate(pid, drv, 0, &error);
  ASSERT_NE(part, nullptr);
  // A reference kept in the driver can name only what the driver stores. The in-memory part is
  // refused although its entity is the right one.
  EXPECT_EQ(x->SetVal("part", &partSource, 1, 1), 34);  // an in-memory instance has no store here
  EXPECT_EQ(x->SetVal("part", &part, 1, 1), 0);
  ToInstDa* got = nullptr;
  EXPECT_EQ(x->GetVal("part", &got, 1, 1), 0);
  EXPECT_EQ(got, part);  // the registered handle, nothing made
  // The two slots are the in-memory source and the external handle. A third would mean that
  // reading the reference had made a duplicate.
  EXPECT_EQ(db.EntityGet(u"part")->InstanceSlotsGet(), 2);
  // Once the part's handle is gone, reading the reference makes a new one.
  db.EntityGet(u"part")->DeleteInstance(part);
  EXPECT_EQ(x->GetVal("part", &got, 1, 1), 0);
  ASSERT_NE(got, nullptr);
  // Kind and name are compared instead of the pointer, as the old handle is freed and its address
  // may be used again. The name p shows that deleting the handle left the stored record in place.
  EXPECT_EQ(got->StorageKindGet(), 1);
  EXPECT_EQ(got->NameGet(), u"p");
}

TEST_F(Drivers, ListingAndCountingAskTheDriverAndFilterLocally) {
  ToInterfaceExDa* drv = Add();
  drv->DriverInitialize();
  External(drv, u"a", 1)->SetVal("label", DcText(u"first"), 1, 1);
  External(drv, u"b", 5)->SetVal("label", DcText(u"second"), 1, 1);
  ToEntityDa* item = db.EntityGet(u"item");
  std::vector<ToInstExIdDa*> ids;
  int32_t count = 0;
  EXPECT_EQ(drv->InstancesGet(item, nullptr, 0, 10, 0, ids, &count), 0);
  EXPECT_EQ(count, 2);
  // The limit given to InstancesGet reaches the library unchanged.
  EXPECT_EQ(Info(drv, "maximum"), u"10");
  // The driver's ids are the caller's, unless an instance keeps them.
  for (ToInstExIdDa* id : ids) {
    ToInstDa* found = drv->InstanceFind(id);
    ASSERT_NE(found, nullptr);
    if (found->StorageInstanceIdGet() != id) ToInstExIdDa::IdDelete(id);
  }
  ToFilterDa filter;
  ToFilterConditionDa c;
  const DcText second = u"second";
  c.ConditionSet(u"label", 0, eTcText, &second, 1);
  filter.AddCondition(c);
  ASSERT_EQ(filter.Compile(item), 0);
  // The vector is filled afresh by each call. That matters here because ids of the first listing
  // may have been deleted in the loop, and ids[0] must now belong to b.
  EXPECT_EQ(drv->InstancesGet(item, &filter, 0, 10, 0, ids, &count), 0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(drv->InstanceFind(ids[0])->NameGet(), u"b");
  EXPECT_NE(Info(drv, "query").find(u"<q:identifier>label</q:identifier>"), DcText::npos);
  // The first argument selects what is counted. Both 1 and 2 find the two external items here, 0
  // selects nothing and still succeeds, and the filter narrows the count to b.
  EXPECT_EQ(drv->InstancesCount(2, item, nullptr, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(drv->InstancesCount(2, item, &filter, &count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(drv->InstancesCount(1, item, nullptr, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(drv->InstancesCount(0, item, nullptr, &count), 0);
  EXPECT_EQ(count, 0);
}

TEST_F(Drivers, UndoTakesBackChangesOfExternalValues) {
  ToInterfaceExDa* drv = Add();
  ToInstDa* x = External(drv, u"x", 1);
  // The journal must be open before the transaction begins, or there would be nothing to undo
  // from.
  ASSERT_EQ(db.JournalOpen(DcText()), 1);
  db.TransactionBegin();
  // The values go from 1, 2 to 1, 42, then to 1, 42, gap, 43, and the deletion leaves 42, gap, 43.
  // Undo has to go backwards, putting the deleted element back first, since the positions of the
  // earlier writes hold only once it is there. The array must also shrink to two again.
  x->SetVal("values", 42.0, 2, 1);
  x->SetVal("values", 43.0, 4, 1);
  x->DeleteInChannel(u"values", 1, 1);
  db.TransactionEnd();
  ASSERT_EQ(db.JournalUndo(), 1) << db.JournalGet()->UndoErrorGet();
  double v[2] = {};
  EXPECT_EQ(x->ChannelLengthGet(1), 2);
  x->GetVal("values", v, 1, 2);
  EXPECT_EQ(v[0], 1.0);
  EXPECT_EQ(v[1], 2.0);
}

TEST_F(Drivers, RemovingTheDriverRemovesItsExternalInstances) {
  ToInterfaceExDa* drv = Add();
  External(drv, u"x", 1);
  EXPECT_EQ(db.EntityGet(u"item")->InstanceSlotsGet(), 1);
  EXPECT_EQ(db.EntityGet(u"item")->ExternalInstanceCountGet(), 1);
  // External instances reach their values through the driver, so they have to go with it. Pointers
  // to them are invalid after this call.
  EXPECT_EQ(db.DriverRemove(u"mem"), 0);
  EXPECT_EQ(db.EntityGet(u"item")->InstanceSlotsGet(), 0);
  EXPECT_EQ(db.EntityGet(u"item")->ExternalInstanceCountGet(), 0);
}

TEST_F(Drivers, TheFileDriverKeepsInstancesAcrossLoads) {
  // The process id keeps test runs that share a temporary directory from using each other's files.
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("cachedrv_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // The variable is set before the library is loaded, so it is there whenever the driver first
  // reads it.
  setenv("CACHEDRV_DIR", dir.c_str(), 1);
  {
    ToInterfaceExDa* drv = Add(u"dir", kFiles);
    ToInstDa* x = External(drv, u"kept", 3.25);
    // A line break and a character outside ASCII are what a text file would most easily damage
    // when storing and reading back.
    const DcText words[2] = {u"line\none", u"\u20ac"};
    x->SetVal("words", words, 1, 2);
    EXPECT_EQ(db.DriverRemove(u"dir"), 0);
  }
  ToInterfaceExDa* drv = Add(u"dir", kFiles);
  std::vector<ToInstExIdDa*> ids;
  int32_t count = 0;
  ASSERT_EQ(drv->InstancesGet(db.EntityGet(u"item"), nullptr, 0, 10, 0, ids, &count), 0);
  ASSERT_EQ(count, 1);
  ToInstDa* x = nullptr;
  // Removing the driver took the old handle along, so this call has to build a new instance from
  // the stored id.
  ASSERT_EQ(drv->InstanceGetOrCreate(ids[0], &x), 0);
  if (x->StorageInstanceIdGet() != ids[0]) ToInstExIdDa::IdDelete(ids[0]);
  EXPECT_EQ(x->NameGet(), u"kept");
  double v = 0;
  // No attribute is named in this form of the call; the 3.25 expected is the first element of
  // values.
  x->GetVal(&v, 1, 1);
  EXPECT_EQ(v, 3.25);
  DcText words[2];
  x->GetVal("words", words, 1, 2);
  EXPECT_EQ(words[0], u"line\none");
  EXPECT_EQ(words[1], u"\u20ac");
  db.DriverRemove(u"dir");
  unsetenv("CACHEDRV_DIR");
  std::filesystem::remove_all(dir);
}

TEST_F(Drivers, ModelLoadReadsTheFileTheDriverNames) {
  const std::string base = ::testing::TempDir() + "cachedrv_model_" + std::to_string(::getpid());
  {
    // The schema file is written from a separate database, so gauge can appear in db only by way
    // of ModelLoad.
    ToDataBaseDa model;
    ToEntityDa* e = model.EntityCreate(u"gauge", 1);
    e->AttributeCreate(u"reading", eTcDouble, 0, 1, 1);
    model.SchemaNameSet(u"GAUGES");
    ASSERT_EQ(model.SchemaFileWrite(DcWiden(base + ".exp"), 0), 0);
  }
  ToInterfaceExDa* drv = Add();
  setenv("CACHEDRV_MODEL", (base + ".exp").c_str(), 1);
  setenv("CACHEDRV_MODELATTR", "", 1);
  EXPECT_EQ(drv->ModelLoad(1), 0);
  EXPECT_NE(db.EntityGet(u"gauge"), nullptr);
  // A text without its ">" is refused.
  setenv("CACHEDRV_MODEL", "", 1);
  setenv("CACHEDRV_MODELATTR", "only-attributes-and-no-file", 1);
  EXPECT_EQ(drv->ModelLoad(1), 66);
  // With a path that does not exist the attribute text is fine again, so 62 reports the file and
  // is distinct from the 66 for bad text.
  setenv("CACHEDRV_MODEL", (base + ".missing").c_str(), 1);
  setenv("CACHEDRV_MODELATTR", "", 1);
  EXPECT_EQ(drv->ModelLoad(1), 62);
  unsetenv("CACHEDRV_MODEL");
  unsetenv("CACHEDRV_MODELATTR");
  std::remove((base + ".exp").c_str());
}

TEST_F(Drivers, BuildModelMakesTheOdsBaseModelAndRemovesUnmappedAttributesOnlyWhenAsked) {
  const std::string path = ::testing::TempDir() + "cachedrv_build_" + std::to_string(::getpid()) + ".exp";
  {
    std::ofstream out(path, std::ios::binary);
    out << "SCHEMA GAUGES;\nENTITY meter;\n serial : STRING;\nEND_ENTITY;\n"
           "ENTITY gauge SUBTYPE OF (meter);\n reading : REAL;\nEND_ENTITY;\nEND_SCHEMA;\n";
  }
  // The cases show that both words are compared with case. Buildmodel with a capital builds
  // nothing, and the removal request then has no effect either; a lower-case yes builds the model
  // but keeps serial. Spaces before the keyword and after its equals sign are accepted.
  const struct {
    const char* attributes;
    bool built;
    bool serialKept;
  } cases[] = {
      {"buildmodel=21 RemoveUnusedAttributes=\"YES\"", true, false},
      {"  buildmodel= 19", true, true},
      {"Buildmodel=21 RemoveUnusedAttributes=\"YES\"", false, true},
      {"buildmodel=21 RemoveUnusedAttributes=\"yes\"", true, true},
  };
  for (const auto& c : cases) {
    // A new database for each case keeps the entities loaded by one case from deciding the next.
    ToDataBaseDa root;
    ASSERT_EQ(root.DriverAdd(u"mem", kMemory), 0);
    ToInterfaceExDa* drv = root.DriverByNameGet(u"mem");
    ASSERT_NE(drv, nullptr);
    setenv("CACHEDRV_MODEL", path.c_str(), 1);
    setenv("CACHEDRV_MODELATTR", c.attributes, 1);
    EXPECT_EQ(drv->ModelLoad(1), 0) << c.attributes;
    EXPECT_EQ(root.EntityGet(u"name_map") != nullptr, c.built) << c.attributes;
    ToEntityDa* gauge = root.EntityGet(u"gauge");
    ASSERT_NE(gauge, nullptr);
    // Index 0 means that the entity has no such attribute. Gauge inherits serial from meter, and
    // the removal takes it from gauge only, as the check on meter below shows.
    EXPECT_EQ(gauge->AttributeIndexGet(u"serial") != 0, c.serialKept) << c.attributes;
    EXPECT_NE(gauge->AttributeIndexGet(u"reading"), 0);
    EXPECT_NE(root.EntityGet(u"meter")->AttributeIndexGet(u"serial"), 0);
    root.DriverRemove(u"mem");
  }
  unsetenv("CACHEDRV_MODEL");
  unsetenv("CACHEDRV_MODELATTR");
  std::remove(path.c_str());
}

// A library of both families is served by the workspace bridge, which
// hands the cache's own objects over.
TEST_F(Drivers, TheWorkspaceBridgeServesEverySlot) {
  ToInterfaceExDa* drv = Add(u"ws", u"cachedrvws.dll");
  // The class of the object proves which bridge was chosen; the other checks alone could not tell.
  ASSERT_NE(dynamic_cast<DataCache::ToInterExDepDa*>(drv), nullptr);
  EXPECT_EQ(Info(drv, "bridge"), u"given");
  EXPECT_EQ(Info(drv, "defaults"), u"1,1,2,3,4,5,6,7,8,9,");
  EXPECT_EQ(drv->DriverInitialize(), 0);
  EXPECT_EQ(Info(drv, "initialized"), u"1");
  int32_t error = 0;
  ToInstDa* source = db.EntityGet(u"item")->CreateInstance(u"src", &error);
  const double v[2] = {4, 5};
  source->SetVal("values", v, 1, 2);
  // One call stores the item and returns its external instance. The source remains and serves as
  // the partner in the copy calls further down.
  ToInstDa* x = source->ExportToStore(drv, 0, DcText());
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->NameGet(), u"src");
  double got[2] = {};
  EXPECT_EQ(x->GetVal("values", got, 1, 2), 0);
  EXPECT_EQ(got[1], 5.0);
  // The array grows from 4, 5 to 4, 5, 6. The insertion puts a new element in front, and deleting
  // the first two removes it together with the 4, leaving 5, 6.
  EXPECT_EQ(x->SetVal("values", 6.0, 3, 1), 0);
  EXPECT_EQ(x->ChannelLengthGet(1), 3);
  EXPECT_EQ(x->InsertInChannel(u"values", 1, 1), 0);
  EXPECT_EQ(x->DeleteInChannel(u"values", 1, 2), 0);
  EXPECT_EQ(x->GetVal("values", got, 1, 2), 0);
  EXPECT_EQ(got[0], 5.0);
  EXPECT_EQ(got[1], 6.0);
  std::vector<ToInstExIdDa*> ids;
  int32_t count = 0;
  EXPECT_EQ(drv->InstancesGet(db.EntityGet(u"item"), nullptr, 0, 5, 0, ids, &count), 0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(drv->InstanceFind(ids[0]), x);
  if (x->StorageInstanceIdGet() != ids[0]) ToInstExIdDa::IdDelete(ids[0]);
  EXPECT_EQ(drv->InstancesCount(2, db.EntityGet(u"item"), nullptr, &count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(drv->ModelSave(2), 0);
  // This bridge passes the database along, where the instance driver of the memory library reports
  // null for the same call.
  EXPECT_EQ(Info(drv, "save"), u"2,root");
  EXPECT_EQ(drv->ModelLoad(4), 0);
  EXPECT_EQ(Info(drv, "load"), u"4,root");
  EXPECT_EQ(drv->ParameterSet(9), 0);
  EXPECT_EQ(Info(drv, "set"), u"9");
  // The leading number of the recorded text tells the two directions apart, and the words show
  // that both objects arrived.
  EXPECT_EQ(drv->InstanceCopyTo(x->StorageInstanceIdGet(), source, 0, DcText()), 0);
  EXPECT_EQ(Info(drv, "copy"), u"11,target,source");
  EXPECT_EQ(drv->InstanceCopyFrom(source, x->StorageInstanceIdGet(), 0, DcText()), 0);
  EXPECT_EQ(Info(drv, "copy"), u"12,target,source");
  uint32_t key = 0;
  EXPECT_EQ(drv->PersistentKeyGet(x, &key), 0);
  ToInstDa* same = nullptr;
  EXPECT_EQ(drv->InstanceByKeyGet(key, &same), 0);
  EXPECT_EQ(same, x);
  EXPECT_EQ(drv->InstanceIdCheck(x->StorageInstanceIdGet()), 0);
  EXPECT_EQ(drv->Refresh(), 1);
  // Only the stored record is deleted. The handle and its id stay valid, which lets the next line
  // ask for the id and get 34.
  EXPECT_EQ(drv->InstanceDelete(x), 0);
  EXPECT_EQ(drv->InstanceIdCheck(x->StorageInstanceIdGet()), 34);
  EXPECT_EQ(db.DriverRemove(u"ws"), 0);
}

}  // namespace
