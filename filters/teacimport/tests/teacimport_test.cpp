// The teacimport plug-in through the stand-in host's loader: its callback
// and variables, imports of a real recording and of generated recordings
// (sox samples with headers written here) compared with a computation over
// the same bytes for every layout and reduction type, and the refusals.
#include <host/hostdata.h>
#include <kel_shared_data.h>
#include <hostsim/testdirs.h>
#include <kelframe/frame.h>
#include <winplat/dialogscript.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <kel_memory_limit.h>

#include "teacfixture.h"

namespace {

// DataDir lies in the source tree beside the tests. RealDir points into the shared test data,
// which a machine may lack, so a test that reads from it has to check with KEL_NEED_SHARED_DATA
// before it loads anything.
std::string DataDir() { return hostsim::testdirs::SourceDir() + "/filters/teacimport/tests/data"; }
std::string RealDir() { return hostsim::testdirs::SharedTestData("teac"); }

// Compares a whole channel with the expected rows. Count and capacity must both equal the expected
// size, so this suits only channels that were filled to the end; a channel cut short by its data
// file needs checks of its own. A tolerance of 0 demands equal values. The ASSERT lines leave this
// helper only, so the calling test goes on after a failure here.
void ExpectValues(const hostsim::Channel& c, const std::vector<double>& expected, double tolerance = 1e-9) {
  SCOPED_TRACE("channel " + std::to_string(c.number) + " " + c.name);
  ASSERT_EQ(c.count, static_cast<LONG>(expected.size()));
  ASSERT_EQ(c.capacity, static_cast<LONG>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) ASSERT_NEAR(c.values[i], expected[i], tolerance) << "row " << i + 1;
  // An empty channel has no minimum or maximum, so nothing is asked of its statistics. Otherwise
  // the stored extremes are compared with extremes computed from the expected values, not from the
  // channel's own rows.
  if (!expected.empty()) {
    double lo = expected[0], hi = expected[0];
    for (double v : expected) lo = std::min(lo, v), hi = std::max(hi, v);
    EXPECT_TRUE(c.statistics.set);
    EXPECT_NEAR(c.statistics.minimum, lo, tolerance);
    EXPECT_NEAR(c.statistics.maximum, hi, tolerance);
  }
}

// Builds an expected time axis: Times(3, 0.5, 0.001) gives 0.5, 0.501, 0.502. Each value is
// computed from its index, not by adding dt again and again, so rounding errors do not build up
// and tolerances of 1e-12 can hold over long axes.
std::vector<double> Times(size_t n, double t0, double dt) {
  std::vector<double> t;
  for (size_t i = 0; i < n; ++i) t.push_back(t0 + static_cast<double>(i) * dt);
  return t;
}

// The order is slope first, then offset: a raw 1000 with slope 0.001 and offset 1 becomes 2.
// Reduction tests apply it after ReduceSeries, to the reduced values.
std::vector<double> Scaled(const std::vector<double>& x, double slope, double offset) {
  std::vector<double> y;
  for (double v : x) y.push_back(v * slope + offset);
  return y;
}

using TeacImport = TeacPlugin;

// ---------------------------------------------------------------------------
// Callback, variables, file function

TEST_F(TeacImport, ItemsAreTheDriverThenTheEightLongVariables) {
  // The order is part of the interface: the position in this list is the low part of the
  // variable's identifier, so TEACRedLength at index 5 is 0x100005. The accessor test below
  // addresses the variables by the same numbers.
  const char* names[] = {"TEACNumChannels", "TEACChannels", "TEACReduceFlag", "TEACReduceType",
                         "TEACRedStart",    "TEACRedLength", "TEACRedNumber", "TEACRedEnd"};
  const auto& items = plugin_->Items();
  ASSERT_EQ(items.size(), 9u);
  EXPECT_EQ(items[0].name, "TeacImp");
  EXPECT_EQ(items[0].kind, eKelFILEDRIVER);
  EXPECT_EQ(items[0].id, 1);
  EXPECT_STREQ(items[0].file.szDllName, "");
  EXPECT_STREQ(items[0].file.szFunction, "_FileFct@8");
  EXPECT_EQ(Val(items[0].file.lFlags), 21);
  EXPECT_EQ(Val(items[0].file.lReserved100), 100);
  EXPECT_EQ(Val(items[0].file.nReserved1), 1);
  EXPECT_STREQ(items[0].file.szFilter, "TEAC (*.DAT)");
  EXPECT_STREQ(items[0].file.szExtension, "DAT");
  // Item 0 is the file driver, hence the shift by one between names and items. TEACChannels, at
  // index 1, is the one variable that reports rows; the other seven report 0.
  for (int i = 0; i < 8; ++i) {
    const hostsim::PluginItem& it = items[static_cast<size_t>(i + 1)];
    EXPECT_EQ(it.name, names[i]);
    EXPECT_EQ(it.kind, eKelVARIABLE);
    EXPECT_EQ(it.id, 0x100000 + i);
    EXPECT_EQ(Val(it.var.nType), eKelVARTYPELONG);
    EXPECT_EQ(Val(it.var.lRows), i == 1 ? 100 : 0);
    EXPECT_EQ(Val(it.var.lColumns), 0);
    EXPECT_STREQ(it.var.szDllName, "");
    EXPECT_STREQ(it.var.szFunction, "fVariableDo");
  }
}

// An unknown request still answers 1, so the untouched record is the only sign that nothing was
// delivered. The numbers lie just outside what exists: items 0 and 10 around the nine items, and
// 0x100008 after the last variable 0x100007.
TEST_F(TeacImport, OtherItemsAndCommandIdentifiersLeaveTheRecordUntouched) {
  struct Case {
    UINT code;
    LPARAM in;
  };
  const Case cases[] = {{eKelGETITEM, 0}, {eKelGETITEM, 10}, {eKelGETITEMINFO, 0x200000},
                        {eKelGETITEMINFO, 0x100008}, {99, 1}};
  for (const Case& c : cases) {
    BYTE record[900];
    // The fill is a value that neither a cleared nor a filled-in record would show throughout, so
    // even a plain zeroing of the record by the plug-in is noticed.
    std::memset(record, 0xA5, sizeof record);
    EXPECT_EQ(plugin_->CallBack(c.code, c.in, record), 1);
    for (BYTE b : record) ASSERT_EQ(b, 0xA5) << "code " << c.code << " in " << c.in;
  }
}

TEST_F(TeacImport, VariablesStartValuesAccessAndLimits) {
  EXPECT_EQ(GetVar("TEACNumChannels"), 100);
  // Row 0 is accepted along with 1 to 100, although the variable reports 100 rows; series numbers
  // start at row 1.
  for (LONG row : {0, 1, 50, 100}) EXPECT_EQ(GetVar("TEACChannels", row), 1) << row;
  for (const char* name : {"TEACReduceFlag", "TEACReduceType", "TEACRedStart", "TEACRedLength", "TEACRedNumber",
                           "TEACRedEnd"})
    EXPECT_EQ(GetVar(name), 0) << name;
  // The value comes before the row: this sets row 7 to 0. Reading row 6 afterwards shows that the
  // write did not reach its neighbour.
  SetVar("TEACChannels", 0, 7);
  EXPECT_EQ(GetVar("TEACChannels", 7), 0);
  EXPECT_EQ(GetVar("TEACChannels", 6), 1);
  SetVar("TEACRedLength", 25);
  EXPECT_EQ(GetVar("TEACRedLength"), 25);

  // The accessor itself: rows outside 0..100 are refused and nothing is
  // written, minimum and maximum from their slots, the string length byte.
  struct Case {
    LONG index;
    UINT action;
    LONG row;
    LONG result;
    LONG value;  // what the accessor leaves in the value (preset 0x5A5A5A5A)
  };
  const LONG untouched = 0x5A5A5A5A;
  // Each row gives index, action, row, expected answer and expected value. Index 8 is one past the
  // last variable and 112 is an action the accessor does not know; both answer 0. The enumeration
  // list request answers 1 yet writes nothing, so the answer alone does not tell whether the value
  // was set.
  const Case cases[] = {
      {1, eKelVARGET, 101, 0, untouched}, {1, eKelVARGET, -1, 0, untouched}, {1, eKelVARSET, 101, 0, untouched},
      {0, eKelVARGETMIN, 0, 1, 0},        {0, eKelVARGETMAX, 0, 1, 10000000}, {0, 112, 0, 0, untouched},
      {8, eKelVARGET, 0, 0, untouched},   {0, eKelVARGETENUMLIST, 0, 1, untouched},
  };
  for (const Case& c : cases) {
    LONG value = untouched;
    EXPECT_EQ(plugin_->CallExport("fVariableDo", 0, 0x100000 + c.index, c.action, c.row, 0, &value), c.result)
        << c.index << " " << c.action << " " << c.row;
    EXPECT_EQ(value, c.value) << c.index << " " << c.action << " " << c.row;
  }
  // The target here is a single byte, not a LONG as for the other actions, so the accessor may
  // write no more than one byte for this request.
  BYTE length = 0;
  EXPECT_EQ(plugin_->CallExport("fVariableDo", 0, 0x100003, eKelVARGETSTRLEN, 0, 0, &length), 1);
  EXPECT_EQ(length, 144);
  // Row 100 is the last valid row, next to the refused row 101, and would be the likeliest to
  // change if the limit were off by one.
  EXPECT_EQ(GetVar("TEACChannels", 100), 1) << "a refused set changes nothing";
}

TEST_F(TeacImport, CodesOtherThanLoadAndOptionsDoNothing) {
  // The recording is complete: four two-byte samples in eight bytes. If a code did start a load,
  // channels would appear, so a count of zero comes from the code and not from a file that could
  // not be read.
  std::string path = Recording("codes", "NUM_SERIES 1\nFILE_TYPE INTEGER\nNUM_SAMPS 4\nDATA\n", std::string(8, '\1'));
  for (UINT code : {0u, 2u, 8u, 16u}) {
    EXPECT_EQ(plugin_->FileFct(code, path), 0) << code;
    EXPECT_EQ(hostsim::ChannelCount(), 0) << code;
  }
  EXPECT_TRUE(hostsim::Messages().empty());
}

// ---------------------------------------------------------------------------
// Real recording

TEST_F(TeacImport, RealTaffmatPairImportsWithSeriesUnitsAndScaling) {
  const std::string data = RealDir() + "/test_slice_output_taffmat.dat";
  KEL_NEED_SHARED_DATA(std::filesystem::exists(data), data);
  EXPECT_EQ(Load(data), 0);
  ExpectNoRefusals();
  EXPECT_TRUE(hostsim::Messages().empty());
  ASSERT_EQ(hostsim::ChannelCount(), 3);
  // The expected samples are taken from the file's bytes directly, split into two interleaved
  // series, so they do not depend on the plug-in's reading. The header's slopes are then applied
  // through Scaled.
  const std::vector<std::vector<double>> raw = Int16Series(ReadFileBytes(data), 2);
  hostsim::Channel t = hostsim::GetChannel(1);
  EXPECT_EQ(t.name, "time");
  EXPECT_EQ(t.unit, "Sec");
  ExpectValues(t, Times(1000, 0.0, 1.0 / 96000), 1e-12);
  const char* names[] = {"CH1_LX-10_DC100K", "CH2_LX-10_DC100K"};
  const double slopes[] = {8e-5, 2e-4};
  for (int k = 0; k < 2; ++k) {
    hostsim::Channel c = hostsim::GetChannel(2 + k);
    EXPECT_EQ(c.name, names[k]);
    EXPECT_EQ(c.unit, "V");
    EXPECT_EQ(c.comment, "Sample recordings for unit_testing taffmat.py");
    ExpectValues(c, Scaled(raw[static_cast<size_t>(k)], slopes[k], 0.0), 1e-12);
  }
  TDataSetHeader ds = hostsim::DataSet();
  EXPECT_STREQ(ds.szTitle, "TEST_SLICE_OUT");
  EXPECT_STREQ(ds.szAuthor, "Qbx");
  EXPECT_STREQ(ds.szDate, "09.02.2013");
  EXPECT_STREQ(ds.szTime, "13:35:37.00");
  const std::vector<hostsim::DataSetText> texts = hostsim::DataSetTexts();
  // Only the first three texts are compared, in order; more may follow. The size is asserted
  // because the lines below index into the list.
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[0].label, "DATASET");
  EXPECT_EQ(texts[0].text, "TEST_SLICE_OUT");
  EXPECT_EQ(texts[1].label, "VERSION");
  EXPECT_EQ(texts[1].text, "1");
  EXPECT_EQ(texts[2].label, "DATA_TYPE");
  EXPECT_EQ(texts[2].text, "DOUBLE");
  const hostsim::ProgressState& p = hostsim::Progress();
  EXPECT_EQ(p.starts, 1);
  EXPECT_EQ(p.ends, 1);
  ASSERT_FALSE(p.values.empty());
  EXPECT_EQ(p.values.back(), 100);
  // The progress must rise strictly, so a repeated percentage fails as well as a falling one.
  // Together with the last value of 100 and the single start and end, this describes one complete
  // progress display.
  for (size_t i = 1; i < p.values.size(); ++i) EXPECT_GT(p.values[i], p.values[i - 1]);
}

