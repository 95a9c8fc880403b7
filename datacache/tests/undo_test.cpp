// Undo of journal steps over a model built in code: the root after an undo
// is, field by field, the root before the step.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/inst.h"
#include "datacache/journal.h"

namespace {

// Everything an instance holds, as one text to compare.
std::string Snapshot(ToDataBaseDa& db) {
  std::string s;
  ToEntityDa* e = db.EntityGet(u"item");
  // Instances, attributes and positions are all numbered from 1.
  for (int32_t i = 1; i <= e->InstanceSlotsGet(); ++i) {
    ToInstDa* x = e->InstanceGet(i);
    s += "[" + DcNarrow(x->NameGet());
    for (int32_t a = 1; a <= x->AttributeCountGet(); ++a) {
      s += " " + std::to_string(x->ChannelSizeGet(a)) + "/" + std::to_string(x->ChannelLengthGet(a)) + ":";
      // Runs to the channel's size and not its length, because the length counts the values held.
      // A channel with a value at position 2 alone has length 1, and a loop to 1 would miss that
      // value. Positions whose read fails are shown as "_", so an unset position and a stored zero
      // give different texts.
      for (int32_t p = 1; p <= x->ChannelSizeGet(a); ++p) {
        double v = 0;
        DcText t;
        if (x->ElementTypeGet(a) == eTcText) s += x->GetVal(DcNarrow(DcT(x->AttributeNameGet(a).c_str())).c_str(), &t, p, 1) == 0 ? DcNarrow(t) + "," : "_,";
        else s += x->GetVal(&v, p, a) == 0 ? std::to_string(v) + "," : "_,";
      }
      s += "f" + std::to_string(x->GetFlags(a, 0, nullptr));
    }
    s += "]";
  }
  return s;
}

std::string JournalPath(const char* tag) {
  // The process id keeps test runs that go on at the same time from sharing a journal file.
  return ::testing::TempDir() + "dcjournal_" + tag + "_" + std::to_string(::getpid()) + ".txt";
}

std::string FileText(const std::string& path) {
  // Binary mode keeps line ends as they were written, so the text can be compared byte for byte.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The same undo cases with the journal in memory (false) and in a file.
class Undo : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ToEntityDa* e = db.EntityCreate(u"item", 1);
    e->AttributeCreate(u"values", eTcDouble, 1, 1, 0);
    e->AttributeCreate(u"label", eTcText, 0, 1, 1);
    e->AttributeCreate(u"count", eTcInt64, 1, 1, 0);
    // An empty path asks for the journal in memory.
    path = GetParam() ? JournalPath("undo") : std::string();
    ASSERT_EQ(db.JournalOpen(DcWiden(path)), 1);
    // Opening also succeeds when the file cannot be made, by falling back to memory. Without this
    // check the File cases could pass without touching a file.
    ASSERT_EQ(db.JournalGet()->FileModeGet(), GetParam());
  }
  // The argument 1 deletes the journal file, so the File cases leave nothing in the temporary
  // folder.
  void TearDown() override { db.JournalClose(1); }
  ToDataBaseDa db;
  std::string path;
};

INSTANTIATE_TEST_SUITE_P(Modes, Undo, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "File" : "Memory"; });

TEST_P(Undo, EveryRecordKindUndoesToTheRootBeforeTheStep) {
  const std::string empty = Snapshot(db);
  db.TransactionBegin();
  int32_t error = 0;
  ToInstDa* x = db.EntityGet(u"item")->CreateInstance(u"first", &error);
  const double v[4] = {1.25, 1.0 / 3.0, -7, 1e300};
  x->SetVal("values", v, 1, 4);
  x->SetVal("label", DcText(u"a label of some length"), 1, 1);
  db.TransactionEnd();
  const std::string afterOne = Snapshot(db);

  // The second step mixes overwriting, growing, deleting, inserting, a flag, a rename and a text.
  // Later changes work on positions that earlier ones moved, so the undo gives the right root only
  // if it replays the records from last to first.
  db.TransactionBegin();
  const double w[2] = {9, 10};
  x->SetVal("values", w, 3, 2);       // overwrite
  x->SetVal("values", 5.5, 8, 1);     // grow
  x->DeleteInChannel("values", 1, 1);
  x->InsertInChannel(u"values", 2, 2);
  x->SetFlag(1, 0, 3);
  x->SetInstanceName(u"renamed");
  x->SetVal("label", DcText(u"other"), 1, 1);
  db.TransactionEnd();
  // Makes sure the step changed something; otherwise the comparison after the undo would prove
  // nothing.
  ASSERT_NE(Snapshot(db), afterOne);

  EXPECT_EQ(db.JournalUndo(), 1) << db.JournalGet()->UndoErrorGet();
  EXPECT_EQ(Snapshot(db), afterOne);
  EXPECT_EQ(db.JournalUndo(), 1);
  // The first step also created the instance, so its undo removes the slot and not just the
  // values.
  EXPECT_EQ(Snapshot(db), empty);
  EXPECT_EQ(db.EntityGet(u"item")->InstanceSlotsGet(), 0);
  EXPECT_EQ(db.JournalUndo(), 0);
}

