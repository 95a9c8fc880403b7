// The driver frame: information callback, variables, commands, the start
// of the device API and the device scan.
#include "fixture.h"

namespace hbmtest {
namespace {

using FrameTest = HbmDriverTest;

// The fourteen items are numbered from 1: two variables, then eleven commands, then the
// acquisition driver.
TEST_F(FrameTest, TheHostSeesTwoVariablesElevenCommandsAndOneAcquisitionDriver) {
  LONG items = plugin->Info().lNumOfItems;
  EXPECT_EQ(items, 14);
  EXPECT_STREQ(plugin->Info().szName, "");
  EXPECT_STREQ(plugin->Info().szCompany, "Vorlan Messtechnik GmbH");
  // Fatal on purpose: the lookups below index the list without checking.
  ASSERT_EQ(plugin->Items().size(), 14u);
  struct Item {
    size_t number;  // from 1
    const char* name;
    SHORT kind;
    LONG_PTR id;
  };
  // First and last entry of the variables and commands, plus the driver. Ids count from 0 within a
  // kind, so item 13, the eleventh command, has 0x200000 + 10 = 0x20000A.
  const Item table[] = {
      {1, "ErrorHBM", 16, 0x100000},         {2, "HBMUMaxDev", 16, 0x100001},
      {3, "SetHBMDebugLevel", 32, 0x200000}, {13, "TerminateHBM", 32, 0x20000A},
      {14, "HBMVorlan", 101, 0x600000},
  };
  for (const Item& e : table) {
    const hostsim::PluginItem& item = plugin->Items()[e.number - 1];
    EXPECT_EQ(item.name, e.name) << e.number;
    SHORT kind = item.kind;
    LONG_PTR id = item.id;
    EXPECT_EQ(kind, e.kind) << e.number;
    EXPECT_EQ(id, e.id) << e.number;
  }
  // Index 2 is item 3, SetHBMDebugLevel. The name shown to the host and the exported function,
  // SetDebugLevel, differ.
  const hostsim::PluginItem& cmd = plugin->Items()[2];
  EXPECT_STREQ(cmd.cmd.szDllName, "hbmdrv.dll");
  EXPECT_STREQ(cmd.cmd.szFunction, "SetDebugLevel");
  SHORT params = cmd.cmd.nNumOfParams, type = cmd.cmd.aParam[0].nType;
  EXPECT_EQ(params, 1);
  EXPECT_EQ(type, 32);
  EXPECT_STREQ(plugin->Items()[0].var.szFunction, "fVariableDo");
  EXPECT_STREQ(plugin->Items()[0].var.szDllName, "hbmdrv.dll");
}

TEST_F(FrameTest, TheAcquisitionDriverDescriptionNamesItsFunctions) {
  TSVDriverDescr d;
  // The fill pattern makes the checks for empty strings meaningful: a field the driver left alone
  // would hold 0x55 and not a terminator.
  memset(&d, 0x55, sizeof d);
  plugin->CallBack(eKelGETITEMINFO, 0x600000, &d);
  EXPECT_EQ(d.szDllName[0], '\0');
  EXPECT_EQ(d.szFunction[0], '\0');
  EXPECT_STREQ(d.szUserIFct, "HBMVorlanUserIFct");
  EXPECT_STREQ(d.szMeasFct, "HBMVorlanMeasFct");
  LONG flags = d.lFlags, version = d.lVersion;
  EXPECT_EQ(flags, 98304);
  EXPECT_EQ(version, 201);
}

TEST_F(FrameTest, ItemNumbersAndIndexesOutsideTheTablesLeaveTheRecordUntouched) {
  struct Case {
    UINT code;
    LPARAM in;
  };
  // Each value lies just outside a table: items run from 1 to 14, variable ids end at 0x100001,
  // command ids at 0x20000A, and 0x600000 is the one driver id.
  const Case cases[] = {{eKelGETITEM, 0}, {eKelGETITEM, 15}, {eKelGETITEM, -1},
                        {eKelGETITEMINFO, 0x600001}, {eKelGETITEMINFO, 0x100002}, {eKelGETITEMINFO, 0x20000B}};
  for (const Case& c : cases) {
    BYTE record[256];
    memset(record, 0x55, sizeof record);
    // The return value is 1 here too, so the host can tell a bad number only by the unchanged
    // record.
    EXPECT_EQ(plugin->CallBack(c.code, c.in, record), 1);
    for (BYTE b : record) ASSERT_EQ(b, 0x55) << c.code << " " << c.in;
  }
}

TEST_F(FrameTest, VariableAccessAndTheExtraAction) {
  EXPECT_EQ(plugin->VariableGet("ErrorHBM"), "0");
  EXPECT_EQ(plugin->VariableGet("HBMUMaxDev"), "1");
  LONG value = 0;
  // Calls the exported function directly with 0x100001, the id of HBMUMaxDev, to reach actions
  // that VariableGet does not offer.
  auto fVariableDo = [&](LONG action, LONG row, LONG* v) {
    return plugin->CallExport("fVariableDo", plugin->Instance(), 0x100001, action, row, 0, v);
  };
  // Differs from the stored 1, so an action that wrongly stored its argument would show in the
  // VariableGet below.
  value = 99;
  EXPECT_EQ(fVariableDo(81, 0, &value), 1);
  EXPECT_EQ(fVariableDo(112, 0, &value), 0);
  EXPECT_EQ(plugin->VariableGet("HBMUMaxDev"), "1");
  // A set stores without a range check.
  value = 5000;
  EXPECT_EQ(fVariableDo(32, 0, &value), 1);
  EXPECT_EQ(plugin->VariableGet("HBMUMaxDev"), "5000");
}

// ErrorHBM holds the outcome of the latest ThreadHBM command: the accepted 4096 puts the -1 of the
// refused call back to 0.
TEST_F(FrameTest, ThreadHBMReportsARefusedStackSizeInErrorHBM) {
  plugin->Command("ThreadHBM", 65536);
  EXPECT_EQ(plugin->VariableGet("ErrorHBM"), "0");
  plugin->Command("ThreadHBM", -1);
  EXPECT_EQ(plugin->VariableGet("ErrorHBM"), "-1");
  plugin->Command("ThreadHBM", 4096);
  EXPECT_EQ(plugin->VariableGet("ErrorHBM"), "0");
}

// The first start-up has already happened in SetUp. Slept time adds up, so InitHBM takes it from
// 5000 to 10000, and the search text "Init(" counts both starts.
TEST_F(FrameTest, StartUpCreatesTheDeviceApiAndWaitsFiveSeconds) {
  EXPECT_EQ(clock.SleptMs(), 5000u);
  EXPECT_EQ(sim.CountCalls("Init(9.9e+34)"), 1);
  plugin->Command("TerminateHBM");
  EXPECT_EQ(sim.CountCalls("Terminate()"), 1);
  plugin->Command("InitHBM");
  EXPECT_EQ(clock.SleptMs(), 10000u);
  EXPECT_EQ(sim.CountCalls("Init("), 2);
}

TEST_F(FrameTest, ScanTriesSixTimesOnAnEmptyNetworkAndStopsAtTheFirstFind) {
  struct Case {
    int misses;
    int scans;
    size_t clients;
  };
  // With -1 the simulated network stays empty and all six tries are used; with 2 the third scan
  // finds the devices; with 0 the first one does.
  const Case cases[] = {{-1, 6, 0}, {2, 3, 3}, {0, 1, 3}};
  for (const Case& c : cases) {
    sim.scanMisses = c.misses;
    sim.scans = 0;
    sim.ClearCalls();
    // Drops the debug lines of the case before, since the client count below covers the entire
    // output.
    hostsim::Reset();
    plugin->Command("SetHBMDebugLevel", 1);
    uint64_t before = clock.SleptMs();
    plugin->Command("ScanHBM", 0);
    EXPECT_EQ(sim.CountCalls("Scan(all)"), c.scans) << c.misses;
    // A fixed 6000 ms plus 1100 ms per scan: 12600 for six scans, 9300 for three, 7100 for one.
    EXPECT_EQ(clock.SleptMs() - before, 6000u + 1100u * c.scans) << c.misses;
    size_t clients = 0;
    for (const std::string& line : hostsim::DebugOutput()) clients += line.rfind("Client: ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(clients, c.clients) << c.misses;
  }
  // Looks at the output of the last case, where the first scan succeeded.
  EXPECT_NE(std::find(hostsim::DebugOutput().begin(), hostsim::DebugOutput().end(),
                      "Client: Name: MX840B_1 Family: quantumx SerNr: SN-0001 IP: 10.0.0.11"),
            hostsim::DebugOutput().end());
}

// A plain TEST without the fixture, so no simulated device set is installed. The driver must still
// load, report the absent API and skip the five-second wait.
TEST(FrameWithoutServer, AMissingDeviceApiLeavesTheDriverUninitialised) {
  winplat::ManualTickClock clock;
  winplat::SetTickClock(&clock);
  hostsim::Reset();
  std::string error;
  auto plugin = hostsim::Plugin::Load("./hbmdrv.so", &error);
  ASSERT_NE(plugin, nullptr) << error;
  EXPECT_EQ(clock.SleptMs(), 0u);
  EXPECT_NE(std::find(hostsim::DebugOutput().begin(), hostsim::DebugOutput().end(), "HbmAPIDll.dll ist nicht auffindbar!"),
            hostsim::DebugOutput().end());
  plugin->Command("ScanHBM", 0);  // nothing to scan with
  // Unloads the driver while the manual clock is still hooked up, the same order as in the
  // fixture's TearDown.
  plugin.reset();
  winplat::SetTickClock(nullptr);
}

}  // namespace
}  // namespace hbmtest
