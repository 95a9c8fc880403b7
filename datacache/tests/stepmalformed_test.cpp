// What the STEP reader does with texts it cannot take whole: schema texts
// cut off inside a statement it passes over, records with too many or too
// few parameters, values no attribute can keep, and numbers beyond the
// double range. A load that succeeds keeps every value of the file.
#include <gtest/gtest.h>
#include <winplat/hooks.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

#include "datacache/charef.h"
#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/inst.h"
#include "datacache/stepfile.h"
#include "steptestutil.h"

namespace {

using steptest::ScratchDir;
using steptest::Wide;
using steptest::WriteBytes;

// Runs f on a thread of its own; a run that does not end within a bound a
// loaded machine meets ends the test program rather than hanging it.
template <class F>
void EndsSoon(const std::string& what, F f) {
  // The task is shared with the thread, which is detached and may still use it after this function
  // has returned. std::thread copies its callable, and a packaged_task itself can only be moved.
  auto task = std::make_shared<std::packaged_task<void()>>(std::move(f));
  std::future<void> done = task->get_future();
  // Detached, because joining a thread that never ends would hang the test as well.
  std::thread([task] { (*task)(); }).detach();
  if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    ADD_FAILURE() << what << " did not end";
    // The stuck function still refers to locals of the caller, so returning is not possible. _Exit
    // also skips destructors and exit handlers, which could collide with the running thread.
    std::_Exit(1);
  }
  // Hands an exception thrown by f on to the test, where it would otherwise vanish with the task.
  done.get();
}

// Reads from memory, schema or physical file alike. The tests call it twice on one root: first
// with the schema, then with the data.
int32_t ReadText(ToDataBaseDa& db, const std::string& text) {
  return StepReadText(&db, text.data(), text.size(), nullptr);
}

// Each statement the schema reader passes over, cut off on line 3 by an
// unterminated string, remark or binary literal.
TEST(StepUnterminated, EverySkippedStatementEndsWithTheScannersDiagnostic) {
  // The @ marks the place of the cut. It stands on the third line of each statement, whatever the
  // statement, so one line formula serves all.
  const char* const statements[] = {
      "ENTITY a;\n x : INTEGER;\n WHERE wr1 : x = @",
      "ENTITY a;\n x : INTEGER;\n UNIQUE ur1 : x, @",
      "ENTITY a;\n x : INTEGER;\n DERIVE y : INTEGER := @",
      "ENTITY b SUBTYPE OF (a);\n DERIVE\n SELF\\a.x : INTEGER := @",
      "FUNCTION f : INTEGER;\n\n RETURN(@",
      "PROCEDURE p;\n\n x := @",
      "RULE r FOR (a);\n\n WHERE wr1 : @",
      "CONSTANT\n\n c : STRING := @",
      "SUBTYPE_CONSTRAINT sc FOR a;\n\n @",
      "TYPE t = REAL;\n WHERE\n wr1 : SELF > @",
      "USE FROM other\n\n (@",
  };
  // Each opening swallows the rest of the text, including the END_ENTITY and END_SCHEMA after it.
  // A skip loop that waits for its closing keyword therefore never meets it and has to stop at the
  // scanner's error.
  const struct {
    const char* opening;
    const char* message;
  } cuts[] = {{"'abc", "text not closed"}, {"(* abc", "remark not closed"}, {"\"0F", "binary value not closed"}};
  ScratchDir dir;
  for (const char* statement : statements) {
    for (const auto& cut : cuts) {
      std::string body(statement);
      body.replace(body.find('@'), 1, cut.opening);
      std::string text = "SCHEMA c;\nENTITY a; x : INTEGER; END_ENTITY;\n" + body + " END_ENTITY;\nEND_SCHEMA;\n";
      // The cut is on the third line of the statement.
      int32_t line = 3;
      // Counts the line breaks before the cut: two in each statement, so the expected line is 3 +
      // 2 = 5. The reader thus has to report where the literal opens, not the end of the text it
      // ran into.
      for (size_t i = 0; i < body.find(cut.opening); ++i) line += body[i] == '\n' ? 1 : 0;
      ToDataBaseDa db;
      // Starts at a value that is no result of the reader, so a run that stored nothing would
      // show.
      int32_t rc = -1;
      EndsSoon(text, [&] { rc = ReadText(db, text); });
      EXPECT_EQ(rc, 65) << text;
      EXPECT_EQ(db.ReadDiagnosticGet().message, cut.message) << text;
      EXPECT_EQ(db.ReadDiagnosticGet().line, line) << text;
      // The same text goes through the syntax check too, which works from a file and without a
      // root.
      WriteBytes(dir / "cut.exp", text);
      ToStepDiagDa diag;
      EndsSoon(text, [&] { rc = StepCheckFile(Wide(dir / "cut.exp"), &diag); });
      EXPECT_EQ(rc, 65) << text;
      EXPECT_EQ(diag.message, cut.message) << text;
    }
  }
}

