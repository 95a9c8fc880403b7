// Writing and reading STEP physical files and EXPRESS schemas of our own
// roots, and what the reader says about broken files.
#include <gtest/gtest.h>
#include <winplat/hooks.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/inst.h"
#include "datacache/stepfile.h"
#include "datacache/stepscan.h"
#include "steptestutil.h"

namespace {

using steptest::ReadBytes;
using steptest::ScratchDir;
using steptest::Wide;
using steptest::WriteBytes;

// Fixture for the tests that touch files. The written header holds the local time, so the clock is
// pinned for each test: two writes within a test then give equal bytes, and the date text can be
// compared literally. GoogleTest builds a new fixture object per test, so no test sees the scratch
// files of another.
class StepFiles : public ::testing::Test {
 protected:
  // WrittenRecordsHaveTheFormatsLayout expects this moment as 'Sat, 26. Dec 2026 / 09:05:07';
  // change both together.
  void SetUp() override { winplat::FixLocalTime(2026, 12, 26, 9, 5, 7); }
  // The time source is set outside the fixture object and would outlive it, so it has to be
  // cleared here. GoogleTest runs this also after a fatal assertion in the test body.
  void TearDown() override { winplat::SetLocalTimeSource(nullptr); }
  ScratchDir dir;
};

// A model of every element type, with a reference and a list of each kind.
void BuildSample(ToDataBaseDa& db) {
  db.SchemaNameSet(u"SAMPLE_SCHEMA");
  // part comes first because the reference attribute "owner" of item takes a pointer to it.
  ToEntityDa* part = db.EntityCreate(u"part", 1);
  ToEntityDa* item = db.EntityCreate(u"item", 2);
  // A fatal assertion in a helper leaves the helper only, and the calling test goes on. It also
  // needs a function that returns void, so this one cannot hand back an error code.
  ASSERT_NE(part, nullptr);
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(part->AttributeCreate(u"name", eTcText, 0, 1, 1), 0);
  ASSERT_EQ(item->AttributeCreate(u"b", eTcByte, 0, 1, 1), 0);
  ASSERT_EQ(item->AttributeCreate(u"s", eTcShort, 0, 1, 1), 0);
  ASSERT_EQ(item->AttributeCreate(u"flag", eTcShort, 0, 1, 1), 0);
  // Attributes count from one, so 3 is "flag", and the call has to follow its creation. The
  // property makes a short a logical: the value 0 is written as .F. and not as 0.
  item->AttributePropertySet(3, kSlotLogical, 2);
  ASSERT_EQ(item->AttributeCreate(u"l", eTcLong, 0, 1, 1), 0);
  // The attributes that FillSample gives several values (ll, f, d, texts) are created with 1, 1,
  // 0, the single ones with 0, 1, 1.
  ASSERT_EQ(item->AttributeCreate(u"ll", eTcInt64, 1, 1, 0), 0);
  ASSERT_EQ(item->AttributeCreate(u"f", eTcFloat, 1, 1, 0), 0);
  ASSERT_EQ(item->AttributeCreate(u"d", eTcDouble, 1, 1, 0), 0);
  ASSERT_EQ(item->AttributeCreate(u"t", eTcTime, 0, 1, 1), 0);
  ASSERT_EQ(item->AttributeCreate(u"texts", eTcText, 1, 1, 0), 0);
  ASSERT_EQ(item->ReferenceAttributeCreate(u"owner", part, 0, 1, 1), 0);
}

// Values that a careless text form would change: fractions without an exact binary form, a
// negative zero, a subnormal (1e-310), and the largest and the smallest normal magnitude.
const double kDoubles[] = {0.1, 1.0 / 3.0, -0.0, 1e-310, DBL_MAX, -DBL_MIN, 123456789.123456789, 1e20, 100.0};
// 0.1f survives "%f" as 0.100000, but 1e-7f would become 0.000000, so the writer has to take the
// exponent form for it.
const float kFloats[] = {0.1f, 1e-7f, 3.4e38f, -2.5f};
const int64_t kInt64s[] = {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(), -5};
// An apostrophe, a line break, a text that already looks like a hex escape, characters beyond
// ASCII and an empty text. The third must not come back as "aA", so its slash is itself escaped on
// writing.
const char16_t* const kTexts[] = {u"it's", u"line\nbreak", u"a/X/41", u"\u00e4 und \u00df", u""};

// Needs BuildSample on the same root first, since the entities are looked up by name. It makes one
// part that all items share as owner; in the file the part becomes #1 and the items follow from
// #2.
void FillSample(ToDataBaseDa& db, int32_t items) {
  ToEntityDa* part = db.EntityGet(u"part");
  ToEntityDa* item = db.EntityGet(u"item");
  int32_t error = 0;
  ToInstDa* p = part->CreateInstance(u"p", &error);
  ASSERT_EQ(p->SetVal("name", DcText(u"Main"), 1, 1), 0);
  for (int32_t i = 0; i < items; ++i) {
    ToInstDa* x = item->CreateInstance(u"x", &error);
    ASSERT_NE(x, nullptr);
    // The scalars shift with i so that a mix-up of instances shows. The second item (i = 1) gets
    // 201, -301, flag 1 and -2147483646. 200 and above also needs the byte to be unsigned.
    x->SetVal("b", static_cast<uint8_t>(200 + i), 1, 1);
    x->SetVal("s", static_cast<int16_t>(-300 - i), 1, 1);
    x->SetVal("flag", static_cast<int16_t>(i % 3), 1, 1);
    x->SetVal("l", static_cast<int32_t>(-2147483647 + i), 1, 1);
    x->SetVal("ll", kInt64s, 1, 3);
    x->SetVal("f", kFloats, 1, 4);
    x->SetVal("d", kDoubles, 1, 9);
    x->SetVal("t", DataCache::ToTimeDa(2024, 2, 29, 13, 14, 15, 123, 0, 500), 1, 1);
    // Positions within a list count from one, the array from zero, hence k + 1.
    for (int32_t k = 0; k < 5; ++k) x->SetVal("texts", DcText(kTexts[k]), k + 1, 1);
    x->SetVal("owner", p, 1, 1);
  }
}

TEST_F(StepFiles, OwnModelAndDataRoundTripByteForByteAndKeepEveryValue) {
  ToDataBaseDa db;
  BuildSample(db);
  FillSample(db, 3);
  // The path has no extension: the call adds .stp for the data and .exp for the schema.
  ASSERT_EQ(db.ModelAndDataWrite(Wide(dir / "one"), 0), 0);
  ToDataBaseDa back;
  ASSERT_EQ(back.ModelAndDataRead(Wide(dir / "one"), 0, DcText()), 0) << back.ReadDiagnosticGet().message;
  ASSERT_EQ(back.ModelAndDataWrite(Wide(dir / "two"), 0), 0);
  // Equal files show that reading lost nothing the first write had put down. A value already lost
  // by the first write would be missing from both, which is why the values are compared one by one
  // below.
  EXPECT_EQ(ReadBytes(dir / "one.stp"), ReadBytes(dir / "two.stp"));
  EXPECT_EQ(ReadBytes(dir / "one.exp"), ReadBytes(dir / "two.exp"));

  ToEntityDa* item = back.EntityGet(u"item");
  ASSERT_NE(item, nullptr);
  // The argument 3 is not the expected count: ModelFileReadTakesASchemaAndRefusesAPhysicalFile
  // passes 3 as well and expects 0.
  ASSERT_EQ(item->InstancesCount(3), 3);
  // Instances count from one, so this is the item filled with i = 1.
  ToInstDa* x = item->InstanceGet(2);
  uint8_t b = 0;
  int16_t s = 0, flag = 0;
  int32_t l = 0;
  EXPECT_EQ(x->GetVal("b", &b, 1, 1), 0);
  EXPECT_EQ(b, 201);
  x->GetVal("s", &s, 1, 1);
  EXPECT_EQ(s, -301);
  x->GetVal("flag", &flag, 1, 1);
  EXPECT_EQ(flag, 1);
  x->GetVal("l", &l, 1, 1);
  EXPECT_EQ(l, -2147483646);
  int64_t ll[3] = {};
  ASSERT_EQ(x->GetVal("ll", ll, 1, 3), 0);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(ll[k], kInt64s[k]);
  float f[4] = {};
  ASSERT_EQ(x->GetVal("f", f, 1, 4), 0);
  // Exact comparison on purpose: the digits in the file must lead back to the same float, not to
  // one close by.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(f[k], kFloats[k]) << k;
  double d[9] = {};
  ASSERT_EQ(x->GetVal("d", d, 1, 9), 0);
  for (int k = 0; k < 9; ++k) {
    EXPECT_EQ(d[k], kDoubles[k]) << k;
    // -0.0 == 0.0 is true, so the comparison above would not notice a lost sign.
    EXPECT_EQ(std::signbit(d[k]), std::signbit(kDoubles[k])) << k;
  }
  DataCache::ToTimeDa t;
  x->GetVal("t", &t, 1, 1);
  EXPECT_EQ(t.PartsGet().nanosecond, 500);
  EXPECT_EQ(t.PartsGet().millisecond, 123);
  // Four of the five texts are compared here. The fifth is the empty one, whose written form '' is
  // checked in WrittenRecordsHaveTheFormatsLayout.
  for (int32_t k = 0; k < 4; ++k) {
    DcText text;
    ASSERT_EQ(x->GetVal("texts", &text, k + 1, 1), 0) << k;
    EXPECT_EQ(text, kTexts[k]) << k;
  }
  // The reference must lead to an instance of the new root. FillSample created that instance as
  // "p", so the name expected below cannot stem from its creation.
  ToInstDa* owner = nullptr;
  ASSERT_EQ(x->GetVal("owner", &owner, 1, 1), 0);
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(owner->NameGet(), u"Main");  // named from its "name" after the load
}

TEST_F(StepFiles, WrittenRecordsHaveTheFormatsLayout) {
  ToDataBaseDa db;
  BuildSample(db);
  FillSample(db, 1);
  ASSERT_EQ(db.StepFileWrite(Wide(dir / "a.stp"), 0), 0);
  // The bytes come back untranslated, so CR LF stays visible to the comparisons.
  std::string text = ReadBytes(dir / "a.stp");
  // Text mode: every line ends with CR LF, the last line has no line end.
  EXPECT_EQ(text.substr(0, 22), "ISO-10303-21;\r\nHEADER;");
  // 7 characters, CR LF and 17 characters make 26, so a line end after the last line would shift
  // the cut and fail.
  EXPECT_EQ(text.substr(text.size() - 26), "ENDSEC;\r\nEND-ISO-10303-21;");
  EXPECT_NE(text.find("FILE_NAME('STEP Physical File','Sat, 26. Dec 2026 / 09:05:07',"), std::string::npos);
  EXPECT_NE(text.find("FILE_SCHEMA(('SAMPLE_SCHEMA'));"), std::string::npos);
  // Instance numbers follow the order of the entities here: the part is #1 and the item #2. The
  // long item record is broken after a comma, which is why the expected text below holds a CR LF
  // after 0.100000.
  EXPECT_NE(text.find("#1=PART('Main');"), std::string::npos);
  // Floats as "%f" where that reads back, else with just enough digits.
  EXPECT_NE(text.find("#2=ITEM(200,-300,.F.,-2147483647,(9223372036854775807,-9223372036854775808,-5),(0.100000,\r\n"
                      "1.00000E-7,"),
            std::string::npos)
      << text;
  // 2024-02-29 13:14:15, then three groups of three digits: 123 milliseconds, 000 microseconds,
  // 500 nanoseconds.
  EXPECT_NE(text.find("'20240229131415123000500'"), std::string::npos);
  // The slash of a/X/41 is written as /X/2F, giving a/X/2FX/41. Decoding turns /X/2F back into a
  // slash and leaves the X/41 after it alone.
  EXPECT_NE(text.find("'a/X/2FX/41','/X/E4 und /X/DF',''),#1);"), std::string::npos);
}

// Each text holds a decimal point, even 100. and 0., because the scanner takes digits without one
// as an integer. Plain notation has as many digits as the value needs to read back, 16 for 1/3;
// the very large and very small values here get 13 decimals and an exponent.
TEST(StepText, RealsKeepTheLayoutAndReadBackExactly) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{0.5, "0.5"},
               {100.0, "100."},
               {0.0, "0."},
               {-2.25, "-2.25"},
               {1e20, "1.0000000000000E20"},
               {1.5e-7, "1.5000000000000E-7"},
               {1e100, "1.0000000000000E100"},
               {0.1, "0.1"},
               {1.0 / 3.0, "0.3333333333333333"},
               {123456789.123456789, "123456789.12345679"}};
  for (const auto& c : cases) {
    char buffer[64];
    StepRealTextExact(c.value, buffer);
    EXPECT_STREQ(buffer, c.text);
  }
  char buffer[64];
  // NaN has no text in the format, which the function reports by returning 0.
  EXPECT_EQ(StepRealTextExact(std::nan(""), buffer), 0);
}

