// The single-driver frame and the dynamic variables through the stand-in
// host's loader, on the test plug-in "framedyn".
#include "frame_fixture.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using frametest::Export;
using frametest::FieldText;
using frametest::FieldValue;

// Checks the plug-in framedyn from the host's side: its DLL information, its one file driver, and
// the variables that a file load registers. The fixture resets the simulated host, loads the
// plug-in and writes a small data file; the tests then load that file through FileFct and read or
// write the variables through the exported fDynVariableDo. The enumerators are the indexes that
// export expects, added to kKelDynVarIdBase, so their order must match the order in which the
// plug-in registers its variables. eNumDyn is one past the last and serves as an index outside the
// table.
enum : LONG { eInfo, eInfoDesc, eInfoCnt, eChn, eChnDesc, eChnCount, eScale, eNumDyn };

// Three test items, then two channels of three and two header lines.
const std::string kDataSet = "Title: Crash\n"
                             "Laboratory: Lab A\n"
                             "Remark: " + std::string(100, 'L') + "\n"
                             "#chn\n"
                             "Name: Accel X\n"
                             "Unit: g\n"
                             "Filter: CFC60\n"
                             "#chn\n"
                             "Name: Force\n"
                             "Unit: kN\n";

class SingleFrameTest : public testing::Test {
 protected:
  // The host is reset before the plug-in is loaded, so what the tests find there comes from this
  // plug-in alone. A fatal assertion in here keeps the test body from running, so the tests may
  // use plugin and dyn without checking them.
  void SetUp() override {
    hostsim::Reset();
    plugin = frametest::LoadPlugin("framedyn");
    ASSERT_NE(plugin, nullptr);
    dyn = Export<TKelVarFct>(*plugin, "_fDynVariableDo@24");
    // One file per test and architecture: ctest runs the tests in parallel.
    path = testing::TempDir() + "framedyn_" + testing::UnitTest::GetInstance()->current_test_info()->name() +
           (sizeof(void*) == 4 ? "_x86" : "_x64") + ".FDY";
    // Text mode on Windows writes each \n as a carriage return and a line feed, so the plug-in is
    // tested with Windows line ends.
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(kDataSet.c_str(), f);
    fclose(f);
  }
  // Runs even after a fatal assertion, so no data file is left behind. The result is ignored
  // because the file may not exist.
  void TearDown() override { remove(path.c_str()); }

  // Builds the variable's id from its index, for example eChn (3) gives kKelDynVarIdBase + 3. The
  // instance handle is null: these variables are found by id alone.
  LONG Do(LONG index, UINT action, LONG row, LONG column, void* value) {
    return dyn(nullptr, kKelDynVarIdBase + index, action, row, column, value);
  }
  // The buffer has room for the longest text kept, 79 characters and a terminator. A refused read
  // fails the test but does not end it, and the zeroed buffer then yields an empty text.
  std::string Text(LONG index, LONG row = 0, LONG column = 0) {
    char buffer[128] = {};
    EXPECT_EQ(Do(index, eKelVARGET, row, column, buffer), 1) << index << " " << row << " " << column;
    return buffer;
  }
  // Starts at -1 so that a call which answers 1 without writing is not mistaken for a count of 0.
  LONG Long(LONG index) {
    LONG value = -1;
    EXPECT_EQ(Do(index, eKelVARGET, 0, 0, &value), 1);
    return value;
  }

  std::unique_ptr<hostsim::Plugin> plugin;
  // Points into the loaded module, so it can be called only while that module stays loaded.
  TKelVarFct dyn = nullptr;
  std::string path;
};

TEST_F(SingleFrameTest, DllInfoEmptiesTheFieldsTheVersionBlockLeavesEmpty) {
  EXPECT_EQ(plugin->StartupResult(), 1);
  EXPECT_EQ(plugin->DllInfoResult(), 1);
  const TDLLInfo& info = plugin->Info();
  // The record is packed, so each offset is the previous offset plus the previous size: 0 + 17 =
  // 17, 17 + 81 = 98, 98 + 81 = 179, and so on up to the two LONG values at 851 and 855.
  EXPECT_EQ(FieldText(info, 0, 17), "FRAMEDYN");
  EXPECT_EQ(FieldText(info, 17, 81), "");   // no FileDescription entry
  EXPECT_EQ(FieldText(info, 98, 81), "");   // an empty LegalCopyright entry
  EXPECT_EQ(FieldText(info, 179, 255), "Dyn Company");
  EXPECT_EQ(FieldText(info, 434, 255), "www.frame-dyn.example");
  EXPECT_EQ(FieldText(info, 689, 81), "");
  EXPECT_EQ(FieldText(info, 770, 81), "2.00  2026/12/26");
  EXPECT_EQ(FieldValue<LONG>(info, 851), 200);
  // The number of items offered. Only the file driver counts; the dynamic variables are not part
  // of it.
  EXPECT_EQ(FieldValue<LONG>(info, 855), 1);
}