TEST_P(Undo, AnInstanceAStepDeletedComesBackWholeWithItsIdAndTheReferencesToIt) {
  ToEntityDa* item = db.EntityGet(u"item");
  ToEntityDa* holder = db.EntityCreate(u"holder", 2);
  ASSERT_EQ(holder->ReferenceAttributeCreate(u"owner", item, 0, 1, 1), 0);
  int32_t error = 0;
  ToInstDa* x = item->CreateInstance(u"keep", &error);
  ToInstDa* y = item->CreateInstance(u"gone", &error);
  ToInstDa* h = holder->CreateInstance(u"h", &error);
  // The id is kept because y must not be used once DeleteInstance has run; the restored instance
  // is looked up by this id.
  const int32_t id = y->IdGet();
  // Values that are lost when a journal writes too few digits: 1/3 has no finite binary or decimal
  // form, and -5e-324 is the negative double closest to zero.
  const double v[3] = {0.1, 1.0 / 3.0, -5e-324};
  y->SetVal("values", v, 1, 3);
  y->SetVal("values", 7.5, 6, 1);  // positions 4 and 5 stay unset
  // This is 2^53 + 1, which a double cannot hold; an integer passed through one would come back as
  // 9007199254740992.
  const int64_t big = 9007199254740993LL;
  y->SetVal("count", &big, 1, 1);
  // Undo gives back values; a position that had none before a step keeps
  // the value the step's record found there.
  y->SetVal("label", DcText(u"before"), 1, 1);
  x->SetVal("label", DcText(u"kept"), 1, 1);
  h->SetVal("owner", x, 1, 1);
  const std::string beforeAll = Snapshot(db);
  // This step changes y while it still exists, and the next one deletes it. Undoing both in turn
  // shows that the older record still reaches the instance after it has been deleted and restored.
  db.TransactionBegin();
  y->SetVal("label", DcText(u"first \\ step"), 1, 1);
  db.TransactionEnd();
  const std::string beforeStep = Snapshot(db);
  db.TransactionBegin();
  h->SetVal("owner", y, 1, 1);
  x->SetVal("label", DcText(u"changed"), 1, 1);
  // Changed just before the deletion, so the undo has to restore y first and then put 1/3 back
  // over the 99 it was deleted with.
  y->SetVal("values", 99.0, 2, 1);
  item->DeleteInstance(y);
  db.TransactionEnd();
  ASSERT_EQ(item->InstanceSlotsGet(), 1);

  EXPECT_EQ(db.JournalUndo(), 1) << db.JournalGet()->UndoErrorGet();
  // Covers the name, values, unset positions and flags of the items; the holder's reference is not
  // part of the snapshot and is checked separately below.
  EXPECT_EQ(Snapshot(db), beforeStep);
  ToInstDa* back = item->InstanceGetById(id);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->NameGet(), u"gone");
  ToInstDa* owner = nullptr;
  h->GetVal("owner", &owner, 1, 1);
  EXPECT_EQ(owner, x);  // set to y within the step, so undone
  // The step before names the instance by its former handle.
  EXPECT_EQ(db.JournalUndo(), 1) << db.JournalGet()->UndoErrorGet();
  EXPECT_EQ(Snapshot(db), beforeAll);
}

