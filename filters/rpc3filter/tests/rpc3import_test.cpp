// The import through the loaded plug-in: real files of other programs,
// small fixtures for each behaviour, bad input.
#include <kel_shared_data.h>
#include <gtest/gtest.h>

#include <host/hostdata.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>

#include "rpc3fixture.h"

namespace rpc3test {
namespace {

using hostsim::Channel;
using hostsim::GetChannel;

std::string Prop(const Channel& c, LONG id, LONG sub = 0) {
  auto it = c.properties.find({id, sub});
  return it == c.properties.end() ? std::string("<none>") : it->second.text;
}

// A missing property gives NaN, which equals no number, so a comparison with an expected value
// fails and does not pass by chance on 0.
double PropNumber(const Channel& c, LONG id, LONG sub = 0) {
  auto it = c.properties.find({id, sub});
  return it == c.properties.end() ? std::nan("") : it->second.number;
}

// Loses the index and the order, and of two attributes with one name the later wins. The test that
// cares about the order reads the list itself.
std::map<std::string, std::string> AttributesByName() {
  std::map<std::string, std::string> m;
  for (const hostsim::Attribute& a : hostsim::Attributes()) m[a.name] = a.value;
  return m;
}

std::string DataSetText(LONG id) {
  // A local copy, so the iterator found in it stays valid until the text is returned.
  auto props = hostsim::DataSetProperties();
  auto it = props.find({id, 0, 0});
  return it == props.end() ? std::string("<none>") : it->second.text;
}

class Rpc3Import : public PluginTest {};

// ---------------------------------------------------------------------------
// Real files: every value against the bytes, decoded here on their own, and
// the extremes and mean against the statistics the writing program stored
// in its NCODE_STAT1 records (maximum, minimum, mean, ...).

struct RealFile {
  const char* name;
  // Data channels on file. The store holds one more, because the import puts a time channel in
  // front.
  int channels;
  LONG rows;
  double deltaT;
  const char* date;
  const char* time;
  // A few raw words read off a hex dump: (channel, row, raw).
  std::vector<std::tuple<int, LONG, int16_t>> raw;
};

// Records of a header as keyword -> value, read with plain offsets.
std::map<std::string, std::string> Records(const std::vector<char>& b, int blocks) {
  std::map<std::string, std::string> r;
  // Four records of 128 bytes to a block, keyword in the first 32 bytes and value in the other 96.
  // The lengths are bounded because a field that is filled to its end has no terminating zero.
  for (int i = 0; i < blocks * 4; ++i) {
    const char* rec = b.data() + i * 128;
    r[std::string(rec, strnlen(rec, 32))] = std::string(rec + 32, strnlen(rec + 32, 96));
  }
  return r;
}

TEST_F(Rpc3Import, RealFilesMatchTheirBytesAndTheWritersStatistics) {
  const RealFile files[] = {
      {"acc_Belgium_road_half_20Kph_Pass02_DATA7.rsp", 6, 76800, 3.90625e-3, "25-MAR-22", "08:35:35",
       {{1, 1, -81}, {1, 2, -217}, {6, 1, 397}, {2, 2049, 7011}, {3, 76800, 381}}},
      {"galuszkm_test1.rsp", 5, 2048, 4e-3, "30-APR-23", "11:27:28",
       {{1, 1, 2662}, {1, 2, 7491}, {5, 1, 14408}, {2, 1000, 28535}, {3, 2048, 29997}}},
  };
  for (const RealFile& f : files) {
    SCOPED_TRACE(f.name);
    const std::string path = RealDataDir() + "/" + f.name;
    KEL_NEED_SHARED_DATA(std::filesystem::exists(path), path);
    // SetUp runs once per test and not per file, so the channels and messages of the previous file
    // have to go here.
    hostsim::Reset();
    ASSERT_EQ(Import(path), 0);
    EXPECT_TRUE(ErrorNumbers().empty());
    ASSERT_EQ(hostsim::ChannelCount(), 1 + f.channels);

    const std::vector<char> bytes = ReadBytes(path);
    int blocks = 0;
    // The value field of the second record, where these files keep the number of header blocks. It
    // is read without the plug-in, so a parsing mistake there cannot hide itself.
    std::sscanf(bytes.data() + 128 + 32, "%d", &blocks);
    auto rec = Records(bytes, blocks);
    int group = 0;
    std::sscanf(rec["PTS_PER_GROUP"].c_str(), "%d", &group);

    const Channel time = GetChannel(1);
    EXPECT_STREQ(time.header.szName, "Zeitkanal");
    EXPECT_STREQ(time.header.szComment, "Generierter Zeitkanal");
    EXPECT_STREQ(time.header.szUnit, "s");
    ASSERT_EQ(time.count, f.rows);
    EXPECT_EQ(time.values[0], 0.0);
    // The tolerance grows with the row, as the time is built by adding up the step and rounding
    // errors add up with it. For 76800 rows it is 7.68e-5.
    EXPECT_NEAR(time.values[f.rows - 1], (f.rows - 1) * f.deltaT, 1e-9 * f.rows);

    for (int c = 0; c < f.channels; ++c) {
      SCOPED_TRACE(c + 1);
      const std::string n = std::to_string(c + 1);
      // Channel 1 of the store is the time, so the first channel on file is store channel 2.
      const Channel ch = GetChannel(2 + c);
      EXPECT_EQ(ch.name, rec["DESC.CHAN_" + n]);
      // The header field takes 16 characters, while the channel's name above keeps the full text.
      EXPECT_EQ(std::string(ch.header.szName), rec["DESC.CHAN_" + n].substr(0, 16));
      EXPECT_STREQ(ch.header.szUnit, rec["UNITS.CHAN_" + n].c_str());
      ASSERT_EQ(ch.count, f.rows);
      double scale = 0;
      std::sscanf(rec["SCALE.CHAN_" + n].c_str(), "%lf", &scale);
      // The starting extremes lie far outside the data, so the first row replaces both.
      double sum = 0, mx = -1e300, mn = 1e300;
      for (LONG r = 1; r <= f.rows; ++r) {
        // Group number and position in the group, both from 0. With 2 channels and groups of 256,
        // row 257 of the second channel has g = 1 and k = 0, which gives byte ((1 * 2 + 1) * 256 +
        // 0) * 2 = 1536 behind the header.
        const size_t g = (r - 1) / group, k = (r - 1) % group;
        int16_t raw;
        // Copied and not read through a cast pointer, since the byte buffer promises no alignment
        // for a 16-bit value.
        std::memcpy(&raw, bytes.data() + blocks * 512 + ((g * f.channels + c) * group + k) * 2, 2);
        // Exact equality holds because both sides are the same product in double. Fatal, so a
        // wrong offset ends the test at its first row and does not log thousands.
        ASSERT_EQ(ch.values[r - 1], raw * scale) << "row " << r;
        sum += raw * scale;
        mx = std::max(mx, raw * scale);
        mn = std::min(mn, raw * scale);
      }
      // In the order of the record: maximum, minimum, mean.
      double stat[3] = {};
      std::sscanf(rec["NCODE_STAT1_CHAN_" + n].c_str(), "%lf,%lf,%lf", &stat[0], &stat[1], &stat[2]);
      // The writer took its statistics before rounding to the 16-bit scale.
      EXPECT_NEAR(mx, stat[0], 2 * scale);
      EXPECT_NEAR(mn, stat[1], 2 * scale);
      EXPECT_NEAR(sum / f.rows, stat[2], scale);
      // Sub-index 0 holds the lower limit and 1 the upper.
      EXPECT_DOUBLE_EQ(PropNumber(ch, 126, 0), -1.0);
      EXPECT_DOUBLE_EQ(PropNumber(ch, 126, 1), 1.0);
    }
    // These words were not found by the offset formula above, so they would show a mistake shared
    // by that formula and the plug-in. The channel counts from 1 here, hence 1 + c: channel 6 on
    // file is store channel 7.
    for (const auto& [c, r, raw] : f.raw) {
      double scale = 0;
      std::sscanf(rec["SCALE.CHAN_" + std::to_string(c)].c_str(), "%lf", &scale);
      EXPECT_EQ(GetChannel(1 + c).values[r - 1], raw * scale) << c << "/" << r;
    }
    auto attributes = AttributesByName();
    EXPECT_EQ(attributes["Quelle"], "RPCIII");
    EXPECT_EQ(attributes["FILE_TYPE"], "TIME_HISTORY");
    EXPECT_EQ(attributes["TIME_TYPE"], "RESPONSE");
    EXPECT_EQ(DataSetText(ePropDataSetDate), f.date);
    EXPECT_EQ(DataSetText(ePropDataSetTime), f.time);
    EXPECT_TRUE(hostsim::StoreRefusals().empty());
  }
}

// ---------------------------------------------------------------------------
// One fixture, all that an import writes.

TEST_F(Rpc3Import, ChannelsHeadersPropertiesAndAttributes) {
  // Set before the import, so that the driver name is there when the channels get their
  // provenance. It is expected back as property 74.
  hostsim::SetHostVariable("KelFileDriver", "rpc3filter");
  const std::string path = DataFile("two_channels_three_frames.rsp");
  ASSERT_EQ(Import(path), 0);
  ASSERT_TRUE(ErrorNumbers().empty());
  ASSERT_EQ(hostsim::ChannelCount(), 3);

  const Channel time = GetChannel(1);
  ASSERT_EQ(time.count, 768);
  EXPECT_EQ(time.capacity, 768);
  double t = 0;
  // The expected time is a running sum and is compared exactly. 0.01 has no exact binary form, so
  // (r - 1) * 0.01 would differ in the last bits for some rows.
  for (LONG r = 1; r <= 768; ++r, t += 0.01) ASSERT_EQ(time.values[r - 1], t) << r;

  // 2 channels, 256 per group and frame, 3 frames: channel 2 row 257 comes
  // from the fourth data block: raw 1257, scale 0.5.
  const Channel c1 = GetChannel(2), c2 = GetChannel(3);
  ASSERT_EQ(c1.count, 768);
  ASSERT_EQ(c2.count, 768);
  EXPECT_EQ(c1.values[0], 1.0);
  EXPECT_EQ(c1.values[767], 768.0);
  // Raw 1257 halved is 628.5. A walk that mixed up channels or groups would give another number.
  EXPECT_EQ(c2.values[256], 1257 * 0.5);
  EXPECT_EQ(c2.values[767], 1768 * 0.5);

  // Blanks and quotes around the description go; the full text names the
  // channel, the header keeps 16 characters; an inner quote cannot end the
  // host's quoted value.
  EXPECT_EQ(c1.name, "Force left wheel hub");
  EXPECT_STREQ(c1.header.szName, "Force left wheel");
  EXPECT_STREQ(c1.header.szComment, "Force left wheel hub");
  EXPECT_STREQ(c1.header.szUnit, "kN");
  EXPECT_EQ(+c1.header.lDateFlag, 0);
  EXPECT_EQ(c2.name, "Acc 'front' axle");
  EXPECT_STREQ(c2.header.szUnit, "m/s^2");

  EXPECT_DOUBLE_EQ(PropNumber(c1, 126, 0), -1000);
  EXPECT_DOUBLE_EQ(PropNumber(c1, 126, 1), 2000);
  // The property exists and carries the host's mark for no value. If it were missing, PropNumber
  // would give NaN and the check would fail.
  EXPECT_EQ(PropNumber(c2, 126, 0), hostsim::kNoValue);  // no limits on file

  // The directory keeps its trailing slash.
  const std::string dir = path.substr(0, path.rfind('/') + 1);
  struct Expect {
    LONG id;
    std::string text;
  } provenance[] = {
      {80, "two_channels_three_frames"}, {76, "two_channels_three_frames.rsp"}, {78, dir},
      {74, "rpc3filter"},                {70, "0"},                            {68, ""},
  };
  // The time channel carries the same provenance as the data channels. The origin text counts
  // store channels, so the first channel on file reads "RPC3 channel 2".
  for (LONG ch = 1; ch <= 3; ++ch) {
    const Channel c = GetChannel(ch);
    for (const Expect& e : provenance) EXPECT_EQ(Prop(c, e.id), e.text) << ch << " " << e.id;
    EXPECT_EQ(Prop(c, ePropChnOriginText), "RPC3 channel " + std::to_string(ch));
    auto imported = c.properties.find({ePropChnImported, 0});
    ASSERT_NE(imported, c.properties.end());
    EXPECT_EQ(imported->second.integer, 1);
  }

  EXPECT_TRUE(c1.statistics.set);
  EXPECT_EQ(c1.statistics.minimum, 1.0);
  EXPECT_EQ(c1.statistics.maximum, 768.0);
  EXPECT_TRUE(time.statistics.set);

  // Global attributes by index: the parents follow the time type.
  std::vector<std::tuple<LONG, std::string, std::string>> attributes;
  for (const hostsim::Attribute& a : hostsim::Attributes()) attributes.emplace_back(a.index, a.name, a.value);
  // Compared as a whole list, so an attribute too many, a gap in the indexes or a changed order
  // fails as well.
  EXPECT_EQ(attributes, (std::vector<std::tuple<LONG, std::string, std::string>>{{0, "Quelle", "RPCIII"},
                                                                                 {1, "FILE_TYPE", "TIME_HISTORY"},
                                                                                 {2, "TIME_TYPE", "RESPONSE"},
                                                                                 {3, "PARENT_1", "base.rsp"},
                                                                                 {4, "PARENT_2", "other.rsp"}}));
  EXPECT_EQ(DataSetText(ePropDataSetDate), "26-DEC-2026");
  EXPECT_EQ(DataSetText(ePropDataSetTime), "10:08:27");
  const TDataSetHeader ds = hostsim::DataSet();
  EXPECT_STREQ(ds.szDateFormat, "#dd.mm.yyyy hh:nn:ss");
  const double gap = ds.dGapValue;
  EXPECT_EQ(gap, 9.9e34);

  const hostsim::ProgressState& progress = hostsim::Progress();
  EXPECT_EQ(progress.starts, 1);
  EXPECT_EQ(progress.ends, 1);
  EXPECT_FALSE(progress.open);
  ASSERT_FALSE(progress.values.empty());
  EXPECT_EQ(progress.values.back(), 100);
  // Strictly rising: the same percentage is not reported twice in a row.
  for (size_t i = 1; i < progress.values.size(); ++i) EXPECT_GT(progress.values[i], progress.values[i - 1]);
  EXPECT_TRUE(hostsim::StoreRefusals().empty());
  EXPECT_TRUE(hostsim::OpenMessageModules().empty());
}

// ---------------------------------------------------------------------------
// Fixtures for the data walk and for bad input, one table.

struct FixtureCase {
  const char* file;
  std::vector<LONG> errors;      // message numbers
  LONG channels;                 // in the store afterwards
  // One entry per store channel, so its length has to equal the channel count above. Empty for a
  // file that is refused.
  std::vector<LONG> counts;      // value count per channel (time channel first)
  const char* after = "";        // what the message says after the file name
};

TEST_F(Rpc3Import, FixturesGiveTheirRowsOrANumberedMessage) {
  // In the first case channel 1 has 12 rows and channel 2 has 8, together 20 of the 2 * 16 = 32
  // values announced. The time channel is as long as the longer of the two. Message 13 comes with
  // data kept, while 5 and 3 leave the store empty.
  const FixtureCase cases[] = {
      // one full group, then a short block of 6 >= frame 4: channel 1 gets
      // one more frame; the value counts tell the rows read, and the
      // message how many of the values announced they are.
      {"short_last_group.rsp", {13}, 3, {12, 12, 8}, " (20 von 32 Werten)"},
      {"floating_point.rsp", {}, 2, {4, 4}},
      {"shorter_than_a_frame.rsp", {5}, 0, {}},
      {"header_blocks_0.rsp", {5}, 0, {}, " (NUM_HEADER_BLOCKS 0)"},
      {"header_blocks_300.rsp", {5}, 0, {}, " (NUM_HEADER_BLOCKS 300)"},
      {"truncated_header.rsp", {5}, 0, {}},
      {"channel_number_out_of_range.rsp", {5}, 0, {}},
      {"no_pts_per_group.rsp", {5}, 0, {}},
      {"no_such_file.rsp", {3}, 0, {}},
  };
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(c.file);
    // Clears the messages as well, so the numbers below belong to this file alone.
    hostsim::Reset();
    // 0 is returned for the refused files too. The failure shows in the messages and the channel
    // count.
    EXPECT_EQ(Import(DataFile(c.file)), 0);
    EXPECT_EQ(ErrorNumbers(), c.errors);
    for (const hostsim::Message& m : hostsim::Messages()) {
      EXPECT_EQ(m.module, "rpc3filter");
      EXPECT_EQ(m.group, 2);
      EXPECT_EQ(m.parameter, DataFile(c.file) + c.after);
    }
    // Fatal, because the loop after it fetches channels by number and indexes the counts.
    ASSERT_EQ(hostsim::ChannelCount(), c.channels);
    for (LONG ch = 1; ch <= c.channels; ++ch) EXPECT_EQ(GetChannel(ch).count, c.counts[ch - 1]) << ch;
    EXPECT_TRUE(hostsim::StoreRefusals().empty());
    // Holds too for a file refused before any progress was started, with 0 on both sides. An early
    // return that leaves the display open would break it.
    EXPECT_EQ(hostsim::Progress().starts, hostsim::Progress().ends);
    EXPECT_TRUE(hostsim::OpenMessageModules().empty());
  }
}

TEST_F(Rpc3Import, FloatingPointDataAreFourByteSinglesTakenAsTheyAre) {
  ASSERT_EQ(Import(DataFile("floating_point.rsp")), 0);
  const Channel c = GetChannel(2);
  ASSERT_EQ(c.count, 4);
  // 1.5, -2.25 and 300000 are exact in single precision, 0.001 is not, so its expected value is
  // widened from float.
  EXPECT_EQ(c.values, (std::vector<double>{1.5, -2.25, static_cast<double>(1e-3f), 3e5}));
}

TEST_F(Rpc3Import, StopRequestKeepsTheRowsRead) {
  // The break comes at the third poll, after the third block of 256: two
  // blocks of channel 1 and one of channel 2 are in.
  hostsim::SetBreakAfter(3);
  ASSERT_EQ(Import(DataFile("two_channels_three_frames.rsp")), 0);
  EXPECT_TRUE(ErrorNumbers().empty());
  ASSERT_EQ(hostsim::ChannelCount(), 3);
  EXPECT_EQ(GetChannel(2).count, 512);
  EXPECT_EQ(GetChannel(3).count, 256);
  // The time channel covers the longest data channel, 512 rows, and not the 768 announced.
  EXPECT_EQ(GetChannel(1).count, 512);
  // Room was made for all rows before the data were read. A stop lowers the count and leaves the
  // capacity.
  EXPECT_EQ(GetChannel(2).capacity, 768);
  EXPECT_EQ(hostsim::Progress().ends, 1);
}

TEST_F(Rpc3Import, ScriptCommandImportsItsArgumentOrTheFileVariable) {
  std::string path = DataFile("short_last_group.rsp");
  EXPECT_EQ(P().Command("RPC3Load", path.data()), 0);
  EXPECT_EQ(hostsim::ChannelCount(), 3);

  // Empties the store, so the channels counted at the end come from the second call.
  hostsim::Reset();
  // The second call brings no path of its own, so its three channels can only come from this
  // variable.
  P().VariableSet("RPC3File", path);
  char empty[1] = "";
  EXPECT_EQ(P().Command("RPC3Load", empty), 0);
  EXPECT_EQ(hostsim::ChannelCount(), 3);
}

TEST_F(Rpc3Import, MissingMessageModuleShowsTheInitialisationBox) {
  // With this language the message module cannot be opened. The import then gives up before it
  // loads anything, and reports through a message box because it has no module to take its texts
  // from.
  hostsim::SetLanguage(0);
  EXPECT_EQ(Import(DataFile("short_last_group.rsp")), 0);
  EXPECT_EQ(hostsim::ChannelCount(), 0);
  // Fatal, since the first box is read in the lines below.
  ASSERT_EQ(hostsim::MessageBoxes().size(), 1u);
  EXPECT_EQ(hostsim::MessageBoxes()[0].caption, "Fehler");
  EXPECT_NE(hostsim::MessageBoxes()[0].text.find("Initialisierungsfehler in rpc3filter.DLL."), std::string::npos);
  // The expected bytes are UTF-8. The literals are split because a hex escape takes in every hex
  // digit that follows, and the b and f after the escapes would be read as part of them.
  EXPECT_NE(hostsim::MessageBoxes()[0].text.find("\xC3\x9C" "berpr\xC3\xBC" "fen"), std::string::npos);
  // The mask leaves the icon bits, so the choice of buttons is not tested.
  EXPECT_EQ(hostsim::MessageBoxes()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
}

}  // namespace
}  // namespace rpc3test