TEST_F(SingleFrameTest, OffersOneFileDriverForAnyIdentifier) {
  ASSERT_EQ(plugin->Items().size(), 1u);
  const hostsim::PluginItem& item = plugin->Items()[0];
  EXPECT_EQ(FieldText(item.info, 0, 17), "DynDriver");
  EXPECT_EQ(FieldValue<SHORT>(item.info, 17), eKelFILEDRIVER);
  EXPECT_EQ(FieldValue<LONG_PTR>(item.info, 19), 1);

  // The item was handed out with id 1, yet the other values must bring the same description, since
  // this frame has nothing to choose between.
  const LPARAM ids[] = {1, 0, 0x100000, 0x500000, 12345};
  for (LPARAM id : ids) {
    TFileDriverDescr d;
    // The preset makes a field that is never written visible. The empty text expected at offset 0
    // must therefore have been written by the plug-in.
    memset(&d, 0xCD, sizeof d);
    EXPECT_EQ(plugin->CallBack(eKelGETITEMINFO, id, &d), 1);
    EXPECT_EQ(FieldText(d, 0, 13), "");
    // The decorated stdcall name: 8 is the byte count of the two 4-byte parameters of a 32-bit
    // build.
    EXPECT_EQ(FieldText(d, 13, 33), "_FileFct@8");
    EXPECT_EQ(FieldValue<LONG>(d, 46), 1);
    EXPECT_EQ(FieldValue<LONG>(d, 50), 100);
    EXPECT_EQ(FieldValue<SHORT>(d, 54), 1);
    EXPECT_EQ(FieldText(d, 56, 34), "Frame dyn (*.FDY)");
    EXPECT_EQ(FieldText(d, 90, 4), "FDY");
  }

  struct Case {
    UINT code;
    LPARAM in;
  };
  // Item numbers start at 1, so 2 is the first one past the single driver. All of these requests
  // answer 1 as well, which means that only the untouched record tells the caller that there was
  // nothing to report.
  const Case untouched[] = {{eKelGETITEM, 2}, {eKelGETITEM, 0}, {eKelSTARTUP, 0}, {eKelEXIT, 0}, {99, 0}};
  for (const Case& c : untouched) {
    unsigned char record[300];
    memset(record, 0xCD, sizeof record);
    EXPECT_EQ(plugin->CallBack(c.code, c.in, record), 1) << c.code;
    for (unsigned char b : record) {
      ASSERT_EQ(b, 0xCD) << c.code;
    }
  }
}

TEST_F(SingleFrameTest, ALoadRegistersTheVariablesInIndexOrder) {
  EXPECT_TRUE(hostsim::DynamicVariables().empty());
  EXPECT_EQ(plugin->FileFct(eKelFILELOAD, path), 0);
  struct Def {
    const char* name;
    SHORT type;
    LONG rows, columns;
  };
  // Rows and columns are the declared capacity, not what the file holds: DynInfo is registered
  // with 150 rows although the data has three items.
  const Def defs[] = {{"DynInfo", 48, 150, 0},   {"DynInfoDesc", 48, 150, 0}, {"DynInfoCnt", 32, 0, 0},
                      {"DynChn", 48, 500, 50},   {"DynChnDesc", 48, 50, 0},   {"DynChnCount", 32, 0, 0},
                      {"DynScale", 16, 0, 0}};
  std::vector<hostsim::DynamicVariable> vars = hostsim::DynamicVariables();
  ASSERT_EQ(vars.size(), std::size(defs));
  for (const Def& d : defs) {
    SCOPED_TRACE(d.name);
    const hostsim::DynamicVariable* v = nullptr;
    // Searched by name, so the order of the host's list does not matter. The index order is
    // checked through the id instead.
    for (const auto& candidate : vars) {
      if (candidate.name == d.name) {
        v = &candidate;
      }
    }
    ASSERT_NE(v, nullptr);
    // d refers to the element inside defs, so the pointer difference is its index: DynChn is the
    // fourth entry and must have the base id plus 3.
    EXPECT_EQ(v->id, kKelDynVarIdBase + (&d - defs));
    EXPECT_EQ(v->host, hostsim::InstanceHandle(plugin->Module()));
    EXPECT_EQ(FieldValue<SHORT>(v->descr, 0), d.type);
    EXPECT_EQ(FieldValue<LONG>(v->descr, 2), d.rows);
    EXPECT_EQ(FieldValue<LONG>(v->descr, 6), d.columns);
    EXPECT_EQ(FieldText(v->descr, 10, 13), "framedyn.DLL");
    EXPECT_EQ(FieldText(v->descr, 23, 33), "fDynVariableDo");
  }
  // Rows are channels and columns are their header lines, so (2, 1) is the first line of the
  // second channel.
  EXPECT_EQ(hostsim::DynVariableGet("DynChn", 2, 1), "Force");
  EXPECT_EQ(hostsim::DynVariableGet("DynInfoCnt"), "3");
}

