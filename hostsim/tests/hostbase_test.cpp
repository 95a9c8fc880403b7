// hostbase: number texts and memory blocks; the narrow message and the
// wide text-entry functions of hostmsg.
#include <host/hostbase.h>
#include <host/hostmsg.h>
#include <gtest/gtest.h>
#include <hostsim/host.h>

#include <string>

namespace {

// A comma counts as the decimal mark, and text without a leading number gives 0. The integer
// reader drops the fraction and knows no exponent, so "2.0E6" is 2e6 for one and 2 for the other;
// 99999 is held at the SHORT maximum, 32767.
TEST(HostBase, TextToNumberReadsTheLeadingNumber) {
  struct Case {
    const char16_t* text;
    double number;
    SHORT integer;
  } cases[] = {
      {u"  12.5 V", 12.5, 12}, {u"-3", -3, -3},       {u"1,25", 1.25, 1},       {u"2.0E6", 2e6, 2},
      {u"abc", 0, 0},          {u"", 0, 0},           {u"99999", 99999, 32767}, {u"+7", 7, 7},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(dTextToNumber(c.text), c.number);
    EXPECT_EQ(nTextToInt(c.text), c.integer);
  }
  EXPECT_EQ(nTextToInt(nullptr), 0);
}

TEST(HostBase, NumberToTextIsShortAndLocaleFree) {
  struct Case {
    double value;
    const char16_t* text;
  } cases[] = {{1000, u"1000"}, {0.001, u"0.001"}, {61.036, u"61.036"}, {-2.5, u"-2.5"}, {50000, u"50000"}};
  for (const Case& c : cases) {
    WCHAR out[64];
    NumberToText(out, c.value, 0);
    EXPECT_EQ(std::u16string(out), c.text);
  }
}

// Only the outer blanks go; the one before PWM stays.
TEST(HostBase, TextConvertTrimsAndTurnsCommas) {
  WCHAR out[32];
  TextConvert(out, u"  1,31 PWM ");
  EXPECT_EQ(std::u16string(out), u"1.31 PWM");
}

TEST(HostBase, MemoryBlocks) {
  void* p = nullptr;
  ASSERT_EQ(MemBlockAlloc(&p, 1, 64), 0);
  ASSERT_NE(p, nullptr);
  // The last of the 64 bytes is zero: the block comes cleared.
  EXPECT_EQ(static_cast<unsigned char*>(p)[63], 0);
  MemBlockFree(&p);
  EXPECT_EQ(p, nullptr);
  // A size of zero is an error and leaves the pointer null.
  EXPECT_NE(MemBlockAlloc(&p, 1, 0), 0);
  EXPECT_EQ(p, nullptr);
}

TEST(HostMsgNarrow, TwoTextsAndEntriesAsWideText) {
  hostsim::Reset();
  LONG handle = 0;
  nMsgrNewMsgFileInit(1, "miniplugin", &handle);
  ASSERT_NE(handle, 0);
  // Each text ends with its own zero byte, and the count of 2 passed below tells how many follow
  // one another. They are joined with ", " to fill a single placeholder.
  const char texts[] = "Karte 1\0Gruppe 2\0";
  nMsgrErrorExt(1, handle + 2, 1, texts, 2);
  ASSERT_EQ(hostsim::Messages().size(), 1u);
  EXPECT_EQ(hostsim::Messages()[0].parameter, "Karte 1, Gruppe 2");
  EXPECT_EQ(hostsim::Messages()[0].text, "Die Datei Karte 1, Gruppe 2 wurde gelesen.");
  WCHAR buffer[8];
  // The size counts the terminator: 8 leaves room for 7 characters of "Gespeichert".
  EXPECT_EQ(ATDReadTextW(1, handle, 2, 2, buffer, 8), 1);
  EXPECT_EQ(std::u16string(buffer), u"Gespeic");
  // A missing entry also empties the buffer, so the text of the previous read cannot be taken for
  // a result.
  EXPECT_EQ(ATDReadTextW(1, handle, 2, 9, buffer, 8), 0);
  EXPECT_EQ(buffer[0], 0);
  nMsgrMsgFileDeInit(1, &handle);
}

}  // namespace