// ---------------------------------------------------------------------------
// Generated recordings

const char kSineHeader[] =
    "DATASET sine\nNUM_SERIES 2\nSERIES left,right\nFILE_TYPE INTEGER\nNUM_SAMPS 1000\nRATE 1000\n"
    "X_OFFSET 0.5\nSLOPE 0.001,0.002\nY_OFFSET 1,-1\nVERT_UNITS mV,V\nCOMMENT sox sine\nDATA\n";

// Each series has its own slope, offset and unit, so a mix-up between the two shows in the values:
// a raw 1000 is 2 in the left channel (1000 * 0.001 + 1) and 1 in the right (1000 * 0.002 - 1).
// The time axis starts at the header's X_OFFSET of 0.5 and steps by 1 / RATE.
TEST_F(TeacImport, InterleavedSoxRecordingLoadsEverySample) {
  const std::string bytes = ReadFileBytes(DataDir() + "/sine2_int16_1000.raw");
  const auto raw = Int16Series(bytes, 2);
  const std::string path = Recording("sine", kSineHeader, bytes);
  EXPECT_EQ(Load(path), 0);
  ExpectNoRefusals();
  ASSERT_EQ(hostsim::ChannelCount(), 3);
  ExpectValues(hostsim::GetChannel(1), Times(1000, 0.5, 0.001), 1e-12);
  ExpectValues(hostsim::GetChannel(2), Scaled(raw[0], 0.001, 1.0), 1e-12);
  ExpectValues(hostsim::GetChannel(3), Scaled(raw[1], 0.002, -1.0), 1e-12);
  EXPECT_EQ(hostsim::GetChannel(2).unit, "mV");
  EXPECT_EQ(hostsim::GetChannel(3).name, "right");
  // The imported mark is expected on data channels and on the generated time channel alike. The
  // at() call throws if the property was not set at all, which fails the test too.
  EXPECT_EQ(hostsim::GetChannel(3).properties.at({ePropChnImported, 0}).integer, 1);
  EXPECT_EQ(hostsim::GetChannel(1).properties.at({ePropChnImported, 0}).integer, 1);
}

