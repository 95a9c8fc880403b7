// The ncodeimport plug-in through the stand-in host's loader: its callback
// answers, and generated files of each kind imported into the host store,
// compared with the bytes written; damaged files end with a diagnostic and
// never write past a channel.
#include <kelframe/frame.h>
#include <gtest/gtest.h>
#include <hostsim/testdirs.h>
#include <host/hostdata.h>
#include <hostsim/host.h>
#include <hostsim/loader.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ncodefile.h"

namespace fs = std::filesystem;

namespace {

// Fields of packed records, taken by value so that no reference binds to
// an unaligned member.
template <typename T>
T Val(T v) {
  return v;
}

using hostsim::testdirs::BinDir;

// The plug-in is loaded once and shared by the tests of this suite, while the host's store is
// reset and a fresh directory made for each test. A test writes a file, imports it through Load
// and then examines the channels, diagnostics and message boxes the host has recorded.
class NcodeImport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    plugin_ = hostsim::Plugin::Load(BinDir() + "/ncodeimport.so", &error);
    ASSERT_NE(plugin_, nullptr) << error;
  }
  static void TearDownTestSuite() { plugin_.reset(); }

  void SetUp() override {
    // A fatal failure here keeps the test body from running, so the tests and helpers can use
    // plugin_ without checking it.
    ASSERT_NE(plugin_, nullptr);
    hostsim::Reset();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
      // Names of parameterised tests contain slashes, which would split the directory name into
      // several path levels.
      if (c == '/') c = '_';
    }
    dir_ = hostsim::testdirs::UniqueTempDir("ncodeimport_" + name);
  }
  void TearDown() override {
    // The overload with an error code does not throw, so a failed clean-up does not turn into a
    // test failure.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string PathOf(const std::string& fileName) const { return (dir_ / fileName).string(); }
  std::string Write(const std::string& fileName, const std::vector<uint8_t>& bytes) const {
    std::string path = PathOf(fileName);
    WriteBytes(path, bytes);
    return path;
  }
  std::string Write(const std::string& fileName, const NcodeFileSpec& spec) const {
    return Write(fileName, NcodeFileBytes(spec));
  }
  // The result is 0 for refused files too, so it says nothing about success; tests have to look at
  // the channels and the diagnostics.
  static LONG Load(const std::string& path) { return plugin_->FileFct(eKelFILELOAD, path); }

  // Every diagnostic of the plug-in, one after another.
  static std::string Diagnostics() {
    std::string all;
    for (const std::string& line : hostsim::DebugOutput()) all += line;
    return all;
  }
  // Searching the joined text also finds a message that reached the debugger output in several
  // pieces.
  static bool Logged(const std::string& text) { return Diagnostics().find(text) != std::string::npos; }

  static std::string Comment(const hostsim::Channel& c) {
    auto it = c.properties.find({ePropChnComment, 0});
    return it == c.properties.end() ? std::string("<none>") : it->second.text;
  }

  // The closing blocks every channel gets: value count, data-type block
  // {29, 1, 8, 1}, cleared reserved header fields, the characteristic
  // values worked out by the host over the stored values.
  static void ExpectClosedChannel(const hostsim::Channel& c, LONG capacity, LONG count, const std::string& comment) {
    // Capacity and count are separate because a file that ends within a row leaves some channels
    // with fewer values than rows. The trace names the channel in each failure, which matters in
    // tests that check dozens of them.
    SCOPED_TRACE("channel " + std::to_string(c.number) + " " + c.name);
    EXPECT_EQ(c.capacity, capacity);
    EXPECT_EQ(c.count, count);
    EXPECT_EQ(Comment(c), comment);
    // The comparison macros take their arguments by reference, hence the copy through Val for the
    // packed fields.
    EXPECT_EQ(Val(c.dataType.lSize), 29);
    EXPECT_EQ(Val(c.dataType.lKind), 1);
    EXPECT_EQ(Val(c.dataType.lReserved8), 8);
    EXPECT_EQ(Val(c.dataType.lReserved12), 1);
    for (BYTE b : c.dataType.ab16) EXPECT_EQ(b, 0);
    EXPECT_EQ(Val(c.header.lDateFlag), 0);
    EXPECT_EQ(Val(c.header.lReserved115), 0);
    EXPECT_EQ(Val(c.header.lReserved119), 0);
    EXPECT_EQ(Val(c.header.lReserved123), 0);
    // An empty channel has no first value to start the search from, and no range to compare.
    if (count > 0) {
      double lo = c.values[0], hi = c.values[0];
      for (LONG i = 0; i < count; ++i) {
        lo = std::min(lo, c.values[static_cast<size_t>(i)]);
        hi = std::max(hi, c.values[static_cast<size_t>(i)]);
      }
      EXPECT_EQ(c.range.dMin, lo);
      EXPECT_EQ(c.range.dMax, hi);
    }
  }

  // Reports each call the host's store rejected, such as one with a row outside the channel.
  // Comparing the stored values alone would not reveal such a call, so the import tests ask for it
  // explicitly.
  static void ExpectNoRefusals() {
    for (const hostsim::StoreRefusal& r : hostsim::StoreRefusals())
      ADD_FAILURE() << r.function << " channel " << r.channel << " row " << r.row << ": " << r.reason;
  }

  static std::unique_ptr<hostsim::Plugin> plugin_;
  fs::path dir_;
};

