// The scaling blocks, the shift register and the distributor against
// computations of their own over generated packets.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "flowfixture.h"

namespace {

// At a rate of 100 the x step is 0.01. The tests count on a ramp that runs on from packet to
// packet: row i of channel ch, counted over the whole stream, holds i + 1000 * ch.
hostsim::SourceSpec Ramp(LONG channels, LONG values) {
  hostsim::SourceSpec s;
  s.channels = channels;
  s.values = values;
  s.rate = 100.0;
  return s;
}

class Scale : public FlowDiagram {
 protected:
  // source -> block -> sink
  int Chain(LONG type, const hostsim::SourceSpec& spec) {
    int src = diagram_->AddSource("gen", spec);
    int b = Block(type, "b");
    Connect(src, 0, b, 0);
    Connect(b, 0, Sink("out"), 0);
    return b;
  }
  // A reader of the store's channels (list items) in one packet.
  int Reader(const std::string& name, const std::vector<int>& items, LONG rows) {
    // Callers pass the length of the channels as rows, so a whole channel travels as a single
    // packet and its values can be compared as one list.
    int r = Block(5001, name);
    Choose(r, items);
    Set(r, "PkPckSz", std::to_string(rows));
    Set(r, "PkRepeatM", "4");
    return r;
  }
};

TEST_F(Scale, StraightLineAndTwoPointOverARamp) {
  struct Case {
    LONG type;
    std::vector<std::pair<const char*, const char*>> params;
    double a, b;  // expected value = a * v + b
    LONG unit;
    double offset, range;
  };
  // The expected a and b of a two-point case follow from its points: (1, 5) and (3, -1) give a =
  // (-1 - 5) / (3 - 1) = -3 and b = 5 + 3 * 1 = 8. Reversed limits differ by block: 5012 given 5
  // and -5 is expected to report offset -5 and range 10, while 5013 given 2 and -2 keeps them as
  // offset 2 and range -4.
  const Case cases[] = {
      // The source's packets are in volts (unit code 5); 117 keeps that.
      {5012, {{"PkScale1FactorV", "2"}, {"PkScale1OffsV", "1"}}, 2, 1, 5, -10, 20},
      {5012, {{"PkScale1FactorV", "-0.5"}, {"PkScaleDimV", "15"}, {"PkYMin", "5"}, {"PkYMax", "-5"}}, -0.5, 0, 9, -5, 10},
      {5013, {{"PkScale2Phys1V", "0"}, {"PkScale2Inp1V", "0"}, {"PkScale2Phys2V", "10"}, {"PkScale2Inp2V", "100"}},
       10, 0, 5, -10, 20},
      {5013,
       {{"PkScale2Phys1V", "1"}, {"PkScale2Inp1V", "5"}, {"PkScale2Phys2V", "3"}, {"PkScale2Inp2V", "-1"},
        {"PkScaleDimV", "16"}, {"PkYMax", "-2"}, {"PkYMin", "2"}},
       -3, 8, 56, 2, -4},
  };
  for (const Case& c : cases) {
    // A new diagram for each case keeps the parameters of one case from leaking into the next,
    // since a case sets just those it names.
    NewDiagram();
    int b = Chain(c.type, Ramp(2, 8));
    for (auto [name, value] : c.params) Set(b, name, value);
    hostsim::RunResult r = diagram_->Run(3);
    EXPECT_TRUE(r.violations.empty());
    const auto& s = diagram_->Sinks()[0];
    ASSERT_EQ(s.packets, 3) << c.type;
    for (LONG ch = 0; ch < 2; ++ch) {
      // Three packets of 8 values make 24 per channel. The factors and offsets are multiples of
      // one half, so each result is exact in float and plain equality is enough.
      for (size_t i = 0; i < 24; ++i) {
        const double v = static_cast<double>(i) + 1000.0 * ch;
        EXPECT_EQ(s.values[ch][i], static_cast<float>(c.a * v + c.b)) << c.type << " " << ch << " " << i;
      }
    }
    EXPECT_EQ(s.yUnit, c.unit) << c.type;
    EXPECT_EQ(s.yOffset, c.offset) << c.type;
    EXPECT_EQ(s.yRange, c.range) << c.type;
  }
}

TEST_F(Scale, PacketRangeUnitAndTheLiteralCases) {
  hostsim::AddChannel("v", "", {0, 1, -3});
  NewDiagram();
  int rd = Reader("rd", {0}, 3);
  int sl = Block(5012, "sl");
  Connect(rd, 0, sl, 0);
  int tp = Block(5013, "tp");
  Connect(sl, 0, tp, 0);
  Connect(tp, 0, Sink("out"), 0);
  Set(sl, "PkScale1FactorV", "2");
  Set(sl, "PkScale1OffsV", "1");
  Refuse(sl, "PkScaleDimV", "56");  // not a choice: ignored
  // The refused choice must leave the earlier one in place.
  EXPECT_EQ(Get(sl, "PkScaleDimV"), "1");
  // Points (0, 0) and (10, 100) after it: 1, 3, -5 become 10, 30, -50.
  Set(tp, "PkScale2Phys2V", "10");
  Set(tp, "PkScale2Inp2V", "100");
  Set(tp, "PkScaleDimV", "15");  // choice 131: degrees Celsius, code 9
  diagram_->Run(1);
  EXPECT_EQ(diagram_->Sinks()[0].values[0], (std::vector<float>{10, 30, -50}));
  EXPECT_EQ(diagram_->Sinks()[0].yUnit, 9);
  // Equal measured values: the packet stays at the input.
  Set(tp, "PkScale2Phys2V", "0");
  hostsim::RunResult r = diagram_->Run(2);
  // Block 2 is the two-point block, the third one added. With both measured values 0 there is no
  // slope to form, so both rounds must end in ACQR_NODATA.
  EXPECT_EQ(r.blocks[2].simulation, (std::map<LONG_PTR, long>{{ACQR_NODATA, 2}}));
  EXPECT_EQ(diagram_->Sinks()[0].packets, 0);
}

class MultiPoint : public Scale {
 protected:
  // The data channel and the calibration points (measured, scaled and an
  // extra channel) from the store.
  std::vector<float> Run(const std::vector<double>& data, const std::vector<double>& x, const std::vector<double>& y) {
    // Run is called several times in one test. The store has to be emptied first, because the
    // readers below pick channels by position: item 0 is the data, items 1 to 3 the calibration.
    hostsim::Reset();
    hostsim::AddChannel("data", "", data);
    hostsim::AddChannel("x", "", x);
    hostsim::AddChannel("y", "", y);
    // The 99s would show up in the results if the block used a channel beyond the first two of the
    // calibration packet.
    hostsim::AddChannel("extra", "", std::vector<double>(x.size(), 99.0));
    NewDiagram();
    int rd = Reader("rd", {0}, static_cast<LONG>(data.size()));
    int rk = Reader("rk", {1, 2, 3}, static_cast<LONG>(x.size()));
    int mp = Block(5014, "mp");
    Connect(rd, 0, mp, 0);
    Connect(rk, 0, mp, 1);
    Connect(mp, 0, Sink("out"), 0);
    // The result is kept in a member so that a test can still look at the block's return codes
    // after it has the values.
    result_ = diagram_->Run(3);
    EXPECT_TRUE(result_.violations.empty());
    const auto& s = diagram_->Sinks()[0];
    // When no packet reached the sink there is no channel 0 to index, so the caller gets an empty
    // list instead.
    return s.values.empty() ? std::vector<float>() : s.values[0];
  }
  hostsim::RunResult result_;
};

TEST_F(MultiPoint, PolylineThroughThePointsAgainstTheTable) {
  struct Case {
    const char* what;
    std::vector<double> x, y, data;
    std::vector<float> expected;
  };
  // Traced by hand: 3 lies beyond the last point, so the segment from (1, 10) to (2, 40) is
  // extended to 40 + 30 = 70. At a doubled measured value inside the table the lower point wins,
  // so 1 gives 10 and not 20. At a zero-width end segment the scaled value is held: 5 gives 30
  // behind (2, 30), and 0 gives 5 ahead of (1, 5).
  const Case cases[] = {
      {"three points, extended at both ends", {0, 1, 2}, {0, 10, 40}, {0.5, 1.5, 3, -1, 1}, {5, 25, 70, -10, 10}},
      {"equal neighbours", {0, 1, 1, 2, 3}, {0, 10, 20, 30, 50}, {1, 2, 2.5, 0.5}, {10, 30, 40, 5}},
      {"zero-width last segment", {0, 1, 2, 2}, {0, 10, 20, 30}, {2, 5, 1.5}, {30, 30, 15}},
      {"zero-width first segment", {1, 1, 2}, {5, 7, 9}, {0, 1, 1.5}, {5, 7, 8}},
      {"two points", {-1, 1}, {-100, 100}, {0, 0.5, 2}, {0, 50, 200}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.data, c.x, c.y), c.expected) << c.what;
    EXPECT_EQ(diagram_->PacketsAlive(), 0u) << c.what;
  }
}