TEST_P(Undo, TheReferencesADeletionClearedPointAtTheInstanceAgain) {
  ToEntityDa* item = db.EntityGet(u"item");
  ToEntityDa* holder = db.EntityCreate(u"holder", 2);
  ASSERT_EQ(holder->ReferenceAttributeCreate(u"owner", item, 0, 1, 1), 0);
  int32_t error = 0;
  ToInstDa* y = item->CreateInstance(u"gone", &error);
  ToInstDa* h = holder->CreateInstance(u"h", &error);
  // Set before the step begins, so the step holds no write to owner. The reference can come back
  // only through what the deletion recorded.
  h->SetVal("owner", y, 1, 1);
  db.TransactionBegin();
  item->DeleteInstance(y);
  db.TransactionEnd();
  // Starts from a pointer that is not null, so the null checked below must have been written by
  // GetVal. The pointer itself is never followed.
  ToInstDa* owner = reinterpret_cast<ToInstDa*>(1);
  h->GetVal("owner", &owner, 1, 1);
  ASSERT_EQ(owner, nullptr);
  ASSERT_EQ(db.JournalUndo(), 1) << db.JournalGet()->UndoErrorGet();
  ASSERT_EQ(item->InstanceSlotsGet(), 1);
  h->GetVal("owner", &owner, 1, 1);
  // Compares with the instance now in slot 1 and not with y, whose object was deleted; the
  // restored one may have another address.
  EXPECT_EQ(owner, item->InstanceGet(1));
}

TEST_P(Undo, ValuesComeBackAtFullPrecisionAndTextsWhole) {
  int32_t error = 0;
  ToInstDa* x = db.EntityGet(u"item")->CreateInstance(u"x", &error);
  // -2.5e-310 lies below the normal range of a double, where fewer bits are left for the digits.
  const double v[3] = {1.23456789, 1.0 / 3.0, -2.5e-310};
  // The first needs more than 32 bits, the second more than the 53 bits a double has for whole
  // numbers.
  const int64_t big[2] = {5000000000LL, -9007199254740993LL};
  // A line feed, a backslash, trailing blanks and a character outside the
  // code page all belong to the text.
  const DcText label = u"two\\nlines\nand \u0141 \u20ac  ";
  x->SetVal("values", v, 1, 3);
  x->SetVal("count", big, 1, 2);
  x->SetVal("label", label, 1, 1);
  const std::string before = Snapshot(db);
  db.TransactionBegin();
  const double w[3] = {0, 0, 0};
  const int64_t zero[2] = {0, 0};
  x->SetVal("values", w, 1, 3);
  x->SetVal("count", zero, 1, 2);
  x->SetVal("label", DcText(u"plain"), 1, 1);
  db.TransactionEnd();
  ASSERT_EQ(db.JournalUndo(), 1);
  // The values are read back one by one because Snapshot prints doubles with six decimals:
  // 1.23456789 appears there as 1.234568, so a small loss would not show.
  double got[3] = {};
  int64_t gotBig[2] = {};
  DcText gotLabel;
  x->GetVal("values", got, 1, 3);
  x->GetVal("count", gotBig, 1, 2);
  x->GetVal("label", &gotLabel, 1, 1);
  EXPECT_EQ(got[0], 1.23456789);
  EXPECT_EQ(got[1], 1.0 / 3.0);
  EXPECT_EQ(got[2], -2.5e-310);
  EXPECT_EQ(gotBig[0], 5000000000LL);
  EXPECT_EQ(gotBig[1], -9007199254740993LL);
  EXPECT_EQ(gotLabel, label);
  EXPECT_EQ(Snapshot(db), before);
}