// start and end are sample indexes from 0, both included; length is the samples per block, and
// number is an upper limit on the values produced. For example, 5 to 24 is 20 samples, which fill
// two blocks of 10 even though number allows 100.
struct ReductionCase {
  int type;
  long start, end, number, length;
};

// The rows differ in what ends the reduction. In the first two, 1000 samples in blocks of 10 give
// exactly the 100 allowed. From 3 to 990 there are 988 samples, while 7 blocks of 33 need only
// 231, so number is the limit there.
const ReductionCase kReductions[] = {
    {0, 0, 999, 100, 10}, {1, 0, 999, 100, 10}, {2, 3, 990, 7, 33}, {3, 3, 990, 7, 33},
    {4, 10, 999, 50, 20}, {5, 10, 999, 50, 20}, {1, 5, 24, 100, 10},  // n = 20 gives 2 values
    {1, 0, 5000, 1000, 3},                                           // end past the data: limited
};

// Every reduction type over interleaved and sequential layouts, against the
// reduction computed over the same samples.
TEST_F(TeacImport, ReductionTypesMatchAnIndependentComputation) {
  const std::string interleaved = ReadFileBytes(DataDir() + "/sine2_int16_1000.raw");
  const auto raw = Int16Series(interleaved, 2);
  // Int16Series returns doubles. They go back to 16-bit integers without loss, so that the
  // sequential file holds the very same samples as the interleaved one and both layouts share one
  // set of expected values.
  std::vector<std::vector<int16_t>> series(2);
  for (int s = 0; s < 2; ++s)
    for (double v : raw[static_cast<size_t>(s)]) series[static_cast<size_t>(s)].push_back(static_cast<int16_t>(v));
  const std::string sequential = Int16Sequential(series);
  const double slopes[] = {0.001, 0.002};
  const double offsets[] = {1.0, -1.0};
  for (bool seq : {false, true}) {
    std::string header = kSineHeader;
    // The line goes to the front because the header text ends with DATA; anything appended would
    // stand behind the end of the header and count as sample bytes.
    if (seq) header.insert(0, "STORAGE_MODE SEQUENTIAL\n");
    const std::string path = Recording(seq ? "seq" : "int", header, seq ? sequential : interleaved);
    for (const ReductionCase& c : kReductions) {
      SCOPED_TRACE((seq ? "sequential type " : "interleaved type ") + std::to_string(c.type) + " start " +
                   std::to_string(c.start) + " length " + std::to_string(c.length));
      // A fresh state is needed for each row: types 4 and 5 switch series 1 off in TEACChannels,
      // and the next row expects both series again. The start-up call runs before the variables
      // are set, so that it cannot overwrite them.
      hostsim::Reset();
      plugin_->CallBack(eKelSTARTUP, 0, nullptr);
      SetVar("TEACReduceFlag", 1);
      SetVar("TEACReduceType", c.type);
      SetVar("TEACRedStart", c.start);
      SetVar("TEACRedEnd", c.end);
      SetVar("TEACRedNumber", c.number);
      SetVar("TEACRedLength", c.length);
      const bool one = c.type >= 4;
      if (one) SetVar("TEACChannels", 0, 1);  // series 2 alone
      EXPECT_EQ(Load(path), 0);
      ExpectNoRefusals();
      EXPECT_TRUE(hostsim::Messages().empty());
      ASSERT_EQ(hostsim::ChannelCount(), one ? 2 : 3);
      // When series 1 is off, series 2 moves up: its channel is 2 + 1 - 1 = 2. With both loaded,
      // it is 2 + 1 - 0 = 3. Channel 1 is the time channel in both cases.
      const int firstSeries = one ? 1 : 0;
      for (int s = firstSeries; s < 2; ++s) {
        // The last two arguments are the header's X_OFFSET and the sample interval from RATE 1000.
        // The reduction works on raw samples; slope and offset follow in the comparison.
        Reduced r = ReduceSeries(raw[static_cast<size_t>(s)], c.type, c.start, c.end, c.number, c.length, 0.5, 0.001);
        hostsim::Channel ch = hostsim::GetChannel(2 + s - firstSeries);
        EXPECT_EQ(ch.name, s == 0 ? "left" : "right");
        ExpectValues(ch, Scaled(r.values, slopes[s], offsets[s]), 1e-9);
        if (s == firstSeries || one) ExpectValues(hostsim::GetChannel(1), r.times, 1e-9);
      }
      // Sequential storage passes a percent after each series of the group
      // (two series: 50, 100); one series alone counts as the first of two.
      if (seq) {
        EXPECT_EQ(hostsim::Progress().values, one ? std::vector<LONG>{50} : (std::vector<LONG>{50, 100}));
      }
    }
  }
}