// The time of day stays even at midnight. Of the fraction groups only those at the end may go:
// with 500 nanoseconds the zero milli- and microseconds must remain, or 500 would read as
// milliseconds.
TEST(StepText, DateTextsDropTrailingZeroGroups) {
  EXPECT_EQ(StepDateText(DataCache::ToTimeDa(2020, 1, 2, 0, 0, 0)), "20200102000000");
  EXPECT_EQ(StepDateText(DataCache::ToTimeDa(2020, 1, 2, 3, 4, 5, 123)), "20200102030405123");
  EXPECT_EQ(StepDateText(DataCache::ToTimeDa(2020, 1, 2, 3, 4, 5, 0, 0, 500)), "20200102030405000000500");
}

// Decode works in place. The X of an escape must be a capital while its hex digits may be small,
// and an escape cut short, as in /X/4, stays as it is. /X/e4 becomes the single byte 0xE4.
TEST(StepScanner, TextsDecodeDoubledApostrophesAndHexEscapes) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"it''s", "it's"}, {"/X/41/x/42", "A/x/42"}, {"/X/4", "/X/4"}, {"/X/e4", "\xe4"}};
  for (const auto& c : cases) {
    std::string t = c.in;
    ToStepScannerDa::Decode(t);
    EXPECT_EQ(t, c.out) << c.in;
  }
}