TEST_P(Undo, AReplayThatFailsPartWayLeavesTheRootAsItWas) {
  int32_t error = 0;
  ToInstDa* x = db.EntityGet(u"item")->CreateInstance(u"x", &error);
  x->SetVal("values", 0.5, 1, 1);
  const std::string first = Snapshot(db);
  db.TransactionBegin();
  x->SetVal("values", 1.5, 1, 1);
  db.TransactionEnd();
  db.TransactionBegin();
  // A record that cannot replay (there is no attribute 99), made before a
  // change that can: undo takes the change back first, then fails.
  ToJournalDa* j = db.JournalGet();
  // Builds a record by hand: the parameters are gathered first, and OperationRecord then closes
  // them into one record under the given name.
  j->ParamAdd(&x);
  j->ParamAdd(int32_t{99});
  j->ParamAdd(int32_t{0});
  j->OperationRecord(u"SetChannelLength");
  x->SetVal("values", 2.5, 1, 1);
  db.TransactionEnd();
  const std::string before = Snapshot(db);
  EXPECT_EQ(db.JournalUndo(), 0);
  EXPECT_EQ(db.JournalGet()->UndoErrorGet(), 11);
  // The replay had already set 2.5 back to 1.5 when the bad record failed, so equality here means
  // that this partial change was reversed and 2.5 stands again.
  EXPECT_EQ(Snapshot(db), before);
  // The step is passed over; the one before it is still undoable.
  EXPECT_EQ(db.JournalTransactionGet(), 1);
  EXPECT_EQ(db.JournalUndo(), 1) << db.JournalGet()->UndoErrorGet();
  // Step 1 writes back the 0.5 it had found, whatever value stands there now, so the 2.5 of the
  // step passed over goes as well.
  EXPECT_EQ(Snapshot(db), first);
  EXPECT_EQ(db.JournalUndo(), 0);
}

TEST_P(Undo, PositionsThatHeldNoValueHoldNoneAfterTheUndo) {
  int32_t error = 0;
  ToInstDa* x = db.EntityGet(u"item")->CreateInstance(u"x", &error);
  const double one[1] = {2.5};
  x->SetVal("values", one, 2, 1);  // position 1 stays without a value
  const std::string before = Snapshot(db);
  // The indexes are looked up once by name, since the lengths are read by attribute index several
  // times below.
  const int32_t values = x->AttributeIndexFind("values");
  const int32_t label = x->AttributeIndexFind("label");
  // One value is held although it stands at position 2, so the length is a count of values and not
  // the last position in use.
  ASSERT_EQ(x->ChannelLengthGet(values), 1);
  db.TransactionBegin();
  const double three[3] = {7, 8, 9};
  // One write meets three cases. The undo must empty position 1, give 2.5 back to position 2 and
  // drop position 3, which takes the length from 3 back to 1.
  x->SetVal("values", three, 1, 3);  // into the unset 1, the set 2, beyond the end
  x->SetVal("label", DcText(u"set"), 1, 1);
  db.TransactionEnd();
  ASSERT_EQ(x->ChannelLengthGet(values), 3);
  EXPECT_EQ(db.JournalUndo(), 1) << db.JournalGet()->UndoErrorGet();
  EXPECT_EQ(x->ChannelLengthGet(values), 1);
  // The label had no value before the step, so an empty text in its place would be wrong: the
  // length must be 0 and not 1.
  EXPECT_EQ(x->ChannelLengthGet(label), 0);
  EXPECT_EQ(Snapshot(db), before);
}

TEST_P(Undo, AnEmptyStepIsDroppedAndItsNumberReused) {
  int32_t error = 0;
  ToInstDa* x = db.EntityGet(u"item")->CreateInstance(u"x", &error);
  EXPECT_EQ(db.TransactionBegin(), 1);
  x->SetVal("values", 1.0, 1, 1);
  EXPECT_EQ(db.TransactionEnd(), 1);
  // A step takes its number when it begins, before it is known whether anything will be recorded
  // in it.
  EXPECT_EQ(db.TransactionBegin(), 2);
  // In memory an empty step stays; in the file it is dropped.
  EXPECT_EQ(db.TransactionEnd(), GetParam() ? 1 : 2);
  // In memory the empty step 2 is still there and has to be undone by itself, which succeeds and
  // changes nothing. After that both modes stand at step 1 and share the rest of the test.
  if (!GetParam()) {
    EXPECT_EQ(db.JournalUndo(), 1);
  }
  // The number 2 is given out again in both modes, after the file dropped the empty step and
  // memory undid it.
  EXPECT_EQ(db.TransactionBegin(), 2);
  x->SetVal("values", 2.0, 1, 1);
  db.TransactionEnd();
  EXPECT_EQ(db.JournalUndo(), 1);
  double v = 0;
  x->GetVal(&v, 1, 1);
  // Only the second write is undone; the 1.0 belongs to step 1, which the next undo takes back.
  EXPECT_EQ(v, 1.0);
  EXPECT_EQ(db.JournalUndo(), 1);
  EXPECT_EQ(db.JournalTransactionGet(), 0);
  EXPECT_EQ(db.JournalUndo(), 0);
}