// A time channel belongs to a group of series that share their start time. Series 2 and 3 both
// start at 5 and therefore share one, which gives three channels and not four.
TEST_F(TeacImport, FloatSeriesAndTimeStartFromXOffsetGroups) {
  const std::string bytes = ReadFileBytes(DataDir() + "/sine3_float_500.raw");
  const auto raw = FloatSeries(bytes, 3);
  // Two time groups: series 1 from 0, series 2 and 3 from 5; series 1 not
  // selected, so its group gets no channels.
  const std::string path =
      Recording("float3", "NUM_SERIES 3\nFILE_TYPE FLOAT\nNUM_SAMPS 500\nINTERVAL 0.002\nX_OFFSET 0 5 5\nCOLUMN 2,3\nDATA\n", bytes);
  // At its start value of 100 the variable would put the rows of TEACChannels, all 1, in place of
  // the header's COLUMN line, and series 1 would be loaded with a time channel of its own.
  SetVar("TEACNumChannels", 0);  // the header's selection stands
  EXPECT_EQ(Load(path), 0);
  ExpectNoRefusals();
  ASSERT_EQ(hostsim::ChannelCount(), 3);
  ExpectValues(hostsim::GetChannel(1), Times(500, 5.0, 0.002), 1e-12);
  ExpectValues(hostsim::GetChannel(2), raw[1], 0);
  ExpectValues(hostsim::GetChannel(3), raw[2], 0);
  // The default name counts the series in the file, not the channels loaded, so the first loaded
  // series is SERIES_2 here.
  EXPECT_EQ(hostsim::GetChannel(2).name, "SERIES_2");
}

// TEACNumChannels says how many series take their selection from TEACChannels; the rest keep the
// header's choice. Here series 1 and 2 follow the variables (off, on), while 3 and 4 follow COLUMN
// 1,2,4 (off, on). Row 3 of the variable is still 1, yet series 3 stays out.
TEST_F(TeacImport, SelectionFromTheVariablesCoversOnlyTheirEntries) {
  const auto series = TestSeries(4, 20);
  const std::string header = "NUM_SERIES 4\nFILE_TYPE INTEGER\nNUM_SAMPS 20\nCOLUMN 1,2,4\nDATA\n";
  const std::string path = Recording("sel", header, Int16Interleaved(series));
  SetVar("TEACNumChannels", 2);
  SetVar("TEACChannels", 0, 1);  // series 1 off, series 2 on; series 3 and 4 as the header says
  SetVar("TEACChannels", 0, 4);  // beyond TEACNumChannels: no effect
  EXPECT_EQ(Load(path), 0);
  ASSERT_EQ(hostsim::ChannelCount(), 3);
  EXPECT_EQ(hostsim::GetChannel(2).name, "SERIES_2");
  EXPECT_EQ(hostsim::GetChannel(3).name, "SERIES_4");
  std::vector<double> s4(series[3].begin(), series[3].end());
  ExpectValues(hostsim::GetChannel(3), s4, 0);
}

// The samples begin directly after the line end of DATA, so its length matters: one byte too many
// or too few would shift every 16-bit sample. Both line ends are tried for that reason, with no
// header file written beside the data.
TEST_F(TeacImport, EmbeddedHeaderIsReadFromTheDataFileItself) {
  const auto series = TestSeries(2, 50);
  for (const char* eol : {"\r\n", "\n"}) {
    SCOPED_TRACE(std::string("line end ") + (eol[1] ? "CR LF" : "LF"));
    hostsim::Reset();
    std::string head = std::string("DATASET embedded") + eol + "NUM_SERIES 2" + eol + "FILE_TYPE INTEGER" + eol +
                       "NUM_SAMPS 50" + eol + "STORAGE_MODE SEQUENTIAL" + eol + "DATA" + eol;
    const std::string path = Write("dadisp.DAT", head + Int16Sequential(series));
    EXPECT_EQ(Load(path), 0);
    ExpectNoRefusals();
    ASSERT_EQ(hostsim::ChannelCount(), 3);
    for (int s = 0; s < 2; ++s) {
      std::vector<double> x(series[static_cast<size_t>(s)].begin(), series[static_cast<size_t>(s)].end());
      ExpectValues(hostsim::GetChannel(2 + s), x, 0);
    }
    EXPECT_STREQ(hostsim::DataSet().szTitle, "embedded");
  }
}