TEST(StepScanner, KeywordsInTheirFormsAndNumbers) {
  // The second argument is the keyword in capitals. A word matches in small letters, with a
  // leading capital, or with a capital after each underscore as well; a small first letter before
  // capitals does not match.
  EXPECT_TRUE(ToStepScannerDa::IsKeyword("Entity", "ENTITY"));
  EXPECT_TRUE(ToStepScannerDa::IsKeyword("end_entity", "END_ENTITY"));
  EXPECT_TRUE(ToStepScannerDa::IsKeyword("End_Entity", "END_ENTITY"));
  EXPECT_TRUE(ToStepScannerDa::IsKeyword("End_entity", "END_ENTITY"));
  EXPECT_FALSE(ToStepScannerDa::IsKeyword("eNTITY", "ENTITY"));
  std::string text = "banner ISO-10303-21; #12 -5 5. .5 1.E5 -0.25e-3 1e5 .T. .RED. $ *";
  ToStepScannerDa scanner(text.data(), text.size());
  ToStepTokenDa t;
  // The word "banner" yields no token: text before the start line is passed over.
  EXPECT_EQ(scanner.Next(t), StepTok::StartPhys);
  EXPECT_EQ(scanner.Next(t), StepTok::Instance);
  EXPECT_EQ(t.integer, 12);
  EXPECT_EQ(scanner.Next(t), StepTok::Integer);
  EXPECT_EQ(t.integer, -5);
  // The digits may be missing on one side of the point, and the exponent letter may be small or
  // capital.
  for (double expected : {5.0, 0.5, 1e5, -0.25e-3}) {
    EXPECT_EQ(scanner.Next(t), StepTok::Real);
    EXPECT_EQ(t.real, expected);
  }
  // 1e5 has no point, so it is no real: it splits into the integer 1 and the word e5.
  EXPECT_EQ(scanner.Next(t), StepTok::Integer);
  EXPECT_EQ(scanner.Next(t), StepTok::Word);
  EXPECT_EQ(t.text, "e5");
  // .T. has the shape of an enumeration item but gets a token kind of its own, with the truth
  // value in integer.
  EXPECT_EQ(scanner.Next(t), StepTok::Logical);
  EXPECT_EQ(t.integer, 1);
  EXPECT_EQ(scanner.Next(t), StepTok::Enum);
  EXPECT_EQ(t.text, "RED");
  EXPECT_EQ(scanner.Next(t), StepTok::Dollar);
  EXPECT_EQ(scanner.Next(t), StepTok::Star);
  EXPECT_EQ(scanner.Next(t), StepTok::End);
}