// The value of v through the points, formed for each value as the division
// of the scaled by the measured difference of its segment, times the
// distance from the segment's lower point, plus its scaled value; the
// points in single precision as the calibration packet carries them.
float PolylineByDivision(const std::vector<double>& xs, const std::vector<double>& ys, float value) {
  std::vector<double> x, y;
  for (double p : xs) x.push_back(static_cast<float>(p));
  for (double p : ys) y.push_back(static_cast<float>(p));
  const double v = value;
  if (std::isnan(v)) return value;
  // There must be at least two points: with fewer, n - 2 wraps round and the indexing below leaves
  // the vector.
  const size_t n = x.size();
  size_t k = 0;
  // The upper end is tested first, so everything from the last but one point upwards uses the last
  // segment, also beyond its end. Values at or below the first point stay with k = 0 and extend
  // the first segment downwards.
  if (v >= x[n - 2]) {
    k = n - 2;
  } else if (v > x[0]) {
    // lower_bound finds the first point not below v. As v is above x[0] and below x[n - 2], the
    // index is at least 1 and the segment has a width. For 1 in {0, 1, 1, 2, 3} it is index 1, so
    // k = 0.
    k = static_cast<size_t>(std::lower_bound(x.begin(), x.end(), v) - x.begin()) - 1;
  }
  const double width = x[k + 1] - x[k];
  // Only the first or the last segment can get here with no width; dividing would give an infinity
  // or NaN, so the value takes the scaled value of the side it lies on.
  if (width == 0) return static_cast<float>(v >= x[k + 1] ? y[k + 1] : y[k]);
  return static_cast<float>((y[k + 1] - y[k]) / width * (v - x[k]) + y[k]);
}