TEST_F(TeacImport, HeaderFoundWhateverTheCaseOfItsExtension) {
  const auto series = TestSeries(1, 10);
  Write("upper.HDR", "FILE_TYPE INTEGER\nNUM_SAMPS 10\nDATA\n");
  const std::string path = Write("upper.dat", Int16Interleaved(series));
  EXPECT_EQ(Load(path), 0);
  // The header names no NUM_SERIES, and one series is loaded with its time channel.
  EXPECT_EQ(hostsim::ChannelCount(), 2);
  EXPECT_STREQ(hostsim::DataSet().szTitle, "upper");  // the data file's name without extension
  // The options path looks for "upper.hdr" and finds the same file.
  hostsim::Reset();
  hostsim::SetSilentMode(true);
  // An answer of 0 without a message means that the header was found and accepted; a header with a
  // refused line makes this call answer 1.
  EXPECT_EQ(Options(path), 0);
  EXPECT_TRUE(hostsim::Messages().empty());
}

TEST_F(TeacImport, ExtremeTypesLoadOnlyTheFirstSelectedSeries) {
  const auto series = TestSeries(3, 100);
  const std::string path =
      Recording("ext", "NUM_SERIES 3\nSERIES a,b,c\nFILE_TYPE INTEGER\nNUM_SAMPS 100\nSLOPE 2\nDATA\n",
                Int16Interleaved(series));
  // A reduction of type 4 or 5 stops after one series. Series a is off and both b and c are on, so
  // b is expected with its time channel and c is left out: two channels in all.
  SetVar("TEACReduceFlag", 1);
  SetVar("TEACReduceType", 5);
  SetVar("TEACRedEnd", 99);
  SetVar("TEACRedNumber", 10);
  SetVar("TEACRedLength", 10);
  SetVar("TEACChannels", 0, 1);  // b and c selected, as a script may leave it
  EXPECT_EQ(Load(path), 0);
  ExpectNoRefusals();
  ASSERT_EQ(hostsim::ChannelCount(), 2);
  hostsim::Channel b = hostsim::GetChannel(2);
  EXPECT_EQ(b.name, "b");
  // The header gives no rate, interval or start, so time begins at 0 and steps by 1 per sample.
  // The single SLOPE value applies to b even though b is the second series.
  Reduced r = ReduceSeries(std::vector<double>(series[1].begin(), series[1].end()), 5, 0, 99, 10, 10, 0.0, 1.0);
  ExpectValues(b, Scaled(r.values, 2.0, 0.0), 0);  // a slope alone shifts nothing
  ExpectValues(hostsim::GetChannel(1), r.times, 0);
}

// Reduction settings a script may leave: a type outside 0..5 takes the
// first sample, a length below 1 is 1, a negative start is 0, an end before
// the start gives no values.
TEST_F(TeacImport, ReductionSettingsOutsideTheirRange) {
  const auto series = TestSeries(1, 50);
  const std::string path = Recording("range", "FILE_TYPE INTEGER\nNUM_SAMPS 50\nDATA\n", Int16Interleaved(series));
  const std::vector<double> x(series[0].begin(), series[0].end());
  struct Case {
    LONG type, start, end, number, length;
    std::vector<double> values;
  };
  // In the first row type 9 takes first samples, start -5 becomes 0 and length 0 becomes 1, so
  // number 3 yields samples 0, 1 and 2. In the second, start 10 lies behind end 5. The channels
  // are still created then, with a count and capacity of 0.
  const Case cases[] = {
      {9, -5, 49, 3, 0, {x[0], x[1], x[2]}},
      {1, 10, 5, 3, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type));
    hostsim::Reset();
    SetVar("TEACReduceFlag", 1);
    SetVar("TEACReduceType", c.type);
    SetVar("TEACRedStart", c.start);
    SetVar("TEACRedEnd", c.end);
    SetVar("TEACRedNumber", c.number);
    SetVar("TEACRedLength", c.length);
    EXPECT_EQ(Load(path), 0);
    ExpectNoRefusals();
    ASSERT_EQ(hostsim::ChannelCount(), 2);
    ExpectValues(hostsim::GetChannel(2), c.values, 0);
  }
}

// The two rates give each series its own time channel, so four channels result. NUM_SAMPS counts
// frames: 5 frames hold 10 values of the fast series and 5 of the slow one. The number of series
// follows from RATE_MULTI, as the header has no NUM_SERIES.
TEST_F(TeacImport, MultiRateInterleavedFramesHoldEachSeriesRateMultiple) {
  // Frames of series 1 at 200/s (two values) and series 2 at 100/s (one).
  std::vector<int16_t> s1, s2;
  std::string bytes;
  // Writes the low byte first. The cast to an unsigned type keeps the shift free of sign
  // extension: -7 is FFF9 and goes out as F9, FF.
  auto put = [&](int16_t v) {
    bytes.push_back(static_cast<char>(v & 0xFF));
    bytes.push_back(static_cast<char>((static_cast<uint16_t>(v) >> 8) & 0xFF));
  };
  // The first frame is 0, 1, 0 and the second 100, 101, -7. Values that tell frame and position
  // apart make a swapped or skipped sample visible.
  for (int f = 0; f < 5; ++f) {
    for (int j = 0; j < 2; ++j) {
      s1.push_back(static_cast<int16_t>(100 * f + j));
      put(s1.back());
    }
    s2.push_back(static_cast<int16_t>(-7 * f));
    put(s2.back());
  }
  const std::string path = Recording("multi", "RATE_MULTI 200 100\nFILE_TYPE INTEGER\nNUM_SAMPS 5\nDATA\n", bytes);
  EXPECT_EQ(Load(path), 0);
  ExpectNoRefusals();
  EXPECT_TRUE(hostsim::Messages().empty());
  ASSERT_EQ(hostsim::ChannelCount(), 4);
  ExpectValues(hostsim::GetChannel(1), Times(10, 0.0, 1.0 / 200), 1e-12);
  ExpectValues(hostsim::GetChannel(2), std::vector<double>(s1.begin(), s1.end()), 0);
  ExpectValues(hostsim::GetChannel(3), Times(5, 0.0, 1.0 / 100), 1e-12);
  ExpectValues(hostsim::GetChannel(4), std::vector<double>(s2.begin(), s2.end()), 0);
}