std::unique_ptr<hostsim::Plugin> NcodeImport::plugin_;

// ---------------------------------------------------------------------------
// Callback, file function, WEP

TEST_F(NcodeImport, StartupAnswersOne) { EXPECT_EQ(plugin_->StartupResult(), 1); }

// The record is filled with 0x5A before each call, so a field passes only if the callback has
// written it; this counts most for the empty library name, which a zeroed record would fake. The
// identifiers other than 1 show that the answer does not depend on it.
TEST_F(NcodeImport, OffersOneLoadOnlyFileDriverForAnyIdentifier) {
  ASSERT_EQ(plugin_->Items().size(), 1u);
  const hostsim::PluginItem& item = plugin_->Items()[0];
  EXPECT_EQ(item.name, "QbxnCodeDriver");
  EXPECT_EQ(item.kind, eKelFILEDRIVER);
  EXPECT_EQ(item.id, 1);
  for (LPARAM id : {LPARAM{1}, LPARAM{0}, LPARAM{0x500000}, LPARAM{12345}}) {
    TFileDriverDescr d;
    std::memset(&d, 0x5A, sizeof d);
    EXPECT_EQ(plugin_->CallBack(eKelGETITEMINFO, id, &d), 1);
    EXPECT_STREQ(d.szDllName, "") << id;
    EXPECT_STREQ(d.szFunction, "FileFct") << id;
    EXPECT_EQ(Val(d.lFlags), 1) << id;
    EXPECT_EQ(Val(d.lReserved100), 100) << id;
    EXPECT_EQ(Val(d.nReserved1), 1) << id;
    EXPECT_STREQ(d.szFilter, "nSoft Data File Format (*.*)") << id;
    EXPECT_STREQ(d.szExtension, "*") << id;
  }
}

// Every byte of a pre-filled buffer must survive. For eKelGETITEM the positions 0 and 2 lie on
// either side of the single item at 1; the remaining codes must not write at all, although they
// too return 1.
TEST_F(NcodeImport, OtherItemsAndCodesLeaveTheRecordUntouched) {
  struct Case {
    UINT code;
    LPARAM in;
  };
  const Case cases[] = {{eKelGETITEM, 0}, {eKelGETITEM, 2}, {eKelSTARTUP, 0}, {eKelEXIT, 0}, {99, 1}};
  for (const Case& c : cases) {
    BYTE record[900];
    std::memset(record, 0xA5, sizeof record);
    EXPECT_EQ(plugin_->CallBack(c.code, c.in, record), 1) << c.code;
    for (BYTE b : record) ASSERT_EQ(b, 0xA5) << "code " << c.code << " item " << c.in;
  }
}

// The file is a valid one, so a missing channel can only be due to the code. The last call sets a
// bit above the low 16 and must still import, giving the time and the data channel.
TEST_F(NcodeImport, OnlyTheLoadCodeImportsAndEveryCodeReturnsZero) {
  NcodeFileSpec s = NcodeSeries(8);
  std::string path = Write("codes.DAC", s);
  for (UINT code : {0u, 2u, 4u, 8u, 16u, 3u}) {
    hostsim::Reset();
    EXPECT_EQ(plugin_->FileFct(code, path), 0) << code;
    EXPECT_EQ(hostsim::ChannelCount(), 0) << code;
  }
  hostsim::Reset();
  EXPECT_EQ(plugin_->FileFct(0x10000 | eKelFILELOAD, path), 0);  // only the low 16 bits count
  EXPECT_EQ(hostsim::ChannelCount(), 2);
}