// A select of a defined type, a defined aggregate type and the built-in
// names in lower and mixed case; a subtype that derives an attribute; a
// reference to a select of entities.
const char kSchema[] =
    "SCHEMA s;\n"
    "TYPE len = REAL; END_TYPE;\n"
    "TYPE lbl = string; END_TYPE;\n"
    "TYPE sel = SELECT (len, lbl); END_TYPE;\n"
    "TYPE list3 = LIST [1:3] OF INTEGER; END_TYPE;\n"
    "ENTITY p;\n a : INTEGER;\n b : sel;\n c : list3;\n d : string;\n e : Real;\nEND_ENTITY;\n"
    "ENTITY base;\n x : INTEGER;\n y : INTEGER;\nEND_ENTITY;\n"
    "ENTITY der SUBTYPE OF (base);\nDERIVE\n SELF\\base.y : INTEGER := 2 * x;\nEND_ENTITY;\n"
    "ENTITY holder;\n target : OPTIONAL p;\nEND_ENTITY;\n"
    "END_SCHEMA;\n";

// A physical file with its records from line 8 on.
std::string DataFile(const std::string& records) {
  return "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_NAME('','',(''),(''),'','','');\n"
         "FILE_SCHEMA(('S'));\nENDSEC;\nDATA;\n" +
         records + "ENDSEC;\nEND-ISO-10303-21;\n";
}

// Fixture with the schema already loaded into db. Tests that try several data texts make a root of
// their own for each, so that instance #1 of one text does not meet #1 of another.
class StepValues : public ::testing::Test {
 protected:
  void SetUp() override {
    winplat::FixLocalTime(2026, 12, 27, 7, 0, 0);
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests can rely
    // on the model being there.
    ASSERT_EQ(ReadText(db, kSchema), 0) << db.ReadDiagnosticGet().message;
  }
  void TearDown() override { winplat::SetLocalTimeSource(nullptr); }
  ToDataBaseDa db;
  ScratchDir dir;
};

TEST_F(StepValues, BuiltInTypeNamesInAnyCaseAreNoEntities) {
  ToEntityDa* p = db.EntityGet(u"p");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->AttributeTypeGet(u"d"), eTcText);
  EXPECT_EQ(p->AttributeTypeGet(u"e"), eTcDouble);
  // A name the reader does not know as built-in could pass for an entity declared later; neither
  // spelling may leave such an entity behind.
  EXPECT_EQ(db.EntityGet(u"string"), nullptr);
  EXPECT_EQ(db.EntityGet(u"Real"), nullptr);
  // c names the defined type list3 and still counts as a list, as if LIST stood in the attribute
  // itself.
  EXPECT_EQ(p->AttributeKindGet(u"c"), 1);
}