TEST_F(SingleFrameTest, GetAnswersWithinTheShapeAndZeroOutsideWithoutWriting) {
  ASSERT_EQ(plugin->FileFct(eKelFILELOAD, path), 0);
  struct Case {
    LONG index, row, column;
    const char* text;  // null: answers 0 and writes nothing
  };
  const Case cases[] = {
      {eInfo, 1, 0, "Crash"},       {eInfo, 2, 0, "Lab A"},     {eInfoDesc, 3, 0, "Remark"},
      {eInfo, 0, 0, nullptr},       {eInfo, 4, 0, nullptr},     {eInfo, -1, 0, nullptr},
      {eChn, 1, 1, "Accel X"},      {eChn, 1, 3, "CFC60"},      {eChn, 2, 2, "kN"},
      {eChn, 2, 3, nullptr},        {eChn, 3, 1, nullptr},      {eChn, 1, 0, nullptr},
      {eChn, 0, 1, nullptr},        {eChnDesc, 1, 0, "Name"},   {eChnDesc, 3, 0, "Filter"},
      {eChnDesc, 4, 0, nullptr},
  };
  // The limits come from the loaded data: three items, two channels, and a column limit per
  // channel. Channel 2 has two header lines, so (2, 3) answers 0 although (1, 3) exists and
  // DynChnDesc has a third entry.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index << " (" << c.row << ", " << c.column << ")");
    unsigned char buffer[96];
    memset(buffer, 0xCD, sizeof buffer);
    const LONG result = Do(c.index, eKelVARGET, c.row, c.column, buffer);
    if (c.text == nullptr) {
      EXPECT_EQ(result, 0);
      for (unsigned char b : buffer) {
        ASSERT_EQ(b, 0xCD);
      }
    } else {
      EXPECT_EQ(result, 1);
      EXPECT_STREQ(reinterpret_cast<const char*>(buffer), c.text);
      EXPECT_EQ(buffer[strlen(c.text) + 1], 0xCD);  // the text and its terminator only
    }
  }
  // Texts are kept cut to 79 characters and a terminator.
  EXPECT_EQ(Text(eInfo, 3), std::string(79, 'L'));
  EXPECT_EQ(Long(eInfoCnt), 3);
  // The data has two channels; the 3 is the number of entries in DynChnDesc, the header lines of
  // the first channel.
  EXPECT_EQ(Long(eChnCount), 3);
  double scale = 0;
  EXPECT_EQ(Do(eScale, eKelVARGET, 0, 0, &scale), 1);
  EXPECT_EQ(scale, 2.5);
}

TEST_F(SingleFrameTest, SetOverwritesSinglesAndVectorElementsAndIgnoresMatrixElements) {
  ASSERT_EQ(plugin->FileFct(eKelFILELOAD, path), 0);
  char neu[] = "neu";
  EXPECT_EQ(Do(eInfo, eKelVARSET, 2, 0, neu), 1);
  EXPECT_EQ(Text(eInfo, 2), "neu");
  EXPECT_EQ(Do(eInfo, eKelVARSET, 4, 0, neu), 0);  // beyond the count
  // The refused set must not have added a fourth element either.
  EXPECT_EQ(Do(eInfo, eKelVARGET, 4, 0, neu), 0);
  EXPECT_EQ(Do(eChn, eKelVARSET, 1, 1, neu), 1);  // accepted ...
  EXPECT_EQ(Text(eChn, 1, 1), "Accel X");          // ... and ignored
  LONG count = 9;
  // The count is a stored value like any other: 9 is accepted although only three items exist.
  EXPECT_EQ(Do(eInfoCnt, eKelVARSET, 0, 0, &count), 1);
  EXPECT_EQ(Long(eInfoCnt), 9);
  std::string longText(200, 'T');
  EXPECT_EQ(Do(eInfo, eKelVARSET, 1, 0, longText.data()), 1);
  EXPECT_EQ(Text(eInfo, 1), std::string(79, 'T'));
}