TEST_F(MultiPoint, EveryResultBitAsDividingForEachValue) {
  const double inf = std::numeric_limits<double>::infinity();
  const double denormal = std::numeric_limits<float>::denorm_min();
  const double largestDenormal = std::numeric_limits<float>::min() - denormal;
  const double most = std::numeric_limits<float>::max();
  std::vector<double> data = {NAN, inf, -inf, 0.0, -0.0, denormal, -denormal, largestDenormal, -largestDenormal,
                              most, -most, 1e-30, -1e-30};
  for (int i = -40; i <= 40; ++i) data.push_back(i / 7.0);
  // These two values belong to the last three cases, whose results lie next to a rounding boundary
  // at -19 or -0.3.
  data.insert(data.end(), {-19, -0.3});
  struct Case {
    const char* what;
    std::vector<double> x, y;
  };
  const Case cases[] = {
      {"uneven segments", {-1, 0, 0.3, 0.7, 0.7, 2, 1e30}, {3, -0.1, 2.2, 1.0 / 3, 5, 7, -1e30}},
      {"points near zero", {-0.0, denormal, 1e-38, 0.1}, {1, -1, 0.3, 1.0 / 3}},
      {"steep and flat", {-3, -2.9, 1.1, 5}, {-1e20, 1e20, 1e20, 0.7}},
      {"two points", {-2.5, 1.3}, {0.1, -0.7}},
      // Results next to a boundary of single-precision rounding: a slope one
      // unit off in double precision, or the product and the sum fused,
      // rounds them the other way.
      {"3.40000343 at -19", {-5.5, 0.2}, {-32.6, -47.8}},
      {"-0.500001073 at -0.3", {-2.1, 1.5}, {-33.8, 32.8}},
      {"8.02499962 at -0.3, beyond the last point", {-9.8, -2.2}, {65.9, 19.6}},
  };
  for (const Case& c : cases) {
    const std::vector<float> got = Run(data, c.x, c.y);
    ASSERT_EQ(got.size(), data.size()) << c.what;
    for (size_t i = 0; i < data.size(); ++i) {
      // The input is narrowed to float first because the packet carries it that way; -0.3 as a
      // double would be a different number.
      const float want = PolylineByDivision(c.x, c.y, static_cast<float>(data[i]));
      // Comparing bits tells -0 from 0 and lets a NaN match itself, neither of which == would do.
      EXPECT_EQ(std::bit_cast<uint32_t>(got[i]), std::bit_cast<uint32_t>(want))
          << c.what << ": " << data[i] << " gives " << got[i] << ", not " << want;
    }
  }
}

TEST_F(MultiPoint, UnusablePointsPassNothing) {
  struct Case {
    const char* what;
    std::vector<double> x, y;
  };
  const Case cases[] = {
      {"decreasing", {0, 2, 1}, {0, 1, 2}},
      {"one point", {1}, {5}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Run({1, 2, 3}, c.x, c.y).empty()) << c.what;
    // The map is keyed by return code, so count(0) says that code 0 occurred at all, not in how
    // many rounds.
    EXPECT_EQ(result_.blocks[2].simulation.count(0), 1u) << c.what;
    EXPECT_EQ(diagram_->PacketsAlive(), 1u) << c.what;  // the data packet waits at "E"
  }
}