// Both export names must resolve, and the argument must not influence the answer.
TEST_F(NcodeImport, WepReturnsOne) {
  EXPECT_EQ(plugin_->CallExport("WEP", 0), 1);
  EXPECT_EQ(plugin_->CallExport("_WEP@4", 7), 1);
}

// ---------------------------------------------------------------------------
// Series

TEST_F(NcodeImport, SeriesOfThousandValuesGivesTimeAndDataChannels) {
  // The spec sets neither names nor units, so this is also the test of the defaults: "time" in
  // seconds for X, "ncode_data" without a unit for Y.
  NcodeFileSpec s = NcodeSeries(1000);
  s.sampleRate = 1000.0f;
  s.xStart = 0.0f;
  s.xIncrement = 0.001f;
  s.dataType = 5;
  s.opSystem = 3;
  std::string path = Write("run1.DAC", s);
  EXPECT_EQ(Load(path), 0);
  ExpectNoRefusals();
  ASSERT_EQ(hostsim::ChannelCount(), 2);
  const std::string comment = "nCode:" + path;

  hostsim::Channel x = hostsim::GetChannel(1);
  EXPECT_EQ(x.name, "time");
  EXPECT_EQ(x.unit, "s");
  ExpectClosedChannel(x, 1000, 1000, comment);
  EXPECT_EQ(x.values[0], 0.0);
  // A tolerance is needed because 0.001 has no exact float form: the stored increment is off by
  // about 4.7e-11, which adds up to about 4.7e-8 at index 999, well below 1e-6.
  for (size_t i = 0; i < 1000; ++i) EXPECT_NEAR(x.values[i], 0.001 * static_cast<double>(i), 1e-6) << i;
  EXPECT_NEAR(x.values[999], 0.999, 1e-6);

  hostsim::Channel y = hostsim::GetChannel(2);
  EXPECT_EQ(y.name, "ncode_data");
  EXPECT_EQ(y.unit, "");
  ExpectClosedChannel(y, 1000, 1000, comment);
  // The data values are only widened from float to double, so they must match exactly.
  for (size_t i = 0; i < 1000; ++i) ASSERT_EQ(y.values[i], static_cast<double>(s.values[i])) << i;

  std::string log = Diagnostics();
  EXPECT_NE(log.find("Version: 2\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Version < 5"), std::string::npos) << log;
  EXPECT_NE(log.find("Datentypflagge: 5\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Betriebssystem: 3\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Sample-Rate: 1000.000000, X-Basis: 0.000000, X-Inkrement: 0.001000, Anzahl Punkte: 1000\n"),
            std::string::npos)
      << log;
  // A unit line is logged only for a unit the header gives, and none is given here.
  EXPECT_EQ(log.find("-Units:"), std::string::npos) << log;
}

// 300 values take 1200 bytes, so the values have to continue correctly across block borders.
// Leading, inner and trailing blanks all disappear from the names, and the X fields go to channel
// 1, the Y fields to channel 2.
TEST_F(NcodeImport, SeriesTakesNamesWithoutBlanksAndUnitsFromTheHeader) {
  NcodeFileSpec s = NcodeSeries(300);  // more than one 512-byte block
  s.xStart = -2.0f;
  s.xIncrement = 0.25f;
  s.xName = " Zeit  ab Start";
  s.yName = "Druck Kammer 1          ";
  s.xUnit = "ms";
  s.yUnit = "bar";
  std::string path = Write("named.psd", s);
  Load(path);
  ExpectNoRefusals();
  ASSERT_EQ(hostsim::ChannelCount(), 2);
  hostsim::Channel x = hostsim::GetChannel(1);
  hostsim::Channel y = hostsim::GetChannel(2);
  EXPECT_EQ(x.name, "ZeitabStart");
  EXPECT_EQ(x.unit, "ms");
  EXPECT_EQ(y.name, "DruckKammer1");
  EXPECT_EQ(y.unit, "bar");
  for (size_t i = 0; i < 300; ++i) {
    // Exact equality works here, unlike with an increment of 0.001, because -2 and 0.25 are exact
    // in binary.
    ASSERT_EQ(x.values[i], -2.0 + 0.25 * static_cast<double>(i)) << i;
    ASSERT_EQ(y.values[i], static_cast<double>(s.values[i])) << i;
  }
  EXPECT_TRUE(Logged("Y-Units:bar\n"));
  EXPECT_TRUE(Logged("X-Units:ms\n"));
}