TEST_F(StepFiles, AnEmptyRootWritesAFileItReadsBack) {
  ToDataBaseDa db;
  ASSERT_EQ(db.StepFileWrite(Wide(dir / "empty.stp"), 0), 0);
  // No name was set, so the one found after the write is a default.
  EXPECT_EQ(db.SchemaNameGet(), u"DATACACHE");
  EXPECT_NE(ReadBytes(dir / "empty.stp").find("DATA;\r\nENDSEC;"), std::string::npos);
  ToDataBaseDa back;
  EXPECT_EQ(back.StepFileRead(Wide(dir / "empty.stp"), 0, DcText()), 0) << back.ReadDiagnosticGet().message;
}

TEST_F(StepFiles, AFailedWriteKeepsThePreviousFile) {
  WriteBytes(dir / "keep.stp", "previous");
  ToDataBaseDa db;
  BuildSample(db);
  FillSample(db, 1);
  // One NaN as the second double of the item is enough to refuse the whole file, although the
  // part's record before it could be written.
  double nan = std::nan("");
  ToInstDa* x = db.EntityGet(u"item")->InstanceGet(1);
  ASSERT_EQ(x->SetVal("d", nan, 2, 1), 0);
  EXPECT_EQ(db.StepFileWrite(Wide(dir / "keep.stp"), 0), 20);
  EXPECT_EQ(ReadBytes(dir / "keep.stp"), "previous");
  // Counting the regular files shows that the failed write neither replaced keep.stp nor left a
  // second file beside it.
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1u);  // no temporary file left
  // A directory that does not exist gives another code than a value that cannot be written.
  EXPECT_EQ(db.StepFileWrite(Wide(dir / "no_such_dir" / "x.stp"), 0), 60);
}