TEST_F(SingleFrameTest, LimitsAndLengthsAnswerByType) {
  struct Case {
    LONG index;
    UINT action;
    LONG result;
    // The bytes expected at the start of the buffer; everything after them must keep the preset.
    // {80} is one byte of value 80, not eighty bytes, and {} means that nothing may be written.
    std::vector<unsigned char> written;
  };
  const std::vector<unsigned char> zeroLong(4, 0), zeroDouble(8, 0);
  const Case cases[] = {
      {eInfoCnt, eKelVARGETMIN, 1, zeroLong}, {eInfoCnt, eKelVARGETMAX, 1, zeroLong},
      {eScale, eKelVARGETMIN, 1, zeroDouble}, {eScale, eKelVARGETMAX, 1, zeroDouble},
      {eInfo, eKelVARGETSTRLEN, 1, {80}},     {eChn, eKelVARGETSTRLEN, 1, {80}},
      {eInfo, eKelVARGETMIN, 1, {}},          {eInfoCnt, eKelVARGETSTRLEN, 1, {}},
      {eInfo, eKelVARGETENUMLIST, 0, {}},     {eInfo, 112, 0, {}},
      {eNumDyn, eKelVARGET, 0, {}},
  };
  // An action that does not fit the type still answers 1 and writes nothing, such as the minimum
  // of a text. An item list request, an unknown action or an index past the table answers 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index << " " << c.action);
    unsigned char buffer[16];
    memset(buffer, 0xCD, sizeof buffer);
    EXPECT_EQ(Do(c.index, c.action, 1, 1, buffer), c.result);
    for (size_t i = 0; i < sizeof buffer; ++i) {
      ASSERT_EQ(buffer[i], i < c.written.size() ? c.written[i] : 0xCD) << "byte " << i;
    }
  }
}

TEST_F(SingleFrameTest, UnRegisterEmptiesTheValuesAndAFailedLoadLeavesThemEmpty) {
  ASSERT_EQ(plugin->FileFct(eKelFILELOAD, path), 0);
  ASSERT_EQ(hostsim::DynamicVariables().size(), 7u);
  plugin->CallExport("DynUnRegister");
  EXPECT_TRUE(hostsim::DynamicVariables().empty());
  char buffer[96];
  EXPECT_EQ(Do(eInfo, eKelVARGET, 1, 0, buffer), 0);
  EXPECT_EQ(Do(eChn, eKelVARGET, 1, 1, buffer), 0);
  // Long also expects the answer 1: an emptied count is still readable as 0, while the elements
  // above are gone and answer 0.
  EXPECT_EQ(Long(eInfoCnt), 0);
  EXPECT_EQ(Long(eChnCount), 0);

  // Registering twice registers once; unregistering twice is harmless.
  plugin->CallExport("DynRegister");
  plugin->CallExport("DynRegister");
  EXPECT_EQ(hostsim::DynamicVariables().size(), 7u);
  plugin->CallExport("DynUnRegister");
  plugin->CallExport("DynUnRegister");
  EXPECT_TRUE(hostsim::DynamicVariables().empty());

  // A second load shows the second file only.
  ASSERT_EQ(plugin->FileFct(eKelFILELOAD, path), 0);
  ASSERT_EQ(plugin->FileFct(eKelFILELOAD, path), 0);
  // Three, not six: the second load replaces the items of the first instead of appending to them.
  EXPECT_EQ(Long(eInfoCnt), 3);
  EXPECT_EQ(Do(eInfo, eKelVARGET, 4, 0, buffer), 0);

  // The variables of the load before are still registered here. The answer is 0 for a missing file
  // as well as for a good one, so the failure shows only in the variables, which must be gone.
  EXPECT_EQ(plugin->FileFct(eKelFILELOAD, testing::TempDir() + "missing.FDY"), 0);
  EXPECT_TRUE(hostsim::DynamicVariables().empty());
  EXPECT_EQ(Do(eInfo, eKelVARGET, 1, 0, buffer), 0);
}

}  // namespace