// Three counts compete: 99 in the version 2 field, 10.9 in the float and 12 values in the file.
// Only the float may win, giving 10 values and leaving the last two unread.
TEST_F(NcodeImport, OlderVersionTakesTheCountFromTheFloatAtZero) {
  NcodeFileSpec s = NcodeSeries(12);
  s.version = 1;
  s.numValuesV2 = 99;   // not read for version 1
  s.numValues = 10.9f;  // truncated to 10
  Load(Write("old.RMS", s));
  ExpectNoRefusals();
  ASSERT_EQ(hostsim::ChannelCount(), 2);
  hostsim::Channel y = hostsim::GetChannel(2);
  EXPECT_EQ(y.count, 10);
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(y.values[i], static_cast<double>(s.values[i]));
  EXPECT_TRUE(Logged("Version: 1\n"));
  EXPECT_TRUE(Logged("Version < 5 ! \n"));
}

TEST_F(NcodeImport, ExtensionsAreRecognisedWhateverTheirCase) {
  for (const char* name : {"data.Dac", "data.dAC", "mix.Std"}) {
    // Without the reset the channels of the previous file would still be counted.
    hostsim::Reset();
    Load(Write(name, NcodeSeries(4)));
    EXPECT_EQ(hostsim::ChannelCount(), 2) << name;
  }
}

// ---------------------------------------------------------------------------
// Histograms

TEST_F(NcodeImport, MarkovHistogramGivesAxesAndOneZChannelPerBin) {
  // The 4096 values are stored row by row with 64 bins each. They become channel 1 with one X
  // value per row, channel 2 with one Y value per bin, and channels 3 to 66 with one bin each.
  // Start and increment of X and Y differ, so exchanged axes would show.
  NcodeFileSpec s = NcodeHistogram(64, 64);
  s.sampleRate = 0.5f;
  s.xStart = -100.0f;
  s.xIncrement = 3.125f;
  s.yStart = 10.0f;
  s.yIncrement = 0.5f;
  std::string path = Write("rainflow.MKH", s);
  EXPECT_EQ(Load(path), 0);
  ExpectNoRefusals();
  ASSERT_EQ(hostsim::ChannelCount(), 2 + 64);
  const std::string comment = "nCode:" + path;

  hostsim::Channel x = hostsim::GetChannel(1);
  hostsim::Channel y = hostsim::GetChannel(2);
  EXPECT_EQ(x.name, "X-Values");
  EXPECT_EQ(y.name, "Y-Values");
  ExpectClosedChannel(x, 64, 64, comment);
  ExpectClosedChannel(y, 64, 64, comment);
  for (size_t i = 0; i < 64; ++i) {
    // The axis values are computed from start and increment, not read from the data; these numbers
    // are exact in binary, so equality holds.
    EXPECT_EQ(x.values[i], -100.0 + 3.125 * static_cast<double>(i));
    EXPECT_EQ(y.values[i], 10.0 + 0.5 * static_cast<double>(i));
  }
  for (LONG k = 0; k < 64; ++k) {
    hostsim::Channel z = hostsim::GetChannel(3 + k);
    EXPECT_EQ(z.name, "Z_Channel");
    ExpectClosedChannel(z, 64, 64, comment);
    // Bin k is a column of the stored matrix, so its values lie 64 apart: row 2 of bin 5 is value
    // 2 * 64 + 5 = 133, which the ramp sets to 59.25.
    for (size_t row = 0; row < 64; ++row)
      ASSERT_EQ(z.values[row], static_cast<double>(s.values[row * 64 + static_cast<size_t>(k)]))
          << "bin " << k << " row " << row;
  }
  // For a histogram the header field used as the sample rate of a series is logged as the inverse
  // bin size.
  EXPECT_TRUE(Logged("Inverse bin size: 0.500000, X-Basis: -100.000000, X-Bin-Size: 3.125000, Anzahl Punkte: 4096\n"));
  EXPECT_TRUE(Logged("NoOfBins: 64.000000,Y-Basis: 10.000000, Y-Increment: 0.500000\n"));
}