TEST_F(StepValues, ATypedSelectValueADefinedAggregateAndLowerCaseTypesKeepEveryValue) {
  ASSERT_EQ(ReadText(db, DataFile("#1=P(1,LEN(2.5),(3,4),'txt',99.5);\n")), 0) << db.ReadDiagnosticGet().message;
  ToInstDa* x = db.EntityGet(u"p")->InstanceGet(1);
  ASSERT_NE(x, nullptr);
  DcText b, d;
  int32_t c[2] = {};
  double e = 0;
  EXPECT_EQ(x->ChannelGet(2)->GetVal(1, &b), 0);
  // A select can hold values of several types, so the value is kept as text together with its type
  // name; 2.5 alone would not tell LEN from another type.
  EXPECT_EQ(b, u"LEN(2.5)");
  // list3 allows three items and the file gives two: the highest position set is 2, not the bound.
  EXPECT_EQ(x->ChannelGet(3)->HighestSetGet(), 2);
  x->ChannelGet(3)->GetVal(1, &c[0]);
  x->ChannelGet(3)->GetVal(2, &c[1]);
  EXPECT_EQ(c[0], 3);
  EXPECT_EQ(c[1], 4);
  x->ChannelGet(4)->GetVal(1, &d);
  EXPECT_EQ(d, u"txt");
  x->ChannelGet(5)->GetVal(1, &e);
  EXPECT_EQ(e, 99.5);
  // Written back whole, and read back the same.
  ASSERT_EQ(db.StepFileWrite(Wide(dir / "p.stp"), 0), 0);
  // LEN(2.5) must come out bare. Quoted like 'txt' it would read back as a plain text.
  std::string written = steptest::ReadBytes(dir / "p.stp");
  EXPECT_NE(written.find("#1=P(1,LEN(2.5),(3,4),'txt',99.5);"), std::string::npos) << written;
  // The written schema declares the select and its types, so model and
  // data read back into a new root.
  ASSERT_EQ(db.ModelAndDataWrite(Wide(dir / "both"), 0), 0);
  // The new root knows the model only from the written schema, so a select or list type missing
  // there would make this read fail.
  ToDataBaseDa again;
  ASSERT_EQ(again.ModelAndDataRead(Wide(dir / "both"), 0, DcText()), 0)
      << again.ReadDiagnosticGet().line << ": " << again.ReadDiagnosticGet().message << "\n"
      << steptest::ReadBytes(dir / "both.exp");
  ToInstDa* y = again.EntityGet(u"p")->InstanceGet(1);
  ASSERT_NE(y, nullptr);
  y->ChannelGet(2)->GetVal(1, &b);
  EXPECT_EQ(b, u"LEN(2.5)");
  EXPECT_EQ(y->ChannelGet(3)->HighestSetGet(), 2);
}

struct ToBadRecordCase {
  const char* records;  // from line 8
  int32_t code;
  int32_t line;
  const char* message;
};

