// The format layer on its own: header parsing and validation, the group
// walk, and the pieces of the writer.
#include "rpc3format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>

#include "rspbuilder.h"

using rpc3test::RspBuilder;

namespace {

// Stands for "no value" in these tests. ParseHeader is handed it and leaves it as the limit of a
// channel without a limit record, and EncodeValue turns it into raw 0.
constexpr double kGap = 9.9e34;

// The source lives just for this call, so the read position after the header is lost. A test that
// goes on to the data calls ParseHeader on a source of its own.
bool Parse(const std::vector<char>& bytes, rpc3::Header& h, std::string& error) {
  rpc3::MemorySource src(bytes.data(), bytes.size());
  return rpc3::ParseHeader(src, kGap, h, error);
}

// The builder is wrapped in a function, so it runs inside the loop under the trace of its own case
// and not while the table is set up.
struct HeaderCase {
  const char* name;
  std::function<RspBuilder()> make;
  bool ok;
  const char* errorPart;  // a piece of the error text when !ok
};

RspBuilder Minimal() { return RspBuilder::Standard(2, 4, 4, 1); }

// Works on a copy. The first record with the keyword keeps its place and gets the new value,
// otherwise the record goes to the end. The place matters because the parser depends on record
// order: an appended DESC.CHAN_3 comes after CHANNELS and can be checked against it.
RspBuilder With(RspBuilder b, const std::string& keyword, const std::string& value) {
  for (auto& r : b.records)
    if (r.first == keyword) {
      r.second = value;
      return b;
    }
  b.Rec(keyword, value);
  return b;
}

// Drops every record with the keyword from a copy. A keyword that does not occur leaves the
// records as they were.
RspBuilder Without(RspBuilder b, const std::string& keyword) {
  std::erase_if(b.records, [&](const auto& r) { return r.first == keyword; });
  return b;
}

TEST(Rpc3Header, ValidatesEveryLimitAndRequiredKeyword) {
  // Cases sit on both sides of a limit where there is one: 1028 channels pass and 1029 fail. 65536
  // points times 65536 frames are 4294967296 values per channel, beyond the 2147483647 of a 32-bit
  // int, although both factors fit. A channel number out of range is an error for DESC and UNITS,
  // but a SCALE record for channel 2000 is passed over.
  const HeaderCase cases[] = {
      {"minimal", [] { return Minimal(); }, true, ""},
      {"header_blocks_0", [] { return With(Minimal(), "NUM_HEADER_BLOCKS", "0"); }, false, "NUM_HEADER_BLOCKS"},
      {"header_blocks_300", [] { return With(Minimal(), "NUM_HEADER_BLOCKS", "300"); }, false, "NUM_HEADER_BLOCKS"},
      {"header_blocks_text", [] { return With(Minimal(), "NUM_HEADER_BLOCKS", "many"); }, false, "NUM_HEADER_BLOCKS"},
      {"header_blocks_lowercase_keyword_is_not_it",
       [] {
         RspBuilder b = Minimal();
         // Relies on Standard putting NUM_HEADER_BLOCKS into the second record. This keyword is
         // matched with its case, unlike those in the lowercase_keywords case below.
         b.records[1].first = "num_header_blocks";
         return b;
       },
       false, ""},
      {"header_blocks_claim_more_than_file", [] { return With(Minimal(), "NUM_HEADER_BLOCKS", "5"); }, false,
       "File read error."},
      {"channels_0", [] { return With(Minimal(), "CHANNELS", "0"); }, false, "CHANNELS"},
      {"channels_1029", [] { return With(Minimal(), "CHANNELS", "1029"); }, false, "CHANNELS"},
      {"channels_1028", [] { return With(Minimal(), "CHANNELS", "1028"); }, true, ""},
      {"channels_missing", [] { return Without(Minimal(), "CHANNELS"); }, false, "lacks"},
      {"frames_0", [] { return With(Minimal(), "FRAMES", "0"); }, false, "FRAMES"},
      {"frames_missing", [] { return Without(Minimal(), "FRAMES"); }, false, "lacks"},
      {"pts_per_frame_0", [] { return With(Minimal(), "PTS_PER_FRAME", "0"); }, false, "PTS_PER_FRAME"},
      {"pts_per_frame_missing", [] { return Without(Minimal(), "PTS_PER_FRAME"); }, false, "lacks"},
      {"pts_per_group_negative", [] { return With(Minimal(), "PTS_PER_GROUP", "-256"); }, false, "PTS_PER_GROUP"},
      {"pts_per_group_missing", [] { return Without(Minimal(), "PTS_PER_GROUP"); }, false, "lacks"},
      {"values_per_channel_beyond_int32",
       [] { return With(With(Minimal(), "PTS_PER_FRAME", "65536"), "FRAMES", "65536"); }, false, "Too many"},
      {"desc_channel_3_of_2", [] { return With(Minimal(), "DESC.CHAN_3", "x"); }, false, "DESC.CHAN_3"},
      {"units_channel_0", [] { return With(Minimal(), "UNITS.CHAN_0", "x"); }, false, "UNITS.CHAN_0"},
      {"desc_before_channels",
       [] {
         // CHANNELS moves behind the description, so the channel number comes up before the
         // channel count is known, and the parser refuses it.
         RspBuilder b = Without(Minimal(), "CHANNELS");
         b.Rec("DESC.CHAN_1", "x").Rec("CHANNELS", "2");
         return b;
       },
       false, "DESC.CHAN_1"},
      {"parent_2_first", [] { return With(Minimal(), "PARENT_2", "a"); }, false, "PARENT_2"},
      {"scale_of_channel_2000_ignored", [] { return With(Minimal(), "SCALE.CHAN_2000", "3"); }, true, ""},
      {"lowercase_keywords", [] {
         RspBuilder b = Minimal();
         for (auto& r : b.records)
           if (r.first != "NUM_HEADER_BLOCKS")
             for (auto& ch : r.first) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
         return b;
       }, true, ""},
      {"data_type_unknown", [] { return With(Minimal(), "DATA_TYPE", "DOUBLE_WORD"); }, false, "DATA_TYPE"},
      {"data_type_floating_point", [] { return With(Minimal(), "DATA_TYPE", "FLOATING_POINT"); }, true, ""},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new header and error text for each case, so nothing left by one parse can satisfy the
    // next.
    rpc3::Header h;
    std::string error;
    EXPECT_EQ(Parse(c.make().Bytes(), h, error), c.ok) << error;
    if (!c.ok) {
      // The text is looked at for failing cases alone, and by a part of it, so the wording around
      // the keyword may change.
      EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
  }
}

TEST(Rpc3Header, NoNumHeaderBlocksWithinTheLargestHeaderFails) {
  // 300 blocks of 512 bytes are 153600 zero bytes, or 1200 records without a keyword. A header of
  // 300 blocks is refused in the table above, so the search has to end in an error and not take
  // the zeros for a header.
  std::vector<char> bytes(300 * 512, 0);
  rpc3::Header h;
  std::string error;
  EXPECT_FALSE(Parse(bytes, h, error));
}

TEST(Rpc3Header, ReadsTextsLimitsAndDefaults) {
  // Three channels, 4 points per frame, 8 per group and 2 frames, which gives the 4 * 2 = 8 values
  // per channel expected below. The group size has no part in that product.
  RspBuilder b = RspBuilder::Standard(3, 4, 8, 2);
  b.Rec("DESC.CHAN_1", "  \"Force left\" ")
      .Rec("UNITS.CHAN_1", " \"kN\"")
      .Rec("SCALE.CHAN_1", "2.5E-003")
      .Rec("LOWER_LIMIT.CHAN_1", "-1.0")
      .Rec("UPPER_LIMIT.CHAN_1", "  1.5")
      .Rec("DESC.CHAN_3", "third")
      .Rec("PARENT_1", "  first.rsp ")
      .Rec("PARENT_2", "second.rsp")
      .Rec("FILE_TYPE", "TIME_HISTORY")
      .Rec("TIME_TYPE", "RESPONSE")
      .Rec("DATE", "08:35:35 25-MAR-22")
      .Rec("NCODE_STAT1_CHAN_1", "1,2,3");
  rpc3::Header h;
  std::string error;
  ASSERT_TRUE(Parse(b.Bytes(), h, error)) << error;
  EXPECT_EQ(h.channels, 3);
  EXPECT_EQ(h.valuesPerChannel, 8);
  EXPECT_DOUBLE_EQ(h.deltaT, 0.5);
  // Keywords count channels from 1, the vectors from 0. Channel 2 gets no text here, yet it has
  // its entry, so the vectors are as long as the channel count and can be indexed by channel.
  // Blanks outside the quotes and the quotes themselves are gone, the blank inside stays.
  EXPECT_EQ(h.desc, (std::vector<std::string>{"Force left", "", "third"}));
  EXPECT_EQ(h.units, (std::vector<std::string>{"kN", "", ""}));
  EXPECT_EQ(h.parents, (std::vector<std::string>{"first.rsp", "second.rsp"}));
  EXPECT_DOUBLE_EQ(h.scale[0], 2.5e-3);
  EXPECT_DOUBLE_EQ(h.scale[1], 1.0);
  EXPECT_DOUBLE_EQ(h.lowerLimit[0], -1.0);
  EXPECT_DOUBLE_EQ(h.upperLimit[0], 1.5);
  // A missing limit is exactly the gap value passed in, so it can be told from a real limit by
  // comparison.
  EXPECT_EQ(h.lowerLimit[1], kGap);
  EXPECT_EQ(h.fileType, "TIME_HISTORY");
  EXPECT_EQ(h.timeType, "RESPONSE");
  EXPECT_EQ(h.date, "08:35:35 25-MAR-22");
  EXPECT_EQ(h.dataType, rpc3::DataType::ShortInteger);
}

TEST(Rpc3Header, RecordsBeforeNumHeaderBlocksAreSkippedAndSourceEndsAtTheData) {
  RspBuilder b;
  // Six records of 128 bytes do not fit into one block of four, hence two blocks with two records
  // of padding.
  b.headerBlocks = 2;
  // The 7 stands before NUM_HEADER_BLOCKS and must not count. The channel number comes from the
  // second CHANNELS record.
  b.Rec("CHANNELS", "7").Rec("NUM_HEADER_BLOCKS", "").Rec("CHANNELS", "1").Rec("FRAMES", "1");
  b.Rec("PTS_PER_FRAME", "2").Rec("PTS_PER_GROUP", "2").Shorts({11, 22});
  std::vector<char> bytes = b.Bytes();
  rpc3::MemorySource src(bytes.data(), bytes.size());
  rpc3::Header h;
  std::string error;
  ASSERT_TRUE(rpc3::ParseHeader(src, kGap, h, error)) << error;
  EXPECT_EQ(h.channels, 1);
  int16_t first;
  // ReadData goes on from where ParseHeader stops, so the parser has to consume the padding of the
  // last header block too. One byte too many or too few would shift every value that follows.
  ASSERT_EQ(src.Read(&first, 2), 2u);
  EXPECT_EQ(first, 11);
}

// Leading blanks are skipped and reading ends at the first character that does not belong to the
// number, so "+3x" gives 3. A sign must touch its digits, and a number too large for an int is
// refused and not wrapped.
TEST(Rpc3Numbers, ScanAsPrintfFormatsRead) {
  struct IntCase {
    const char* text;
    bool ok;
    int value;
  } ints[] = {{"12", true, 12},       {"  -7", true, -7},  {"+3x", true, 3},         {"2048   ", true, 2048},
              {"", false, 0},         {"x1", false, 0},    {"99999999999", false, 0}, {"- 1", false, 0}};
  for (const auto& c : ints) {
    // No case expects -999, so a scan that reports success without storing a number is noticed.
    int v = -999;
    EXPECT_EQ(rpc3::ScanInt(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  struct RealCase {
    const char* text;
    bool ok;
    double value;
  } reals[] = {{"3.906250E-003", true, 3.90625e-3}, {" -1.0", true, -1.0}, {"+2e2", true, 200.0},
               {"4.0 s", true, 4.0},                {"", false, 0},        {"abc", false, 0}};
  for (const auto& c : reals) {
    double v = -999;
    EXPECT_EQ(rpc3::ScanReal(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
}

TEST(Rpc3Date, TimeBeforeTheBlankDateAfterIt) {
  struct Case {
    const char* text;
    const char* time;
    const char* day;
  } cases[] = {
      {"10:08:27 26-DEC-2026", "10:08:27", "26-DEC-2026"},  // as the export writes it
      {"08:35:35 25-MAR-22", "08:35:35", "25-MAR-22"},      // two-digit year of other writers
      {"8:05:01  3-JAN-99", "8:05:01", "3-JAN-99"},
      {"12:00:00", "12:00:00", ""},
      {"", "", ""},
  };
  // The text is cut at the blank, and further blanks before the day are dropped, as in the case
  // with two blanks. Without a blank the whole text is the time and the day stays empty.
  for (const Case& c : cases) {
    std::string time, day;
    rpc3::SplitDate(c.text, time, day);
    EXPECT_EQ(time, c.time) << c.text;
    EXPECT_EQ(day, c.day) << c.text;
  }
  SYSTEMTIME t{};
  // Day, hour, minute and second have one digit here, so the expected text shows that they are
  // padded to two. Month 12 gives DEC, so months count from 1.
  t.wYear = 2026;
  t.wMonth = 12;
  t.wDay = 6;
  t.wHour = 7;
  t.wMinute = 8;
  t.wSecond = 9;
  EXPECT_EQ(rpc3::FormatDate(t), "07:08:09 06-DEC-2026");
  std::string time, day;
  rpc3::SplitDate(rpc3::FormatDate(t), time, day);
  EXPECT_EQ(day, "06-DEC-2026");
}

// Collects what the data walk delivers.
struct VectorSink {
  // Channel from 0, then row from 1. A map and not a vector, so that missing rows and rows
  // delivered twice both show.
  std::map<int, std::map<int64_t, double>> values;
  std::vector<int64_t> offsets;
  // A negative number means the walk is never stopped from here.
  int stopAfterBlocks = -1;
  // The count is taken before the value is stored, otherwise every row would look written twice.
  // After a failure the walk goes on and the later value wins.
  void Values(int channel, int64_t firstRow, const double* v, int64_t count) {
    for (int64_t k = 0; k < count; ++k) {
      EXPECT_EQ(values[channel].count(firstRow + k), 0u) << "row written twice";
      values[channel][firstRow + k] = v[k];
    }
  }
  // The offset is recorded before the decision, so with stopAfterBlocks 3 the first two calls
  // answer true and the third false. The block delivered before that call stays in the values.
  bool Continue(int64_t o) {
    offsets.push_back(o);
    return stopAfterBlocks < 0 || static_cast<int>(offsets.size()) < stopAfterBlocks;
  }
};

// Channel c (from 0), row r (from 1) holds c * 1000 + r, as a file of
// channels x groups x group values.
std::vector<int16_t> Groups(int channels, int groups, int group) {
  std::vector<int16_t> v;
  // The loop order is the file layout: all values of one channel's group, then the next channel,
  // then the next group. With groups of 256, channel 1 in group 1 starts with 1 * 1000 + 1 * 256 +
  // 1 = 1257, which is its row 257.
  for (int g = 0; g < groups; ++g)
    for (int c = 0; c < channels; ++c)
      for (int k = 1; k <= group; ++k) v.push_back(static_cast<int16_t>(c * 1000 + g * group + k));
  return v;
}

// Parses and reads from one source, because the data start where the header parse leaves it. The
// size passed on is that of the data bytes without the header. The parse is checked with EXPECT
// since ASSERT cannot be used in a function that returns a value.
rpc3::DataEnd Walk(const RspBuilder& b, VectorSink& sink) {
  std::vector<char> bytes = b.Bytes();
  rpc3::MemorySource src(bytes.data(), bytes.size());
  rpc3::Header h;
  std::string error;
  EXPECT_TRUE(rpc3::ParseHeader(src, kGap, h, error)) << error;
  return rpc3::ReadData(h, src, b.data.size(), sink);
}

TEST(Rpc3Data, GroupsInterleaveChannels) {
  // 2 channels, 256 per group and frame, 3 frames: 768 rows per channel;
  // channel 2 row 257 comes from the fourth 512-byte block.
  RspBuilder b = RspBuilder::Standard(2, 256, 256, 3).Shorts(Groups(2, 3, 256));
  // Blocks lie as channel 1, channel 2, channel 1, channel 2, so the one at byte 1536 starts with
  // row 257 of channel 2. Groups would give 1257 there and nowhere more than 1768, so 12345 can
  // come from this place alone. The low byte is stored first.
  b.data[3 * 512] = 0x39;  // channel 2, row 257: 0x3039 = 12345
  b.data[3 * 512 + 1] = 0x30;
  VectorSink sink;
  EXPECT_EQ(Walk(b, sink), rpc3::DataEnd::Complete);
  ASSERT_EQ(sink.values[0].size(), 768u);
  ASSERT_EQ(sink.values[1].size(), 768u);
  EXPECT_EQ(sink.values[0][257], 257);
  EXPECT_EQ(sink.values[1][257], 12345);
  EXPECT_EQ(sink.values[1][768], 1768);
  // The last offset reported equals the number of rows per channel, which lets a caller derive its
  // progress from it.
  EXPECT_EQ(sink.offsets.back(), 768);
}

TEST(Rpc3Data, ShortLastBlockKeepsOneFrameOrNothing) {
  struct Case {
    const char* name;
    int lastBlockValues;  // values of the short block for channel 1 in group 2
    size_t rowsChannel1;
    size_t rowsChannel2;
  } cases[] = {
      {"shorter_than_a_frame_is_ignored", 3, 8, 8},
      {"a_frame_and_more_gives_one_frame", 6, 12, 8},
      {"exactly_a_frame", 4, 12, 8},
  };
  // A short block counts by whole frames of 4: 3 values give nothing, 4 give one frame, and of 6
  // the last two are dropped. Channel 1 then has 8 + 4 = 12 rows.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // frame 4, group 8, 3 frames: 12 rows; the file holds one full group
    // for both channels, then a short block.
    RspBuilder b = RspBuilder::Standard(2, 4, 8, 3).Shorts(Groups(2, 1, 8));
    // The value 7 has no meaning, just the row counts are checked.
    std::vector<int16_t> tail(c.lastBlockValues, 7);
    b.Shorts(tail);
    VectorSink sink;
    // Channel 2 has no second block in any case and stays at 8 of its 12 rows, so the end is
    // ShortFile even where channel 1 is full.
    EXPECT_EQ(Walk(b, sink), rpc3::DataEnd::ShortFile);
    EXPECT_EQ(sink.values[0].size(), c.rowsChannel1);
    EXPECT_EQ(sink.values[1].size(), c.rowsChannel2);
  }
}

TEST(Rpc3Data, ValuesBeyondTheValueCountAreDropped) {
  // frame 4, group 8, 3 frames: 12 rows, but two full groups (16 rows) on file.
  RspBuilder b = RspBuilder::Standard(1, 4, 8, 3).Shorts(Groups(1, 2, 8));
  VectorSink sink;
  // The second group is used up to row 12 and its last 4 values are ignored. Too much data is no
  // error, the result is still Complete.
  EXPECT_EQ(Walk(b, sink), rpc3::DataEnd::Complete);
  EXPECT_EQ(sink.values[0].size(), 12u);
  EXPECT_EQ(sink.values[0].rbegin()->first, 12);
}

TEST(Rpc3Data, StopRequestKeepsWhatWasRead) {
  RspBuilder b = RspBuilder::Standard(2, 4, 4, 4).Shorts(Groups(2, 4, 4));
  VectorSink sink;
  // The blocks come as channel 1, channel 2, channel 1 with 4 rows each, so a stop after the third
  // leaves 8 rows and 4 rows.
  sink.stopAfterBlocks = 3;
  EXPECT_EQ(Walk(b, sink), rpc3::DataEnd::Stopped);
  EXPECT_EQ(sink.values[0].size(), 8u);
  EXPECT_EQ(sink.values[1].size(), 4u);
}

TEST(Rpc3Data, ShortsAreScaledFloatsAreFourByteSingles) {
  // The two ends of the 16-bit range: -32768 * 0.5 = -16384 and 32767 * 0.5 = 16383.5. The product
  // must be formed in floating point, or the half would be lost.
  RspBuilder s = RspBuilder::Standard(1, 2, 2, 1).Rec("SCALE.CHAN_1", "0.5").Shorts({-32768, 32767});
  VectorSink ss;
  Walk(s, ss);
  EXPECT_DOUBLE_EQ(ss.values[0][1], -16384.0);
  EXPECT_DOUBLE_EQ(ss.values[0][2], 16383.5);

  RspBuilder f = RspBuilder::Standard(1, 2, 2, 1)
                     .Rec("DATA_TYPE", "FLOATING_POINT")
                     .Rec("SCALE.CHAN_1", "100")
                     .Floats({1.25f, -3.5e-3f});
  VectorSink fs;
  EXPECT_EQ(Walk(f, fs), rpc3::DataEnd::Complete);
  EXPECT_DOUBLE_EQ(fs.values[0][1], 1.25);
  // -3.5e-3 has no exact single-precision form. The expected value goes through float as well,
  // since the double literal would differ from what the file can hold.
  EXPECT_DOUBLE_EQ(fs.values[0][2], static_cast<double>(-3.5e-3f));
}

TEST(Rpc3Data, HugeGroupOnASmallFileNeedsNoHugeBuffer) {
  // PTS_PER_GROUP far beyond the data: the one short block still gives a frame.
  RspBuilder b = RspBuilder::Standard(1, 2, 2000000000, 1).Shorts({5, 6, 7});
  VectorSink sink;
  // Room for 2000000000 shorts would take 4000000000 bytes, while the file has 6. Two of the three
  // values make the frame and the third is dropped. The end is ShortFile although the single frame
  // is there, because the group was not filled.
  EXPECT_EQ(Walk(b, sink), rpc3::DataEnd::ShortFile);
  EXPECT_EQ(sink.values[0].size(), 2u);
}

TEST(Rpc3Data, DataSizeCheckNeedsTheFirstBlock) {
  rpc3::Header h;
  h.ptsPerFrame = 4;
  h.ptsPerGroup = 8;
  std::string error;
  // The size is in bytes, and the least accepted is the smaller of frame and group times the value
  // size. Shorts need min(4, 8) * 2 = 8 bytes, so 7 fail. As floats the same frame needs 16, and
  // with a frame of 16 the group decides: 8 * 4 = 32.
  EXPECT_FALSE(rpc3::CheckDataSize(h, 7, error));
  EXPECT_TRUE(rpc3::CheckDataSize(h, 8, error));
  h.dataType = rpc3::DataType::FloatingPoint;
  EXPECT_FALSE(rpc3::CheckDataSize(h, 8, error));
  h.ptsPerFrame = 16;  // frame beyond the group: a full group is enough
  EXPECT_TRUE(rpc3::CheckDataSize(h, 32, error));
}

TEST(Rpc3Write, EncodeScalesTruncatesAndSaturates) {
  // The larger limit by magnitude is 10, so f is 3276.7 and 10 maps to 32767. The lower limit
  // gives -5 * 3276.7 = -16383.5, cut towards zero to -16383. Twice the limit would be 65534 and
  // is held at 32767.
  const double f = 32767.0 / 10.0;  // limits -5 .. 10
  struct Case {
    double value;
    int16_t raw;
  } cases[] = {
      {10.0, 32767},  {-5.0, -16383}, {0.0, 0},       {0.99 / f, 0}, {-1.99 / f, -1},
      {20.0, 32767},  {-20.0, -32768}, {kGap, 0},     {std::numeric_limits<double>::quiet_NaN(), 0},
      {std::numeric_limits<double>::infinity(), 32767},
  };
  // The gap value must be caught before the clamping, since 9.9e34 would otherwise come out as
  // 32767 like infinity does. NaN becomes 0 as well.
  for (const Case& c : cases) EXPECT_EQ(rpc3::EncodeValue(c.value, f, kGap), c.raw) << c.value;
  EXPECT_DOUBLE_EQ(rpc3::ExportFactor(-5, 10), 3276.7);
  EXPECT_DOUBLE_EQ(rpc3::ExportFactor(-7, 2), 32767.0 / 7);
  // Both limits 0 would mean a division by zero, so the factor falls back to 1.
  EXPECT_DOUBLE_EQ(rpc3::ExportFactor(0, 0), 1.0);
}

// This is not the == of the language: NaN equals NaN, and 0.0 differs from -0.0. Tiny differences
// count as equal, so 1e-301 matches 2e-301, but 1e-299 does not match 2e-299. For the gap value
// itself, 1 + 1e-16 rounds to 1 and gives the same number, whereas 1 + 1e-15 is already too far
// off.
TEST(Rpc3Write, GapEqualityByClassAndTolerance) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double den = std::numeric_limits<double>::denorm_min();
  struct Case {
    double a, b;
    bool equal;
  } cases[] = {
      {kGap, kGap, true},
      {kGap, kGap * (1 + 1e-16), true},
      {kGap, kGap * (1 + 1e-15), false},
      {0.0, -0.0, false},
      {0.0, 0.0, true},
      {inf, inf, true},
      {inf, -inf, false},
      {nan, nan, true},
      {1e-301, 2e-301, true},
      {1e-299, 2e-299, false},
      {den, 1e-305, false},  // denormal and normal are different classes
      {den, 2 * den, true},
      {-1.0, 1.0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(rpc3::KelDoubleEqual(c.a, c.b), c.equal) << c.a << " " << c.b;
}

TEST(Rpc3Write, NamesQuotedWhenTheyHoldABlankAndCutToTheField) {
  EXPECT_EQ(rpc3::QuoteIfBlank("Force"), "Force");
  EXPECT_EQ(rpc3::QuoteIfBlank("Force left"), "\"Force left\"");
  const std::string longBlank = std::string(60, 'a') + " " + std::string(60, 'b');
  // The text has 121 characters, with quotes 123. It is cut to 95, one less than the 96 bytes of a
  // value field, and the cut falls on the text and not on the closing quote, which leaves 93
  // characters between the quotes.
  EXPECT_EQ(rpc3::QuoteIfBlank(longBlank).size(), 95u);
  EXPECT_EQ(rpc3::QuoteIfBlank(longBlank).back(), '"');
  EXPECT_EQ(rpc3::QuoteIfBlank(std::string(200, 'c')).size(), 95u);
}

TEST(Rpc3Write, HeaderRecordsAndPadding) {
  // 2 channels: 16 + 12 records = 3584 bytes: 7 blocks.
  EXPECT_EQ(rpc3::ExportHeaderBlocks(2), 7);
  // 16 fixed records and 6 per channel, four records to a block, rounded up: one channel has 22
  // records, so 5.5 blocks become 6. For 1028 channels 6184 records fill exactly 1546.
  EXPECT_EQ(rpc3::ExportHeaderBlocks(1), 6);
  EXPECT_EQ(rpc3::ExportHeaderBlocks(1028), 1546);
  SYSTEMTIME t{};
  t.wYear = 2026;
  t.wMonth = 1;
  t.wDay = 2;
  std::vector<rpc3::ExportChannel> chans(2);
  chans[0].name = "a b";
  // The factor that belongs to the limits -5 and 10, as ExportFactor gives it.
  chans[0].factor = 3276.7;
  chans[0].lowerLimit = -5;
  chans[0].upperLimit = 10;
  std::vector<char> header = rpc3::BuildExportHeader(t, 0.001, 4, chans);
  ASSERT_EQ(header.size(), 7u * 512);
  // Records are counted from 0 here, so record 1 is the second one and starts at byte 128.
  auto rec = [&](int i) { return rpc3::SplitRecord(&header[i * 128]); };
  EXPECT_EQ(rec(1).value, "7");
  // The number of records in use, 16 + 2 * 6.
  EXPECT_EQ(rec(2).value, "28");
  EXPECT_EQ(rec(4).value, "00:00:00 02-JAN-2026");
  // The number stands right-aligned in ten characters, and SplitRecord keeps the leading blanks.
  EXPECT_EQ(rec(7).value, "     0.001");
  EXPECT_EQ(rec(16).keyword, "DESC.CHAN_1");
  EXPECT_EQ(rec(16).value, "\"a b\"");
  EXPECT_EQ(rec(19).value, "-5.000000e+00");
  EXPECT_EQ(rec(20).value, "1.000000e+01");
  EXPECT_EQ(rec(21).keyword, "SCALE.CHAN_1");
  // The file holds the inverse of the factor, 1 / 3276.7, since a reader multiplies raw values by
  // SCALE to get back to the unit.
  EXPECT_EQ(rec(21).value, "3.051851e-04");
  EXPECT_EQ(rec(27).keyword, "SCALE.CHAN_2");
  for (size_t i = 28 * 128; i < header.size(); ++i) ASSERT_EQ(header[i], 0) << i;
}

}  // namespace