// Y falls back to the X unit when it has none of its own. With no unit at all the two axes get a
// single blank, whereas the Z channels get an empty unit and never borrow from X or Y.
TEST_F(NcodeImport, HistogramUnitsGoToTheirOwnChannels) {
  struct Case {
    const char* what;
    std::optional<std::string> x, y, z;
    const char* xUnit;
    const char* yUnit;
    const char* zUnit;
  };
  const Case cases[] = {
      {"no units", {}, {}, {}, " ", " ", ""},
      {"X only: Y takes it", "mm", {}, {}, "mm", "mm", ""},
      {"X and Y", "mm", "kN", {}, "mm", "kN", ""},
      {"Z unit only on Z", "mm", "kN", "Zyklen", "mm", "kN", "Zyklen"},
      {"Z without X and Y", {}, {}, "1/h", " ", " ", "1/h"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hostsim::Reset();
    // Three bins and two rows give two axis channels and three Z channels, hence the five below.
    NcodeFileSpec s = NcodeHistogram(3, 2);
    s.xUnit = c.x;
    s.yUnit = c.y;
    s.zUnit = c.z;
    Load(Write("units.CYH", s));
    ExpectNoRefusals();
    ASSERT_EQ(hostsim::ChannelCount(), 5);
    EXPECT_EQ(hostsim::GetChannel(1).unit, c.xUnit);
    EXPECT_EQ(hostsim::GetChannel(2).unit, c.yUnit);
    for (LONG k = 3; k <= 5; ++k) EXPECT_EQ(hostsim::GetChannel(k).unit, c.zUnit) << k;
    // The flag in the header, set only for a given unit, decides whether the unit is logged.
    EXPECT_EQ(Logged("Z-Units:"), c.z.has_value());
  }
}

// ---------------------------------------------------------------------------
// Paired data

TEST_F(NcodeImport, PairedDataSplitsThePairsIntoTwoChannels) {
  // Values with an even index go to the first channel, those with an odd index to the second. The
  // X name and unit belong to the first, the Y name and unit to the second. With 11 values, 11 / 2
  // gives 5 pairs and the value at index 10 is dropped, so both cases expect five rows.
  struct Case {
    const char* what;
    int32_t count;
    std::string xName, yName;
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {"ten values, default names", 10, "", "", "Paired_Data", "Paired_Data2"},
      {"odd count drops the lone value", 11, "Weg ", "Kraft", "Weg", "Kraft"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hostsim::Reset();
    NcodeFileSpec s = NcodePaired(c.count);
    s.xName = c.xName;
    s.yName = c.yName;
    s.xUnit = "mm";
    s.yUnit = "N";
    std::string path = Write("pairs.MDF", s);
    Load(path);
    ExpectNoRefusals();
    ASSERT_EQ(hostsim::ChannelCount(), 2);
    hostsim::Channel a = hostsim::GetChannel(1);
    hostsim::Channel b = hostsim::GetChannel(2);
    EXPECT_EQ(a.name, c.first);
    EXPECT_EQ(b.name, c.second);
    EXPECT_EQ(a.unit, "mm");
    EXPECT_EQ(b.unit, "N");
    ExpectClosedChannel(a, 5, 5, "nCode:" + path);
    ExpectClosedChannel(b, 5, 5, "nCode:" + path);
    for (size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(a.values[i], static_cast<double>(s.values[2 * i]));
      EXPECT_EQ(b.values[i], static_cast<double>(s.values[2 * i + 1]));
    }
  }
}

// ---------------------------------------------------------------------------
// Damaged and unknown files

TEST_F(NcodeImport, RefusedFilesCreateNoChannelAndSayWhy) {
  auto header = [](NcodeFileSpec s) { return NcodeHeaderBytes(s); };
  NcodeFileSpec zero = NcodeSeries(16);
  // These specs start out valid and have their header damaged afterwards, so a refusal can be
  // traced to that damage alone. The values stay in place, which rules out a short file as the
  // reason.
  zero.numValuesV2 = 0;
  NcodeFileSpec negative = NcodeSeries(16);
  negative.numValuesV2 = -16;
  NcodeFileSpec nanCount = NcodeSeries(16);
  // A count can only be NaN in the float field, and that field is read only when the version is
  // not 2.
  nanCount.version = 1;
  nanCount.numValues = std::numeric_limits<float>::quiet_NaN();
  NcodeFileSpec noBins = NcodeHistogram(4, 4);
  noBins.numBins = 0;
  NcodeFileSpec negativeBins = NcodeHistogram(4, 4);
  negativeBins.numBins = -4;
  NcodeFileSpec nanBins = NcodeHistogram(4, 4);
  nanBins.numBins = std::numeric_limits<float>::quiet_NaN();
  // Three values do not fill one row of four bins, so the row count would be 0; this is reported
  // as a bad value count, not as a bad bin count.
  NcodeFileSpec fewerThanBins = NcodeHistogram(4, 4);
  fewerThanBins.numValuesV2 = 3;
  NcodeFileSpec onePairValue = NcodePaired(4);
  onePairValue.numValuesV2 = 1;
  std::vector<uint8_t> shortHeader = header(NcodeSeries(4));
  // Cut inside the header, so the read of the 512 bytes comes up short.
  shortHeader.resize(100);

  struct Case {
    const char* what;
    std::string fileName;
    std::vector<uint8_t> bytes;  // empty with write = false: no file
    bool write;
    std::vector<std::string> diagnostics;
  };
  // A header that cannot be read gives two messages, and a missing file, an empty one and a
  // truncated one are not told apart. The other refusals give the message of the check that
  // failed. Note that the file named "DAC" has no dot and therefore counts as having no known
  // extension.
  const std::vector<Case> cases = {
      {"unknown extension", "series.txt", NcodeFileBytes(NcodeSeries(4)), true, {"Unbekannte File-Extension !\n"}},
      {"no extension", "DAC", NcodeFileBytes(NcodeSeries(4)), true, {"Unbekannte File-Extension !\n"}},
      {"missing file", "missing.DAC", {}, false,
       {"Fehler beim Lesen des File-Headers\n!", "Fehler beim Lesen des Headers !\n"}},
      {"empty file", "empty.DAC", {}, true,
       {"Fehler beim Lesen des File-Headers\n!", "Fehler beim Lesen des Headers !\n"}},
      {"truncated header", "short.DAC", shortHeader, true,
       {"Fehler beim Lesen des File-Headers\n!", "Fehler beim Lesen des Headers !\n"}},
      {"zero values", "zero.DAC", NcodeFileBytes(zero), true, {"Fehlerhafte Anzahl Werte im File-Header !\n"}},
      {"negative values", "neg.DAC", NcodeFileBytes(negative), true, {"Fehlerhafte Anzahl Werte im File-Header !\n"}},
      {"count not a number", "nan.DAC", NcodeFileBytes(nanCount), true,
       {"Fehlerhafte Anzahl Werte im File-Header !\n"}},
      {"zero bins", "nobins.MKH", NcodeFileBytes(noBins), true, {"Fehlerhafte Anzahl Bins im File-Header !\n"}},
      {"negative bins", "negbins.LVH", NcodeFileBytes(negativeBins), true,
       {"Fehlerhafte Anzahl Bins im File-Header !\n"}},
      {"bins not a number", "nanbins.JPH", NcodeFileBytes(nanBins), true,
       {"Fehlerhafte Anzahl Bins im File-Header !\n"}},
      {"fewer values than bins", "few.CYH", NcodeFileBytes(fewerThanBins), true,
       {"Fehlerhafte Anzahl Werte im File-Header !\n"}},
      {"a single paired value", "one.MDF", NcodeFileBytes(onePairValue), true,
       {"Fehlerhafte Anzahl Werte im File-Header !\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hostsim::Reset();
    // The missing file needs only its path; writing its empty bytes would turn it into the
    // empty-file case.
    std::string path = c.write ? Write(c.fileName, c.bytes) : PathOf(c.fileName);
    EXPECT_EQ(Load(path), 0);
    EXPECT_EQ(hostsim::ChannelCount(), 0);
    ExpectNoRefusals();
    for (const std::string& d : c.diagnostics) EXPECT_TRUE(Logged(d)) << Diagnostics();
    // A refused file is reported on the debugger output alone; a message box appears only when the
    // header is usable but the data falls short of it.
    EXPECT_TRUE(hostsim::Messages().empty());
    EXPECT_TRUE(hostsim::MessageBoxes().empty());
  }
}

// The header's promise is cut down to what the file holds: (2914 - 512) / 4 gives 600 whole
// values, and the two stray bytes must not become a value. The X channel, though computed, is
// shortened as well, so that both channels keep the same length.
TEST_F(NcodeImport, TruncatedDataGivesTheValuesThatAreThere) {
  // 600 of 1000 announced values and two stray bytes of a 601st.
  NcodeFileSpec s = NcodeSeries(600);
  s.numValuesV2 = 1000;
  s.xIncrement = 0.5f;
  std::vector<uint8_t> bytes = NcodeFileBytes(s);
  bytes.push_back(0x12);
  bytes.push_back(0x34);
  std::string path = Write("cut.DAC", bytes);
  Load(path);
  ExpectNoRefusals();
  ASSERT_EQ(hostsim::ChannelCount(), 2);
  hostsim::Channel x = hostsim::GetChannel(1);
  hostsim::Channel y = hostsim::GetChannel(2);
  ExpectClosedChannel(x, 600, 600, "nCode:" + path);
  ExpectClosedChannel(y, 600, 600, "nCode:" + path);
  // The last X value is 599 * 0.5; a longer X channel would have run on to 499.5.
  EXPECT_EQ(x.values[599], 299.5);
  for (size_t i = 0; i < 600; ++i) ASSERT_EQ(y.values[i], static_cast<double>(s.values[i]));
  ASSERT_EQ(hostsim::MessageBoxes().size(), 1u);
  const hostsim::MessageBoxRecord& box = hostsim::MessageBoxes()[0];
  // The umlauts are spelled as their two UTF-8 bytes. The literal is split before "bernommen"
  // because b is a hexadecimal digit and would otherwise be taken into the escape sequence.
  EXPECT_EQ(box.text, "Die Datei " + path +
                          " (600 von 1000 Werten) endet vor den im Header angek\xc3\xbcndigten Daten; die vorhandenen "
                          "Werte sind \xc3\xbc" "bernommen.");
  EXPECT_EQ(box.caption, "nSoft-File-Filter");
  // Only the icon bits are compared, so the button and other style bits of the box may change.
  EXPECT_EQ(box.type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
  EXPECT_TRUE(hostsim::Messages().empty());
}

TEST_F(NcodeImport, HeaderWithoutDataMakesNoChannelAndSaysSo) {
  // The file is exactly 512 bytes long: the header passes its checks, but not a single value
  // follows. No row remains, so no channel may be made, and the message ends with a different
  // clause from the one for partly imported data.
  NcodeFileSpec s = NcodeSeries(0);
  s.numValuesV2 = 1000;
  std::string path = Write("hdr.DAC", s);
  EXPECT_EQ(Load(path), 0);
  EXPECT_EQ(hostsim::ChannelCount(), 0);
  ASSERT_EQ(hostsim::MessageBoxes().size(), 1u);
  EXPECT_EQ(hostsim::MessageBoxes()[0].text,
            "Die Datei " + path +
                " (0 von 1000 Werten) endet vor den im Header angek\xc3\xbcndigten Daten; es wurde kein Kanal angelegt.");
}

// In silent mode the user must not be stopped by a box, so the same text goes to the debugger
// output with a line feed added. The import itself does not change: the six values present are
// still stored.
TEST_F(NcodeImport, SilentModeTellsTheShortFileToTheDebuggerOutputAndTheHost) {
  NcodeFileSpec s = NcodeSeries(6);
  s.numValuesV2 = 10;
  hostsim::SetSilentMode(true);
  std::string path = Write("cut.DAC", s);
  Load(path);
  EXPECT_TRUE(hostsim::MessageBoxes().empty());
  EXPECT_TRUE(Logged("Die Datei " + path + " (6 von 10 Werten) endet vor den im Header angek\xc3\xbcndigten Daten; die "
                     "vorhandenen Werte sind \xc3\xbc" "bernommen.\n"))
      << Diagnostics();
  EXPECT_EQ(hostsim::GetChannel(2).count, 6);
  EXPECT_EQ(hostsim::DataLoadAborts(), 1);  // the host still learns that the load failed
}

TEST_F(NcodeImport, TruncatedHistogramKeepsItsPartialLastRow) {
  // 8 bins, 8 rows announced; 3 rows and 5 values of the 4th present.
  NcodeFileSpec s = NcodeHistogram(8, 8);
  // 29 values in rows of 8 reach into the fourth row, so the rows are rounded up to 4 and the last
  // one is incomplete.
  s.values.resize(3 * 8 + 5);
  Load(Write("cut.JPH", s));
  ExpectNoRefusals();
  ASSERT_EQ(hostsim::ChannelCount(), 2 + 8);
  EXPECT_EQ(hostsim::GetChannel(1).count, 4);  // X: the rows the file reaches
  EXPECT_EQ(hostsim::GetChannel(2).count, 8);  // Y: one value per bin
  for (LONG k = 0; k < 8; ++k) {
    hostsim::Channel z = hostsim::GetChannel(3 + k);
    EXPECT_EQ(z.capacity, 4) << k;
    // Bins 0 to 4 have a value in the fourth row, bins 5 to 7 end after the third. The count says
    // so per channel, since the capacity is 4 for all of them and the last place of the later bins
    // holds no file value.
    EXPECT_EQ(z.count, k < 5 ? 4 : 3) << k;
    // Running only to the count keeps the index within the 29 values: the highest is 3 * 8 + 4 =
    // 28.
    for (LONG row = 0; row < z.count; ++row)
      EXPECT_EQ(z.values[static_cast<size_t>(row)], static_cast<double>(s.values[static_cast<size_t>(row * 8 + k)]));
  }
  ASSERT_EQ(hostsim::MessageBoxes().size(), 1u);
  EXPECT_NE(hostsim::MessageBoxes()[0].text.find(" (29 von 64 Werten) endet vor"), std::string::npos);
}

// Seven values make three pairs and a lone first half. The first channel gets the values 0, 2, 4
// and 6, the second 1, 3 and 5, so their counts differ. A complete file with an odd count drops
// its lone value, but here the header announced the pair, so its first half is kept.
TEST_F(NcodeImport, TruncatedPairsCountTheValuesOfEachChannel) {
  NcodeFileSpec s = NcodePaired(7);
  s.numValuesV2 = 10;
  Load(Write("cut.MDF", s));
  ExpectNoRefusals();
  ASSERT_EQ(hostsim::ChannelCount(), 2);
  hostsim::Channel a = hostsim::GetChannel(1);
  hostsim::Channel b = hostsim::GetChannel(2);
  EXPECT_EQ(a.capacity, 4);
  EXPECT_EQ(a.count, 4);
  EXPECT_EQ(b.count, 3);
  EXPECT_EQ(a.values[3], static_cast<double>(s.values[6]));
  EXPECT_EQ(b.values[2], static_cast<double>(s.values[5]));
}

// The rows are limited by the file size before the channels are created. At the announced size
// each channel would need about 16 GiB for its doubles.
TEST_F(NcodeImport, HugeCountInASmallFileBuildsOnlyTheRowsThatExist) {
  NcodeFileSpec s = NcodeSeries(10);
  s.numValuesV2 = std::numeric_limits<int32_t>::max();
  Load(Write("huge.DAC", s));
  ExpectNoRefusals();
  ASSERT_EQ(hostsim::ChannelCount(), 2);
  EXPECT_EQ(hostsim::GetChannel(1).capacity, 10);
  EXPECT_EQ(hostsim::GetChannel(2).capacity, 10);
  EXPECT_EQ(hostsim::GetChannel(2).count, 10);
}

// A channel the host refuses ends the file; the channels made before stay.
// Sparse files announce more rows than the host gives a channel.
TEST_F(NcodeImport, ChannelTheHostRefusesEndsTheImport) {
  // 73400320 rows, more than the host grants a channel. The number is 35 * 2^21 and thus exact as
  // a float, so it can also serve as the bin count without being rounded.
  const int32_t tooMany = 70 * 1024 * 1024;
  struct Case {
    const char* what;
    const char* fileName;
    float bins;
    LONG channelsLeft;
  };
  // The series fails on its very first channel. The histogram has as many bins as values and
  // therefore a single row: its X channel with one value is accepted, and the Y channel with one
  // value per bin is refused, which leaves one channel.
  const Case cases[] = {
      {"series X channel", "big.DAC", 0.0f, 0},
      {"histogram Y channel after its X channel", "big.LVH", static_cast<float>(tooMany), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hostsim::Reset();
    NcodeFileSpec s;
    s.numValuesV2 = tooMany;
    s.numBins = c.bins;
    std::string path = Write(c.fileName, NcodeHeaderBytes(s));
    // Extending the file to its full announced size keeps the rows from being limited to the data
    // present; otherwise the import would end as a short file before it asked the host for a
    // channel.
    fs::resize_file(path, 512 + 4ull * static_cast<uint64_t>(tooMany));
    Load(path);
    // The count also shows that the import stops at the refusal: going on would have added further
    // channels behind the refused one.
    EXPECT_EQ(hostsim::ChannelCount(), c.channelsLeft);
    EXPECT_TRUE(Logged("Kanal kann nicht angelegt werden !\n")) << Diagnostics();
    for (const hostsim::StoreRefusal& r : hostsim::StoreRefusals())
      EXPECT_EQ(r.function, "lChnCreate") << r.reason;  // nothing written to a missing channel
  }
}

}  // namespace
