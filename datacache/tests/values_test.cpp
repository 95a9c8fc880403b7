/*
 * Checks the small value helpers one at a time: a value tagged with its type, named text items on
 * an attribute extension, splitting of separated text, and raw buffers of typed elements. Each
 * test builds its own objects and shares no state, so they can run in any order. Type codes appear
 * as plain numbers, and the same code means the same type in the named value and buffer tests.
 */
#include <gtest/gtest.h>

#include "datacache/attrext.h"
#include "datacache/conversion.h"
#include "datacache/database.h"
#include "datacache/instabstract.h"
#include "datacache/namedvalue.h"

namespace {

TEST(NamedValue, GettersGiveZeroOutsideTheirType) {
  ToNamedValueDa item(u"n");
  EXPECT_EQ(item.TypeGet(), 0);
  EXPECT_EQ(item.GetLong(), 0);
  EXPECT_EQ(item.GetString(), u"");
  item.SetString(u"text");
  // A new type replaces the old value, so the text is gone afterwards and GetString gives an empty
  // one.
  item.SetLong(42);
  EXPECT_EQ(item.TypeGet(), 3);
  EXPECT_EQ(item.GetLong(), 42);
  EXPECT_EQ(item.GetString(), u"");
  item.SetFloat(1.5f);
  // Getters do not convert: a float held here is not offered as a double, and the caller gets 0.
  EXPECT_EQ(item.GetDouble(), 0.0);
  EXPECT_EQ(item.GetFloat(), 1.5f);
  EXPECT_EQ(item.GetTime(), DataCache::ToTimeDa(0.0, 0.0));
  item.SetString(u"a");
  item.SetString(u"b");
  DcText copy = item.GetString();
  // Changing the returned text must not reach the value inside the item.
  copy += u"!";
  EXPECT_EQ(item.GetString(), u"b");
  item.SetHandle(7u);
  EXPECT_EQ(item.TypeGet(), 10);
  EXPECT_EQ(item.GetHandle(), 7u);
}

TEST(NamedValue, ConstructedTypeHoldsItsZero) {
  ToNamedValueDa time(u"t", 7), text(u"s", 8);
  EXPECT_EQ(time.TypeGet(), 7);
  EXPECT_EQ(time.GetTime().SecondsGet(), 0.0);
  EXPECT_EQ(text.GetString(), u"");
}

TEST(AttributeExtension, ItemsByName) {
  ToAttrExtensionDa ext(u"main", 4);
  EXPECT_EQ(ext.ItemSet(u"a", u"1"), 1);
  EXPECT_EQ(ext.ItemCapacityGet(), 20);
  // Setting a name that exists replaces its text, so the count stays at 1.
  EXPECT_EQ(ext.ItemSet(u"a", u"2"), 1);
  EXPECT_EQ(ext.ItemCountGet(), 1);
  DcText text = u"untouched";
  EXPECT_EQ(ext.ItemTextGet(u"a", text), 0);
  EXPECT_EQ(text, u"2");
  text = u"untouched";
  // Names are compared with case, and a failed lookup leaves the caller's text alone.
  EXPECT_EQ(ext.ItemTextGet(u"A", text), 30);
  EXPECT_EQ(text, u"untouched");
  // With "a" this makes 21 items, one more than the first capacity of 20, and so forces the growth
  // to 40.
  for (int i = 0; i < 20; ++i) ext.ItemSet(DcT(("n" + std::to_string(i)).c_str()), u"v");
  EXPECT_EQ(ext.ItemCountGet(), 21);
  EXPECT_EQ(ext.ItemCapacityGet(), 40);
}

TEST(AttributeExtension, CopyMergesByName) {
  ToAttrExtensionDa source(u"fmt", 4), target(u"", 4);
  source.SideTextSet(u"note");
  source.ItemSet(u"x", u"1");
  source.ItemSet(u"y", u"2");
  target.ItemSet(u"y", u"old");
  target.ItemSet(u"z", u"3");
  EXPECT_EQ(target.CopyFrom(nullptr), 30);
  EXPECT_EQ(target.MainTextGet(), u"");
  ASSERT_EQ(target.CopyFrom(&source), 0);
  // y is in both, so it keeps position 1 and takes the new text; z stays and x is appended, giving
  // 3 items and not 4.
  ASSERT_EQ(target.ItemCountGet(), 3);
  EXPECT_EQ(target.ItemNameGet(1), u"y");
  EXPECT_EQ(target.ItemTextAt(1), u"2");
  EXPECT_EQ(target.ItemNameGet(2), u"z");
  EXPECT_EQ(target.ItemNameGet(3), u"x");
  EXPECT_EQ(target.MainTextGet(), u"fmt");
  EXPECT_EQ(target.SideTextGet(), u"note");
  EXPECT_EQ(target.ItemNameGet(9), u"");
}

TEST(TextFields, FieldsAndBlanks) {
  const DcText text = u"a; b ;c";
  EXPECT_EQ(TextFieldGet(text, u';', 0), u"a");
  EXPECT_EQ(TextFieldGet(text, u';', 1), u"b");
  EXPECT_EQ(TextFieldGet(text, u';', 2), u"c");
  EXPECT_EQ(TextFieldGet(text, u';', 3), u"");
  // A negative index is treated as 0, while one past the last field gives an empty text.
  EXPECT_EQ(TextFieldGet(text, u';', -1), u"a");
  // Two separators in a row enclose an empty field, which counts, so c has index 2.
  EXPECT_EQ(TextFieldGet(u"a;;c", u';', 1), u"");
  EXPECT_EQ(TextFieldGet(u"a;;c", u';', 2), u"c");
  // A character whose low byte is the separator does not split.
  EXPECT_EQ(TextFieldGet(u"x\u013By;z", u';', 0), u"x\u013By");
  EXPECT_EQ(TextSpacesRemove(u" a b "), u"ab");
  EXPECT_EQ(TextSpacesRemove(u""), u"");
}

TEST(ValueBuffers, AllocationAndNoValueFill) {
  EXPECT_EQ(ValueBufferAlloc(10, 3), nullptr);
  EXPECT_EQ(ValueBufferAlloc(6, -1), nullptr);
  void* texts = ValueBufferAlloc(8, 3);
  ASSERT_NE(texts, nullptr);
  EXPECT_EQ(static_cast<DcText*>(texts)[2], u"");
  ValueBufferFree(8, texts);
  // The free function also clears the caller's pointer, which guards against using the buffer
  // again.
  EXPECT_EQ(texts, nullptr);
  // A count of 0 gives a real buffer that must be freed; null is kept for an unknown type or a
  // negative count.
  void* empty = ValueBufferAlloc(6, 0);
  EXPECT_NE(empty, nullptr);
  ValueBufferFree(6, empty);

  ToDataBaseDa db;
  int32_t values[6] = {0, 0, 0, 0, 0, 0};
  ValueBufferFillNoValue(5, 2, &db, values, 3);
  // Only indexes 2 to 4 are filled; the zeros on both sides would show a write outside the range.
  const int32_t expected[6] = {0, 0, -1234567890, -1234567890, -1234567890, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(values[i], expected[i]) << i;
  EXPECT_EQ(ElementSizeGet(7), 16);
  EXPECT_EQ(ElementSizeGet(4), 8);
  EXPECT_EQ(ElementSizeGet(0), 0);
  EXPECT_EQ(ElementSizeGet(10), 0);
}

}  // namespace