TEST_F(Scale, ShiftRegisterWindowsAgainstTheStream) {
  struct Case {
    const char* what;
    LONG channels, values;
    std::vector<std::pair<const char*, const char*>> params;
    long window, hop;  // samples per channel
  };
  // Without PkChangeSz the window is the input packet's length. In mode 102 the offset is a
  // percentage of the window: 50 of 200 rows is a hop of 100. The hop is held between one sample
  // and the whole window, so 2000 becomes 100 and 0.25 becomes 1.
  const Case cases[] = {
      {"1024 by 512 values", 1, 1000, {{"PkChangeSz", "1"}, {"PkPckSz", "1024"}, {"PkPckOffset", "512"}}, 1024, 512},
      {"two channels, 256 by 128", 2, 100, {{"PkChangeSz", "1"}, {"PkPckSz", "256"}, {"PkPckOffset", "128"}}, 256, 128},
      {"50 percent of two channels", 2, 200, {{"PkOffsetInMd", "102"}, {"PkPckOffset", "50"}}, 200, 100},
      {"150 percent is 100", 1, 100, {{"PkOffsetInMd", "102"}, {"PkPckOffset", "150"}}, 100, 100},
      {"hop beyond the window", 1, 100, {{"PkPckOffset", "2000"}}, 100, 100},
      {"hop below one sample", 3, 10, {{"PkPckOffset", "0.25"}}, 10, 1},
  };
  for (const Case& c : cases) {
    NewDiagram();
    int b = Chain(5015, Ramp(c.channels, c.values));
    for (auto [name, value] : c.params) Set(b, name, value);
    hostsim::RunResult r = diagram_->Run(12);
    EXPECT_TRUE(r.violations.empty()) << c.what;
    const auto& s = diagram_->Sinks()[0];
    // With no packets the loops below would pass without comparing anything.
    ASSERT_GT(s.packets, 0) << c.what;
    EXPECT_EQ(s.valuesPerChannel, s.packets * c.window) << c.what;
    EXPECT_DOUBLE_EQ(s.xDelta, 0.01) << c.what;
    for (long k = 0; k < s.packets; ++k) EXPECT_NEAR(s.xStarts[static_cast<size_t>(k)], 0.01 * k * c.hop, 1e-9) << c.what;
    for (long k = 0; k < s.packets; ++k) {
      for (LONG ch = 0; ch < c.channels; ++ch) {
        for (long i = 0; i < c.window; i += 7) {
          // Window k starts k hops into the stream. With a window of 1024 and a hop of 512, packet
          // 1 must begin at 512 and so repeat the second half of packet 0.
          EXPECT_EQ(s.values[ch][k * c.window + i], static_cast<float>(k * c.hop + i + 1000 * ch))
              << c.what << " packet " << k << " channel " << ch << " row " << i;
        }
      }
    }
  }
}