TEST(JournalFile, StepsRecordsAndOffsetsAreWrittenLineByLine) {
  const std::string path = JournalPath("format");
  {
    // The scope ends the database before the file is read, and closing with 0 keeps the file on
    // disk.
    ToDataBaseDa db;
    ToEntityDa* e = db.EntityCreate(u"item", 1);
    e->AttributeCreate(u"values", eTcDouble, 1, 1, 0);
    int32_t error = 0;
    ToInstDa* x = e->CreateInstance(u"x", &error);
    const double v[2] = {0.1, 2};
    x->SetVal("values", v, 1, 2);
    ASSERT_EQ(db.JournalOpen(DcWiden(path)), 1);
    db.TransactionBegin();
    x->SetVal("values", 7.0, 2, 1);
    x->SetInstanceName(u"y");
    db.TransactionEnd();
    db.JournalClose(0);
  }
  // A record is its operation with the number of parameters, then one line for each: position,
  // array length (0 for a single value), type code and value. "5.1x6: 2" is thus the fifth
  // parameter, an array of one double holding the overwritten 2, not the new 7. After the end mark
  // come the record count and the byte offset of each record: "-BEG 00000001" and its line feed
  // take 14 bytes, and the 87 bytes of SetVal put the next record at 101.
  const std::string expected =
      "-BEG 00000001\n"
      "SetVal 6\n"
      "  1.0x9: item,1,x\n"
      "  2.0x8: values\n"
      "  3.0x4: 2\n"
      "  4.0x4: 1\n"
      "  5.1x6: 2\n"
      "  6.0x3: 6\n"
      "SetInstanceName 2\n"
      "  1.0x9: item,1,x\n"
      "  2.0x8: x\n"
      "-END 00000001\n"
      "2\n"
      "14\n"
      "101\n";
  EXPECT_EQ(FileText(path), expected);
  std::remove(path.c_str());
}

TEST(JournalFile, AFileThatCannotBeMadeGivesTheInMemoryJournal) {
  ToDataBaseDa db;
  ASSERT_EQ(db.JournalOpen(u"/nonexistent-folder/sub/journal.txt"), 1);
  EXPECT_FALSE(db.JournalGet()->FileModeGet());
  // The empty name tells a caller that no file is in use, since the result of JournalOpen does not
  // show the fallback.
  EXPECT_EQ(db.JournalFileNameGet(), u"");
  EXPECT_NE(db.JournalGet()->StepModelGet(), nullptr);
}

TEST(JournalFile, CloseDeletesTheFileOnlyWhenAsked) {
  const std::string path = JournalPath("close");
  ToDataBaseDa db;
  ASSERT_EQ(db.JournalOpen(DcWiden(path)), 1);
  db.JournalClose(0);
  EXPECT_TRUE(std::ifstream(path).good());
  // Opens the same path again while the file of the first journal is still there.
  ASSERT_EQ(db.JournalOpen(DcWiden(path)), 1);
  db.JournalClose(1);
  EXPECT_FALSE(std::ifstream(path).good());
}