TEST_F(StepValues, MalformedRecordsAreRefusedWithTheInstanceAndItsLine) {
  const ToBadRecordCase cases[] = {
      {"#1=P(1,$,$,$,$,7);\n", 65, 8, "#1=P: more parameters than the entity's 5"},
      {"#2=HOLDER($);\n#1=P(1,$);\n", 65, 9, "#1=P: 2 parameters where the entity has 5"},
      {"#1=P();\n", 65, 8, "#1=P: 0 parameters where the entity has 5"},
      {"#1=BASE(1,\n$,\n3);\n", 65, 8, "#1=BASE: more parameters than the entity's 2"},
      {"#1=P(*,$,$,$,$);\n", 65, 8, "#1=P: '*' (a derived value) that attribute 'a' cannot keep"},
      {"#1=BASE(1,*);\n", 65, 8, "#1=BASE: '*' (a derived value) that attribute 'y' cannot keep"},
      {"#1=P(1,$,$,$,1.E400);\n", 65, 8, "real beyond the range of a double"},
      {"#1=P(1,LEN(-2.E309),$,$,$);\n", 65, 8, "real beyond the range of a double"},
      {"#1=P(3000000000,$,$,$,$);\n", 65, 8, "#1=P: an integer that attribute 'a' cannot keep"},
      {"#1=P('one',$,$,$,$);\n", 65, 8, "#1=P: a text that attribute 'a' cannot keep"},
      {"#1=P(1,$,$,$,'x');\n", 65, 8, "#1=P: a text that attribute 'e' cannot keep"},
      {"#1=P(1,$,$,$,\n.T.);\n", 65, 9, "#1=P: a logical that attribute 'e' cannot keep"},
      {"#1=P(1,AREA(2.),$,$,$);\n", 65, 8,
       "#1=P: a typed value of AREA, none of the select's types, that attribute 'b' cannot keep"},
      {"#1=P(1,$,$,$,$);\n#2=HOLDER(LEN(1.));\n", 65, 9,
       "#2=HOLDER: a typed value LEN that attribute 'target' cannot keep"},
      {"#1=P(1,$,$,('a','b'),$);\n", 65, 8, "#1=P: a list nested 1 deep where attribute 'd' takes one value"},
      {"#1=P(1,$,$,\"0F\",$);\n", 65, 8, "#1=P: a binary value that attribute 'd' cannot keep"},
      {"#1=P(1,LEN(#1),$,$,$);\n", 65, 8, "#1=P: a reference inside the typed value LEN"},
      {"#1=P(1,$,$,$,$);\n#1=P(2,$,$,$,$);\n", 65, 9, "instance #1 is defined twice"},
      {"#1=HOLDER(\n#7);\n", 66, 9, "reference to #7, which the file does not hold"},
  };
  for (const ToBadRecordCase& c : cases) {
    ToDataBaseDa root;
    // The schema has to be in the root before the data, since the records are checked against its
    // entities.
    ASSERT_EQ(ReadText(root, kSchema), 0);
    EXPECT_EQ(ReadText(root, DataFile(c.records)), c.code) << c.records;
    EXPECT_EQ(root.ReadDiagnosticGet().line, c.line) << c.records;
    EXPECT_EQ(root.ReadDiagnosticGet().message, c.message) << c.records;
  }
}

TEST_F(StepValues, TheFormatsHeaderRecordsHaveTheirParametersAndOthersPassOver) {
  std::string text = DataFile("#1=P(1,$,$,$,$);\n");
  std::string cut = text;
  // The 13 characters replaced include the first '' and its comma, so six of the seven parameters
  // remain.
  cut.replace(cut.find("FILE_NAME('',"), 13, "FILE_NAME(");
  EXPECT_EQ(ReadText(db, cut), 65);
  EXPECT_EQ(db.ReadDiagnosticGet().line, 4);
  EXPECT_EQ(db.ReadDiagnosticGet().message, "FILE_NAME: 6 parameters where the entity has 7");
  // A header record of another kind keeps what it can.
  std::string more = text;
  // A replacement of length 0 inserts. The first ENDSEC; in the text is that of the header, so the
  // record lands there and not among the data.
  more.replace(more.find("ENDSEC;"), 0, "FILE_POPULATION('S','x',(#1));\n");
  ToDataBaseDa root;
  ASSERT_EQ(ReadText(root, kSchema), 0);
  EXPECT_EQ(ReadText(root, more), 0) << root.ReadDiagnosticGet().message;
}

TEST_F(StepValues, WellFormedRecordsOfTheSameModelLoad) {
  // The accepted side of the limits refused above: '*' for the y that DER derives, unset values
  // throughout, a type name in small letters, an empty list, an integer for a real, the lowest
  // 32-bit integer and the largest double.
  const char* const good[] = {
      "#1=DER(1,*);\n",
      "#1=P($,$,$,$,$);\n",
      "#1=P(1,LBL('x'),(1,2,3),'',1);\n",
      "#1=P(1,len(0.5),(),'a''b',-0.);\n",
      "#1=P(1,$,$,$,$);\n#2=HOLDER(#1);\n",
      "#1=P(-2147483648,$,$,$,1.7976931348623157E308);\n",
  };
  for (const char* records : good) {
    ToDataBaseDa root;
    ASSERT_EQ(ReadText(root, kSchema), 0);
    EXPECT_EQ(ReadText(root, DataFile(records)), 0) << records << root.ReadDiagnosticGet().message;
  }
}

