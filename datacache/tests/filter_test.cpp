// Filter expressions, the condition test and filter files.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/filter.h"
#include "datacache/inst.h"
#include "steptestutil.h"

namespace {

using steptest::ReadBytes;
using steptest::ScratchDir;
using steptest::Wide;
using steptest::WriteBytes;

// An entity "sample" with a number list, a text and a reference to an
// owner; instances made in the test.
class Filters : public ::testing::Test {
 protected:
  // The owner entity is created first because the reference attribute at the end needs it. The
  // paths in the tests, such as owners.name, depend on these names.
  void SetUp() override {
    owner = db.EntityCreate(u"owner", 1);
    owner->AttributeCreate(u"name", eTcText, 0, 1, 1);
    sample = db.EntityCreate(u"sample", 2);
    sample->AttributeCreate(u"numbers", eTcLong, 1, 1, 0);
    sample->AttributeCreate(u"label", eTcText, 0, 1, 1);
    sample->AttributeCreate(u"value", eTcDouble, 0, 1, 1);
    sample->ReferenceAttributeCreate(u"owners", owner, 1, 1, 0);
  }
  // Numbers go to positions 1, 2 and so on. An empty list leaves the attribute without values,
  // while the label is set even when it is empty.
  ToInstDa* Make(std::initializer_list<int32_t> numbers, const char16_t* label) {
    int32_t error = 0;
    ToInstDa* x = sample->CreateInstance(u"", &error);
    int32_t p = 1;
    for (int32_t n : numbers) x->SetVal("numbers", n, p++, 1);
    x->SetVal("label", DcText(label), 1, 1);
    return x;
  }
  // The vector is destroyed on return, so this works only because the condition keeps its own copy
  // of the values.
  static ToFilterConditionDa Longs(const char* path, int32_t op, std::initializer_list<int32_t> v) {
    ToFilterConditionDa c;
    std::vector<int32_t> values(v);
    c.ConditionSet(DcWiden(path), op, eTcLong, values.data(), static_cast<int32_t>(values.size()));
    return c;
  }
  static ToFilterConditionDa Texts(const char* path, int32_t op, std::initializer_list<const char16_t*> v) {
    ToFilterConditionDa c;
    std::vector<DcText> values;
    for (const char16_t* t : v) values.emplace_back(t);
    c.ConditionSet(DcWiden(path), op, eTcText, values.data(), static_cast<int32_t>(values.size()));
    return c;
  }
  // Wraps the condition in a filter to get it compiled against sample, then tests the compiled
  // form. If compilation fails, its code goes to error and the result is 0. The compiled condition
  // belongs to f, so it is used before f ends.
  int32_t Test(ToInstDa* x, const ToFilterConditionDa& c, int32_t* error) {
    ToFilterDa f;
    f.AddCondition(c);
    if (int32_t rc = f.Compile(sample); rc != 0) {
      *error = rc;
      return 0;
    }
    int32_t kind = 0;
    const ToFilterConditionDa* compiled = nullptr;
    f.TokenGet(1, &kind, &compiled);
    return x->ConditionTest(compiled, error);
  }
  ToDataBaseDa db;
  ToEntityDa* owner = nullptr;
  ToEntityDa* sample = nullptr;
};

TEST_F(Filters, ConditionOperatorsCompareAsTheirTableSays) {
  ToInstDa* x = Make({4, 6}, u"a");
  ToInstDa* y = Make({1, 1}, u"a");
  // Here x holds 4, 6 and y holds 1, 1. Equality needs the same number of elements, so 4, 6
  // differs from 4 alone. The order operators must hold for each pair: 4 is below 5 but 6 is not,
  // so less fails, and so does greater-or-equal. For y each element occurs in 1, 2, but y does not
  // contain the 2. Texts compare without case by default.
  const struct {
    ToInstDa* instance;
    ToFilterConditionDa condition;
    int32_t result;
    int32_t error;
  } cases[] = {
      {x, Longs("numbers", kOpEqual, {4, 6}), 1, 0},
      {x, Longs("numbers", kOpEqual, {4}), 0, 0},
      {x, Longs("numbers", kOpNotEqual, {4}), 1, 0},
      {x, Longs("numbers", kOpLess, {5, 5}), 0, 0},
      {x, Longs("numbers", kOpGreaterEqual, {5, 5}), 0, 0},
      {x, Longs("numbers", kOpLessEqual, {4, 7}), 1, 0},
      {y, Longs("numbers", kOpIn, {1, 2}), 1, 0},
      {y, Longs("numbers", kOpContains, {1, 2}), 0, 0},
      {y, Longs("numbers", kOpNotContains, {1, 2}), 1, 0},
      {x, Longs("numbers", 12, {1}), 0, 157},
      {x, Texts("label", kOpEqual, {u"A"}), 1, 0},
  };
  for (const auto& c : cases) {
    // Starting from -1 shows that the test also writes the error when it succeeds.
    int32_t error = -1;
    EXPECT_EQ(Test(c.instance, c.condition, &error), c.result) << c.condition.OperatorGet();
    EXPECT_EQ(error, c.error) << c.condition.OperatorGet();
  }
  // A name the entity lacks (no attribute begins with z): refused at compilation, and by the test itself
  // with 35 also for a negated operator.
  ToFilterConditionDa missing = Longs("zeta", kOpNotEqual, {1});
  int32_t error = 0;
  // The condition goes straight to the test without compilation. A missing attribute must not
  // count as different from 1, or the negated operator would report a match.
  EXPECT_EQ(x->ConditionTest(&missing, &error), 0);
  EXPECT_EQ(error, 35);
}

TEST_F(Filters, EqualComparesTheBytesOfDoublesAndLessTheirValues) {
  ToInstDa* x = Make({}, u"");
  // Negative and positive zero have equal values but differ in the sign bit, so the byte
  // comparison says no and less-or-equal says yes.
  x->SetVal("value", -0.0, 1, 1);
  double zero = 0.0;
  ToFilterConditionDa eq, le;
  eq.ConditionSet(u"value", kOpEqual, eTcDouble, &zero, 1);
  le.ConditionSet(u"value", kOpLessEqual, eTcDouble, &zero, 1);
  int32_t error = 0;
  EXPECT_EQ(Test(x, eq, &error), 0);
  EXPECT_EQ(Test(x, le, &error), 1);
}

TEST(Wildcards, MatchAsThePatternsSay) {
  // The doubled backslash is one escape character, which makes the star literal. In abcbd the
  // first b is followed by c and d cannot be reached from there, so the star has to be extended
  // over bc before b? fits the rest.
  const struct {
    const char* text;
    const char* pattern;
    int32_t match;
  } cases[] = {{"abc", "ab*", 1}, {"abc", "a?c", 1}, {"a*c", "a\\*c", 1}, {"abc", "a\\*c", 0}, {"", "*", 1},
               {"a", "a*", 1},    {"ab", "abc", 0},  {"abc", "ab", 0},    {"abcbd", "a*b?", 1}, {"xay", "*a*", 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(WildcardMatch(c.text, c.pattern, '?', '*', '\\'), c.match) << c.text << " ~ " << c.pattern;
  }
}

TEST(Wildcards, ManyStarsOnALongTextStayFast) {
  std::string text(20000, 'a');
  auto start = std::chrono::steady_clock::now();
  // The text has no b, so the match must fail. Trying again at each of the eight stars would take
  // time growing with a high power of the length, whereas going back only to the latest star stays
  // fast.
  EXPECT_EQ(WildcardMatch(text.c_str(), "*a*a*a*a*a*a*a*b", '?', '*', '\\'), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(Filters, AndAndOrBindToTheRightAndBracketsAndNotWork) {
  ToInstDa* x = Make({1}, u"x");
  auto is1 = Longs("numbers", kOpEqual, {1});  // true for x
  auto is2 = Longs("numbers", kOpEqual, {2});  // false for x
  // Builds a filter from token kinds and takes the next condition for each condition kind, so
  // conds must hold at least that many. The compile code is returned apart from the result,
  // because the tests of bad syntax look only at the code.
  auto eval = [&](std::initializer_list<int32_t> kinds, std::vector<ToFilterConditionDa> conds, int32_t* compile) {
    ToFilterDa f;
    size_t c = 0;
    for (int32_t k : kinds) {
      if (k == kFilterCondition) f.AddCondition(conds[c++]);
      else f.AddToken(k);
    }
    *compile = f.Compile(sample);
    int32_t error = 0;
    return f.Evaluate(x, &error);
  };
  // The values are chosen so that the grouping shows. Grouped from the left, the first expression
  // would be false instead of true and the second true instead of false.
  int32_t rc = 0;
  // a OR b AND c = a OR (b AND c): true OR (false AND false).
  EXPECT_EQ(eval({0, kFilterOr, 0, kFilterAnd, 0}, {is1, is2, is2}, &rc), 1);
  // a AND b OR c = a AND (b OR c): false AND (...)
  EXPECT_EQ(eval({0, kFilterAnd, 0, kFilterOr, 0}, {is2, is1, is1}, &rc), 0);
  EXPECT_EQ(eval({kFilterNot, kFilterOpen, 0, kFilterOr, 0, kFilterClose}, {is2, is2}, &rc), 1);
  EXPECT_EQ(eval({kFilterNot, kFilterNot, 0}, {is1}, &rc), 1);
  // Syntax that is still open can be judged only once all tokens are there, so the unclosed
  // bracket and the AND without a right side are reported by Compile.
  eval({kFilterOpen, 0}, {is1}, &rc);
  EXPECT_EQ(rc, 155);
  eval({0, kFilterAnd}, {is1}, &rc);
  EXPECT_EQ(rc, 156);
  ToFilterDa f;
  // A closing bracket with nothing open is wrong whatever follows, so it is refused when added.
  EXPECT_EQ(f.AddToken(kFilterClose), 154);
  EXPECT_EQ(f.Compile(sample), 155);
  // A bare condition token would carry no condition, so this kind can be added only through
  // AddCondition.
  EXPECT_EQ(f.AddToken(kFilterCondition), 151);
  EXPECT_EQ(f.AddToken(6), 157);
}

TEST_F(Filters, APathConditionFollowsReferences) {
  int32_t error = 0;
  ToInstDa* x = Make({}, u"");
  // One matching owner is enough. Only the last of the 250 fits, so a search that stopped early
  // along the reference list would miss it.
  for (int i = 0; i < 250; ++i) {
    ToInstDa* o = owner->CreateInstance(u"", &error);
    o->SetVal("name", DcWiden("owner " + std::to_string(i)), 1, 1);
    x->SetVal("owners", o, i + 1, 1);
  }
  EXPECT_EQ(Test(x, Texts("owners.name", kOpEqual, {u"OWNER 249"}), &error), 1);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(Test(x, Texts("owners.name", kOpEqual, {u"owner 250"}), &error), 0);
  // The label is a text and not a reference, so a path cannot continue through it and compilation
  // refuses it.
  ToFilterDa f;
  f.AddCondition(Texts("label.name", kOpEqual, {u"a"}));
  EXPECT_EQ(f.Compile(sample), 23);
}

TEST_F(Filters, AnActiveFilterRestrictsCountingAndListing) {
  Make({1}, u"a");
  Make({2}, u"b");
  Make({1}, u"c");
  ToFilterDa f;
  f.AddCondition(Longs("numbers", kOpEqual, {1}));
  // Setting a filter does not switch it on. The count stays at 3 until the database activates
  // filters, then drops to 2.
  ASSERT_EQ(sample->FilterSet(&f), 0);
  EXPECT_EQ(sample->InstancesCount(3), 3);
  db.FilterActiveSet(1);
  EXPECT_EQ(sample->InstancesCount(3), 2);
  // Room for three is offered, but two instances pass the filter. The hidden one between them is
  // skipped without leaving a hole, so c is the second result.
  ToInstDa* out[3] = {};
  int32_t count = 0;
  EXPECT_EQ(sample->InstancesGet(3, 0, 3, out, &count), 0);
  ASSERT_EQ(count, 2);
  DcText label;
  out[1]->GetVal("label", &label, 1, 1);
  EXPECT_EQ(label, u"c");
  // Deleting the entity still sees the hidden instance.
  EXPECT_EQ(db.EntityDelete(sample), 40);
}

TEST_F(Filters, FilterFilesRoundTripTokensConditionsAndWildcards) {
  ScratchDir dir;
  ToFilterDa f;
  // All wildcard characters and the case setting differ from their defaults, so a loaded condition
  // that shows them must have read them from the file.
  ToFilterConditionDa c = Texts("label", kOpLike, {u"Ab%", u"x_"});
  c.CaseSensitiveSet(1);
  c.WildcardsSet('_', '%', '!');
  f.AddToken(kFilterNot);
  f.AddToken(kFilterOpen);
  f.AddCondition(c);
  f.AddToken(kFilterOr);
  f.AddCondition(Longs("numbers", kOpIn, {7, -8}));
  f.AddToken(kFilterClose);
  ASSERT_EQ(sample->FilterSet(&f), 0);
  ASSERT_EQ(db.FiltersSave(Wide(dir / "f.stp")), 0);
  EXPECT_NE(ReadBytes(dir / "f.stp").find("FILE_SCHEMA(('FILTER11'));"), std::string::npos);

  // The second database spells the entity in capitals and lacks two attributes. Loading needs only
  // a name that matches without case and the attributes the filter uses.
  ToDataBaseDa other;
  ToEntityDa* s2 = other.EntityCreate(u"SAMPLE", 1);
  s2->AttributeCreate(u"numbers", eTcLong, 1, 1, 0);
  s2->AttributeCreate(u"label", eTcText, 0, 1, 1);
  ASSERT_EQ(other.FiltersLoad(Wide(dir / "f.stp")), 0);
  // FilterGet hands out a filter that the caller has to delete, while FilterPeek, used in the next
  // test, is only a look.
  std::unique_ptr<ToFilterDa> loaded(s2->FilterGet());
  ASSERT_NE(loaded, nullptr);
  // The six tokens are NOT, the opening bracket, a condition, OR, a condition and the closing
  // bracket, which puts the conditions at positions 3 and 5.
  ASSERT_EQ(loaded->TokenCount(), 6);
  int32_t kind = 0;
  const ToFilterConditionDa* lc = nullptr;
  loaded->TokenGet(3, &kind, &lc);
  ASSERT_EQ(kind, kFilterCondition);
  char one = 0, many = 0, escape = 0;
  lc->WildcardsGet(&one, &many, &escape);
  EXPECT_EQ(one, '_');
  EXPECT_EQ(many, '%');
  EXPECT_EQ(escape, '!');
  EXPECT_EQ(lc->CaseSensitiveGet(), 1);
  DcText path;
  int32_t op = 0, type = 0, count = 0;
  const void* values = nullptr;
  ASSERT_EQ(lc->ConditionGet(&path, &op, &type, &values, &count), 0);
  EXPECT_EQ(path, u"label");
  EXPECT_EQ(op, kOpLike);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(static_cast<const DcText*>(values)[0], u"Ab%");
  loaded->TokenGet(5, &kind, &lc);
  ASSERT_EQ(lc->ConditionGet(&path, &op, &type, &values, &count), 0);
  EXPECT_EQ(type, eTcLong);
  EXPECT_EQ(static_cast<const int32_t*>(values)[1], -8);
}

TEST_F(Filters, FilterFilesOfNoFiltersOldSchemasAndBrokenContents) {
  ScratchDir dir;
  // A database without filters still writes a file that loads again, and loading it sets no
  // filter.
  ASSERT_EQ(db.FiltersSave(Wide(dir / "none.stp")), 0);
  EXPECT_EQ(db.FiltersLoad(Wide(dir / "none.stp")), 0);
  EXPECT_EQ(sample->FilterPeek(), nullptr);
  const std::string head = "ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('FILTER10'));\nENDSEC;\nDATA;\n";
  // The earlier schema has no wildcard attributes: the defaults stay.
  WriteBytes(dir / "old.stp", head +
                                  "#1=INT32_VALUES((3));\n#2=FILTER_ELEMENT(0,0,'numbers',0,#1);\n"
                                  "#3=FILTER('sample',(#2));\nENDSEC;\nEND-ISO-10303-21;");
  ASSERT_EQ(db.FiltersLoad(Wide(dir / "old.stp")), 0);
  std::unique_ptr<ToFilterDa> loaded(sample->FilterGet());
  ASSERT_NE(loaded, nullptr);
  const ToFilterConditionDa* c = nullptr;
  ASSERT_EQ(loaded->ConditionGet(1, &c), 0);
  char one = 0, many = 0, escape = 0;
  c->WildcardsGet(&one, &many, &escape);
  EXPECT_EQ(std::string({one, many, escape}), "?*\\");
  WriteBytes(dir / "unknown.stp", head +
                                      "#1=INT32_VALUES((3));\n#2=FILTER_ELEMENT(0,0,'numbers',0,#1);\n"
                                      "#3=FILTER('nosuch',(#2));\nENDSEC;\nEND-ISO-10303-21;");
  // The file itself is well formed; 31 says that the database has no entity of that name.
  EXPECT_EQ(db.FiltersLoad(Wide(dir / "unknown.stp")), 31);
  WriteBytes(dir / "empty.stp", head +
                                    "#1=INT32_VALUES(());\n#2=FILTER_ELEMENT(0,0,'numbers',0,#1);\n"
                                    "#3=FILTER('sample',(#2));\nENDSEC;\nEND-ISO-10303-21;");
  // A condition must have at least one value, so an empty value list is refused although the
  // syntax is correct.
  EXPECT_EQ(db.FiltersLoad(Wide(dir / "empty.stp")), 150);
  WriteBytes(dir / "text.stp", "not a step file");
  EXPECT_EQ(db.FiltersLoad(Wide(dir / "text.stp")), 80);
}

}  // namespace
