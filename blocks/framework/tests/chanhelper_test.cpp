// The channel helper and the run-channel range against the stand-in store.
#include <blockfw/chanhelper.h>
#include <hostsim/host.h>

#include <gtest/gtest.h>

#include <cstring>

#include "testutil.h"

namespace {

// Runs the channel helper against a simulated store and reads the outcome back from the store or
// from the raw bytes of the helper's records. The helper counts channels from 0 within its run,
// while the store uses absolute numbers, so the tests convert through Base. The run-channel range
// is one shared object, which its test clears at both ends.
class ChannelHelper : public testutil::HostTest {};

TEST_F(ChannelHelper, RunIsAddressedFromItsFirstChannel) {
  for (int i = 0; i < 16; ++i) hostsim::AddChannel("c" + std::to_string(i), "", {1.0});
  TOChannelHelper h;
  ASSERT_TRUE(h.CreateChannels(3, 100, 0));
  // Sixteen channels exist already, so the run gets 17 to 19, and index 2 is channel 19.
  EXPECT_EQ(h.Base(), 17);
  EXPECT_EQ(h.RunCount(), 3);
  EXPECT_TRUE(h.SetLength(2, 50));
  EXPECT_FALSE(h.SetLength(3, 50));
  EXPECT_FALSE(h.SetLength(-1, 50));
  EXPECT_EQ(hostsim::GetChannel(19).count, 50);
  EXPECT_EQ(hostsim::GetChannel(18).count, 0);
  EXPECT_EQ(h.ValueCount(2), 50);
  // The shortened length shows in ValueCount alone; this count keeps the 100 requested at
  // creation.
  EXPECT_EQ(h.ValueCountFirstWord(2), 100);
  EXPECT_STREQ(hostsim::GetChannel(19).descriptor.szText, "a");
  EXPECT_EQ(hostsim::GetChannel(19).descriptor.dValue, 1.0);
  EXPECT_FALSE(h.AppendValue(3, 1, 2.0));
  // The indices outside 0 to 2 were turned down by the helper itself, so the store had nothing to
  // refuse.
  EXPECT_TRUE(hostsim::StoreRefusals().empty());
}

TEST_F(ChannelHelper, HeaderTextsAreCutToTheirFields) {
  TOChannelHelper h;
  ASSERT_TRUE(h.CreateChannels(2, 10, 0));
  std::string comment(80, 'k');
  ASSERT_TRUE(h.WriteHeader(0, "0123456789abcdef", comment, "V"));
  // Seventeen characters, one more than the name and unit fields hold; the last one, X, must go.
  ASSERT_TRUE(h.WriteHeader(1, "0123456789abcdefX", "", "0123456789abcdefX"));
  EXPECT_FALSE(h.WriteHeader(2, "x", "", ""));
  const TChnHeader a = hostsim::GetChannel(h.Base()).header;
  const TChnHeader b = hostsim::GetChannel(h.Base() + 1).header;
  EXPECT_STREQ(a.szName, "0123456789abcdef");
  EXPECT_EQ(std::string(a.szComment), std::string(72, 'k'));
  EXPECT_STREQ(a.szUnit, "V");
  EXPECT_STREQ(b.szName, "0123456789abcdef");
  EXPECT_STREQ(b.szUnit, "0123456789abcdef");
}

TEST_F(ChannelHelper, StatisticsComeFromTheInformationBlock) {
  LONG c = hostsim::AddChannel("rising", "", {1.0, 2.0, hostsim::kNoValue, 4.0});
  TOChannelHelper h;
  h.SetBase(0);
  TChnInfoBlock computed;
  ChnPropertyAccess(c, eChnPropInfoCompute, sizeof computed, &computed);
  h.ReadStatistics(c);
  // The record is read by byte offset to pin its layout. The doubles at 4 and 12 are not 8-byte
  // aligned, hence memcpy.
  const BYTE* s = reinterpret_cast<const BYTE*>(&h.m_statistics);
  double minimum, maximum;
  LONG monotony, gaps;
  std::memcpy(&minimum, s + 4, 8);
  std::memcpy(&maximum, s + 12, 8);
  std::memcpy(&monotony, s + 20, 4);
  std::memcpy(&gaps, s + 24, 4);
  EXPECT_EQ(minimum, 1.0);
  EXPECT_EQ(maximum, 4.0);
  EXPECT_EQ(monotony, 3);  // rising, coded as the statistics record codes it
  EXPECT_EQ(gaps, 2);      // NoValues present
}

TEST_F(ChannelHelper, DataSetTextsAndCommentLinesGoToTheirPlaces) {
  TOChannelHelper h;
  const char* image = reinterpret_cast<const char*>(&h.m_dataSet);
  h.m_dataSet.szDateFormat[0] = 'D';
  // Nonzero filling, so that zeros found in this field later must have been written.
  std::memset(h.m_dataSet.szAuthor, 'x', sizeof h.m_dataSet.szAuthor);
  EXPECT_TRUE(h.SetDataSetText(1, std::string(80, 't')));
  EXPECT_TRUE(h.SetDataSetText(2, "zwei"));
  EXPECT_FALSE(h.SetDataSetText(3, "drei"));
  // The texts leave the date format alone; a comment line clears its first
  // character, a line beyond the comment lines writes nothing.
  EXPECT_EQ(image[7596], 'D');
  EXPECT_FALSE(h.SetCommentLine(100, "zu weit"));
  EXPECT_EQ(image[7596], 'D');
  EXPECT_TRUE(h.SetCommentLine(5, "Kommentar"));
  EXPECT_EQ(image[7596], '\0');
  // Each text field takes 73 bytes, 72 characters and a zero: the first starts at 4, the second at
  // 77.
  EXPECT_EQ(std::string(image + 4), std::string(72, 't'));
  // The whole field is written: the text, then zeros to its end.
  EXPECT_EQ(std::string(image + 77, 73), "zwei" + std::string(69, '\0'));
  EXPECT_STREQ(image + 296 + 73 * 5, "Kommentar");
}

TEST_F(ChannelHelper, RunRangeFinishesEveryCreatedChannelOnce) {
  LONG first = hostsim::AddChannel("a", "", {3.0, 1.0});
  hostsim::AddChannel("b", "", {5.0});
  TORunChannels& range = RunChannels();
  range.Clear();
  // An empty range must finish without sending the host a message.
  range.Finish();
  EXPECT_TRUE(hostsim::Messages().empty());
  // Widened from the upper channel down, to show that the order does not matter. The end is
  // exclusive, so the two calls join to first up to first + 2, two channels and thus two messages.
  range.Widen(first + 1, first + 2);
  range.Widen(first, first + 1);
  EXPECT_EQ(range.first, first);
  EXPECT_EQ(range.end, first + 2);
  range.Finish();
  ASSERT_EQ(hostsim::Messages().size(), 2u);
  EXPECT_EQ(hostsim::Messages()[0].kind, hostsim::MessageKind::Info);
  EXPECT_EQ(hostsim::Messages()[0].number, 1);
  EXPECT_EQ(hostsim::GetChannel(first).range.dMin, 1.0);
  EXPECT_EQ(hostsim::GetChannel(first + 1).range.dMax, 5.0);
  // Leaves the shared range empty for whatever uses it next.
  range.Clear();
}

}  // namespace
