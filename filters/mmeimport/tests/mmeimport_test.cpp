// The ISO-MME filter through the stand-in host: its information callback,
// the import of whole data sets (fixtures, real files of another project
// and data sets written here with one fault each) and its dynamic variables.
#include <kel_shared_data.h>
#include <kelframe/frame.h>
#include <gtest/gtest.h>

#include <host/hostdata.h>
#include <hostsim/host.h>
#include <hostsim/loader.h>
#include <winplat/hooks.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Loads the built mmeimport.so once and drives it as a host would, through its information
// callback, its file function and its exported variable accessor. The results are read back from a
// simulated host, which records channels, attributes, messages, progress and registered variables.
// Before each test the fixture resets that host, fixes the local time and makes a new temporary
// folder. Most data sets start as the well-formed one of WriteGoodSet, in which a test then
// replaces or removes a file before it calls Import. Loops over several data sets reset the host
// for each case, because the checks count messages and channels.
constexpr LONG kGroup = 2;
const HANDLE kNoInstance = nullptr;

// A folder the test run names in the environment; the tests run in the bin
// folder, so that is the fallback for KEL_BIN_DIR.
std::string EnvDir(const char* name, const char* fallback = "") {
  // An unset variable and an empty one both lead to the fallback. The null test has to come first,
  // since neither v[0] nor a string built from v is allowed on a null pointer.
  const char* v = std::getenv(name);
  return v != nullptr && v[0] != '\0' ? v : fallback;
}

// A header line in the layout of the format: key in columns 1 to 28, ':' in
// column 29, the value from column 30 on.
std::string Line(const std::string& key, const std::string& value) {
  std::string k = key;
  // The resize pads a short key and cuts a long one, so the colon lands in column 29 either way.
  // "Laboratory name" has 15 characters and gets 13 blanks.
  k.resize(28, ' ');
  return k + ":" + value + "\n";
}

// Creates the parent folders as needed, which is how the CHANNEL folder comes into being. An
// existing file is replaced, so tests call this again to spoil one file of a set; empty content
// leaves a file of zero bytes.
void WriteFile(const fs::path& p, const std::string& content) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

// A small channel file: the usual keys, then the value lines.
std::string ChannelText(const std::string& code, long samples, const std::vector<std::string>& values,
                        const std::string& unit = "g", const std::string& name = "Kanal") {
  std::string s = Line("Channel code", code) + Line("Name of the channel", name) + Line("Unit", unit) +
                  Line("Number of samples", std::to_string(samples));
  for (const std::string& v : values) s += v + "\n";
  return s;
}

// The reference points into ch, so the channel must outlive its use. A missing property is
// recorded as a failure and answered with an empty static value, which lets the calling test go on
// to its other checks.
const hostsim::PropertyValue& Prop(const hostsim::Channel& ch, LONG id, LONG sub) {
  auto it = ch.properties.find({id, sub});
  if (it == ch.properties.end()) {
    static hostsim::PropertyValue none;
    ADD_FAILURE() << "channel " << ch.number << " has no property " << id << "/" << sub;
    return none;
  }
  return it->second;
}

std::string AttributeValue(LONG index, std::string* name = nullptr) {
  for (const hostsim::Attribute& a : hostsim::Attributes())
    if (a.index == index) {
      if (name != nullptr) *name = a.name;
      return a.value;
    }
  return "<none>";
}

std::string DataSetText(LONG id) {
  auto props = hostsim::DataSetProperties();
  auto it = props.find({id, 0, 0});
  return it == props.end() ? "<none>" : it->second.text;
}

bool Registered() { return !hostsim::DynamicVariables().empty(); }