// A small model for the broken files.
void BuildPoint(ToDataBaseDa& db) {
  // "next" refers to point itself, so a file of one entity can hold forward references, cycles and
  // references to the own instance.
  ToEntityDa* p = db.EntityCreate(u"point", 1);
  p->AttributeCreate(u"name", eTcText, 0, 1, 1);
  p->AttributeCreate(u"coordinates", eTcDouble, 1, 1, 0);
  p->ReferenceAttributeCreate(u"next", p, 0, 1, 1);
}

const char kHead[] = "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('x'),'2;1');\nENDSEC;\nDATA;\n";

TEST_F(StepFiles, BrokenFilesGiveTheirCodeAndLine) {
  const struct {
    const char* name;
    std::string text;
    int32_t code;
    int32_t line;
    const char* message;
  } cases[] = {
      {"cut in a string", std::string(kHead) + "#1=POINT('abc", 65, 6, "text not closed"},
      {"cut in a list", std::string(kHead) + "#1=POINT('a',(1.,2.", 65, 6, "text ends inside a list"},
      {"unknown reference", std::string(kHead) + "#1=POINT('a',(1.),#1);\n#2=POINT('b',(),\n#7);\nENDSEC;\nEND-ISO-10303-21;",
       66, 8, "reference to #7, which the file does not hold"},
      {"unknown entity", std::string(kHead) + "#1=POINT('a',(),$);\n#2=LINE('b');\nENDSEC;\nEND-ISO-10303-21;", 65, 7,
       "Entity not found: LINE"},
      {"wrong header", "ISO-10303-21;\nDATA;\n#1=POINT('a',(),$);\nENDSEC;\nEND-ISO-10303-21;", 65, 2, "expected HEADER;"},
      {"no start line", "HEADER;\nENDSEC;\n", 65, 3, "neither \"ISO-10303-21;\" nor SCHEMA found"},
      {"twice defined", std::string(kHead) + "#1=POINT('a',(),$);\n#1=POINT('b',(),$);\nENDSEC;\nEND-ISO-10303-21;", 65, 7,
       "instance #1 is defined twice"},
  };
  for (const auto& c : cases) {
    WriteBytes(dir / "broken.stp", c.text);
    // A fresh root per case, so that nothing a failed load took in can influence the next one.
    ToDataBaseDa db;
    BuildPoint(db);
    EXPECT_EQ(db.StepFileRead(Wide(dir / "broken.stp"), 0, DcText()), c.code) << c.name;
    EXPECT_EQ(db.ReadDiagnosticGet().line, c.line) << c.name;
    EXPECT_EQ(db.ReadDiagnosticGet().message, c.message) << c.name;
  }
  ToDataBaseDa db;
  EXPECT_EQ(db.StepFileRead(Wide(dir / "missing.stp"), 0, DcText()), 62);
}

