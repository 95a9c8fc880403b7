// The store's reads for an exporter: wide texts through PropertySet with
// their lengths, text rows, data-set comment lines and labels, and calendar
// fields of time values.
#include <host/hostdata.h>
#include <hostsim/host.h>

#include <gtest/gtest.h>

#include <string>

#include "testutil.h"

namespace {

class StoreReads : public testutil::HostTest {};

TEST_F(StoreReads, PropertyTextsGiveTheirLengthAndFillWithinTheBuffer) {
  const LONG c = lChnCreate("Kraft", 2, 1, 0);
  PropertySet(ePropChnUnit, c, 0, "kN");
  EXPECT_EQ(PropertySet(ePropReadChnName, c, 0, nullptr), 5);
  char16_t buffer[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(PropertySet(ePropReadChnName, c, 4, buffer), 5);  // cut to the buffer, terminated
  EXPECT_EQ(std::u16string(buffer), u"Kra");
  EXPECT_EQ(PropertySet(ePropReadChnUnit, c, 4, buffer), 2);
  EXPECT_EQ(std::u16string(buffer), u"kN");
  LONG format = 0;
  PropertySet(ePropReadChnFormat, c, sizeof format, &format);
  EXPECT_EQ(format, 9);
  // A data-set comment without a wide text does not exist (negative).
  EXPECT_LT(PropertySet(ePropReadDataSetComment, 3, 0, nullptr), 0);
  PropertySet(ePropDataSetComment, 3, 0, u"wide");
  EXPECT_EQ(PropertySet(ePropReadDataSetComment, 3, 0, nullptr), 4);
  // A missing channel is refused, not read.
  EXPECT_LT(PropertySet(ePropReadChnName, 99, 0, nullptr), 0);
}

TEST_F(StoreReads, TextRowsAndMissingOnes) {
  const LONG c = lChnTextCreate(reinterpret_cast<const WCHAR*>(u"Notiz"), 3, 1, 0);
  ChnTextValueSet(c, 1, reinterpret_cast<const WCHAR*>(u"eins"));
  EXPECT_EQ(lChnTextValueGet(c, 1, nullptr), 4);
  char16_t text[5] = {};
  EXPECT_EQ(lChnTextValueGet(c, 1, reinterpret_cast<WCHAR*>(text)), 4);
  EXPECT_EQ(std::u16string(text), u"eins");
  EXPECT_LT(lChnTextValueGet(c, 2, nullptr), 0);  // beyond the value count
  EXPECT_LT(lChnTextValueGet(lChnCreate("n", 1, 1, 0), 1, nullptr), 0);  // a numeric channel
}

TEST_F(StoreReads, DataSetLinesAndLabelsWithinTheirBuffers) {
  DataSetCommentSet(5, "Ort", 31);
  DataSetTextSet(5, "Halle 2", 73);
  char label[31], text[4];
  DataSetCommentGet(5, label, sizeof label);
  DataSetTextGet(5, text, sizeof text);
  EXPECT_STREQ(label, "Ort");
  EXPECT_STREQ(text, "Hal");
  DataSetTextGet(100, text, sizeof text);
  EXPECT_STREQ(text, "");
}

TEST_F(StoreReads, CalendarFieldsAreTheInverseOfTheTimeValue) {
  const LONG cases[][6] = {{1, 1, 1900, 0, 0, 0}, {29, 2, 2000, 23, 59, 59}, {1, 3, 1900, 6, 0, 1},
                           {31, 12, 1899, 12, 0, 0}, {31, 12, 9999, 0, 0, 0}, {1, 1, 1, 0, 0, 0}};
  for (const auto& f : cases) {
    double v = 0;
    DateTimeToValue(f, &v);
    LONG back[6] = {};
    ValueToDateTime(v, back);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(back[i], f[i]) << f[2] << "-" << f[1] << "-" << f[0] << " field " << i;
  }
  LONG out[6] = {9, 9, 9, 9, 9, 9};
  ValueToDateTime(1e20, out);
  for (LONG x : out) EXPECT_EQ(x, 0);
}

}  // namespace