class MmeImport : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    // One load serves the whole suite, hence the static members. When it fails, plugin_ stays null
    // and loadError_ carries the reason to SetUp.
    plugin_ = hostsim::Plugin::Load(EnvDir("KEL_BIN_DIR", ".") + "/mmeimport.so", &loadError_);
  }
  // Released here rather than with the static objects, whose order of destruction across source
  // files is not defined.
  static void TearDownTestSuite() { plugin_.reset(); }

  void SetUp() override {
    // Failing here (not in SetUpTestSuite) marks every test failed rather
    // than skipped.
    if (plugin_ == nullptr) FAIL() << "mmeimport.so does not load: " << loadError_;
    hostsim::Reset();
    // This is 4 May 2026, 09:07:03. The complete data set test expects it back as "05-04-2026",
    // month first, and "09:07:03".
    winplat::FixLocalTime(2026, 5, 4, 9, 7, 3);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The random number keeps test runs that go on at the same time out of each other's folders;
    // the test name makes a leftover folder easy to place.
    dir_ = fs::temp_directory_path() / ("mmeimport_" + std::string(info->test_suite_name()) + "_" + info->name() +
                                        "_" + std::to_string(std::random_device{}()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    winplat::SetLocalTimeSource(nullptr);
    fs::remove_all(dir_);
  }

  // The answer is 0 after a failed import too, so a test has to judge success by the messages, the
  // channels and the registered variables.
  LONG Import(const std::string& fullName) { return plugin_->FileFct(eKelFILELOAD, fullName); }

  // A data set of n good channels in dir_/set: main file "run.mme".
  std::string WriteGoodSet(int channels, const std::string& mainExtra = "") {
    fs::path set = dir_ / "set";
    WriteFile(set / "run.mme", Line("Laboratory name", "Labor") + Line("Title", "Run") + mainExtra);
    WriteFile(set / "CHANNEL" / "run.CHN", Line("Number of channels", std::to_string(channels)));
    // Channel i is called CHi and holds i and -i, so a test can tell which file ended up in which
    // channel. The extension has at least three digits: run.001, run.150. With 0 channels the list
    // says 0 and no channel file is written.
    for (int i = 1; i <= channels; ++i) {
      char ext[16];
      std::snprintf(ext, sizeof ext, "%03d", i);
      WriteFile(set / "CHANNEL" / ("run." + std::string(ext)),
                ChannelText("CH" + std::to_string(i), 2, {std::to_string(i), "-" + std::to_string(i)}));
    }
    return (set / "run.mme").string();
  }
  fs::path SetFile(const std::string& name) { return dir_ / "set" / name; }

  // The one error message the import showed; fails when there is not
  // exactly one.
  hostsim::Message OnlyMessage() {
    // EXPECT does not return, so an empty list has to be handled below: front() on it would be
    // undefined. The default message then makes the caller's comparisons fail as well.
    const auto& m = hostsim::Messages();
    EXPECT_EQ(m.size(), 1u);
    return m.empty() ? hostsim::Message{} : m.front();
  }

  // Invariants of every import, good or failed.
  static void ExpectCleanEnd() {
    EXPECT_TRUE(hostsim::OpenMessageModules().empty());
    // The two counts are compared with each other and not with 1, so this also holds for an import
    // that ended before it showed any progress.
    EXPECT_EQ(hostsim::Progress().starts, hostsim::Progress().ends);
    EXPECT_FALSE(hostsim::Progress().open);
    // Nothing written past a channel's capacity or to a missing channel; a
    // channel the host refuses to create is the host's answer, not a fault.
    for (const hostsim::StoreRefusal& r : hostsim::StoreRefusals())
      if (r.function != "lChnCreate") ADD_FAILURE() << r.function << " " << r.channel << "/" << r.row << ": " << r.reason;
  }

  static std::unique_ptr<hostsim::Plugin> plugin_;
  static std::string loadError_;
  fs::path dir_;
};

std::unique_ptr<hostsim::Plugin> MmeImport::plugin_;
std::string MmeImport::loadError_;

// ---------------------------------------------------------------------------
// Information callback and file-driver codes

TEST_F(MmeImport, CallbackAnswersAsTheSingleDriverFrame) {
  ASSERT_EQ(plugin_->Items().size(), 1u);
  const hostsim::PluginItem& item = plugin_->Items()[0];
  EXPECT_EQ(item.name, "MMEDriver");
  EXPECT_EQ(item.kind, eKelFILEDRIVER);
  EXPECT_EQ(item.id, 1);
  EXPECT_STREQ(item.file.szDllName, "");
  // This is the decorated name of a 32-bit stdcall function; the 8 is the size of its arguments in
  // bytes.
  EXPECT_STREQ(item.file.szFunction, "_FileFct@8");
  // The unary plus passes a copy of the number to EXPECT_EQ instead of a reference to the field of
  // the record.
  EXPECT_EQ(+item.file.lFlags, 1);
  EXPECT_EQ(+item.file.lReserved100, 100);
  EXPECT_EQ(+item.file.nReserved1, 1);
  EXPECT_STREQ(item.file.szFilter, "ISO-MME (channels) (*.MME)");
  EXPECT_STREQ(item.file.szExtension, "MME");

  // Item 2 does not exist: the record stays as it was, the answer is 1;
  // start-up, exit and unknown codes answer 1 as well.
  TItemInfo untouched;
  // Filled with a pattern rather than zeros, so that a callback which merely clears the record is
  // noticed by the memcmp below.
  std::memset(&untouched, 0xAB, sizeof untouched);
  TItemInfo copy = untouched;
  EXPECT_EQ(plugin_->CallBack(eKelGETITEM, 2, &untouched), 1);
  EXPECT_EQ(std::memcmp(&untouched, &copy, sizeof copy), 0);
  for (UINT code : {16u, 17u, 99u}) EXPECT_EQ(plugin_->CallBack(code, 0, &untouched), 1) << code;
}

TEST_F(MmeImport, CodesOtherThanLoadTouchNothing) {
  // The data set is a good one, so an empty store afterwards is due to the code passed and not to
  // a file that cannot be read.
  std::string main = WriteGoodSet(1);
  // The braced list needs one common type, hence the conversion of the enumerators and of the 16
  // to UINT.
  for (UINT code : {UINT{eKelFILESAVE}, UINT{eKelFILELOADDLG}, UINT{eKelFILESAVEDLG}, UINT{16}})
    EXPECT_EQ(plugin_->FileFct(code, main), 0) << code;
  EXPECT_EQ(hostsim::ChannelCount(), 0);
  EXPECT_TRUE(hostsim::Messages().empty());
  EXPECT_EQ(hostsim::Progress().starts, 0);
  EXPECT_FALSE(Registered());
}

// ---------------------------------------------------------------------------
// A complete data set

TEST_F(MmeImport, CompleteDataSetFromAWindowsPathInAnyCase) {
  // Maps drive Q: to the test data, so the import gets a genuine Windows path. This test asks for
  // CRASH.mme and the next ones for crash.mme; at least one spelling differs from the file on
  // disk.
  winplat::SetDriveRoot('Q', EnvDir("KEL_SOURCE_DIR") + "/filters/mmeimport/tests/data");
  EXPECT_EQ(Import("Q:\\complete\\CRASH.mme"), 0);
  EXPECT_TRUE(hostsim::Messages().empty()) << hostsim::Messages().front().text;
  ExpectCleanEnd();

  // Global attributes: the value and the key as the file wrote it.
  struct {
    LONG index;
    const char* name;
    const char* value;
  } attributes[] = {
      {13, "Data format edition number", "1.6"},
      {0, "Laboratory name", "Testlabor Nord"},
      {1, "Laboratory contact name", "A. Muster"},
      {4, "Customer name", "Vorlan Kunde"},
      {6, "Customer test ref. number", "CT-2024-017"},
      {7, "TITLE", "Frontal 56 km/h"},
      {19, "Number of test objects", "2"},
      {20, "Name of test object 1", "Sedan"},
      {21, "Velocity test object 1", "15.6"},
      {27, "Mass test object 2", "1350"},
      {64, "Impact side test object 9", "LE"},
      {11, "Sign convent/Instr.Standard", "SAE/SAEJ211"},
      {12, "Number of channels", "3"},
  };
  // The count catches attributes nobody asked for. Eleven of the twelve main-file lines have one,
  // "Comments" has none, and the channel list adds two: the number of channels, and sign
  // convention and instrumentation standard joined by a slash at index 11.
  EXPECT_EQ(hostsim::Attributes().size(), std::size(attributes));
  for (const auto& a : attributes) {
    std::string name;
    EXPECT_EQ(AttributeValue(a.index, &name), a.value) << a.index;
    EXPECT_EQ(name, a.name) << a.index;
  }
  EXPECT_EQ(DataSetText(2), "Frontal 56 km/h");
  EXPECT_EQ(DataSetText(4), "Qbx");
  EXPECT_EQ(DataSetText(6), "05-04-2026");
  EXPECT_EQ(DataSetText(8), "09:07:03");
  TDataSetHeader ds = hostsim::DataSet();
  EXPECT_STREQ(ds.szDateFormat, "#dd.mm.yyyy hh:nn:ss");
  EXPECT_EQ(+ds.dGapValue, 9.9e34);

  // Channels: header, properties, values, value count and statistics.
  ASSERT_EQ(hostsim::ChannelCount(), 3);
  hostsim::Channel c1 = hostsim::GetChannel(1);
  EXPECT_STREQ(c1.header.szName, "10HEAD0000H3ACXP");
  EXPECT_STREQ(c1.header.szComment, "Kopf Beschleunigung X");
  EXPECT_STREQ(c1.header.szUnit, "g");
  EXPECT_EQ(+c1.header.lDateFlag, 0);
  // The reference counts imported channels from zero, so channels 2 and 3 carry 1 and 2. A missing
  // file takes no number: in the test for it CH3 becomes channel 2 with reference 1.
  EXPECT_EQ(c1.reference, 0);
  EXPECT_EQ(Prop(c1, ePropChnTexts, 0).text, "CT-2024-017");
  EXPECT_EQ(Prop(c1, ePropChnLongs, 0).integer, 1);
  EXPECT_EQ(Prop(c1, ePropChnTexts, 1).text, "Butterworth");
  EXPECT_EQ(Prop(c1, ePropChnDoubles, 0).number, 500.0);
  EXPECT_EQ(Prop(c1, ePropChnDoubles, 1).number, 0.0001);
  EXPECT_EQ(Prop(c1, ePropChnDoubles, 2).number, -0.001);
  EXPECT_EQ(Prop(c1, ePropChnUnsettled, 0).integer, 0);
  EXPECT_EQ(Prop(c1, ePropChnMaximum, 0).number, 4.5);
  EXPECT_EQ(Prop(c1, ePropChnDoubles, 3).number, 0.0002);
  EXPECT_EQ(Prop(c1, ePropChnMinimum, 0).number, -1.25);
  EXPECT_EQ(Prop(c1, ePropChnDoubles, 4).number, 0.0001);
  EXPECT_EQ(Prop(c1, ePropChnLongs, 1).integer, 16);
  EXPECT_EQ(Prop(c1, ePropChnUnit, 0).text, "g");
  EXPECT_EQ(Prop(c1, ePropChnComment, 0).text, "Kopf Beschleunigung X");
  EXPECT_EQ(Prop(c1, ePropChnCode, 0).text, "10HEAD0000H3ACXP");
  EXPECT_EQ(Prop(c1, ePropChnImported, 0).integer, 1);
  EXPECT_EQ(c1.values, (std::vector<double>{0.5, 4.5, -1.25, 2.0, 1.0}));
  EXPECT_EQ(c1.capacity, 5);
  EXPECT_EQ(c1.count, 5);
  EXPECT_TRUE(c1.statistics.set);
  EXPECT_EQ(c1.statistics.minimum, -1.25);
  EXPECT_EQ(c1.statistics.maximum, 4.5);

  // A "NOVALUE" in the header or among the values is the host's gap marker;
  // keys the file lacks leave their numbers as gaps.
  hostsim::Channel c2 = hostsim::GetChannel(2);
  EXPECT_EQ(c2.reference, 1);
  EXPECT_EQ(Prop(c2, ePropChnMaximum, 0).number, hostsim::kNoValue);
  EXPECT_EQ(Prop(c2, ePropChnMinimum, 0).number, hostsim::kNoValue);
  EXPECT_EQ(Prop(c2, ePropChnDoubles, 1).number, hostsim::kNoValue);
  // A missing whole number becomes 0, unlike the missing floating-point ones above, which become
  // the gap marker.
  EXPECT_EQ(Prop(c2, ePropChnLongs, 1).integer, 0);
  EXPECT_EQ(Prop(c2, ePropChnTexts, 1).text, "");
  EXPECT_EQ(c2.values, (std::vector<double>{1.5, hostsim::kNoValue, -3.0, 7.25}));
  EXPECT_EQ(c2.count, 4);
  // The gap keeps its row and is counted, giving 4, but it stays out of the extremes: the minimum
  // is -3 and the maximum 7.25.
  EXPECT_EQ(c2.statistics.count, 4);
  EXPECT_TRUE(c2.statistics.hasNoValue);
  EXPECT_FALSE(c1.statistics.hasNoValue);
  EXPECT_EQ(c2.statistics.minimum, -3.0);
  EXPECT_EQ(c2.statistics.maximum, 7.25);

  // At most "Number of samples" rows are stored.
  hostsim::Channel c3 = hostsim::GetChannel(3);
  EXPECT_EQ(c3.reference, 2);
  EXPECT_STREQ(c3.header.szComment, "");
  EXPECT_EQ(c3.values, (std::vector<double>{0.0, 0.001, 0.002}));
  EXPECT_EQ(c3.capacity, 3);
  EXPECT_EQ(c3.count, 3);

  // The percentage is cut to a whole number after each of the three files: 100 / 3 gives 33, 200 /
  // 3 gives 66, and the last one 100.
  EXPECT_EQ(hostsim::Progress().values, (std::vector<LONG>{33, 66, 100}));
  EXPECT_EQ(hostsim::Progress().starts, 1);
}

TEST_F(MmeImport, DynamicVariablesOfferTheHeaderLines) {
  winplat::SetDriveRoot('Q', EnvDir("KEL_SOURCE_DIR") + "/filters/mmeimport/tests/data");
  ASSERT_EQ(Import("Q:\\complete\\crash.mme"), 0);

  const char* names[] = {"MME_TestInfo", "MME_TestInfoDesc", "MME_TestInfoCnt",
                         "MME_ChnInfo",  "MME_ChnInfoDesc",  "MME_ChnInfoCount"};
  const SHORT types[] = {48, 48, 32, 48, 48, 32};
  const LONG rows[] = {150, 150, 0, 500, 50, 0};
  const LONG columns[] = {0, 0, 0, 50, 0, 0};
  std::vector<hostsim::DynamicVariable> vars = hostsim::DynamicVariables();
  ASSERT_EQ(vars.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(vars[i].name, names[i]);
    // The id is 0x100000 plus the position in the table. The accessor tests build their calls from
    // the same sum, so reordering the names would change which variable an id reaches.
    EXPECT_EQ(vars[i].id, 0x100000 + static_cast<LONG>(i));
    EXPECT_EQ(+vars[i].descr.nType, types[i]) << names[i];
    EXPECT_EQ(+vars[i].descr.lRows, rows[i]) << names[i];
    EXPECT_EQ(+vars[i].descr.lColumns, columns[i]) << names[i];
    // "mmeimport.DLL" does not fit the 13-byte field; the name without the
    // extension still loads the library.
    EXPECT_STREQ(vars[i].descr.szDllName, "mmeimport");
    EXPECT_STREQ(vars[i].descr.szFunction, "fDynVariableDo");
    EXPECT_EQ(vars[i].module, plugin_->Module());
  }

  // Twelve main-file lines, then the two pairs of the channel list.
  EXPECT_EQ(hostsim::DynVariableGet("MME_TestInfoCnt"), "14");
  EXPECT_EQ(hostsim::DynVariableGet("MME_TestInfo", 1), "1.6");
  EXPECT_EQ(hostsim::DynVariableGet("MME_TestInfoDesc", 1), "Data format edition number");
  EXPECT_EQ(hostsim::DynVariableGet("MME_TestInfo", 12), "not in the table");
  EXPECT_EQ(hostsim::DynVariableGet("MME_TestInfoDesc", 12), "Comments");
  EXPECT_EQ(hostsim::DynVariableGet("MME_TestInfo", 13), "SAE");
  EXPECT_EQ(hostsim::DynVariableGet("MME_TestInfoDesc", 13), "Sign convention");
  EXPECT_EQ(hostsim::DynVariableGet("MME_TestInfo", 14), "SAEJ211");
  EXPECT_EQ(hostsim::DynVariableGet("MME_TestInfoDesc", 14), "Instrumentation standard");

  // Rows are channel files, columns their header lines in file order.
  EXPECT_EQ(hostsim::DynVariableGet("MME_ChnInfoCount"), "14");
  EXPECT_EQ(hostsim::DynVariableGet("MME_ChnInfo", 1, 1), "10HEAD0000H3ACXP");
  EXPECT_EQ(hostsim::DynVariableGet("MME_ChnInfo", 1, 14), "5");
  EXPECT_EQ(hostsim::DynVariableGet("MME_ChnInfo", 2, 4), "NOVALUE");
  EXPECT_EQ(hostsim::DynVariableGet("MME_ChnInfo", 3, 2), "s");
  EXPECT_EQ(hostsim::DynVariableGet("MME_ChnInfoDesc", 1), "Channel code");
  // position 2 was last written by channel 3 ("Unit")
  EXPECT_EQ(hostsim::DynVariableGet("MME_ChnInfoDesc", 2), "Unit");
  EXPECT_EQ(hostsim::DynVariableGet("MME_ChnInfoDesc", 14), "Number of samples");
}

TEST_F(MmeImport, AccessorAnswersByShapeAndLimits) {
  winplat::SetDriveRoot('Q', EnvDir("KEL_SOURCE_DIR") + "/filters/mmeimport/tests/data");
  ASSERT_EQ(Import("Q:\\complete\\crash.mme"), 0);
  // Calls the exported accessor directly, past the host's own lookup, so rows and columns outside
  // the limits reach it. What value must point to depends on the variable and the action: a text
  // buffer, a LONG for the counters, or a BYTE for the string length.
  auto call = [](LONG index, UINT action, LONG row, LONG column, void* value) {
    return plugin_->CallExport("fDynVariableDo", kNoInstance, 0x100000 + index, action, row, column, value);
  };
  char buf[128];
  struct {
    const char* what;
    LONG index;
    UINT action;
    LONG row, column;
    LONG result;
  } refused[] = {
      {"vector row 0", 0, eKelVARGET, 0, 0, 0},
      {"vector row beyond the count", 0, eKelVARGET, 15, 0, 0},
      {"matrix row beyond the channel files", 3, eKelVARGET, 4, 1, 0},
      {"matrix column beyond the header lines of channel 3", 3, eKelVARGET, 3, 4, 0},
      {"matrix column 0", 3, eKelVARGET, 1, 0, 0},
      {"set beyond the vector", 1, eKelVARSET, 15, 0, 0},
      {"enumeration list", 0, eKelVARGETENUMLIST, 0, 0, 0},
      {"unknown action", 0, 112, 0, 0, 0},
      {"index beyond the table", 6, eKelVARGET, 0, 0, 0},
  };
  for (const auto& c : refused) {
    std::memset(buf, 0x5A, sizeof buf);
    // The text serves two purposes: for a refused get it shows that the buffer was not written,
    // and for a set it is the value offered.
    std::strcpy(buf, "set me");
    EXPECT_EQ(call(c.index, c.action, c.row, c.column, buf), c.result) << c.what;
    if (c.action == eKelVARGET) {
      EXPECT_STREQ(buf, "set me") << c.what << ": nothing written";
    }
  }

  // Column 3 is the last header line of channel 3, its number of samples; column 4 was refused
  // above. The limit is thus that of the single row and not the 14 of the longer files.
  EXPECT_EQ(call(3, eKelVARGET, 3, 3, buf), 1);
  EXPECT_STREQ(buf, "3");
  // A vector element is overwritten; a matrix element set is accepted and ignored.
  std::strcpy(buf, "neu");
  EXPECT_EQ(call(0, eKelVARSET, 2, 0, buf), 1);
  EXPECT_EQ(hostsim::DynVariableGet("MME_TestInfo", 2), "neu");
  EXPECT_EQ(call(3, eKelVARSET, 1, 1, buf), 1);
  EXPECT_EQ(hostsim::DynVariableGet("MME_ChnInfo", 1, 1), "10HEAD0000H3ACXP");
  LONG count = 99;
  EXPECT_EQ(call(2, eKelVARSET, 0, 0, &count), 1);
  EXPECT_EQ(hostsim::DynVariableGet("MME_TestInfoCnt"), "99");

  BYTE len = 0;
  EXPECT_EQ(call(3, eKelVARGETSTRLEN, 0, 0, &len), 1);
  // The 80 includes the terminating zero: the test of long texts finds 79 characters kept.
  EXPECT_EQ(len, 80);
  // Preset to -1, so the 0 expected below must have been written by the accessor.
  LONG limit = -1;
  EXPECT_EQ(call(5, eKelVARGETMIN, 0, 0, &limit), 1);
  EXPECT_EQ(limit, 0);
  limit = -1;
  EXPECT_EQ(call(5, eKelVARGETMAX, 0, 0, &limit), 1);
  EXPECT_EQ(limit, 0);
}

TEST_F(MmeImport, NextImportEmptiesTheVariablesAndAFailedOneLeavesThemUnregistered) {
  winplat::SetDriveRoot('Q', EnvDir("KEL_SOURCE_DIR") + "/filters/mmeimport/tests/data");
  ASSERT_EQ(Import("Q:\\complete\\crash.mme"), 0);
  ASSERT_TRUE(Registered());

  std::string main = WriteGoodSet(1);
  ASSERT_EQ(Import(main), 0);
  // Two main-file lines and the two pairs of the channel list make 4. The pairs take their rows
  // even though this list contains neither key.
  EXPECT_EQ(hostsim::DynVariableGet("MME_TestInfoCnt"), "4");
  EXPECT_EQ(hostsim::DynVariableGet("MME_TestInfo", 1), "Labor");
  EXPECT_EQ(hostsim::DynVariableGet("MME_ChnInfoCount"), "4");
  EXPECT_EQ(hostsim::DynVariableGet("MME_ChnInfo", 1, 1), "CH1");

  fs::remove(SetFile("CHANNEL/run.CHN"));
  // Clears the messages only and not the whole host, so that the variables of the second import
  // are still registered when the third one starts and has to withdraw them.
  hostsim::ClearMessages();
  ASSERT_EQ(Import(main), 0);
  EXPECT_FALSE(Registered());
  char buf[128] = "untouched";
  // The export can still be called although the host no longer knows the variables. The failed
  // import has emptied the tables, so row 1 is refused, while the counter below answers with 0.
  EXPECT_EQ(plugin_->CallExport("fDynVariableDo", kNoInstance, 0x100000, eKelVARGET, 1, 0, buf), 0);
  EXPECT_EQ(plugin_->CallExport("fDynVariableDo", kNoInstance, 0x100003, eKelVARGET, 1, 1, buf), 0);
  LONG count = -1;
  EXPECT_EQ(plugin_->CallExport("fDynVariableDo", kNoInstance, 0x100002, eKelVARGET, 0, 0, &count), 1);
  EXPECT_EQ(count, 0);

  // The exports register and unregister on their own as well.
  plugin_->CallExport("DynRegister");
  EXPECT_EQ(hostsim::DynamicVariables().size(), 6u);
  plugin_->CallExport("DynUnRegister");
  EXPECT_FALSE(Registered());
}

// ---------------------------------------------------------------------------
// Real files written by another project

std::string SharedData() {
  fs::path p = fs::path(EnvDir("KEL_SOURCE_DIR")) / ".." / "shared" / "testdata" / "mme";
  // canonical throws for a path that does not exist, hence the test before it. The empty string
  // tells the callers that the folder is not there.
  return fs::exists(p) ? fs::canonical(p).string() : "";
}

TEST_F(MmeImport, Utf8DataSetOfAnotherProjectWithEveryItem) {
  std::string data = SharedData();
  KEL_NEED_SHARED_DATA(!data.empty(), "shared/testdata/mme beside the repository");
  ASSERT_EQ(Import(data + "/synthetic_utf8/test.mme"), 0);
  EXPECT_TRUE(hostsim::Messages().empty()) << hostsim::Messages().front().text;
  ExpectCleanEnd();

  // Every header line of the main file (tab-separated and after a blank
  // line included), then the two pairs of the channel list.
  const char* keys[] = {"Data format", "Version", "Test number", "Test date", "Time of test", "Test type",
                        "Laboratory name", "Customer name", "Test object", "Number of test objects",
                        "Impact velocity", "Regulation", "Client test ref number", "Movie reference",
                        "Test performed by", "Comments", "Comments", "Sign convention",
                        "Instrumentation standard"};
  ASSERT_EQ(hostsim::DynVariableGet("MME_TestInfoCnt"), std::to_string(std::size(keys)));
  for (size_t i = 0; i < std::size(keys); ++i)
    EXPECT_EQ(hostsim::DynVariableGet("MME_TestInfoDesc", static_cast<LONG>(i + 1)), keys[i]);
  EXPECT_EQ(hostsim::DynVariableGet("MME_TestInfo", 14), "NOVALUE");
  EXPECT_EQ(hostsim::DynVariableGet("MME_TestInfo", 15), "Crash Team 3");
  EXPECT_EQ(hostsim::DynVariableGet("MME_TestInfo", 19), "SAEJ211, issued 1992");

  // UTF-8 texts arrive as the host's texts.
  EXPECT_EQ(AttributeValue(0), "Crash-Pr\xC3\xBC" "fzentrum K\xC3\xB6ln GmbH");
  std::string customer = AttributeValue(4);
  EXPECT_NE(customer.find("(Toyota Motor Corp.)"), std::string::npos);
  // A UTF-8 lead byte C3 misread as Windows-1252 is a letter of its own, which becomes C3 83 when
  // written as UTF-8 again. Finding that pair would mean the text was converted twice.
  EXPECT_EQ(customer.find("\xC3\x83"), std::string::npos) << "UTF-8 read as Windows-1252: " << customer;
  EXPECT_EQ(AttributeValue(19), "1");
  // The slash stays even when the sign convention before it is empty.
  EXPECT_EQ(AttributeValue(11), "/SAEJ211, issued 1992");

  struct {
    const char* code;
    const char* unit;
    const char* comment;
  } channels[] = {
      {"11TIRS000000TIRP", "s", "Time reference channel"},
      {"11HEADCG0000ACXP", "g", "Kopf-Schwerpunkt Beschleunigung X"},
      {"11CHST0000H3DSXP", "\xC2\xB5m", "Brustkorb-Eindr\xC3\xBC" "ckung X (\xC2\xB5m)"},
  };
  ASSERT_EQ(hostsim::ChannelCount(), 3);
  for (LONG i = 1; i <= 3; ++i) {
    hostsim::Channel ch = hostsim::GetChannel(i);
    EXPECT_EQ(ch.name, channels[i - 1].code);
    EXPECT_EQ(ch.unit, channels[i - 1].unit);
    EXPECT_EQ(ch.comment, channels[i - 1].comment);
    EXPECT_EQ(ch.count, 20);
    EXPECT_EQ(Prop(ch, ePropChnLongs, 0).integer, 1);
  }
  hostsim::Channel time = hostsim::GetChannel(1);
  // Row 0 is -0.0005 and row 19 is 0.0014. The expected value is computed and may differ from the
  // number read in its last bits, hence the tolerance.
  for (int r = 0; r < 20; ++r) EXPECT_NEAR(time.values[r], -5e-4 + r * 1e-4, 1e-12) << r;
  hostsim::Channel chest = hostsim::GetChannel(3);
  EXPECT_EQ(Prop(chest, ePropChnDoubles, 1).number, 0.0001);
  EXPECT_EQ(Prop(chest, ePropChnDoubles, 2).number, -0.0005);
  EXPECT_EQ(chest.values[11], 1260.0);
  EXPECT_EQ(chest.values[12], hostsim::kNoValue);  // the "NOVALUE" line keeps its row
  EXPECT_EQ(chest.values[13], 2240.0);
  EXPECT_EQ(chest.values[19], 6860.0);
  EXPECT_EQ(chest.statistics.maximum, 6860.0);
  EXPECT_EQ(hostsim::DynVariableGet("MME_ChnInfoCount"), "17");
  EXPECT_EQ(hostsim::DynVariableGet("MME_ChnInfo", 3, 16), "IR-TRACC, calibrated 2026-04-02: drift within tolerance");
}

TEST_F(MmeImport, RealSideImpactChannelThroughAMainFileWrittenBesideIt) {
  std::string data = SharedData();
  KEL_NEED_SHARED_DATA(!data.empty(), "shared/testdata/mme beside the repository");
  // The real channel list and channel file are read in place through a link.
  fs::path real = fs::path(data) / "real_channels_only" / "Channel";
  WriteFile(dir_ / "test.mme", Line("Laboratory name", "Side impact") + Line("Customer test ref. number", "SI-1"));
  // The import looks for a folder called CHANNEL, so the link also relies on the search without
  // regard to case. The main file must be called test.mme, because the names of the list and the
  // channel files come from it.
  fs::create_directory_symlink(real, dir_ / "Channel");
  ASSERT_EQ(Import((dir_ / "test.mme").string()), 0);
  ExpectCleanEnd();

  // The list names 79 channels; only the first file is there.
  const hostsim::Message m = OnlyMessage();
  EXPECT_EQ(m.module, "mmeimport");
  EXPECT_EQ(m.group, kGroup);
  EXPECT_EQ(m.number, 6);
  // 78 of the 79 files are missing; the message names the first and counts the other 77.
  EXPECT_NE(m.parameter.find("CHANNEL/test.002 und 77 weitere"), std::string::npos) << m.parameter;
  EXPECT_TRUE(Registered());
  EXPECT_EQ(AttributeValue(12), "79");
  // The one file read gives 100 / 79, cut to 1. The missing ones pass no percentage.
  EXPECT_EQ(hostsim::Progress().values, (std::vector<LONG>{1}));

  ASSERT_EQ(hostsim::ChannelCount(), 1);
  hostsim::Channel ch = hostsim::GetChannel(1);
  EXPECT_EQ(ch.name, "24NECKUP00P2MOZP");
  EXPECT_EQ(ch.unit, "Nm");
  EXPECT_EQ(ch.comment, "Neck Upper Moment Z, IDN P1.5");
  EXPECT_EQ(Prop(ch, ePropChnTexts, 0).text, "SI-1");
  EXPECT_EQ(Prop(ch, ePropChnLongs, 0).integer, 2);
  EXPECT_EQ(Prop(ch, ePropChnTexts, 1).text, "2000");
  EXPECT_EQ(Prop(ch, ePropChnDoubles, 0).number, 35.0);
  EXPECT_EQ(Prop(ch, ePropChnDoubles, 1).number, 0.0001);
  EXPECT_EQ(Prop(ch, ePropChnDoubles, 2).number, -0.1);
  EXPECT_EQ(Prop(ch, ePropChnMaximum, 0).number, 2.171756);
  EXPECT_EQ(Prop(ch, ePropChnDoubles, 3).number, 0.1417);
  EXPECT_EQ(Prop(ch, ePropChnMinimum, 0).number, -1.540194);
  EXPECT_EQ(Prop(ch, ePropChnDoubles, 4).number, 0.0331);
  EXPECT_EQ(Prop(ch, ePropChnLongs, 1).integer, 16);

  // Every value, against the file read here line by line.
  std::ifstream in(real / "test.001");
  std::vector<double> expected;
  std::vector<std::string> keys;
  for (std::string line; std::getline(in, line);) {
    // Sorts lines by their first character, by the same rule as IsValueLine. The key of any other
    // line is its first 28 columns without the trailing blanks. The cast matters because isdigit
    // is not defined for negative char values.
    if (!line.empty() && (line[0] == '-' || line[0] == '+' || std::isdigit(static_cast<unsigned char>(line[0]))))
      expected.push_back(std::strtod(line.c_str(), nullptr));
    else
      keys.push_back(line.substr(0, line.find_last_not_of(' ', 27) + 1));
  }
  ASSERT_EQ(expected.size(), 6000u);
  EXPECT_EQ(ch.count, 6000);
  // Compared exactly: for each of the 6000 lines the import must arrive at the same double as
  // strtod.
  EXPECT_EQ(ch.values, expected);
  double lo = *std::min_element(expected.begin(), expected.end());
  double hi = *std::max_element(expected.begin(), expected.end());
  EXPECT_EQ(ch.statistics.minimum, lo);
  EXPECT_EQ(ch.statistics.maximum, hi);

  // Every header line of the channel file as a column of MME_ChnInfo.
  EXPECT_EQ(hostsim::DynVariableGet("MME_ChnInfoCount"), std::to_string(keys.size()));
  for (size_t i = 0; i < keys.size(); ++i)
    EXPECT_EQ(hostsim::DynVariableGet("MME_ChnInfoDesc", static_cast<LONG>(i + 1)), keys[i]);
}

// ---------------------------------------------------------------------------
// Channel files missing, counts and progress

TEST_F(MmeImport, MissingChannelFileIsReportedAndTheRestImported) {
  std::string main = WriteGoodSet(3);
  fs::remove(SetFile("CHANNEL/run.002"));
  ASSERT_EQ(Import(main), 0);
  ExpectCleanEnd();
  const hostsim::Message m = OnlyMessage();
  EXPECT_EQ(m.number, 6);
  EXPECT_EQ(m.parameter, (dir_ / "set").string() + "/CHANNEL/run.002");
  ASSERT_EQ(hostsim::ChannelCount(), 2);
  EXPECT_EQ(hostsim::GetChannel(1).name, "CH1");
  // The channels close up over the missing file, and so do the rows of MME_ChnInfo below. A file's
  // number is therefore not always its channel number.
  EXPECT_EQ(hostsim::GetChannel(2).name, "CH3");
  EXPECT_EQ(hostsim::GetChannel(2).reference, 1);
  // The percentage follows the position in the list, not the channels made: file 1 gives 33, the
  // missing file 2 passes nothing and file 3 gives 100.
  EXPECT_EQ(hostsim::Progress().values, (std::vector<LONG>{33, 100}));
  EXPECT_TRUE(Registered());
  EXPECT_EQ(hostsim::DynVariableGet("MME_ChnInfo", 2, 1), "CH3");
}

TEST_F(MmeImport, ListNamingFarMoreChannelsThanExistEndsSoonWithOneMessage) {
  std::string main = WriteGoodSet(2);
  // Large, but still within the 32-bit range of a LONG, which ends at 2147483647. A search for
  // every single name would take far too long.
  WriteFile(SetFile("CHANNEL/run.CHN"), Line("Number of channels", "2000000000"));
  ASSERT_EQ(Import(main), 0);
  ExpectCleanEnd();
  const hostsim::Message m = OnlyMessage();
  EXPECT_EQ(m.number, 6);
  // Two files exist, so 1999999998 are missing; one is named and 1999999997 are counted.
  EXPECT_NE(m.parameter.find("CHANNEL/run.003 und 1999999997 weitere"), std::string::npos) << m.parameter;
  EXPECT_EQ(hostsim::ChannelCount(), 2);
  EXPECT_TRUE(Registered());
}

TEST_F(MmeImport, NoChannelsStillRegistersAndPassesNoPercent) {
  std::string main = WriteGoodSet(0);
  ASSERT_EQ(Import(main), 0);
  ExpectCleanEnd();
  EXPECT_TRUE(hostsim::Messages().empty());
  EXPECT_EQ(hostsim::ChannelCount(), 0);
  EXPECT_EQ(hostsim::Progress().starts, 1);
  EXPECT_TRUE(hostsim::Progress().values.empty());
  EXPECT_TRUE(Registered());
  EXPECT_EQ(AttributeValue(12), "0");
}

TEST_F(MmeImport, ProgressIsTheTruePercentageBeyondAHundredChannels) {
  std::string main = WriteGoodSet(150);
  ASSERT_EQ(Import(main), 0);
  ExpectCleanEnd();
  EXPECT_TRUE(hostsim::Messages().empty());
  ASSERT_EQ(hostsim::ChannelCount(), 150);
  EXPECT_EQ(hostsim::GetChannel(150).name, "CH150");
  EXPECT_EQ(hostsim::GetChannel(150).values, (std::vector<double>{150.0, -150.0}));
  // Every percent from 1 to 100 once (150 channel files: 2 of 3 move it on).
  std::vector<LONG> expected;
  // File 1 gives 100 / 150, cut to 0, and is not shown. Files 2 and 3 give 1 and 2, file 4 gives 2
  // again and is left out, and file 5 gives 3. A percentage is passed on only when it has changed.
  for (LONG p = 1; p <= 100; ++p) expected.push_back(p);
  EXPECT_EQ(hostsim::Progress().values, expected);
  EXPECT_EQ(hostsim::Progress().values.back(), 100);
  EXPECT_EQ(hostsim::DynVariableGet("MME_ChnInfo", 150, 1), "CH150");
}

TEST_F(MmeImport, ValueCountTellsTheRowsReadAndNeverPassesTheSamples) {
  struct {
    const char* what;
    long samples;
    std::vector<std::string> lines;
    std::vector<double> values;
    std::vector<std::string> messages;  // the short-file message's parameter
  } cases[] = {
      {"more lines than samples", 2, {"1", "2", "3", "4"}, {1, 2}, {}},
      {"fewer lines than samples", 5, {"1", "2", "3"}, {1, 2, 3}, {"CHANNEL/v.001 (3 von 5 Werten)"}},
      {"an empty line ends the values", 4, {"1", "2", "", "3"}, {1, 2}, {"CHANNEL/v.001 (2 von 4 Werten)"}},
      {"text after the last sample is not read", 1, {"7", "end of data"}, {7}, {}},
  };
  for (const auto& c : cases) {
    // Each case expects exactly one channel and its own messages, so nothing of the case before
    // may remain in the host.
    hostsim::Reset();
    fs::path set = dir_ / "v";
    fs::remove_all(set);
    WriteFile(set / "v.mme", Line("Title", "x"));
    WriteFile(set / "CHANNEL" / "v.CHN", Line("Number of channels", "1"));
    WriteFile(set / "CHANNEL" / "v.001", ChannelText("V", c.samples, c.lines));
    ASSERT_EQ(Import((set / "v.mme").string()), 0);
    std::vector<std::string> messages;
    for (const hostsim::Message& m : hostsim::Messages()) {
      EXPECT_EQ(m.number, 9) << c.what;
      // Cuts off the temporary folder and the separator behind it, which leaves the part of the
      // path that is the same in every run.
      messages.push_back(m.parameter.substr(set.string().size() + 1));
    }
    EXPECT_EQ(messages, c.messages) << c.what;
    EXPECT_TRUE(hostsim::StoreRefusals().empty()) << c.what;
    ASSERT_EQ(hostsim::ChannelCount(), 1) << c.what;
    hostsim::Channel ch = hostsim::GetChannel(1);
    EXPECT_EQ(ch.capacity, c.samples) << c.what;
    EXPECT_EQ(ch.count, static_cast<LONG>(c.values.size())) << c.what;
    // Only the first count rows are compared, as the channel has room for capacity rows and those
    // behind the count were never read.
    EXPECT_EQ(std::vector<double>(ch.values.begin(), ch.values.begin() + ch.count), c.values) << c.what;
  }
}

// A header announcing far more samples than the host could hold: the
// channel is made for what the rest of the file can carry, and the values
// there are read.
TEST_F(MmeImport, ALyingSampleCountSizesTheChannelByTheFile) {
  fs::path set = dir_ / "big";
  WriteFile(set / "big.mme", Line("Title", "x"));
  WriteFile(set / "CHANNEL" / "big.CHN", Line("Number of channels", "1"));
  WriteFile(set / "CHANNEL" / "big.001", ChannelText("X", 2000000000, {"1", "2"}));
  ASSERT_EQ(Import((set / "big.mme").string()), 0);
  ASSERT_EQ(hostsim::Messages().size(), 1u);
  // The message measures against the number in the header and not against the smaller capacity the
  // channel was given.
  EXPECT_EQ(hostsim::Messages()[0].parameter, (set / "CHANNEL" / "big.001").string() + " (2 von 2000000000 Werten)");
  EXPECT_TRUE(hostsim::StoreRefusals().empty());
  ASSERT_EQ(hostsim::ChannelCount(), 1);
  const hostsim::Channel ch = hostsim::GetChannel(1);
  EXPECT_EQ(ch.capacity, 3);  // the first value line, then the 2 bytes behind it
  EXPECT_EQ(ch.count, 2);
  EXPECT_EQ(std::vector<double>(ch.values.begin(), ch.values.begin() + ch.count), (std::vector<double>{1, 2}));
}

TEST_F(MmeImport, TextsAreCutToTheirHostFields) {
  // Each text is longer than the fields it goes to. The name has 80 characters and so tests two
  // limits at once, 72 in the channel header and 79 in the dynamic variable.
  std::string longCode(20, 'C'), longName(80, 'N'), longUnit(20, 'U'), longInfo(100, 'I');
  fs::path set = dir_ / "t";
  // The differing first letter shows that the start of the text is kept: of 41 characters, the
  // first one and 34 more remain.
  const std::string longRef = "R" + std::string(40, 'r'), longFilter = "F" + std::string(40, 'f');
  WriteFile(set / "t.mme", Line("Comments", longInfo) + Line("Customer test ref. number", longRef));
  WriteFile(set / "CHANNEL" / "t.CHN", Line("Number of channels", "1"));
  WriteFile(set / "CHANNEL" / "t.001",
            Line("Pre-filter type", longFilter) + ChannelText(longCode, 1, {"1"}, longUnit, longName));
  ASSERT_EQ(Import((set / "t.mme").string()), 0);
  EXPECT_TRUE(hostsim::Messages().empty());
  hostsim::Channel ch = hostsim::GetChannel(1);
  EXPECT_EQ(std::string(ch.header.szName), longCode.substr(0, 16));
  EXPECT_EQ(std::string(ch.header.szComment), longName.substr(0, 72));
  EXPECT_EQ(std::string(ch.header.szUnit), longUnit.substr(0, 16));
  EXPECT_EQ(hostsim::DynVariableGet("MME_TestInfo", 1), longInfo.substr(0, 79));
  // The name is in column 3 because the pre-filter line was put before the usual four, with the
  // channel code in column 2.
  EXPECT_EQ(hostsim::DynVariableGet("MME_ChnInfo", 1, 3), longName.substr(0, 79));
  // The customer test reference and the pre-filter type keep 35 characters.
  EXPECT_EQ(Prop(ch, ePropChnTexts, 0).text, "R" + std::string(34, 'r'));
  EXPECT_EQ(Prop(ch, ePropChnTexts, 1).text, "F" + std::string(34, 'f'));
}

// ---------------------------------------------------------------------------
// Bad input: one numbered message with the file, no variables, a clean end

TEST_F(MmeImport, BadDataSetsShowOneNumberedMessageAndStop) {
  struct Case {
    const char* what;
    // Gets the fixture after a good set of three channels has been written, and puts one fault
    // into it.
    std::function<void(MmeImport*)> spoil;
    LONG number;
    const char* parameterEnd;  // of the file named
    // A fault in the main file or the list leaves no channel. One in run.002 leaves channel 1, and
    // the good run.003 is not imported any more.
    LONG channels;             // left in the store
  } cases[] = {
      {"main file missing", [](MmeImport* t) { fs::remove(t->SetFile("run.mme")); }, 3, "/run.mme", 0},
      {"main file empty", [](MmeImport* t) { WriteFile(t->SetFile("run.mme"), ""); }, 1, "/run.mme", 0},
      {"main file is a folder",
       [](MmeImport* t) {
         // On Linux a folder can be opened for reading and fails only at the first read. The case
         // requires message 3, as for a file that cannot be opened, and not message 1 for an empty
         // one.
         fs::remove(t->SetFile("run.mme"));
         fs::create_directory(t->SetFile("run.mme"));
       },
       3, "/run.mme", 0},
      {"channel list missing", [](MmeImport* t) { fs::remove(t->SetFile("CHANNEL/run.CHN")); }, 3,
       "CHANNEL/run.CHN", 0},
      {"channel list empty", [](MmeImport* t) { WriteFile(t->SetFile("CHANNEL/run.CHN"), ""); }, 1,
       "CHANNEL/run.CHN", 0},
      {"channel file empty", [](MmeImport* t) { WriteFile(t->SetFile("CHANNEL/run.002"), ""); }, 1,
       "CHANNEL/run.002", 1},
      {"header line without a key",
       [](MmeImport* t) {
         // The second line has its colon in column 29 but only blanks before it, so it carries a
         // value without a key.
         WriteFile(t->SetFile("CHANNEL/run.002"), Line("Channel code", "X") + Line("", "orphan") + "1\n");
       },
       5, "CHANNEL/run.002", 1},
      {"channel file ends before its values",
       [](MmeImport* t) { WriteFile(t->SetFile("CHANNEL/run.002"), Line("Channel code", "X")); }, 5,
       "CHANNEL/run.002", 1},
      {"no number of samples",
       [](MmeImport* t) { WriteFile(t->SetFile("CHANNEL/run.002"), Line("Channel code", "X") + "1\n2\n"); }, 5,
       "CHANNEL/run.002", 1},
      {"number of samples not a number",
       [](MmeImport* t) {
         WriteFile(t->SetFile("CHANNEL/run.002"),
                   Line("Channel code", "X") + Line("Number of samples", "NOVALUE") + "1\n");
       },
       5, "CHANNEL/run.002", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hostsim::Reset();
    // WriteGoodSet only overwrites its own files. The folder called run.mme from an earlier case
    // would otherwise stand in the way of the new main file.
    fs::remove_all(dir_ / "set");
    std::string main = WriteGoodSet(3);
    c.spoil(this);
    EXPECT_EQ(Import(main), 0);
    ExpectCleanEnd();
    const auto& messages = hostsim::Messages();
    ASSERT_EQ(messages.size(), 1u);
    const hostsim::Message& m = messages.front();
    EXPECT_EQ(m.kind, hostsim::MessageKind::Error);
    EXPECT_EQ(m.module, "mmeimport");
    EXPECT_EQ(m.group, kGroup);
    EXPECT_EQ(m.number, c.number);
    const std::string end = c.parameterEnd;
    // Only the end is compared, since the path starts with a random folder. The size test comes
    // first because the unsigned subtraction would wrap around for a shorter parameter.
    EXPECT_TRUE(m.parameter.size() >= end.size() &&
                m.parameter.compare(m.parameter.size() - end.size(), end.size(), end) == 0)
        << m.parameter;
    EXPECT_NE(m.text.find(m.parameter), std::string::npos) << m.text;
    EXPECT_EQ(hostsim::ChannelCount(), c.channels);
    EXPECT_FALSE(Registered());
  }
}

// A line that ends a channel's values before their count ends that channel
// only: the later channel files are imported and the variables registered.
TEST_F(MmeImport, ALineThatEndsTheValuesEndsItsChannelOnly) {
  struct Case {
    const char* what;
    std::vector<std::string> values;
    bool message;  // message 7 names the line before message 9 gives the count
  };
  const Case cases[] = {
      {"malformed value line", {"1", "2,5", "3"}, true},
      {"text among the values", {"1", "n/a", "3"}, true},
      {"an empty line", {"1", "", "3"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hostsim::Reset();
    fs::remove_all(dir_ / "set");
    std::string main = WriteGoodSet(3);
    WriteFile(SetFile("CHANNEL/run.002"), ChannelText("X", 3, c.values));
    EXPECT_EQ(Import(main), 0);
    ExpectCleanEnd();
    const auto& messages = hostsim::Messages();
    ASSERT_EQ(messages.size(), c.message ? 2u : 1u);
    if (c.message) {
      EXPECT_EQ(messages[0].number, 7);
      const std::string end = "CHANNEL/run.002 (Zeile 6)";
      EXPECT_EQ(messages[0].parameter.substr(messages[0].parameter.size() - end.size()), end);
    }
    // Then how many of the announced values the channel keeps.
    const hostsim::Message& kept = messages.back();
    EXPECT_EQ(kept.number, 9);
    const std::string end = "CHANNEL/run.002 (1 von 3 Werten)";
    EXPECT_EQ(kept.parameter.substr(kept.parameter.size() - end.size()), end);
    ASSERT_EQ(hostsim::ChannelCount(), 3);
    const hostsim::Channel cut = hostsim::GetChannel(2);
    // The channel keeps the size its header announced; only the count tells that a single row was
    // read.
    EXPECT_EQ(cut.capacity, 3);
    EXPECT_EQ(cut.count, 1);
    EXPECT_EQ(cut.values[0], 1.0);
    EXPECT_EQ(hostsim::GetChannel(3).values, (std::vector<double>{3, -3}));
    EXPECT_TRUE(Registered());
  }
}

TEST_F(MmeImport, MalformedValueKeepsTheRowsBeforeIt) {
  std::string main = WriteGoodSet(1);
  WriteFile(SetFile("CHANNEL/run.001"), ChannelText("X", 4, {"1", "2", "1.2.3", "4"}));
  ASSERT_EQ(Import(main), 0);
  ExpectCleanEnd();
  ASSERT_EQ(hostsim::ChannelCount(), 1);
  hostsim::Channel ch = hostsim::GetChannel(1);
  EXPECT_EQ(ch.capacity, 4);
  // The 4 after the bad line would be a valid number, but reading does not resume: two of four
  // rows count.
  EXPECT_EQ(ch.count, 2);
  EXPECT_EQ(ch.values[0], 1.0);
  EXPECT_EQ(ch.values[1], 2.0);
}

TEST_F(MmeImport, MessageModuleThatCannotOpenShowsTheInitialisationBox) {
  std::string main = WriteGoodSet(1);
  // With this language the message module does not open, so a numbered message cannot be shown and
  // a plain message box has to do.
  hostsim::SetLanguage(0);
  ASSERT_EQ(Import(main), 0);
  ASSERT_EQ(hostsim::MessageBoxes().size(), 1u);
  EXPECT_EQ(hostsim::MessageBoxes()[0].text, "Initialization Error MME.DLL.");
  // The mask picks the icon out of the type, which also holds the bits for the buttons.
  EXPECT_EQ(hostsim::MessageBoxes()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
  EXPECT_EQ(hostsim::ChannelCount(), 0);
  // No progress was started and no channel made, so the message module has to be opened before
  // either of them.
  EXPECT_EQ(hostsim::Progress().starts, 0);
  EXPECT_FALSE(Registered());
}

}  // namespace