TEST_F(StepFiles, DeepNestingFailsTheReadInsteadOfTheStack) {
  // 200000 opening parentheses without a closing one. A parser that calls itself per level without
  // a bound would run out of stack here.
  std::string deep = std::string(kHead) + "#1=POINT('a'," + std::string(200000, '(') + "1.";
  WriteBytes(dir / "deep.stp", deep);
  ToDataBaseDa db;
  BuildPoint(db);
  // With a model the second level is already one too many, because coordinates takes a plain list,
  // so the read ends long before the depth matters.
  EXPECT_EQ(db.StepFileRead(Wide(dir / "deep.stp"), 0, DcText()), 65);
  EXPECT_EQ(db.ReadDiagnosticGet().message,
            "#1=POINT: a list nested 2 deep where attribute 'coordinates' takes a list of values");
  // Without a model only the nesting bound stops the parser.
  ToStepDiagDa diag;
  EXPECT_EQ(StepCheckFile(Wide(dir / "deep.stp"), &diag), 65);
  EXPECT_EQ(diag.message, "lists nested too deeply");
}

TEST_F(StepFiles, ForwardReferencesResolve) {
  // #1 names #2 before it is defined, and #2 points back. The second record also has a remark
  // before it, blanks between its tokens and an integer 4 for a double; the third leaves its list
  // and its reference unset.
  WriteBytes(dir / "f.stp", std::string(kHead) +
                                "#1=POINT('a',(1.,2.,3.),#2);\n/* a comment */ #2 = POINT ( 'b' , (4) , #1 ) ;\n"
                                "#3=POINT('c',$,$);\nENDSEC;\nEND-ISO-10303-21;");
  ToDataBaseDa db;
  BuildPoint(db);
  ASSERT_EQ(db.StepFileRead(Wide(dir / "f.stp"), 0, DcText()), 0) << db.ReadDiagnosticGet().message;
  ToEntityDa* p = db.EntityGet(u"point");
  ASSERT_EQ(p->InstancesCount(3), 3);
  ToInstDa* a = p->InstanceGet(1);
  ToInstDa* b = p->InstanceGet(2);
  double c[3] = {};
  ASSERT_EQ(a->GetVal("coordinates", c, 1, 3), 0);
  EXPECT_EQ(c[0], 1.0);
  EXPECT_EQ(c[2], 3.0);
  ToInstDa* next = nullptr;
  a->GetVal("next", &next, 1, 1);
  EXPECT_EQ(next, b);
  double four = 0;
  b->GetVal("coordinates", &four, 1, 1);
  EXPECT_EQ(four, 4.0);
  DcText name;
  p->InstanceGet(3)->GetVal("name", &name, 1, 1);
  EXPECT_EQ(name, u"c");
  // The instance bears its number from the file here, not the "a" of its name attribute.
  EXPECT_EQ(a->NameGet(), u"1");
}