// The step model shows steps, records and parameters as instances.
TEST(JournalStepModel, StepsRecordsAndParametersBecomeInstances) {
  ToDataBaseDa owner;
  // The journal is built directly, without JournalOpen, so the test itself begins and ends the
  // steps.
  ToJournalDa j(&owner, DcText());
  ToDataBaseDa* m = j.StepModelGet();
  ASSERT_NE(m, nullptr);
  j.StepBegin();
  const double values[3] = {1.5, 2.5, 3.5};
  DcText text = u"t";
  j.ParamAdd(2.25);
  j.ParamArrayAdd(values, eTcDouble, 3);
  j.ParamAdd(&text);
  // Takes the three parameters gathered so far and leaves none behind, which is why "Second" has a
  // count of 0.
  j.OperationRecord(u"First");
  j.OperationRecord(u"Second");
  j.StepEnd();
  j.StepBegin();
  j.ParamAdd(int16_t{-4});
  j.OperationRecord(u"Third");
  j.StepEnd();
  // Asked for again after the steps are recorded, so the checks below use the model as it stands
  // now.
  m = j.StepModelGet();
  ToEntityDa* steps = m->EntityGet(u"ustep");
  ToEntityDa* functions = m->EntityGet(u"ufunc");
  ToEntityDa* params = m->EntityGet(u"upara");
  ASSERT_EQ(steps->InstanceSlotsGet(), 2);
  EXPECT_EQ(steps->IdGet(), 1);
  EXPECT_EQ(functions->IdGet(), 2);
  EXPECT_EQ(params->IdGet(), 3);
  int32_t n = 0;
  EXPECT_EQ(steps->InstanceGet(1)->NameGet(), u"s00000001");
  steps->InstanceGet(1)->GetVal("nFun", &n, 1, 1);
  EXPECT_EQ(n, 2);
  ASSERT_EQ(functions->InstanceSlotsGet(), 3);
  // Record names are numbered within their step: the third record overall is the first of step 2
  // and so is f00000001 again.
  const char16_t* names[3] = {u"f00000001", u"f00000002", u"f00000001"};
  const char16_t* ops[3] = {u"First", u"Second", u"Third"};
  const int32_t counts[3] = {3, 0, 1};
  for (int32_t i = 0; i < 3; ++i) {
    ToInstDa* f = functions->InstanceGet(i + 1);
    DcText op;
    f->GetVal("name", &op, 1, 1);
    f->GetVal("nPar", &n, 1, 1);
    EXPECT_EQ(f->NameGet(), names[i]);
    EXPECT_EQ(op, ops[i]);
    EXPECT_EQ(n, counts[i]);
  }
  // 3 + 0 + 1 parameters, in the order they were recorded.
  ASSERT_EQ(params->InstanceSlotsGet(), 4);
  ToInstDa* single = params->InstanceGet(1);
  EXPECT_EQ(single->NameGet(), u"p001");
  double d = 0;
  single->GetVal("vLen", &n, 1, 1);
  // Length 0 marks a single value, while an array gives its number of values; the value goes into
  // the field for its type, here vR64.
  EXPECT_EQ(n, 0);
  single->GetVal("vR64", &d, 1, 1);
  EXPECT_EQ(d, 2.25);
  ToInstDa* array = params->InstanceGet(2);
  EXPECT_EQ(array->NameGet(), u"p002");
  EXPECT_EQ(array->ChannelLengthGet(array->AttributeIndexFind("vR64")), 3);
  double got[3] = {};
  array->GetVal("vR64", got, 1, 3);
  EXPECT_EQ(got[2], 3.5);
  DcText gotText;
  params->InstanceGet(3)->GetVal("vString", &gotText, 1, 1);
  EXPECT_EQ(gotText, u"t");
  int16_t s = 0;
  params->InstanceGet(4)->GetVal("vI16", &s, 1, 1);
  EXPECT_EQ(s, -4);
}

}  // namespace

namespace {

// "vInst" lists the instances a record named as instances of the model
// itself, each with the entity name and id the instance had.
TEST(JournalStepModel, ReferenceParametersListTheInstancesByEntityAndId) {
  ToDataBaseDa owner;
  ToEntityDa* e = owner.EntityCreate(u"item", 1);
  ASSERT_EQ(e->AttributeCreate(u"values", eTcDouble, 1, 1, 0), 0);
  ASSERT_EQ(owner.JournalOpen(DcText()), 1);
  int32_t error = 0;
  ToInstDa* first = e->CreateInstance(u"a", &error);
  ToInstDa* second = e->CreateInstance(u"b", &error);
  // Read before the step because first is deleted in it and cannot be asked for its id afterwards.
  const int32_t ids[2] = {first->IdGet(), second->IdGet()};
  owner.TransactionBegin();
  first->SetVal("values", 1.0, 1, 1);
  second->SetVal("values", 2.0, 1, 1);
  e->DeleteInstance(first);  // the model names it after it is gone
  owner.TransactionEnd();
  ToDataBaseDa* m = owner.JournalGet()->StepModelGet();
  ASSERT_NE(m, nullptr);
  ToEntityDa* listed = m->EntityGet(u"uinst");
  ASSERT_NE(listed, nullptr);
  // Two entries for more than two references: an instance named by several records is listed once.
  ASSERT_EQ(listed->InstanceSlotsGet(), 2);
  for (int32_t i = 1; i <= 2; ++i) {
    DcText entity;
    int32_t id = 0;
    listed->InstanceGet(i)->GetVal("entity", &entity, 1, 1);
    listed->InstanceGet(i)->GetVal("id", &id, 1, 1);
    EXPECT_EQ(entity, u"item");
    EXPECT_EQ(id, ids[i - 1]);
  }
  // Every reference parameter points at one of them, within the model.
  ToEntityDa* params = m->EntityGet(u"upara");
  int32_t references = 0;
  for (int32_t i = 1; i <= params->InstanceSlotsGet(); ++i) {
    ToInstDa* p = params->InstanceGet(i);
    int32_t type = 0;
    p->GetVal("vTyp", &type, 1, 1);
    // The parameters that are no references, such as attribute names and counts, have no target to
    // check.
    if (type != eTcRef) continue;
    ToInstDa* target = nullptr;
    EXPECT_EQ(p->GetVal("vInst", &target, 1, 1), 0);
    EXPECT_TRUE(target == listed->InstanceGet(1) || target == listed->InstanceGet(2));
    ++references;
  }
  // The two writes name one instance each, and the deletion adds at least one more.
  EXPECT_GE(references, 3);
  owner.JournalClose(1);
}

}  // namespace