// Series 1 holds 5 * 200 / 100 = 10 samples and series 2 holds 5, so the second block starts at
// byte 20. Were NUM_SAMPS taken as the count for both, series 2 would be read from the middle of
// the first block.
TEST_F(TeacImport, MultiRateSequentialBlocksHoldEachSeriesOwnCount) {
  std::vector<std::vector<int16_t>> series = {TestSeries(1, 10)[0], TestSeries(2, 5)[1]};
  const std::string path = Recording(
      "multiseq", "RATE_MULTI 200 100\nSTORAGE_MODE SEQUENTIAL\nFILE_TYPE INTEGER\nNUM_SAMPS 5\nDATA\n",
      Int16Sequential(series));
  EXPECT_EQ(Load(path), 0);
  ExpectNoRefusals();
  EXPECT_TRUE(hostsim::Messages().empty());
  ASSERT_EQ(hostsim::ChannelCount(), 4);
  ExpectValues(hostsim::GetChannel(1), Times(10, 0.0, 1.0 / 200), 1e-12);
  ExpectValues(hostsim::GetChannel(2), std::vector<double>(series[0].begin(), series[0].end()), 0);
  ExpectValues(hostsim::GetChannel(3), Times(5, 0.0, 1.0 / 100), 1e-12);
  ExpectValues(hostsim::GetChannel(4), std::vector<double>(series[1].begin(), series[1].end()), 0);
}

// ---------------------------------------------------------------------------
// Bad input

TEST_F(TeacImport, ShortDataStopsAtItsEndWithMessageOne) {
  const auto series = TestSeries(2, 100);
  for (bool seq : {false, true}) {
    SCOPED_TRACE(seq ? "sequential" : "interleaved");
    hostsim::Reset();
    std::string data = seq ? Int16Sequential(series) : Int16Interleaved(series);
    // Sequential: 200 bytes for series 1, then 122 and one odd byte. Interleaved: 61 frames of 4
    // bytes, then 3 bytes that hold a whole sample of series 1 and half of one of series 2. Either
    // way series 2 has 61 usable samples.
    data.resize(seq ? 100 * 2 + 61 * 2 + 1 : 61 * 4 + 3);  // the second series ends at 61 and a half samples
    const std::string path = Recording(seq ? "shortseq" : "shortint",
                                       std::string(seq ? "STORAGE_MODE SEQUENTIAL\n" : "") +
                                           "NUM_SERIES 2\nFILE_TYPE INTEGER\nNUM_SAMPS 100\nDATA\n",
                                       data);
    // The load answers 0 although the data ran out. Callers learn of it through the message and
    // the abort count, and the samples read so far stay in their channels.
    EXPECT_EQ(Load(path), 0);
    ExpectNoRefusals();
    ASSERT_EQ(MessageNumbers(), std::vector<LONG>{1});
    EXPECT_EQ(hostsim::Messages()[0].parameter, seq ? "shortseq" : "shortint");
    EXPECT_EQ(hostsim::DataLoadAborts(), 1);
    ASSERT_EQ(hostsim::ChannelCount(), 3);
    hostsim::Channel c2 = hostsim::GetChannel(3);
    // Sequential: the first series of the group holds all 100; interleaved:
    // the file holds 61 frames and a part of the 62nd.
    EXPECT_EQ(c2.capacity, seq ? 100 : 62);
    EXPECT_EQ(c2.count, 61);
    for (int i = 0; i < 61; ++i) ASSERT_EQ(c2.values[static_cast<size_t>(i)], series[1][static_cast<size_t>(i)]);
    // A load that stops early must still close its progress display, so starts and ends have to
    // match.
    EXPECT_EQ(hostsim::Progress().starts, hostsim::Progress().ends);
  }
}

// A multi-rate header whose fast series takes millions of values per frame,
// over a data file of 4 bytes: the frame is larger than the file, which is
// the short-file message, found before the frame's memory is asked for (the
// load runs in a child whose memory may grow by 100 MB).
TEST_F(TeacImport, MultiRateFrameLargerThanTheFileIsShortDataWithoutItsMemory) {
  // At two bytes per sample the frames would take about 600 MB and 120 MB, both above the limit of
  // 100 MB, so asking for a frame's memory would fail in either case.
  for (const char* ratio : {"300000000", "60000000"}) {
    SCOPED_TRACE(ratio);
    hostsim::Reset();
    const std::string path = Recording(
        "hugeframe", std::string("RATE_MULTI 1 ") + ratio + "\nFILE_TYPE INTEGER\nNUM_SAMPS 1\nDATA\n",
        std::string(4, '\1'));
    // The outcome travels as a number because an expectation that fails in the child would not
    // reach this process. The numbers are explained in the text of the check below.
    const int rc = kel::RunWithMemoryLimit(100u << 20, [&] {
      if (Load(path) != 0) return 1;
      if (MessageNumbers() != std::vector<LONG>{1}) return 2;
      return 0;
    });
    EXPECT_EQ(rc, 0) << "1: load failed, 2: not the short-file message alone, above 127: the child was killed";
  }
}

