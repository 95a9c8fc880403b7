// The records exchanged with driver libraries, and the query text of a
// filter.
#include <gtest/gtest.h>

#include "datacache/exrecords.h"
#include "datacache/filter.h"
#include "datacache/interfaceex.h"

namespace {

// Checks how value blocks own their arrays, how instance ids compare, and how a filter turns into
// query text. A block gets its contents by copying, by attaching a caller's array, or by a fill in
// two steps, where the array stays hidden until FillFinish or is dropped by FillAbandon. The query
// tests compare exact text, including tabs and line breaks, since that text is handed to driver
// libraries.
TEST(ValueBlock, SettersCopyAndEmptyCasesHoldNoArray) {
  ToValueBlockDa b;
  const double d[3] = {1, 2, 3};
  // A count of 0 keeps the type but holds no array, while a null source with a positive count
  // resets the type to 0 as well.
  b.Set(d, 0);
  EXPECT_EQ(b.TypeGet(), 6);
  EXPECT_EQ(b.DataGet(), nullptr);
  EXPECT_EQ(b.ValueText(), u"");
  b.Set(static_cast<const double*>(nullptr), 3);
  EXPECT_EQ(b.TypeGet(), 0);
  b.Set(d, 3);
  ASSERT_NE(b.DataGet(), d);
  EXPECT_EQ(static_cast<const double*>(b.DataGet())[2], 3);
  ToValueBlockDa copy(b);
  EXPECT_NE(copy.DataGet(), b.DataGet());
  EXPECT_EQ(static_cast<const double*>(copy.DataGet())[1], 2);
  // Assigning a block to itself must not free the array before copying from it.
  b = b;
  EXPECT_EQ(b.CountGet(), 3);
  const std::u16string texts[2] = {u"one", u"two"};
  ToValueBlockDa t;
  t.Set(texts, 2);
  EXPECT_EQ(t.ValueText(), u"one");
  EXPECT_EQ(static_cast<const std::u16string*>(t.DataGet())[1], u"two");
}

TEST(ValueBlock, FillAllocateFinishAbandonAttachDetach) {
  ToValueBlockDa b;
  // Text cannot be filled this way and neither can an empty block, so both requests return null.
  EXPECT_EQ(b.FillAllocate(8, 3), nullptr);
  EXPECT_EQ(b.FillAllocate(6, 0), nullptr);
  auto* p = static_cast<double*>(b.FillAllocate(6, 10));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(b.DataGet(), nullptr);  // waiting to be filled
  EXPECT_FALSE(b.Detach());
  ToValueBlockDa other;
  const int32_t one = 1;
  other.Set(&one, 1);
  b = other;  // a block waiting to be filled keeps its array
  p[3] = 4.5;
  // The finished count is capped at what was allocated, so 12 becomes 10. A smaller count is taken
  // as it is, as the 4 further down shows.
  b.FillFinish(12);
  EXPECT_EQ(b.CountGet(), 10);
  ToValueBlockDa c;
  static_cast<double*>(c.FillAllocate(6, 10))[0] = 1;
  EXPECT_EQ(c.FillAllocate(6, 2), nullptr);  // one fill at a time
  c.FillFinish(4);
  EXPECT_EQ(c.CountGet(), 4);
  ToValueBlockDa a;
  // The attached array lives on the stack, so Clear may only forget it and must never free it. A
  // later Set copies again.
  double mine[2] = {7, 8};
  EXPECT_TRUE(a.Attach(6, 2, mine));
  EXPECT_EQ(a.DataGet(), mine);
  a.Clear();
  EXPECT_EQ(a.TypeGet(), 0);
  a.Set(mine, 2);
  EXPECT_NE(a.DataGet(), mine);
  ToValueBlockDa f;
  f.FillAllocate(3, 2);
  f.FillAbandon();
  EXPECT_EQ(f.TypeGet(), 0);
  EXPECT_EQ(f.FlagsGet(), 0u);
}

TEST(ValueBlock, ValueTextOfEachType) {
  struct Case {
    int32_t type;
    const void* value;
    const char16_t* text;
  };
  const uint8_t byte = 200;
  const int16_t shortValue = -5;
  const int64_t big = 5000000000LL;
  const float half = 0.5f;
  const double third = 1.0 / 3.0;
  DataCache::ToInstExIdDa* none = nullptr;
  // The double is shortened to 0.333333 while 0.5 gets no added zeros, and a null reference gives
  // an empty text.
  const Case cases[] = {{1, &byte, u"200"},   {2, &shortValue, u"-5"}, {4, &big, u"5000000000"},
                        {5, &half, u"0.5"},   {6, &third, u"0.333333"}, {9, &none, u""}};
  for (const Case& c : cases) {
    ToValueBlockDa b;
    b.SetTyped(c.type, c.value, 1);
    EXPECT_EQ(b.ValueText(), c.text) << c.type;
  }
}

TEST(InstExId, EqualityNeedsKeyEntityNameAndMatchingEntity) {
  int32_t error = -1;
  DataCache::ToInstExIdDa* a = DataCache::ToInstExIdDa::IdCreate(u"a", 7, u"item", &error);
  EXPECT_EQ(error, 0);
  DataCache::ToInstExIdDa b(u"b", 7, u"item", &error);
  EXPECT_TRUE(*a == b);
  // The casts make two different addresses that are only compared and never followed. An entity
  // missing on one side does not prevent equality; two different ones do.
  a->EntitySet(reinterpret_cast<ToEntityDa*>(&error));
  EXPECT_TRUE(*a == b);
  b.EntitySet(reinterpret_cast<ToEntityDa*>(a));
  EXPECT_FALSE(*a == b);
  // The entity name is compared with case, so Item and item make the ids unequal despite the same
  // key.
  DataCache::ToInstExIdDa c(u"c", 7, u"Item", &error);
  EXPECT_FALSE(c == DataCache::ToInstExIdDa(u"c", 7, u"item", &error));
  DataCache::ToInstExIdDa::IdDelete(a);
  DataCache::ToInstExIdDa::IdDelete(nullptr);
}

TEST(QueryText, OneComparisonGivesSixLines) {
  ToFilterDa filter;
  ToFilterConditionDa c;
  const int32_t five = 5;
  ASSERT_EQ(c.ConditionSet(u"value", 0, 3, &five, 1), 0);
  filter.AddCondition(c);
  // Even a single comparison is wrapped in an outer AND, so the text has one root element for any
  // number of conditions.
  EXPECT_EQ(ToInterfaceExDa::QueryTextOf(&filter),
            u"<q:function name=\"AND\">\n"
            u"\t<q:function name=\"=\">\n"
            u"\t\t<q:identifier>value</q:identifier>\n"
            u"\t\t<q:constant>5</q:constant>\n"
            u"\t</q:function>\n"
            u"</q:function>");
  EXPECT_EQ(ToInterfaceExDa::QueryTextOf(nullptr), u"");
  ToFilterDa empty;
  EXPECT_EQ(ToInterfaceExDa::QueryTextOf(&empty), u"<q:function name=\"AND\">\n</q:function>");
}

TEST(QueryText, NamesAndTextConstantsAreEscaped) {
  ToFilterDa filter;
  ToFilterConditionDa c;
  // Unescaped, this value would close the constant element and open another one inside the query.
  const std::u16string text = u"</q:constant><q:x a=\"1\">&";
  ASSERT_EQ(c.ConditionSet(u"owner.name", 1, 8, &text, 1), 0);
  filter.AddCondition(c);
  DcText q = ToInterfaceExDa::QueryTextOf(&filter);
  EXPECT_NE(q.find(u"<q:identifier>owner.name</q:identifier>"), DcText::npos) << DcNarrow(q);
  EXPECT_NE(q.find(u"<q:constant>&lt;/q:constant&gt;&lt;q:x a=&quot;1&quot;&gt;&amp;</q:constant>"), DcText::npos)
      << DcNarrow(q);
  EXPECT_NE(q.find(u"name=\"NOT\""), DcText::npos);
}

TEST(QueryText, OperatorTextsAndElements) {
  // Codes 10 and 11 share their texts with 0 and 1, and codes without a text give an empty one.
  const std::pair<int32_t, const char16_t*> ops[] = {{0, u"="}, {10, u"="}, {1, u"NOT"}, {11, u"NOT"}, {2, u"<"},
                                                     {3, u"<="}, {4, u">"}, {5, u">="},  {6, u""},     {-1, u""}};
  for (const auto& [code, text] : ops) EXPECT_EQ(ToInterfaceExDa::FilterOperatorText(code), text) << code;
  EXPECT_EQ(ToInterfaceExDa::XmlElementText(u"  a ", u"x", u""), u"<a>x</a>");
  EXPECT_EQ(ToInterfaceExDa::XmlElementText(u"a", u"", u"k=\"v\""), u"<a k=\"v\"></a>");
  // A name of blanks leaves nothing after trimming, so no element is written and the content is
  // dropped.
  EXPECT_EQ(ToInterfaceExDa::XmlElementText(u"   ", u"x", u""), u"");
}

}  // namespace