namespace {

// A write of no values changes nothing and leaves a record that reads back
// whole (no element beyond the values the write found).
TEST_P(Undo, AWriteOfNoValuesReadsBackAndUndoes) {
  ToEntityDa* item = db.EntityGet(u"item");
  ASSERT_EQ(item->AttributeCreate(u"notes", eTcText, 1, 1, 0), 0);
  int32_t error = 0;
  ToInstDa* x = item->CreateInstance(u"x", &error);
  x->SetVal("notes", DcText(u"kept"), 1, 1);
  const std::string before = Snapshot(db);
  db.TransactionBegin();
  // The array has one element because C++ allows no empty one; the count of 0 in the call is what
  // makes this a write of no values.
  const DcText none[1];
  EXPECT_EQ(x->SetVal("notes", none, 1, 0), 0);
  x->SetVal("notes", DcText(u"new"), 1, 1);
  db.TransactionEnd();
  if (!GetParam()) {
    const auto records = db.JournalGet()->RecordsGet();
    // The empty write still leaves its own record, so the undo has to pass through it.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].params[4].length, 0);
    // Parameter 4 holds the overwritten values. With none to hold, its length is 0 and the list
    // has a single empty text, not the "kept" standing at the position.
    EXPECT_EQ(records[0].params[4].texts, std::vector<DcText>{DcText()});
    EXPECT_EQ(records[1].params[4].texts, std::vector<DcText>{u"kept"});
  }
  ASSERT_EQ(db.JournalUndo(), 1) << db.JournalGet()->UndoErrorGet();
  EXPECT_EQ(Snapshot(db), before);
}

}  // namespace