TEST_F(StepFiles, HeaderCheckFindsTheSchemaName) {
  // The name loses its surrounding blanks. Without FILE_SCHEMA the result is an empty name and
  // still success; with an empty list the next quoted text is taken, even one from a data record.
  // The start line must be there in capitals, and a NUL byte refuses the file. That text needs its
  // length of 33 given, since it would otherwise end at the NUL.
  const struct {
    std::string text;
    int32_t code;
    const char16_t* schema;
  } cases[] = {
      {"ISO-10303-21;\nFILE_SCHEMA(('EXCELConfiguration'));\nEND-ISO-10303-21;", 0, u"EXCELConfiguration"},
      {"ISO-10303-21;\nFILE_SCHEMA(('  FILTER11  '));\nEND-ISO-10303-21;", 0, u"FILTER11"},
      {"ISO-10303-21;\nEND-ISO-10303-21;", 0, u""},
      {"ISO-10303-21;\nFILE_SCHEMA(());\n#1=X('later');\nEND-ISO-10303-21;", 0, u"later"},
      {"END-ISO-10303-21;", 80, u"unchanged"},
      {"iso-10303-21;\nend-iso-10303-21;", 80, u"unchanged"},
      {std::string("ISO-10303-21;\n\0\nEND-ISO-10303-21;", 33), 80, u"unchanged"},
  };
  for (const auto& c : cases) {
    WriteBytes(dir / "h.stp", c.text);
    // The preset value shows whether the call touched its output: on code 80 it must stay.
    DcText schema = u"unchanged";
    EXPECT_EQ(StepFileSchemaGet((dir / "h.stp").string().c_str(), &schema), c.code) << c.text;
    EXPECT_EQ(schema, c.schema) << c.text;
  }
  DcText schema = u"unchanged";
  EXPECT_EQ(StepFileSchemaGet((dir / "none.stp").string().c_str(), &schema), 80);
}

TEST_F(StepFiles, SchemaReadBuildsEntitiesTypesAndInheritance) {
  // b names its supertype a before a is declared. The remark holds the word schema, which must not
  // count as the start, and the function, the WHERE rule and the text after END_SCHEMA have to be
  // passed over.
  WriteBytes(dir / "m.exp",
             "(* banner schema words in a remark *)\nSCHEMA test_model;\n"
             "TYPE color = ENUMERATION OF (RED, GREEN);\nEND_TYPE;\n"
             "TYPE t_date = STRING;\nEND_TYPE;\n"
             "ENTITY b SUBTYPE OF (a);\n  x : color;\n  d : t_date;\nEND_ENTITY;\n"
             "ENTITY a ABSTRACT SUPERTYPE OF (ONEOF (b, c));\n  name : STRING;\n  v : OPTIONAL LIST [1:?] OF REAL;\n"
             "WHERE\n  wr1 : SIZEOF(v) > 0;\nEND_ENTITY;\n"
             "ENTITY c SUBTYPE OF (a);\n  big : INTEGER(8);\nEND_ENTITY;\n"
             "FUNCTION f(x : REAL) : REAL;\n  LOCAL y : REAL; END_LOCAL;\n  RETURN (x);\nEND_FUNCTION;\n"
             "END_SCHEMA;\ntrailing text\n");
  ToDataBaseDa db;
  ASSERT_EQ(db.StepFileRead(Wide(dir / "m.exp"), 0, DcText()), 0) << db.ReadDiagnosticGet().message;
  EXPECT_EQ(db.SchemaNameGet(), u"test_model");
  ToEntityDa* a = db.EntityGet(u"a");
  ToEntityDa* b = db.EntityGet(u"b");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(db.EntityGet(u"color"), nullptr);  // the type's placeholder is gone
  EXPECT_EQ(a->AbstractGet(), 1);
  EXPECT_EQ(a->SupertypeConstraintGet(), 1);
  ASSERT_EQ(a->SubtypeCount(), 2);
  EXPECT_EQ(a->SubtypeGet(1), b);
  // b: the inherited attributes first, then its own.
  ASSERT_EQ(b->AttributeCount(), 4);
  // Attributes 1 and 2 of b are name and v from a, so its own x and d are 3 and 4, although b
  // comes first in the text.
  EXPECT_EQ(b->AttributeNameGet(1), "name");
  EXPECT_EQ(b->AttributePropertyGet(1, kSlotInherited), 1);
  // An enumeration becomes a text attribute that knows its number of items, here RED and GREEN.
  EXPECT_EQ(b->AttributeTypeGet(3), eTcText);
  EXPECT_EQ(b->AttributePropertyGet(3, kSlotItemCount), 2);
  // t_date is declared as a STRING, yet an attribute of that type becomes a time.
  EXPECT_EQ(b->AttributeTypeGet(4), eTcTime);
  EXPECT_EQ(a->AttributePropertyGet(2, kSlotOptional), 1);
  EXPECT_EQ(a->AttributeKindGet(2), 1);
  // c inherits two attributes, so big is its third; INTEGER(8) asks for the 64-bit type.
  EXPECT_EQ(db.EntityGet(u"c")->AttributeTypeGet(3), eTcInt64);
}