TEST_F(StepValues, TheSyntaxCheckFindsWhatTheLoadRefuses) {
  // The check knows no model, so it finds what the text alone shows: double instance numbers,
  // references without a target and reals out of range. The second case needs the number of a
  // complex instance, written in parentheses, to count as taken; the fourth needs references
  // inside lists to be followed.
  const struct {
    const char* records;
    int32_t code;
    int32_t line;
  } cases[] = {
      {"#1=P(1,$,$,$,$);\n#1=P(2,$,$,$,$);\n", 65, 9},
      {"#1=P(1,$,$,$,$);\n#2=(BASE(1,2)DER());\n#2=P(2,$,$,$,$);\n", 65, 10},
      {"#1=HOLDER(#1);\n#2=HOLDER(\n#3);\n", 66, 10},
      {"#1=HOLDER((#4,#1));\n", 66, 8},
      {"#1=P(1,$,$,$,1.E400);\n", 65, 8},
  };
  for (const auto& c : cases) {
    WriteBytes(dir / "c.stp", DataFile(c.records));
    ToStepDiagDa diag;
    EXPECT_EQ(StepCheckFile(Wide(dir / "c.stp"), &diag), c.code) << c.records;
    EXPECT_EQ(diag.line, c.line) << c.records;
  }
  // #1 refers forward to a complex instance, which is a valid target.
  WriteBytes(dir / "ok.stp", DataFile("#1=HOLDER(#2);\n#2=(BASE(1,2)DER());\n"));
  ToStepDiagDa diag;
  EXPECT_EQ(StepCheckFile(Wide(dir / "ok.stp"), &diag), 0) << diag.message;
}

}  // namespace

