// The channel list and data-set snapshot from the stand-in host.
#include "export_test_util.h"
#include "xlschnlist.h"

namespace {

using exporttest::ExportTest;
using xls::ToVorlanChannelList;
using xls::ToVorlanDSProps;

using XlsChannelList = ExportTest;

TEST_F(XlsChannelList, UnexportableAndNamelessEmptyChannelsAreLeftOut) {
  Numeric("first", {1, 2});
  const LONG hidden = Numeric("hidden", {3});
  Numeric("", {});          // no name, no values: not listed
  Numeric("", {4, 5, 6});   // no name: "Kanal 4"
  Numeric("last", {7}, "bar", "Druck vorn");
  // This header field alone takes the channel out of the list; it has a name and a value like the
  // others.
  HeaderChange(hidden, [](TChnHeader& h) { h.lReserved119 = 1; });

  ToVorlanChannelList list;
  // Items() is static and is filled when a ToVorlanChannelList is constructed, so the construction
  // has to come after the channels are made and before this read, though the object itself is not
  // used again.
  const auto& items = ToVorlanChannelList::Items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].strName, u"first");
  EXPECT_EQ(items[0].nLength, 2);
  EXPECT_EQ(items[1].strName, u"Kanal 4");  // later positions shift down
  // nChannel keeps the position in the host's store, which is no longer the list index: entry 1 of
  // the list is channel 4.
  EXPECT_EQ(items[1].nChannel, 4);
  EXPECT_EQ(items[2].strName, u"last");
  EXPECT_EQ(items[2].strUnit, u"bar");
  EXPECT_EQ(items[2].strComment, u"Druck vorn");
  EXPECT_EQ(items[2].nFormat, 9);
  EXPECT_EQ(items[2].nKind, 0);
}

TEST_F(XlsChannelList, WideNamesTextChannelsAndRegisters) {
  const std::u16string name = u"Spannung \u20ac";  // beyond Latin-1, inside the host's code page
  Texts(name, {u"a", u"b"});
  const LONG c = Numeric("reg", {1});
  ChnDoubleValueSet(c, 0, 1.5);
  ChnDoubleValueSet(c, 5, 6.5);
  ChnStringValueSet(c, 1, "zwei");
  ChnLongValueSet(c, 4, 44);
  TChnInfoBlock info{};
  ChnPropertyAccess(c, eChnPropInfoCompute, sizeof info, &info);  // as the host does after a load
  ToVorlanChannelList list;
  const auto& items = ToVorlanChannelList::Items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].strName, name);
  EXPECT_EQ(items[0].nFormat, 10);
  EXPECT_EQ(items[1].dRegVal[0], 1.5);
  EXPECT_EQ(items[1].dRegVal[5], 6.5);
  EXPECT_EQ(items[1].strRegText[1], u"zwei");
  EXPECT_EQ(items[1].nRegInt[4], 44);
}

TEST_F(XlsChannelList, DataSetTextsWithNarrowAndWideComments) {
  PropertySet(ePropDataSetTitle, 0, 0, "Fahrt 3");
  PropertySet(ePropDataSetAuthor, 0, 0, "M\xfcller");
  DataSetCommentSet(2, "Ort", 31);
  DataSetTextSet(2, "Halle", 73);
  DataSetCommentSet(3, "Wetter", 31);
  const std::u16string wide = u"sonnig \u2600";
  // Comment 3 gets its text only as a wide property and comment 2 only through the narrow call, so
  // the checks below cover both sources.
  PropertySet(ePropDataSetComment, 3, 0, wide.c_str());
  ToVorlanDSProps props;
  EXPECT_EQ(ToVorlanDSProps::strTitle, u"Fahrt 3");
  // The byte 0xFC is the narrow form of the umlaut and has to arrive as U+00FC.
  EXPECT_EQ(ToVorlanDSProps::strAuthor, u"M\u00fcller");
  EXPECT_EQ(ToVorlanDSProps::astrCommentName[2], u"Ort");
  EXPECT_EQ(ToVorlanDSProps::astrCommentText[2], u"Halle");  // no wide text: the narrow one
  EXPECT_EQ(ToVorlanDSProps::astrCommentName[3], u"Wetter");
  EXPECT_EQ(ToVorlanDSProps::astrCommentText[3], wide);
  double noValue = 0;
  NoValueGet(&noValue);
  EXPECT_EQ(ToVorlanDSProps::dNoValue, noValue);
}

TEST_F(XlsChannelList, AnEmptyStoreGivesAnEmptyList) {
  Numeric("x", {1});
  ToVorlanChannelList first;
  hostsim::Reset();
  // The host is empty now, but the static list was filled with x by the first construction; the
  // second has to replace that content, not add to it.
  ToVorlanChannelList second;
  EXPECT_TRUE(ToVorlanChannelList::Items().empty());
}

}  // namespace