namespace {

// A write records the instance, the attribute's name, the first index, the
// count, the values it overwrites (zero where a position held none) and
// the element type, for every element type and for writes that alternate
// between instances, also across an undo.
TEST(JournalMemory, AWriteRecordsWhatItOverwrites) {
  ToDataBaseDa db;
  ToEntityDa* e = db.EntityCreate(u"item", 1);
  ASSERT_EQ(e->AttributeCreate(u"b", eTcByte, 1, 1, 0), 0);
  ASSERT_EQ(e->AttributeCreate(u"f", eTcFloat, 1, 1, 0), 0);
  ASSERT_EQ(e->AttributeCreate(u"t", eTcText, 1, 1, 0), 0);
  ASSERT_EQ(e->AttributeCreate(u"when", eTcTime, 0, 1, 1), 0);
  ASSERT_EQ(e->ReferenceAttributeCreate(u"next", e, 1, 1, 0), 0);
  int32_t error = 0;
  ToInstDa* x = e->CreateInstance(u"x", &error);
  ToInstDa* y = e->CreateInstance(u"y", &error);
  const uint8_t bytes[2] = {200, 7};
  x->SetVal("b", bytes, 1, 2);
  y->SetVal("f", 2.5f, 1, 1);
  y->SetVal("t", DcText(u"old"), 2, 1);
  x->SetVal("when", DataCache::ToTimeDa(86400.0, 0.25), 1, 1);
  x->SetVal("next", y, 1, 1);
  ASSERT_EQ(db.JournalOpen(DcText()), 1);
  db.TransactionBegin();
  // This write and its undo come first, so the records checked below are made after the journal
  // has already gone back once.
  y->SetVal("t", DcText(u"dropped"), 1, 1);
  db.TransactionEnd();
  ASSERT_EQ(db.JournalUndo(), 1);
  db.TransactionBegin();
  const uint8_t other[3] = {1, 2, 3};
  // The channel holds two bytes and three are written. This gives a SetVal record for positions 1
  // and 2 with the old values, and an UnsetVal record for position 3.
  x->SetVal("b", other, 1, 3);
  y->SetVal("f", -1.0f, 1, 1);
  y->SetVal("t", DcText(u"new"), 2, 1);
  x->SetVal("when", DataCache::ToTimeDa(0.0, 0.5), 1, 1);
  x->SetVal("next", x, 1, 1);
  db.TransactionEnd();
  const auto records = db.JournalGet()->RecordsGet();
  // The pointers lead into records, which must stay unchanged and in scope while they are used.
  std::vector<const ToJournalRecordDa*> writes;
  for (const auto& r : records) {
    if (r.operation == u"SetVal") writes.push_back(&r);
  }
  struct Case {
    ToInstDa* instance;
    const char16_t* name;
    int64_t start, count;
    int32_t type;
  };
  // b held no value at 3: recorded apart (below).
  const Case cases[] = {{x, u"b", 1, 2, eTcByte},  {y, u"f", 1, 1, eTcFloat}, {y, u"t", 2, 1, eTcText},
                        {x, u"when", 1, 1, eTcTime}, {x, u"next", 1, 1, eTcRef}};
  // Ends the test on a wrong count, before the loop would index past the shorter list.
  ASSERT_EQ(writes.size(), std::size(cases));
  for (size_t i = 0; i < writes.size(); ++i) {
    const ToJournalRecordDa& r = *writes[i];
    ASSERT_EQ(r.params.size(), 6u);
    EXPECT_EQ(r.params[0].instances, std::vector<ToInstDa*>{cases[i].instance}) << i;
    EXPECT_EQ(r.params[1].texts, std::vector<DcText>{cases[i].name}) << i;
    EXPECT_EQ(r.params[2].type, eTcInt64);
    EXPECT_EQ(r.params[2].integers, std::vector<int64_t>{cases[i].start}) << i;
    EXPECT_EQ(r.params[3].integers, std::vector<int64_t>{cases[i].count}) << i;
    EXPECT_EQ(r.params[4].type, cases[i].type) << i;
    EXPECT_EQ(r.params[4].length, cases[i].count) << i;
    EXPECT_EQ(r.params[5].integers, std::vector<int64_t>{cases[i].type}) << i;
  }
  // 200 comes back as 200 and not as -56, so bytes are recorded without a sign.
  EXPECT_EQ(writes[0]->params[4].integers, (std::vector<int64_t>{200, 7}));
  const ToJournalRecordDa* unset = nullptr;
  for (const auto& r : records) {
    if (r.operation == u"UnsetVal") unset = &r;
  }
  ASSERT_NE(unset, nullptr);
  EXPECT_EQ(unset->params[1].texts, std::vector<DcText>{u"b"});
  EXPECT_EQ(unset->params[2].integers, std::vector<int64_t>{3});
  EXPECT_EQ(unset->params[3].integers, std::vector<int64_t>{1});
  // Floats are kept among the doubles; 2.5 has an exact form in both types, so comparing for
  // equality is sound.
  EXPECT_EQ(writes[1]->params[4].reals, std::vector<double>{2.5});
  EXPECT_EQ(writes[2]->params[4].texts, std::vector<DcText>{u"old"});
  ASSERT_EQ(writes[3]->params[4].times.size(), 1u);
  EXPECT_EQ(writes[3]->params[4].times[0].SecondsGet(), 86400.0);
  EXPECT_EQ(writes[3]->params[4].times[0].FractionGet(), 0.25);
  // The old target y is recorded, although next refers to x by now.
  EXPECT_EQ(writes[4]->params[4].instances, std::vector<ToInstDa*>{y});
}

}  // namespace