namespace {

// Shapes of more than one level: a select within a select, a defined list of lists, a list of
// selects, and an attribute three lists deep.
const char kShapes[] =
    "SCHEMA n;\n"
    "TYPE len = REAL; END_TYPE;\n"
    "TYPE lbl = STRING; END_TYPE;\n"
    "TYPE cnt = INTEGER; END_TYPE;\n"
    "TYPE colour = ENUMERATION OF (red, green); END_TYPE;\n"
    "TYPE sel1 = SELECT (len, lbl); END_TYPE;\n"
    "TYPE sel2 = SELECT (sel1, cnt); END_TYPE;\n"
    "TYPE pts = LIST [1:?] OF LIST [2:3] OF REAL; END_TYPE;\n"
    "TYPE lsel = LIST [0:?] OF sel1; END_TYPE;\n"
    "ENTITY p;\n a : sel2;\n b : LIST [0:?] OF sel1;\n c : pts;\n d : LIST [0:?] OF LIST [0:?] OF INTEGER;\n"
    " e : OPTIONAL sel2;\n f : OPTIONAL lsel;\nEND_ENTITY;\n"
    "ENTITY q;\n c : colour;\n l : OPTIONAL LIST [1:?] OF colour;\n"
    " m : OPTIONAL LIST [1:?] OF LIST [1:?] OF LIST [1:?] OF cnt;\nEND_ENTITY;\n"
    "END_SCHEMA;\n";

TEST(StepShapes, EnumerationsNestedListsAndUnsetListsAreWrittenAsRead) {
  // This test has no fixture, so it pins the clock itself; otherwise the times in the two written
  // headers could differ.
  winplat::FixLocalTime(2026, 12, 27, 7, 0, 0);
  // Each record is in the writer's own layout, because it is searched for literally below. CNT is
  // a direct member of sel2, while LEN and LBL are reached through sel1. An unset list ($) and an
  // empty one (()) must stay apart, and an empty inner list must keep its place, as in ((),(1)).
  const char* const records[] = {
      "#1=P(CNT(3),(LEN(1.),LBL('x')),((1.,2.),(3.,4.,5.)),((),(1)),$,$);",
      "#2=P(LEN(2.),(),((1.,2.)),(),LBL('y'),());",
      "#3=Q(.RED.,$,(((1),(2,3)),((4))));",
      "#4=Q(.GREEN.,(.RED.,.GREEN.),$);",
      "#5=Q(.RED.,(),((())));",
  };
  std::string data;
  for (const char* r : records) data += std::string(r) + "\n";
  ToDataBaseDa db;
  ASSERT_EQ(ReadText(db, kShapes), 0) << db.ReadDiagnosticGet().message;
  ASSERT_EQ(ReadText(db, DataFile(data)), 0) << db.ReadDiagnosticGet().message;
  ScratchDir dir;
  ASSERT_EQ(db.ModelAndDataWrite(Wide(dir / "both"), 0), 0);
  const std::string written = steptest::ReadBytes(dir / "both.stp");
  for (const char* r : records) EXPECT_NE(written.find(r), std::string::npos) << r << "\n" << written;
  // The written schema keeps every level of the lists, so that the data
  // read back into a new root write the same records again.
  ToDataBaseDa again;
  ASSERT_EQ(again.ModelAndDataRead(Wide(dir / "both"), 0, DcText()), 0)
      << again.ReadDiagnosticGet().message << "\n" << steptest::ReadBytes(dir / "both.exp");
  // The data file is compared whole, header included, so the schema name must survive the round
  // trip too.
  ASSERT_EQ(again.StepFileWrite(Wide(dir / "again.stp"), 0), 0);
  EXPECT_EQ(steptest::ReadBytes(dir / "again.stp"), written);
  ASSERT_EQ(again.SchemaFileWrite(Wide(dir / "again.exp"), 0), 0);
  EXPECT_EQ(steptest::ReadBytes(dir / "again.exp"), steptest::ReadBytes(dir / "both.exp"));
  // m is declared as a list of cnt. The written schema names the underlying INTEGER but keeps all
  // three LIST levels and the OPTIONAL.
  EXPECT_NE(steptest::ReadBytes(dir / "both.exp").find(
                "  m : OPTIONAL LIST [1:?] OF LIST [1:?] OF LIST [1:?] OF INTEGER;"),
            std::string::npos);
  winplat::SetLocalTimeSource(nullptr);
}

TEST(StepShapes, ValuesOutsideTheDeclaredShapeOrItemsAreRefused) {
  // A quoted 'RED' is a text and no item, and BLUE is not among the declared ones. A typed value
  // is checked against its type: LEN takes one real, neither two nor a list. Depth must match
  // exactly: ((1,2)) puts its values at level 2 where m takes 3, and a list around LEN(1.) is one
  // level too many for a.
  const ToBadRecordCase cases[] = {
      {"#1=Q('RED',$,$);\n", 65, 8, "#1=Q: a text that attribute 'c' cannot keep"},
      {"#1=Q(.BLUE.,$,$);\n", 65, 8, "#1=Q: an enumeration that attribute 'c' cannot keep"},
      {"#1=P(LBL(.RED.),(),((1.,2.)),(),$,$);\n", 65, 8,
       "#1=P: the typed value LBL(.RED.) is not a value of its type"},
      {"#1=P(LEN(1.,2.),(),((1.,2.)),(),$,$);\n", 65, 8,
       "#1=P: the typed value LEN holds 2 values where its type takes one"},
      {"#1=P(LEN((1.)),(),((1.,2.)),(),$,$);\n", 65, 8, "#1=P: a typed value LEN nested deeper than its type"},
      {"#1=P((LEN(1.)),(),((1.,2.)),(),$,$);\n", 65, 8, "#1=P: a list nested 1 deep where attribute 'a' takes one value"},
      {"#1=Q(.RED.,$,((1,2)));\n", 65, 8, "#1=Q: a value at list depth 2 where attribute 'm' takes 3 levels of lists"},
  };
  for (const ToBadRecordCase& c : cases) {
    // A new root with its own copy of the schema, so each case starts without instances and
    // without an earlier diagnostic.
    ToDataBaseDa root;
    ASSERT_EQ(ReadText(root, kShapes), 0);
    EXPECT_EQ(ReadText(root, DataFile(c.records)), c.code) << c.records;
    EXPECT_EQ(root.ReadDiagnosticGet().line, c.line) << c.records;
    EXPECT_EQ(root.ReadDiagnosticGet().message, c.message) << c.records;
  }
}

}  // namespace