// A recording of many frames, read a block of frames at a time: every
// series gets each of its samples in order across the blocks, the progress
// moves by tenths as it would frame by frame, and data that end inside a
// later block keep every whole frame before.
TEST_F(TeacImport, LongInterleavedRecordingKeepsEverySampleAcrossBlocks) {
  constexpr int kFrames = 50000;
  const auto series = TestSeries(3, kFrames);
  // The last two cases stand on either side of a block and progress boundary: 45000 frames are
  // exactly 90 percent with one stray byte after them, and 45001 frames go one past it. Both stop
  // at 90 with message 1.
  struct Case {
    const char* name;
    size_t frames;  // whole frames in the data file
    size_t extraBytes;
    std::vector<LONG> progress;
    std::vector<LONG> messages;
  } cases[] = {
      {"whole", kFrames, 0, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, {}},
      {"ends inside a later block", 45000, 1, {10, 20, 30, 40, 50, 60, 70, 80, 90}, {1}},
      {"ends just after a tenth", 45001, 0, {10, 20, 30, 40, 50, 60, 70, 80, 90}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hostsim::Reset();
    std::string data = Int16Interleaved(series);
    // A frame is three 16-bit samples, 6 bytes, so the second case leaves 45000 * 6 + 1 = 270001
    // bytes.
    data.resize(c.frames * 6 + c.extraBytes);
    // The 50000 in this header has to agree with kFrames; the first case expects a complete file.
    const std::string path = Recording("long", "NUM_SERIES 3\nFILE_TYPE INTEGER\nNUM_SAMPS 50000\nDATA\n", data);
    EXPECT_EQ(Load(path), 0);
    ExpectNoRefusals();
    EXPECT_EQ(MessageNumbers(), c.messages);
    ASSERT_EQ(hostsim::ChannelCount(), 4);
    // ExpectValues is not used here because it also wants capacity equal to count, which a file
    // cut inside a frame does not give.
    for (int k = 0; k < 3; ++k) {
      const hostsim::Channel ch = hostsim::GetChannel(k + 2);
      ASSERT_EQ(ch.count, static_cast<LONG>(c.frames));
      for (size_t i = 0; i < c.frames; ++i)
        ASSERT_EQ(ch.values[i], series[static_cast<size_t>(k)][i]) << "series " << k << " row " << i + 1;
    }
    EXPECT_EQ(hostsim::Progress().values, c.progress);
  }
}

// The cut leaves 190 bytes, 95 samples. The tenth mean covers samples 90 to 94 and must be divided
// by 5; dividing by the block length of 10 would halve it. The load still creates ten values and
// gives message 1.
TEST_F(TeacImport, ShortDataEndsTheLastMeanOverTheSamplesRead) {
  const auto series = TestSeries(1, 100);
  std::string data = Int16Interleaved(series);
  data.resize(95 * 2);  // the last block of ten holds five samples
  const std::string path = Recording("shortmean", "FILE_TYPE INTEGER\nNUM_SAMPS 100\nDATA\n", data);
  SetVar("TEACReduceFlag", 1);
  SetVar("TEACReduceType", 1);
  SetVar("TEACRedEnd", 99);
  SetVar("TEACRedNumber", 10);
  SetVar("TEACRedLength", 10);
  EXPECT_EQ(Load(path), 0);
  ExpectNoRefusals();
  EXPECT_EQ(MessageNumbers(), std::vector<LONG>{1});
  hostsim::Channel c = hostsim::GetChannel(2);
  ASSERT_EQ(c.count, 10);
  double sum = 0;
  for (int i = 90; i < 95; ++i) sum += series[0][static_cast<size_t>(i)];
  EXPECT_DOUBLE_EQ(c.values[9], sum / 5);
}

// A header that claims more samples than its data file holds creates
// channels no larger than the file can fill.
TEST_F(TeacImport, ChannelSizesFollowTheDataFileNotTheHeader) {
  // Capacities are listed in channel order, each time channel before its series. Two-byte samples
  // in 4 bytes give at most 2 values, in 6 bytes 3, and 16 bytes hold 2 doubles. In the first case
  // series 1 keeps the single sample its header claims.
  struct Case {
    const char* name;
    const char* header;
    size_t dataBytes;
    std::vector<LONG> capacities;
  };
  const Case cases[] = {
      // Series 2 at 60,000,000 times the rate of series 1: one frame would
      // be 120 MB; the 4-byte file holds two values of it at most.
      {"multirate", "RATE_MULTI 1 60000000\nFILE_TYPE INTEGER\nNUM_SAMPS 1\nDATA\n", 4, {1, 1, 2, 2}},
      // Series 1 is short already: the load ends before series 2.
      {"sequential", "STORAGE_MODE SEQUENTIAL\nNUM_SERIES 2\nFILE_TYPE INTEGER\nNUM_SAMPS 1000000\nDATA\n", 6,
       {3, 3}},
      {"interleaved", "NUM_SERIES 1\nFILE_TYPE DOUBLE\nNUM_SAMPS 50000000\nDATA\n", 16, {2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hostsim::Reset();
    const std::string path = Recording(c.name, c.header, std::string(c.dataBytes, '\x01'));
    EXPECT_EQ(Load(path), 0);
    ExpectNoRefusals();
    EXPECT_EQ(MessageNumbers(), std::vector<LONG>{1});  // the data end before the header's samples
    std::vector<LONG> capacities;
    // Collecting every channel that exists also checks their number: the sequential case expects
    // only two entries, so a channel made for series 2 would fail the comparison.
    for (LONG k = 1; k <= hostsim::ChannelCount(); ++k) capacities.push_back(hostsim::GetChannel(k).capacity);
    EXPECT_EQ(capacities, c.capacities);
  }
}

// Choosing the header file loads the recording it describes; without its
// data file the load refuses before any channel exists.
TEST_F(TeacImport, ChosenHeaderLoadsTheDataFileBesideIt) {
  const auto series = TestSeries(1, 3);
  Recording("pair", "NUM_SERIES 1\nFILE_TYPE INTEGER\nNUM_SAMPS 3\nDATA\n", Int16Interleaved(series));
  EXPECT_EQ(Load(PathOf("pair.hdr")), 0);
  EXPECT_TRUE(hostsim::Messages().empty());
  ASSERT_EQ(hostsim::ChannelCount(), 2);
  ExpectValues(hostsim::GetChannel(2), std::vector<double>(series[0].begin(), series[0].end()), 0);

  hostsim::Reset();
  Write("lonely.hdr", "NUM_SERIES 1\nFILE_TYPE INTEGER\nNUM_SAMPS 3\nDATA\n");
  EXPECT_EQ(Load(PathOf("lonely.hdr")), 0);
  EXPECT_EQ(MessageNumbers(), std::vector<LONG>{5});  // the data file cannot be opened
  // The message names the data file that was looked for, not the header that was chosen.
  EXPECT_EQ(hostsim::Messages()[0].parameter, "lonely.DAT");
  EXPECT_EQ(hostsim::ChannelCount(), 0);
  // For the same missing data file this code answers 1, where Load answers 0.
  EXPECT_EQ(plugin_->FileFct(eKelFILELOADDLG, PathOf("lonely.hdr")), 1);
}

TEST_F(TeacImport, BadInputGivesItsNumberedMessage) {
  // A null header and an empty one are different cases: null writes no file, while an empty text
  // writes a header file without content. dataFile makes the same distinction for the data, where
  // an empty file gives message 2 and a missing one message 5.
  struct Case {
    const char* name;
    const char* header;  // null: no header file
    std::string data;
    bool dataFile;
    LONG message;
    const char* parameter;  // the text of the message
  };
  // Message 4 covers headers that are absent, empty or without a DATA line; message 3 quotes the
  // refused line in brackets. The explicit length 21 in the headerless case takes in the literal's
  // closing zero byte. The names must stay distinct, since a header left by an earlier case would
  // otherwise be found by a later one.
  const Case cases[] = {
      {"noheader", nullptr, std::string(), false, 4, ""},
      {"emptyheader", "", std::string("x"), true, 4, ""},
      {"nodata", "NUM_SERIES 1\nFILE_TYPE INTEGER\n", std::string(4, '\0'), true, 4, "nodata"},
      // The header's refused line, as it stands.
      {"badword", "NUM_SERIES 1\nDEVICE LX-10\nDATA\n", std::string(4, '\0'), true, 3, "badword (DEVICE LX-10)"},
      {"badtype", "NUM_SERIES 1\nFILE_TYPE COMPLEX\nDATA\n", std::string(4, '\0'), true, 3,
       "badtype (FILE_TYPE COMPLEX)"},
      // A count that is not a whole number in range.
      {"hugecount", "NUM_SERIES 1\nFILE_TYPE INTEGER\nNUM_SAMPS 1E+38\nDATA\n", std::string(2000, '\1'), true, 3,
       "hugecount (NUM_SAMPS 1E+38)"},
      {"halfcount", "NUM_SERIES 1\nFILE_TYPE INTEGER\nNUM_SAMPS 10.5\nDATA\n", std::string(2000, '\1'), true, 3,
       "halfcount (NUM_SAMPS 10.5)"},
      {"beyondrange", "NUM_SERIES 1\nFILE_TYPE INTEGER\nNUM_SAMPS 99999999999\nDATA\n", std::string(20, '\1'), true,
       3, "beyondrange (NUM_SAMPS 99999999999)"},
      // A data file without a header beside it or in it: the header file
      // is missing, named as the load looks for it.
      {"headerless", nullptr, std::string("\x01\x02\x7f binary samples\n\x05", 21), true, 8, "headerless.HDR"},
      {"emptydata", "NUM_SERIES 1\nFILE_TYPE INTEGER\nNUM_SAMPS 2\nDATA\n", std::string(), true, 2, "emptydata"},
      // The data file that is missing, with its extension.
      {"missingdata", "NUM_SERIES 1\nFILE_TYPE INTEGER\nNUM_SAMPS 2\nDATA\n", std::string(), false, 5,
       "missingdata.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hostsim::Reset();
    if (c.header != nullptr) Write(std::string(c.name) + ".hdr", c.header);
    if (c.dataFile) Write(std::string(c.name) + ".DAT", c.data);
    EXPECT_EQ(Load(PathOf(std::string(c.name) + ".DAT")), 0);
    // Comparing the whole list demands exactly one message, so a second one for the same cause
    // fails too. It is an ASSERT because the next lines read the first entry.
    ASSERT_EQ(MessageNumbers(), std::vector<LONG>{c.message});
    EXPECT_EQ(hostsim::Messages()[0].module, "teacimport");
    EXPECT_EQ(hostsim::Messages()[0].group, 2);
    EXPECT_EQ(hostsim::Messages()[0].parameter, c.parameter);
    EXPECT_EQ(hostsim::ChannelCount(), 0);
    // The message module opened for the text has to be closed again after every refusal, including
    // those that come before a data file is opened.
    EXPECT_TRUE(hostsim::OpenMessageModules().empty());
  }
}

// The options call reports a bad header through its answer, 1, while Load answers 0 for the same
// kind of fault. The empty dialog log shows that the header is checked before any dialog opens.
TEST_F(TeacImport, OptionsPathErrorAnswersOneAndReportsOnce) {
  Write("bad.hdr", "NUM_SERIES 1\nBOGUS\nDATA\n");
  const std::string path = Write("bad.DAT", std::string(4, '\0'));
  EXPECT_EQ(Options(path), 1);
  EXPECT_EQ(MessageNumbers(), std::vector<LONG>{3});
  EXPECT_TRUE(winplat::DialogLog().empty());
}

TEST_F(TeacImport, MessageModuleMissingShowsTheInitialisationBoxUnlessSilent) {
  const std::string path = Recording("mod", "FILE_TYPE INTEGER\nNUM_SAMPS 2\nDATA\n", std::string(4, '\0'));
  // With this language no message module is found, so the numbered messages cannot be shown and a
  // fixed text in a message box takes their place. The load then ends before it creates channels.
  hostsim::SetLanguage(0);
  EXPECT_EQ(Load(path), 0);
  ASSERT_EQ(hostsim::MessageBoxes().size(), 1u);
  EXPECT_EQ(hostsim::MessageBoxes()[0].text, "Initialization Error DADISP.DLL.");
  // The mask leaves only the icon bits of the type, so the buttons of the box are not part of the
  // check.
  EXPECT_EQ(hostsim::MessageBoxes()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONSTOP));
  // The answer 2 sets a failed start apart from a refused header, which answers 1. The box text
  // also differs between the two calls.
  EXPECT_EQ(Options(path), 2);
  ASSERT_EQ(hostsim::MessageBoxes().size(), 2u);
  EXPECT_EQ(hostsim::MessageBoxes()[1].text, "Initialization Error teacimport.DLL.");
  // Silent mode suppresses the boxes only: both calls answer as before, and the count stays at the
  // two boxes shown earlier.
  hostsim::SetSilentMode(true);
  EXPECT_EQ(Load(path), 0);
  EXPECT_EQ(Options(path), 2);
  EXPECT_EQ(hostsim::MessageBoxes().size(), 2u);
  EXPECT_EQ(hostsim::ChannelCount(), 0);
}

}  // namespace
