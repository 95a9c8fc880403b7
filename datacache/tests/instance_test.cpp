/*
 * Exercises instances of one entity from creation to deletion: paging and numbering, typed values
 * by attribute name and position, shifting of positions, flags, format texts and the undo journal.
 * A fixture builds a new data base and entity for each test, and its attribute order fixes the
 * numbers that the calls by number use. The value calls answer 0 on success and a code otherwise,
 * so many checks compare codes as well as values. Positions count from 1, and a position may exist
 * without holding a value. Format texts are shared by the entity's instances, while values and
 * flags belong to one instance.
 */
#include <gtest/gtest.h>

#include <vector>

#include "datacache/charef.h"
#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/inst.h"
#include "datacache/journal.h"

namespace {

class Instances : public ::testing::Test {
 protected:
  // After the name come the type code, the kind (0 one value, 1 list, 2 list of lists) and the
  // lower and upper bound. An upper bound of 0 lets "values" grow as the tests write to it.
  // Inserting a new attribute anywhere but at the end would shift the numbers used below.
  void SetUp() override {
    entity = db.EntityCreate(u"sheet", 1);
    ASSERT_EQ(entity->AttributeCreate(u"name", 8, 0, 1, 1), 0);      // 1 one text
    ASSERT_EQ(entity->AttributeCreate(u"values", 6, 1, 0, 0), 0);    // 2 list of doubles
    ASSERT_EQ(entity->AttributeCreate(u"count", 3, 0, 1, 1), 0);     // 3 one integer
    ASSERT_EQ(entity->AttributeCreate(u"fixed", 2, 1, 1, 4), 0);     // 4 fixed array of 4
    ASSERT_EQ(entity->AttributeCreate(u"grid", 6, 2, 3, 4), 0);      // 5 list of lists
    ASSERT_EQ(entity->AttributeCreate(u"id", 4, 0, 1, 1), 0);        // 6 one int64
  }
  ToInstDa* Make(const char16_t* name) {
    int32_t error = -1;
    ToInstDa* i = entity->CreateInstance(name, &error);
    EXPECT_EQ(error, 0);
    return i;
  }
  // Reads one position at a time, because a run that meets an unset position reports an error as a
  // whole. Unset positions come back as -1, so tests that use this helper must not store -1 as a
  // value.
  std::vector<double> Values(ToInstDa* i) {
    std::vector<double> out;
    for (int32_t p = 1; p <= i->ChannelSizeGet(2); ++p) {
      double v = -1;
      out.push_back(i->GetVal("values", &v, p, 1) == 0 ? v : -1);
    }
    return out;
  }