TEST_F(Scale, DistributorFixedListAndControlPackets) {
  std::vector<std::vector<double>> ch(4);
  for (int c = 0; c < 4; ++c) {
    // Tens name the channel and units the row: channel 2, counted from 1, holds 20 to 23, which
    // makes a wrong order visible.
    for (int i = 0; i < 4; ++i) ch[static_cast<size_t>(c)].push_back(10 * (c + 1) + i);
    hostsim::AddChannel("c" + std::to_string(c), "", ch[static_cast<size_t>(c)]);
  }
  hostsim::AddChannel("control", "", {0.5, 2.7, 3.99999, 5});
  NewDiagram();
  int rd = Reader("rd", {0, 1, 2}, 4);
  int dist = Block(5003, "dist");
  Connect(rd, 0, dist, 0);
  int whole = Sink("whole");
  int part = Sink("part");
  Connect(dist, 0, whole, 0);
  Connect(dist, 1, part, 0);
  Edit(dist, [](winplat::DialogSession& s) {
    s.setText(1402, "2,1,3-5");
    s.ok();
  });
  hostsim::RunResult r = diagram_->Run(1);
  EXPECT_TRUE(r.violations.empty());
  const auto& p = diagram_->Sinks()[1];
  ASSERT_EQ(p.values.size(), 3u);  // 4 and 5 are beyond the packet
  // The output follows the order of the list, not that of the packet, so channel 2 comes before
  // channel 1.
  EXPECT_EQ(p.values[0], (std::vector<float>{20, 21, 22, 23}));
  EXPECT_EQ(p.values[1], (std::vector<float>{10, 11, 12, 13}));
  EXPECT_EQ(p.values[2], (std::vector<float>{30, 31, 32, 33}));
  EXPECT_EQ(diagram_->Sinks()[0].values.size(), 3u);
  // The list stays shortened.
  Edit(dist, [](winplat::DialogSession& s) {
    // The run itself cut 3-5 down to 3, the last channel the packet had, and the dialog shows the
    // stored result.
    EXPECT_EQ(s.text(1402), "2,1,3");
    s.cancel();
  });

  // Control mode: the control values truncated (2.7 names channel 2,
  // 3.99999 channel 3); 0.5 (truncated to no channel) and 5 (beyond the 4
  // channels) dropped.
  NewDiagram();
  // The store still holds the channels added above: items 0 to 3 are the data and item 4 the
  // control values.
  int rd2 = Reader("rd", {0, 1, 2, 3}, 4);
  int rc = Reader("rc", {4}, 4);
  int d2 = Block(5003, "dist");
  Edit(d2, [](winplat::DialogSession& s) {
    // Control mode takes the channel numbers from the second input, so the list field must be
    // disabled.
    s.click(1401);
    EXPECT_FALSE(s.isEnabled(1402));
    s.ok();
  });
  // Inputs stand before the semicolon and outputs behind it; the control reader is connected to
  // the second input, S.
  EXPECT_EQ(diagram_->PortText(d2), "E,S,;E,A,");
  Connect(rd2, 0, d2, 0);
  Connect(rc, 0, d2, 1);
  Connect(d2, 0, Sink("w"), 0);
  Connect(d2, 1, Sink("p"), 0);
  r = diagram_->Run(1);
  EXPECT_TRUE(r.violations.empty());
  ASSERT_EQ(diagram_->Sinks()[1].values.size(), 2u);
  EXPECT_EQ(diagram_->Sinks()[1].values[0], (std::vector<float>{20, 21, 22, 23}));
  EXPECT_EQ(diagram_->Sinks()[1].values[1], (std::vector<float>{30, 31, 32, 33}));
  EXPECT_EQ(diagram_->PacketsAlive(), 0u);
}

TEST_F(Scale, DistributorListTextsAndTheirErrors) {
  struct Case {
    const char* text;
    const char* shown;    // after OK and opening again; empty when refused
    const char* message;  // the refusal
  };
  // Runs of three or more neighbours are joined, rising or falling, while the pair 5,6 stays as it
  // is. A point counts as a comma and spaces vanish. In the refusals the position counts from 1,
  // the offending character stands between the arrows with up to five characters on either side,
  // and a comma is added behind the text.
  const Case cases[] = {
      {"1,2,3,5,6,9,8,7", "1-3,5,6,9-7", nullptr},
      {"3-1", "3-1", nullptr},
      {"1 . 2", "1,2", nullptr},
      {"", "", nullptr},
      {"0,1", nullptr, "Fehlerhafte Eingabe an Position 1: \n...>>0<<,1,"},
      {"1,,2", nullptr, "Fehlerhafte Eingabe an Position 3: \n...1,>>,<<2,"},
      {"1-2-3", nullptr, "Fehlerhafte Eingabe an Position 4: \n...1-2>>-<<3,"},
      {"x", nullptr, "Fehlerhafte Eingabe an Position 1: \n...>>x<<,"},
      {"12345,7-,9", nullptr, "Fehlerhafte Eingabe an Position 9: \n...45,7->>,<<9,"},
      {"1-99999", nullptr, "Fehlerhafte Eingabe an Position 3: \n...1->>9<<9999,"},
  };
  for (const Case& c : cases) {
    NewDiagram();
    int d = Block(5003, "dist");
    Edit(d, [&c](winplat::DialogSession& s) {
      s.setText(1402, c.text);
      s.ok();
      if (c.message != nullptr) {
        // A refused OK leaves the dialog open with one notice, so it has to be cancelled here.
        EXPECT_TRUE(s.isOpen()) << c.text;
        ASSERT_EQ(s.notices().size(), 1u) << c.text;
        EXPECT_EQ(s.notices()[0].text, c.message) << c.text;
        EXPECT_EQ(s.notices()[0].caption, "Eingabefehler");
        s.cancel();
      }
    });
    // A null shown text marks a refused case, which has no stored text to read back.
    if (c.shown == nullptr) continue;
    // Opening the dialog again reads the text as the block rebuilt it, not as it was typed.
    Edit(d, [&c](winplat::DialogSession& s) {
      EXPECT_EQ(s.text(1402), c.shown) << c.text;
      s.cancel();
    });
  }
}

}  // namespace
