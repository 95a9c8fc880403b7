// The export through the loaded plug-in: golden bytes, the round trip,
// the edge cases of the layout, and every refusal leaving the user's file
// as it was.
#include <gtest/gtest.h>

#include <winplat/hooks.h>

#include <cmath>
#include <cstring>

#include "rpc3fixture.h"

namespace rpc3test {
namespace {

// Fills the simulated host's channel store, exports it through the plug-in and examines the bytes
// of the written file. Header checks split the file into keyword and value records and look values
// up by keyword; data checks read 16-bit words at computed offsets. RPC3TimeType "1" takes the
// time from a channel, "2" from the increment in RPC3TimeInc. Export answers 0 even when it
// refuses, so success or failure has to be read from the error numbers and the file itself.
class Rpc3Export : public PluginTest {
 protected:
  // The fixed time ends up in the DATE record as "10:08:27 26-DEC-2026"; without it the golden
  // bytes would differ on every run.
  void SetUp() override {
    PluginTest::SetUp();
    winplat::FixLocalTime(2026, 12, 26, 10, 8, 27);
  }
  // The time source is shared by the whole process, so the fixed one is removed before the base
  // class cleans up.
  void TearDown() override {
    winplat::SetLocalTimeSource(nullptr);
    PluginTest::TearDown();
  }
};

// One header record without the NUL padding of its two fields.
struct Rec {
  std::string keyword;
  std::string value;
};

// Walks the file in steps of 128 bytes up to the first record that starts with a NUL, or to the
// last whole record; it does not consult NUM_HEADER_BLOCKS. strnlen keeps a field that fills its
// 32 or 96 bytes from running into the next one.
std::vector<Rec> HeaderRecords(const std::vector<char>& bytes) {
  std::vector<Rec> out;
  for (size_t at = 0; at + 128 <= bytes.size(); at += 128) {
    const char* r = bytes.data() + at;
    if (r[0] == '\0') break;
    out.push_back({std::string(r, strnlen(r, 32)), std::string(r + 32, strnlen(r + 32, 96))});
  }
  return out;
}

std::string Value(const std::vector<Rec>& recs, const std::string& keyword) {
  for (const Rec& r : recs)
    if (r.keyword == keyword) return r.value;
  return "<none>";
}

// Copies the two bytes because the offset need not be aligned for an int16_t. The caller keeps
// offset + 2 within the vector.
int16_t Word(const std::vector<char>& bytes, size_t offset) {
  int16_t v;
  std::memcpy(&v, bytes.data() + offset, 2);
  return v;
}

// Each value is computed from its index, not summed, so rounding does not build up: Ramp(700, -3,
// 10.0 / 699) ends at 7 up to the last bits.
std::vector<double> Ramp(int n, double start, double step) {
  std::vector<double> v(n);
  for (int i = 0; i < n; ++i) v[i] = start + i * step;
  return v;
}

// The store of the golden file (see tests/data/make_fixtures.py).
void GoldenStore() {
  // The lengths differ on purpose for the layout: 300 rows need two blocks of 256, and the 10 of
  // the last channel leave the rest to padding.
  std::vector<double> time(300), force(300), acc(10);
  for (int i = 0; i < 300; ++i) {
    time[i] = i * 0.01;
    // i % 37 runs from 0 to 36, so the values go from -3 to 6 in steps of 0.25 and repeat.
    force[i] = (i % 37 - 12) * 0.25;
  }
  for (int i = 0; i < 10; ++i) acc[i] = i * 0.5 - 2;
  hostsim::AddChannel("Zeit", "s", time);
  hostsim::AddChannel("Force left", "kN", force);
  hostsim::AddChannel("Acc", "m/s^2", acc);
}

TEST_F(Rpc3Export, WritesTheGoldenBytes) {
  GoldenStore();
  const std::string out = Temp("golden.rsp");
  EXPECT_EQ(Export(out), 0);
  EXPECT_TRUE(ErrorNumbers().empty());
  const std::vector<char> written = ReadBytes(out);
  const std::vector<char> golden = ReadBytes(DataFile("export_golden.rsp"));
  // The sizes must agree before the loop indexes both vectors. Stopping at the first difference
  // names the one byte that matters instead of thousands that follow from it.
  ASSERT_EQ(written.size(), golden.size());
  for (size_t i = 0; i < golden.size(); ++i) ASSERT_EQ(written[i], golden[i]) << "first difference at byte " << i;
  // Nothing else is left beside the target.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp_), std::filesystem::directory_iterator()), 1);
  const hostsim::ProgressState& progress = hostsim::Progress();
  EXPECT_EQ(progress.starts, 1);
  EXPECT_EQ(progress.ends, 1);
  // 300 rows make two groups, each with one block for each of the two channels besides the time:
  // four blocks, hence steps of 25.
  EXPECT_EQ(progress.values, (std::vector<LONG>{0, 25, 50, 75, 100}));
}

TEST_F(Rpc3Export, RoundTripWithinOneStepOfTheScale) {
  // Limits from the values: -3 .. 7, gaps written as 0.
  std::vector<double> a = Ramp(700, -3, 10.0 / 699);
  std::vector<double> b = Ramp(400, 100, 0.125);
  // A gap has no 16-bit form of its own, so after the round trip it can't be told from a real 0.
  b[5] = hostsim::kNoValue;
  hostsim::AddChannel("Force left", "kN", a);
  hostsim::AddChannel("Speed", "km/h", b);
  P().VariableSet("RPC3TimeType", "2");
  P().VariableSet("RPC3TimeInc", "0.002");
  const std::string out = Temp("roundtrip.rsp");
  ASSERT_EQ(Export(out), 0);
  ASSERT_TRUE(ErrorNumbers().empty());

  // Empties the store, so whatever is found below can only come from the file. The originals live
  // on in a and b.
  hostsim::Reset();
  ASSERT_EQ(Import(out), 0);
  ASSERT_TRUE(ErrorNumbers().empty());
  // The generated time channel comes first, then the two file channels in the order of the export.
  ASSERT_EQ(hostsim::ChannelCount(), 3);
  const hostsim::Channel time = hostsim::GetChannel(1);
  // FRAMES = ceil(700 / 256) = 3: every channel comes back with 768 rows.
  ASSERT_EQ(time.count, 768);
  EXPECT_NEAR(time.values[1], 0.002, 1e-15);
  const hostsim::Channel ra = hostsim::GetChannel(2), rb = hostsim::GetChannel(3);
  EXPECT_EQ(ra.name, "Force left");
  EXPECT_STREQ(ra.header.szUnit, "kN");
  EXPECT_EQ(rb.name, "Speed");
  // One step is the largest magnitude divided by 32767: 7 / 32767 is about 0.00021, and 149.875 /
  // 32767 about 0.0046. The tolerance is a whole step, not half of one, because the export cuts
  // off the fraction instead of rounding.
  const double stepA = 7.0 / 32767, stepB = b[399] / 32767;
  for (int i = 0; i < 700; ++i) ASSERT_NEAR(ra.values[i], a[i], stepA) << i;
  // Padding is stored as the integer 0, which any scale leaves at exactly 0, so no tolerance is
  // needed.
  for (int i = 700; i < 768; ++i) ASSERT_EQ(ra.values[i], 0.0) << i;
  for (int i = 0; i < 400; ++i) {
    if (i == 5) {
      EXPECT_EQ(rb.values[i], 0.0);  // the gap
      continue;
    }
    ASSERT_NEAR(rb.values[i], b[i], stepB) << i;
  }
}

TEST_F(Rpc3Export, ChannelsWithoutValuesAreLeftOutAndShortOnesPadded) {
  // 1000, 600 and 0 values, no time channel: CHANNELS 2, FRAMES 4,
  // NUM_HEADER_BLOCKS 7 (2048 + 1536 = 3584 bytes).
  hostsim::AddChannel("a", "V", Ramp(1000, 1, 1));
  // All values are negative, so the scale has to come from the magnitude of the lower limit, 600,
  // and not from the upper limit.
  hostsim::AddChannel("b with blank", "m s", Ramp(600, -1, -1));
  hostsim::AddChannel("empty", "", {});
  P().VariableSet("RPC3TimeType", "2");
  P().VariableSet("RPC3TimeInc", "0.5");
  const std::string out = Temp("three.rsp");
  ASSERT_EQ(Export(out), 0);
  ASSERT_TRUE(ErrorNumbers().empty());
  const std::vector<char> bytes = ReadBytes(out);
  const std::vector<Rec> recs = HeaderRecords(bytes);
  EXPECT_EQ(Value(recs, "CHANNELS"), "2");
  EXPECT_EQ(Value(recs, "FRAMES"), "4");
  EXPECT_EQ(Value(recs, "NUM_HEADER_BLOCKS"), "7");
  EXPECT_EQ(Value(recs, "NUM_PARAMS"), "28");
  EXPECT_EQ(Value(recs, "DELTA_T"), "       0.5");
  EXPECT_EQ(Value(recs, "DESC.CHAN_2"), "\"b with blank\"");
  EXPECT_EQ(Value(recs, "UNITS.CHAN_2"), "\"m s\"");
  // The channel without values gets no records and does not count in CHANNELS.
  EXPECT_EQ(Value(recs, "DESC.CHAN_3"), "<none>");
  EXPECT_EQ(Value(recs, "DATE"), "10:08:27 26-DEC-2026");
  EXPECT_EQ(Value(recs, "DATA_TYPE"), "<none>");
  // The header takes 7 blocks of 512 bytes; the data are 4 groups with one block for each of the 2
  // channels, a block being 256 values of 2 bytes.
  ASSERT_EQ(bytes.size(), 7u * 512 + 4 * 2 * 512);
  // Channel 2 (block 1 of each group): rows 601.. are zero; row 600 is -600.
  const size_t data = 7 * 512;
  const double factor2 = 32767.0 / 600;
  // Groups count from 0 here, so group 2 starts with row 2 * 256 + 1 = 513. Its second block is
  // block 2 * 2 + 1 = 5 of the data, 2560 bytes after their start.
  const size_t block3ch2 = data + (2 * 2 + 1) * 512;  // group 2, channel 2: rows 513..768
  // Computed like the export instead of written as -32767: the product may fall just short of it
  // in floating point, and truncation would then give -32766.
  EXPECT_EQ(Word(bytes, block3ch2 + (600 - 513) * 2), static_cast<int16_t>(std::trunc(-600 * factor2)));
  for (int r = 601; r <= 768; ++r) ASSERT_EQ(Word(bytes, block3ch2 + (r - 513) * 2), 0) << r;
  // The last group holds rows 769 to 1024, all beyond the 600 values of this channel, yet its
  // block is still written in full.
  const size_t block4ch2 = data + (3 * 2 + 1) * 512;
  for (int k = 0; k < 256; ++k) ASSERT_EQ(Word(bytes, block4ch2 + k * 2), 0);
  // Channel 1, row 1000 (the largest value) is 32767.
  const size_t block4ch1 = data + (3 * 2) * 512;
  // Row 1000 is entry 231 of its block. Its magnitude sets the scale, so it reaches the end of the
  // 16-bit range.
  EXPECT_EQ(Word(bytes, block4ch1 + (1000 - 769) * 2), 32767);
}

TEST_F(Rpc3Export, LimitsGiveTheScaleFactor) {
  // Limits -5 and 10: factor 3276.7, SCALE 1 / 3276.7; 10 -> 32767, -5 -> -16383.
  hostsim::AddChannel("x", "N", {-5, 10, 0, 2.5});
  P().VariableSet("RPC3TimeType", "2");
  const std::string out = Temp("limits.rsp");
  ASSERT_EQ(Export(out), 0);
  const std::vector<char> bytes = ReadBytes(out);
  const std::vector<Rec> recs = HeaderRecords(bytes);
  EXPECT_EQ(Value(recs, "LOWER_LIMIT.CHAN_1"), "-5.000000e+00");
  EXPECT_EQ(Value(recs, "UPPER_LIMIT.CHAN_1"), "1.000000e+01");
  EXPECT_EQ(Value(recs, "SCALE.CHAN_1"), "3.051851e-04");
  EXPECT_EQ(Value(recs, "MAP.CHAN_1"), "1");
  // 16 records for the file and 6 for the channel are 22 * 128 = 2816 bytes, or 5.5 blocks; the
  // header is filled up to 6.
  const size_t data = 6 * 512;
  EXPECT_EQ(Word(bytes, data + 0), -16383);
  EXPECT_EQ(Word(bytes, data + 2), 32767);
  EXPECT_EQ(Word(bytes, data + 4), 0);
  // 2.5 * 3276.7 is 8191.75. Truncation gives 8191 where rounding would give 8192, so this value
  // pins down the conversion.
  EXPECT_EQ(Word(bytes, data + 6), 8191);
}

// Without a single real value there is no minimum or maximum to scale by. The limits -1 and 1 give
// the factor 32767 and so SCALE 1 / 32767, which avoids a division by zero.
TEST_F(Rpc3Export, AChannelOfGapsOnlyTakesTheLimitsMinusOneAndOne) {
  hostsim::AddChannel("x", "N", {1, 2});
  hostsim::AddChannel("g", "N", {hostsim::kNoValue, hostsim::kNoValue});
  P().VariableSet("RPC3TimeType", "2");
  const std::string out = Temp("gaps.rsp");
  ASSERT_EQ(Export(out), 0);
  const std::vector<Rec> recs = HeaderRecords(ReadBytes(out));
  EXPECT_EQ(Value(recs, "LOWER_LIMIT.CHAN_2"), "-1.000000e+00");
  EXPECT_EQ(Value(recs, "UPPER_LIMIT.CHAN_2"), "1.000000e+00");
  EXPECT_EQ(Value(recs, "SCALE.CHAN_2"), "3.051851e-05");
}

TEST_F(Rpc3Export, LongNameIsCutSoTheRecordStaysIntact) {
  // 131 characters, more than the 96 bytes of the value field even before the quotes are added.
  const std::string name = std::string(70, 'n') + " " + std::string(60, 'm');
  hostsim::AddChannel(name, "V", {1, 2});
  P().VariableSet("RPC3TimeType", "2");
  const std::string out = Temp("long.rsp");
  ASSERT_EQ(Export(out), 0);
  const std::vector<char> bytes = ReadBytes(out);
  const std::vector<Rec> recs = HeaderRecords(bytes);
  const std::string desc = Value(recs, "DESC.CHAN_1");
  // At most 95 characters leave room for the closing NUL, and the cut must fall inside the quotes
  // so that both survive.
  EXPECT_LE(desc.size(), 95u);
  EXPECT_EQ(desc.front(), '"');
  EXPECT_EQ(desc.back(), '"');
  // The next record starts where it should.
  EXPECT_EQ(recs[17].keyword, "UNITS.CHAN_1");
  EXPECT_EQ(bytes[16 * 128 + 127], '\0');
}

// ---------------------------------------------------------------------------
// Refusals: a numbered message, and the file the user had is untouched.

struct Refusal {
  // Also names the target file, so it must be unique among the cases and valid as a file name.
  const char* name;
  // Runs after the store is reset and the time channel is set to channel 1, so a case only changes
  // what it needs to differ.
  std::function<void(hostsim::Plugin&)> setup;
  LONG message;
};

TEST_F(Rpc3Export, RefusalsLeaveTheExistingFileAsItWas) {
  const Refusal cases[] = {
      {"time_channel_not_from_zero",
       [](hostsim::Plugin&) {
         hostsim::AddChannel("t", "s", Ramp(10, 0.001, 0.001));
         hostsim::AddChannel("v", "V", Ramp(10, 0, 1));
       },
       9},
      {"time_channel_not_monotonic",
       [](hostsim::Plugin&) {
         // Starts at 0, so only the step back from 1 to 0.5 can cause the refusal.
         hostsim::AddChannel("t", "s", {0, 1, 0.5, 2});
         hostsim::AddChannel("v", "V", Ramp(4, 0, 1));
       },
       10},
      {"time_channel_falling",
       [](hostsim::Plugin&) {
         // Steadily falling values are evenly spaced but still refused, with the same number as a
         // single step back.
         hostsim::AddChannel("t", "s", {0, -1, -2, -3});
         hostsim::AddChannel("v", "V", Ramp(4, 0, 1));
       },
       10},
      {"time_channel_missing",
       [](hostsim::Plugin& p) {
         // Only one channel exists, so number 5 points at nothing.
         hostsim::AddChannel("v", "V", Ramp(4, 0, 1));
         p.VariableSet("RPC3ChannelNo", "5");
       },
       9},
      {"time_channel_with_one_value",
       [](hostsim::Plugin&) {
         // A single value starts at 0 but gives no increment.
         hostsim::AddChannel("t", "s", {0});
         hostsim::AddChannel("v", "V", Ramp(4, 0, 1));
       },
       9},
      {"no_channel_with_values",
       [](hostsim::Plugin& p) {
         // Type "2" leaves the time channel out of it, so the missing values are the only reason
         // to refuse.
         hostsim::AddChannel("empty", "V", {});
         p.VariableSet("RPC3TimeType", "2");
       },
       12},
      {"only_the_time_channel", [](hostsim::Plugin&) { hostsim::AddChannel("t", "s", {0, 1, 2}); }, 12},
      {"too_many_channels",
       [](hostsim::Plugin& p) {
         // With type "2" no channel serves as time, so all 1029 count as channels to be written.
         for (int i = 0; i < 1029; ++i) hostsim::AddChannel("c" + std::to_string(i), "", {1, 2});
         p.VariableSet("RPC3TimeType", "2");
       },
       11},
  };
  const std::vector<char> precious = {'k', 'e', 'e', 'p'};
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the previous case's channels and messages, so the exact comparison of error numbers
    // below sees this case alone.
    hostsim::Reset();
    P().VariableSet("RPC3TimeType", "1");
    P().VariableSet("RPC3ChannelNo", "1");
    c.setup(P());
    const std::string out = Temp(std::string(c.name) + ".rsp");
    WriteBytes(out, precious);
    // The target exists, so the export may ask. With yes as the answer it is the refusal, and not
    // the user, that keeps the file.
    hostsim::PushMessageBoxAnswer(IDYES);  // overwrite: yes
    EXPECT_EQ(Export(out), 0);
    EXPECT_EQ(ErrorNumbers(), std::vector<LONG>{c.message});
    EXPECT_EQ(ReadBytes(out), precious);
    EXPECT_EQ(hostsim::Progress().starts, 0);
    // Each early exit must also have closed the message module it opened.
    EXPECT_TRUE(hostsim::OpenMessageModules().empty());
  }
  // Only the files the cases wrote themselves.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp_), std::filesystem::directory_iterator()),
            static_cast<long>(std::size(cases)));
}