  ToDataBaseDa db;
  ToEntityDa* entity = nullptr;
};

TEST_F(Instances, PagesNumbersAndIdentifiers) {
  // With four instances to a page, ten instances fill pages of 4, 4 and 2, hence the three pages
  // expected below.
  db.OptionSet(5, 4, 0, u"");
  std::vector<ToInstDa*> made;
  for (int i = 0; i < 10; ++i) made.push_back(Make(u"i"));
  EXPECT_EQ(entity->PageCountGet(), 3);
  EXPECT_EQ(entity->InstanceGet(10), made[9]);
  EXPECT_EQ(entity->InstanceGet(11), nullptr);
  EXPECT_EQ(made[9]->IdGet(), 10);
  // Deleting closes the gap with the last instance instead of shifting the rest: number 10 moves
  // to position 3 but keeps identifier 10. Positions are therefore not stable across a deletion,
  // identifiers are.
  ASSERT_EQ(entity->DeleteInstance(3), 0);
  EXPECT_EQ(entity->InstanceGet(3), made[9]);
  EXPECT_EQ(made[9]->IdGet(), 10);
  EXPECT_EQ(entity->InstanceGetById(10), made[9]);
  EXPECT_EQ(entity->InstanceIndexGet(made[9]), 3);
  // Nine instances are left, so position 10 is outside the range just as 0 is.
  EXPECT_EQ(entity->DeleteInstance(10), 14);
  EXPECT_EQ(entity->DeleteInstance(0), 14);
  // A new identifier follows the highest one given, 10, and not the present count of 9, so the
  // deleted identifier 3 is not used again.
  EXPECT_EQ(Make(u"next")->IdGet(), 11);
  EXPECT_EQ(entity->InstancesDelete(2), 15);
}

TEST_F(Instances, ListingWithStartAndMax) {
  std::vector<ToInstDa*> made;
  for (int i = 0; i < 10; ++i) made.push_back(Make(u"i"));
  ToInstDa* out[5] = {};
  int32_t count = -1;
  // The start counts from 0, unlike the positions of InstanceGet: start 2 with at most 5 gives
  // made[2] to made[6]. Start 9 leaves one instance, and a start beyond the end is a success with
  // count 0. A maximum of 0 is refused.
  ASSERT_EQ(entity->InstancesGet(3, 2, 5, out, &count), 0);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(out[0], made[2]);
  EXPECT_EQ(out[4], made[6]);
  ASSERT_EQ(entity->InstancesGet(3, 9, 5, out, &count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(out[0], made[9]);
  ASSERT_EQ(entity->InstancesGet(3, 20, 5, out, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(entity->InstancesGet(3, 0, 0, out, &count), 14);
  EXPECT_EQ(entity->InstancesCount(0), 10);
  EXPECT_EQ(entity->InstancesCount(1), 0);
  EXPECT_EQ(entity->InstancesCount(5), 0);
}

TEST_F(Instances, ValuesByNameAndPosition) {
  ToInstDa* i = Make(u"one");
  EXPECT_EQ(i->NameGet(), u"one");
  ASSERT_EQ(i->SetVal("name", DcText(u"Sheet 1"), 1, 1), 0);
  DcText name;
  ASSERT_EQ(i->GetVal("name", &name, 1, 1), 0);
  EXPECT_EQ(name, u"Sheet 1");
  const double run[3] = {1.5, 2.5, 3.5};
  // Three values from position 2 occupy positions 2 to 4. The size is the highest position, 4,
  // while the length counts the values present, 3.
  ASSERT_EQ(i->SetVal("values", run, 2, 3), 0);
  EXPECT_EQ(i->ChannelSizeGet(2), 4);
  EXPECT_EQ(i->ChannelLengthGet(2), 3);
  int32_t asInt = 0;
  // Position 3 holds 2.5, which arrives in the integer as 2.
  ASSERT_EQ(i->GetVal("values", &asInt, 3, 1), 0);  // converted
  EXPECT_EQ(asInt, 2);
  double d = 0;
  // Position 1 lies within the size but was never written, which gives 26 and not a range error.
  EXPECT_EQ(i->GetVal("values", &d, 1, 1), 26);
  // A one-value attribute reads position 1 whatever the caller asks.
  ASSERT_EQ(i->SetVal("count", int32_t{7}, 1, 1), 0);
  int32_t five[5] = {-1, -1, -1, -1, -1};
  ASSERT_EQ(i->GetVal("count", five, 3, 5), 0);
  EXPECT_EQ(five[0], 7);
  EXPECT_EQ(five[1], -1);
  // The one-value form never reads past its single value.
  ASSERT_EQ(i->SetVal("values", 9.0, 1, 50), 0);
  // The count of 50 passed with a single value is ignored; had it been used, the size would have
  // grown to 50.
  EXPECT_EQ(i->ChannelSizeGet(2), 4);
  EXPECT_EQ(i->GetVal("zz", &d, 1, 1), 35);
  // A list of lists cannot be addressed by one position, so the name is found but the call is
  // refused with 37.
  EXPECT_EQ(i->GetVal("grid", &d, 1, 1), 37);
  EXPECT_EQ(i->GetVal("count", &name, 1, 1), 0);
  // Numbers read as text go through a format: a blank for the missing minus sign, one digit, nine
  // decimals and a signed exponent of two digits.
  EXPECT_EQ(name, u" 7.000000000e+00");
  ToInstDa* ref = nullptr;
  EXPECT_EQ(i->GetVal("count", &ref, 1, 1), 20);
  int64_t id = 0;
  // The value needs more than 32 bits, so the lookup by identifier value must compare the full
  // int64.
  ASSERT_EQ(i->SetVal("id", int64_t{1234567890123}, 1, 1), 0);
  EXPECT_EQ(entity->InstanceGetByIdValue(1234567890123), i);
  ASSERT_EQ(i->GetVal("id", &id, 1, 1), 0);
}

TEST_F(Instances, AddValAppendsAfterTheLastValue) {
  ToInstDa* i = Make(u"a");
  ASSERT_EQ(i->AddVal("values", 1.0), 0);
  ASSERT_EQ(i->AddVal("values", 2.0), 0);
  EXPECT_EQ(Values(i), (std::vector<double>{1.0, 2.0}));
  // Writing position 5 leaves 3 and 4 unset. AddVal then continues at 6, after the highest
  // position, and does not fill the gap.
  ASSERT_EQ(i->SetVal("values", 5.0, 5, 1), 0);
  ASSERT_EQ(i->AddVal("values", 6.0), 0);
  EXPECT_EQ(Values(i), (std::vector<double>{1.0, 2.0, -1, -1, 5.0, 6.0}));
  ASSERT_EQ(i->SetVal("count", int32_t{1}, 1, 1), 0);
  ASSERT_EQ(i->AddVal("count", int32_t{2}), 0);  // a single value is replaced
  int32_t c = 0;
  i->GetVal("count", &c, 1, 1);
  EXPECT_EQ(c, 2);
}

TEST_F(Instances, InsertAndDeleteWorkOnPositions) {
  ToInstDa* i = Make(u"a");
  for (int v = 1; v <= 10; ++v) i->AddVal("values", static_cast<double>(v));
  // Inserting at size + 1 is allowed and appends empty positions: 10 values become size 12.
  // Position 14 is then size + 2 and is refused.
  ASSERT_EQ(i->InsertInChannel(2, 11, 2), 0);
  EXPECT_EQ(i->ChannelSizeGet(2), 12);
  EXPECT_EQ(i->InsertInChannel(2, 14, 1), 14);
  EXPECT_EQ(i->InsertInChannel(2, 3, -1), 14);
  EXPECT_EQ(i->InsertInChannel(2, 3, 0), 0);
  ASSERT_EQ(i->DeleteInChannel(2, 11, 2), 0);
  // The opened positions are not cleared: 3 and 4 move up to positions 5 and 6, and their old
  // copies stay readable at 3 and 4 until overwritten.
  ASSERT_EQ(i->InsertInChannel(2, 3, 2), 0);
  EXPECT_EQ(Values(i), (std::vector<double>{1, 2, 3, 4, 3, 4, 5, 6, 7, 8, 9, 10}));
  ASSERT_EQ(i->DeleteInChannel(2, 3, 2), 0);
  // The count is cut at the end: from position 9 only two of the five requested positions exist,
  // so 1 to 8 remain.
  ASSERT_EQ(i->DeleteInChannel(2, 9, 5), 0);
  EXPECT_EQ(Values(i), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(i->DeleteInChannel(2, 0, 1), 14);
  EXPECT_EQ(i->DeleteInChannel(2, 1, -2), 14);
  // A count of -1 means everything from the position to the end, whereas -2 is refused.
  ASSERT_EQ(i->DeleteInChannel(2, 4, -1), 0);
  EXPECT_EQ(Values(i), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(i->DeleteInChannel(9, 1, 1), 11);
  // Deleting every value empties the attribute.
  ASSERT_EQ(i->DeleteInChannel(u"values", 1, i->ChannelLengthGet(u"values")), 0);
  EXPECT_EQ(i->ChannelLengthGet(u"values"), 0);
  // Even an emptied attribute reports size 1, so only the length tells whether it holds values.
  EXPECT_EQ(i->ChannelSizeGet(u"values"), 1);
  i->SetVal("count", int32_t{3}, 1, 1);
  ASSERT_EQ(i->DeleteInChannel("count", 1, -1), 0);
  EXPECT_EQ(i->ChannelLengthGet(u"count"), 0);
}

TEST_F(Instances, MovesCarryUnsetPositions) {
  ToInstDa* i = Make(u"a");
  i->SetVal("values", 1.0, 1, 1);
  i->SetVal("values", 3.0, 3, 1);
  i->SetVal("values", 5.0, 5, 1);
  // The values are 1, unset, 3, unset, 5. Removing the first moves the unset marks along with the
  // numbers; otherwise the gaps would show stale values.
  ASSERT_EQ(i->DeleteInChannel(2, 1, 1), 0);
  EXPECT_EQ(Values(i), (std::vector<double>{-1, 3, -1, 5}));
  ASSERT_EQ(i->InsertInChannel(2, 1, 1), 0);
  EXPECT_EQ(Values(i), (std::vector<double>{-1, -1, 3, -1, 5}));
  // A fixed array keeps its length; the vacated end holds no value.
  int16_t four[4] = {1, 2, 3, 4};
  ASSERT_EQ(i->SetVal("fixed", four, 1, 4), 0);
  // 1 2 3 4 becomes 1 3 4 and an unset end. Reading all four reports 26 for that end, yet the
  // values before it are delivered.
  ASSERT_EQ(i->DeleteInChannel(4, 2, 1), 0);
  int16_t out[4] = {};
  EXPECT_EQ(i->GetVal("fixed", out, 1, 4), 26);
  EXPECT_EQ(out[1], 3);
  EXPECT_EQ(out[2], 4);
  EXPECT_EQ(i->ChannelSizeGet(4), 4);
  // A fixed array has no room to grow, so inserting is refused even though its last position is
  // unset.
  EXPECT_EQ(i->InsertInChannel(4, 1, 1), 24);
  EXPECT_EQ(i->GetVal("fixed", out, 1, 3), 0);
  EXPECT_EQ(out[0], 1);
}

TEST_F(Instances, MinimumAndMaximum) {
  ToInstDa* i = Make(u"a");
  const double v[3] = {3, -2, 7};
  i->SetVal("values", v, 1, 3);
  double mn = 0, mx = 0;
  // The range 0 to 100 is cut to the positions present, here 1 to 3.
  ASSERT_EQ(i->MinMaxGet(u"values", 0, 100, &mn, &mx), 0);
  EXPECT_EQ(mn, -2);
  EXPECT_EQ(mx, 7);
  EXPECT_EQ(i->Minimum(u"values"), -2);
  EXPECT_EQ(i->Maximum(u"values"), 7);
  ToInstDa* empty = Make(u"b");
  ASSERT_EQ(empty->MinMaxGet(u"values", 1, 10, &mn, &mx), 0);
  // Without values the call still succeeds and the result is this marker number. The short forms
  // return it for an unknown name too, so callers must test for it.
  EXPECT_EQ(mn, 1.1111111e300);
  EXPECT_EQ(i->Minimum(u"zz"), 1.1111111e300);
  EXPECT_EQ(i->MinMaxGet(u"zz", 1, 2, &mn, &mx), 35);
  i->SetVal("name", DcText(u"four"), 1, 1);
  // For a text the length is what counts: "four" gives 4.
  EXPECT_EQ(i->Maximum(u"name"), 4.0);
}

TEST_F(Instances, FlagsAndRanges) {
  ToInstDa* i = Make(u"a");
  int32_t error = -1;
  ASSERT_EQ(i->SetFlag(0, 0, 3), 0);
  // Flag n is bit n - 1, so flag 3 reads as 4. Flag 0 sets the lowest bit as well, giving 5, and
  // 17 changes nothing.
  EXPECT_EQ(i->GetFlags(0, 0, &error), 4);
  i->SetFlag(0, 0, 0);
  EXPECT_EQ(i->GetFlags(0, 0, &error), 5);
  i->SetFlag(0, 0, 17);
  EXPECT_EQ(i->GetFlags(0, 0, &error), 5);
  // Attribute flags: the whole attribute only, flags up to 15.
  EXPECT_EQ(i->SetFlag(2, 0, 3), 0);
  EXPECT_EQ(i->SetFlag(2, 0, 7), 0);
  EXPECT_EQ(i->ResetFlag(2, 0, 3), 0);
  EXPECT_EQ(i->GetFlags(2, 0, &error), 64);
  EXPECT_EQ(i->SetFlag(2, 0, 16), 1);
  EXPECT_EQ(i->SetFlag(2, 1, 3), 1);
  // The mask form accepts bit 15 (32768) on an attribute, though SetFlag refuses the same flag as
  // number 16.
  EXPECT_EQ(i->SetFlags(2, 0, 32768), 0);
  EXPECT_EQ(i->TestFlag(2, 0, 16, &error), 1);
  // Attribute numbers outside the entity are refused.
  EXPECT_EQ(i->SetFlag(99, 0, 1), 11);
  EXPECT_EQ(i->SetFlags(-1, 0, 1), 11);
  EXPECT_EQ(i->TestFlag(99, 0, 1, &error), 0);
  EXPECT_EQ(error, 11);
  EXPECT_EQ(i->DimensionsGet(nullptr, nullptr, 0), 11);
  error = 99;
  EXPECT_EQ(i->TestFlag("zz", 0, 1, &error), 0);
  // An unknown name leaves the error variable untouched, unlike an unknown number, which writes
  // 11. Callers must preset it to notice the failure.
  EXPECT_EQ(error, 99);
  EXPECT_EQ(i->IsModified(u"zz"), -1);
  EXPECT_EQ(i->ElementTypeNameGet(int32_t{0}), u"undefined");
  EXPECT_EQ(i->ElementTypeNameGet(4), u"I16");
  EXPECT_EQ(i->FormatTextGet(int32_t{0}), u";;;;;");
  // Success is 1 here, not 0. 3 times 4 gives a size of 12; 65536 times 65536 does not fit 32 bits
  // and is refused.
  EXPECT_EQ(i->DimensionsSet(3, 4, 2), 1);
  EXPECT_EQ(i->ChannelSizeGet(2), 12);
  EXPECT_EQ(i->DimensionsSet(0, 4, 2), 21);
  EXPECT_EQ(i->DimensionsSet(-3, 4, 2), 14);
  EXPECT_EQ(i->DimensionsSet(65536, 65536, 2), 14);
}

TEST_F(Instances, AccessFilter) {
  ToInstDa* i = Make(u"a");
  // Bit 1 of the instance flags must be set and bit 2 clear: flags 1 let the write through, 3 is
  // refused for bit 2, and 0 is refused for the missing bit 1, for reading as well.
  ASSERT_EQ(i->AccessFilterSet(2, 1, 2), 0);
  double d = 1;
  i->SetFlags(0, 0, 1);
  EXPECT_EQ(i->SetVal("values", &d, 1, 1), 0);
  i->SetFlags(0, 0, 3);
  EXPECT_EQ(i->SetVal("values", &d, 1, 1), 41);
  i->SetFlags(0, 0, 0);
  EXPECT_EQ(i->GetVal("values", &d, 1, 1), 41);
  EXPECT_EQ(i->AccessFilterSet(5, 0, 0), 41);
  EXPECT_EQ(i->AccessFilterSet(-1, 0, 0), 41);
}

TEST_F(Instances, NameCacheUsesTheKeyLength) {
  ToInstDa* i = Make(u"a");
  EXPECT_EQ(i->AttributeCheck("values"), 0);
  EXPECT_EQ(i->NameCacheIndexGet(), 2);
  EXPECT_EQ(i->AttributeCheck("VALUES"), 0);
  EXPECT_EQ(i->AttributeCheck("zz"), 35);
  // The failed search for "zz" leaves the cached index at the last attribute found, so the index
  // is meaningful only after a result of 0.
  EXPECT_EQ(i->NameCacheIndexGet(), 2);
  EXPECT_EQ(i->AttributeCheck(""), 35);
  EXPECT_EQ(i->AttributeIndexFind("count"), 3);
  // The names of this entity differ in their first letter, so one letter
  // identifies an attribute: "nosuch" finds "name".
  EXPECT_EQ(entity->AttributeKeyLengthGet(), 1);
  EXPECT_EQ(i->AttributeCheck("nosuch"), 0);
  EXPECT_EQ(i->NameCacheIndexGet(), 1);
}

TEST_F(Instances, FormatTextsBelongToTheAttribute) {
  ToInstDa* a = Make(u"a");
  ToInstDa* b = Make(u"b");
  EXPECT_EQ(a->FormatTextGet(u"values"), u"md.dddddddddesdd");
  ASSERT_EQ(a->FormatTextSet(u"values", u"%.1f"), 0);
  EXPECT_EQ(b->FormatTextGet(u"values"), u"%.1f");
  ASSERT_EQ(b->FormatNoteSet(u"values", u"note"), 0);
  EXPECT_EQ(a->FormatNoteGet(u"values"), u"note");
  a->SetVal("values", 2.26, 1, 1);
  DcText text;
  // The format set through a printf-like text applies when a number is read as text: 2.26 becomes
  // 2.3.
  ASSERT_EQ(a->GetVal("values", &text, 1, 1), 0);
  EXPECT_EQ(text, u"2.3");
}

TEST_F(Instances, JournalRecordsTheInverseOperations) {
  ToInstDa* before = Make(u"quiet");
  before->SetVal("count", int32_t{1}, 1, 1);
  ASSERT_EQ(db.JournalOpen(u""), 1);
  // An open journal records only inside a transaction, so the writes to "quiet" before and after
  // it leave no record.
  EXPECT_EQ(db.JournalRecording(), 0);
  ASSERT_EQ(db.TransactionBegin(), 1);
  ToInstDa* i = Make(u"x");
  i->SetVal("values", 4.0, 4, 1);
  i->SetInstanceName(u"y");
  // The write to position 5 happens while recording is suspended; it takes effect but adds no
  // record of its own.
  db.JournalSuspend();
  i->SetVal("values", 5.0, 5, 1);
  db.JournalResume();
  ASSERT_EQ(entity->DeleteInstance(i), 0);
  db.TransactionEnd();
  before->SetVal("count", int32_t{2}, 1, 1);
  const auto& records = db.JournalGet()->RecordsGet();
  std::vector<DcText> names;
  for (const auto& r : records) names.push_back(r.operation);
  // The deletion records the instance's values and then the instance; the
  // write into a position without a value records that it had none.
  EXPECT_EQ(names, (std::vector<DcText>{u"DeleteInstance", u"SetChannelLength", u"UnsetVal", u"SetInstanceName",
                                        u"SetVal", u"CreateInstance"}));
  // Parameters name their objects by text, not by pointer, since the instance may be gone. The
  // records follow the order of the changes, so undoing must go backwards: CreateInstance is then
  // reached before the SetVal that fills it.
  EXPECT_EQ(records[0].params[0].texts[0], u"sheet");
  EXPECT_EQ(records[2].params[1].texts[0], u"values");
  EXPECT_EQ(records[2].params[2].integers[0], 4);
  EXPECT_EQ(records[3].params[1].texts[0], u"x");
  db.JournalClose(0);
  EXPECT_EQ(db.TransactionBegin(), 0);
}

}  // namespace