TEST_F(StepFiles, AStreamIsReadUpToItsEndLineAndALogGetsTheStatus) {
  // The 5000 characters stand on one line, to show that no line buffer cuts the value.
  std::string text = std::string(kHead) + "#1=POINT('" + std::string(5000, 'x') +
                     "',(),$);\nENDSEC;\nEND-ISO-10303-21;\nafter the file\n";
  WriteBytes(dir / "s.stp", text);
  FILE* f = std::fopen((dir / "s.stp").string().c_str(), "rb");
  ASSERT_NE(f, nullptr);
  ToDataBaseDa db;
  BuildPoint(db);
  std::string log = (dir / "read.log").string();
  EXPECT_EQ(db.StepStreamRead(f, 1, DcWiden(log)), 0) << db.ReadDiagnosticGet().message;
  char rest[32] = {};
  // The caller goes on with the same stream, so the reader may not consume anything beyond the end
  // line; reading ahead would lose this text.
  EXPECT_NE(std::fgets(rest, sizeof rest, f), nullptr);
  EXPECT_STREQ(rest, "after the file\n");
  std::fclose(f);
  DcText name;
  db.EntityGet(u"point")->InstanceGet(1)->GetVal("name", &name, 1, 1);
  EXPECT_EQ(name.size(), 5000u);  // a long line arrives whole
  std::string logged = ReadBytes(log);
  EXPECT_NE(logged.find("STEP-File read successfully."), std::string::npos);
  // "Status=0" and CR LF make 10 characters, so the status has to be the last line of the log.
  EXPECT_EQ(logged.substr(logged.size() - 10), "Status=0\r\n");  // a text file
  EXPECT_EQ(db.StepStreamRead(nullptr, 0, DcText()), 80);
}

TEST_F(StepFiles, ModelAndDataReadStopsAtAMissingModel) {
  WriteBytes(dir / "only.stp", std::string(kHead) + "ENDSEC;\nEND-ISO-10303-21;");
  ToDataBaseDa db;
  // Only the .stp exists. The model is needed to make sense of the records, so its absence ends
  // the call.
  EXPECT_EQ(db.ModelAndDataRead(Wide(dir / "only"), 0, DcText()), 62);
  EXPECT_EQ(db.EntityCountGet(), 0);  // the data file was not read
}

TEST_F(StepFiles, ModelFileReadTakesASchemaAndRefusesAPhysicalFile) {
  ToDataBaseDa db;
  BuildSample(db);
  FillSample(db, 1);
  ASSERT_EQ(db.ModelAndDataWrite(Wide(dir / "sample"), 0), 0);
  ToDataBaseDa model;
  // The extension does not matter to the intent here: a physical file holds data and no schema, so
  // it is refused and the root stays empty.
  EXPECT_EQ(model.ModelFileRead(Wide(dir / "sample.stp"), 0), 65);
  EXPECT_EQ(model.EntityCountGet(), 0);
  EXPECT_EQ(model.ModelFileRead(Wide(dir / "none.exp"), 0), 62);
  // The same root takes the schema after two refused reads, so a failure does not spoil it for
  // later use.
  ASSERT_EQ(model.ModelFileRead(Wide(dir / "sample.exp"), 0), 0);
  ASSERT_NE(model.EntityGet(u"item"), nullptr);
  // The schema brings the entity but none of the instances that were written beside it.
  EXPECT_EQ(model.EntityGet(u"item")->InstancesCount(3), 0);
}

}  // namespace