TEST_F(Rpc3Export, TargetThatCannotBeCreatedGivesMessage3) {
  hostsim::AddChannel("v", "V", {1, 2});
  P().VariableSet("RPC3TimeType", "2");
  // The folder does not exist, so the file cannot be created; the export must not create the
  // folder either.
  const std::string out = Temp("no_such_folder/x.rsp");
  EXPECT_EQ(Export(out), 0);
  EXPECT_EQ(ErrorNumbers(), std::vector<LONG>{3});
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(Rpc3Export, OverwriteQuestionUnlessSilent) {
  hostsim::AddChannel("v", "V", {1, 2});
  P().VariableSet("RPC3TimeType", "2");
  const std::string out = Temp("exists.rsp");
  const std::vector<char> precious = {'o', 'l', 'd'};

  struct Case {
    const char* name;
    bool silent;
    int answer;  // 0: no box expected
    bool overwritten;
  } cases[] = {
      {"answer_no_keeps_the_file", false, IDNO, false},
      {"answer_yes_overwrites", false, IDYES, true},
      {"silent_overwrites_without_asking", true, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each case, since an earlier one may have replaced the content.
    WriteBytes(out, precious);
    hostsim::SetSilentMode(c.silent);
    // The records of boxes pile up over the cases, so only the growth since this point counts.
    size_t boxes = hostsim::MessageBoxes().size();
    if (c.answer != 0) hostsim::PushMessageBoxAnswer(c.answer);
    EXPECT_EQ(Export(out), 0);
    if (c.answer != 0) {
      ASSERT_EQ(hostsim::MessageBoxes().size(), boxes + 1);
      const hostsim::MessageBoxRecord& box = hostsim::MessageBoxes().back();
      EXPECT_EQ(box.caption, "RPC3 Export");
      // The literal is split after the two UTF-8 bytes because a hex escape takes in every hex
      // digit that follows, and the "be" of the next word would become part of it.
      EXPECT_EQ(box.text, "Der Datensatz existiert schon. \xC3\x9C" "berschreiben?");
      EXPECT_EQ(box.type & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
    } else {
      EXPECT_EQ(hostsim::MessageBoxes().size(), boxes);
    }
    EXPECT_EQ(ReadBytes(out) != precious, c.overwritten);
    // An answer of no is a choice and not an error, so no message is reported in that case either.
    EXPECT_TRUE(ErrorNumbers().empty());
  }
  // Silent mode belongs to the simulated host and is not tied to this test, so it is switched off
  // again.
  hostsim::SetSilentMode(false);
}

TEST_F(Rpc3Export, MissingMessageModuleShowsTheBoxUnlessSilent) {
  hostsim::AddChannel("v", "V", {1, 2});
  hostsim::SetLanguage(0);
  EXPECT_EQ(Export(Temp("x.rsp")), 0);
  EXPECT_EQ(hostsim::MessageBoxes().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(Temp("x.rsp")));
  hostsim::SetSilentMode(true);
  EXPECT_EQ(Export(Temp("x.rsp")), 0);
  // Still the one box of the first export: in silent mode the missing module is passed over
  // without a box.
  EXPECT_EQ(hostsim::MessageBoxes().size(), 1u);
}

}  // namespace
}  // namespace rpc3test
