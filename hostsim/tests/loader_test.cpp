// The loader with a tiny plug-in, plain and instance-based: start-up
// sequence, items, file function record, variables of every type,
// commands, dynamic variables, unload.
#include <host/hostplug.h>
#include <hostsim/loader.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "testutil.h"

namespace {

using hostsim::HostError;
using hostsim::Plugin;

// Each test runs once per plug-in named at INSTANTIATE_TEST_SUITE_P. The parameter is both the
// base name of the library and the name the plug-in reports, so one set of expectations serves
// both variants.
class Loader : public testutil::HostTest, public testing::WithParamInterface<const char*> {
 protected:
  // A fatal failure here makes gtest skip the test body, so the tests use plugin_ without checking
  // it for null.
  void SetUp() override {
    HostTest::SetUp();
    std::string error;
    plugin_ = Plugin::Load(testutil::BinDir() + "/" + GetParam() + ".so", &error);
    ASSERT_NE(plugin_, nullptr) << error;
  }
  // The plug-in is unloaded before the base fixture is torn down, because its exit code still
  // calls into the host. After a test that has already reset plugin_, this reset does nothing.
  void TearDown() override {
    plugin_.reset();
    HostTest::TearDown();
  }
  bool InstanceBased() const { return std::string(GetParam()) == "miniinstance"; }
  std::unique_ptr<Plugin> plugin_;
};

TEST_P(Loader, StartUpGivesTheInstanceHandleTheHostHandsBack) {
  HANDLE instance = plugin_->Instance();
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(hKelInstanceGet(plugin_->Module()), instance);
  EXPECT_EQ(plugin_->StartupResult(), 1);
  EXPECT_EQ(plugin_->DllInfoResult(), 1) << "the plug-in checks the instance handle it is given";
  // In this variant the handle points to the plug-in's own data, which begins with a known LONG.
  // The bytes are copied out because a HANDLE says nothing about the type behind it.
  if (InstanceBased()) {
    LONG magic;
    std::memcpy(&magic, instance, sizeof magic);
    EXPECT_EQ(magic, 0x494E494D);
  }
}

TEST_P(Loader, DllInfoCarriesTheVersionBlockTextsAndTheItems) {
  const TDLLInfo& info = plugin_->Info();
  EXPECT_STREQ(info.szName, GetParam());
  EXPECT_STREQ(info.szDescription, "Mini test plug-in");
  EXPECT_STREQ(info.szCopyright, "(c) Mini Maker");
  EXPECT_STREQ(info.szCompany, "Mini Maker");
  // The unary plus hands the macro a copy of the value; EXPECT_EQ would otherwise bind a reference
  // to the field itself, which a packed record does not allow.
  EXPECT_EQ(+info.lInterfaceVersion, 200);
  const auto& items = plugin_->Items();
  // Fatal on a mismatch, since the lines below index up to items[6].
  ASSERT_EQ(items.size(), 7u);
  struct Expected {
    const char* name;
    SHORT kind;
    LONG_PTR id;
  } expected[] = {{"MiniDouble", eKelVARIABLE, 0x100000}, {"MiniLong", eKelVARIABLE, 0x100001},
                  {"MiniText", eKelVARIABLE, 0x100002},   {"MiniMode", eKelVARIABLE, 0x100003},
                  {"MiniFlag", eKelVARIABLE, 0x100004},   {"MiniCmd", eKelCOMMAND, 0x200000},
                  {"minidriver", eKelFILEDRIVER, 0x500000}};
  // Items keep the order in which they are listed here. Ids count up within a kind: the five
  // variables run from 0x100000 to 0x100004, while the command and the file driver have ranges of
  // their own.
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(items[i].name, expected[i].name);
    EXPECT_EQ(+items[i].kind, expected[i].kind);
    EXPECT_EQ(+items[i].id, expected[i].id);
    EXPECT_TRUE(items[i].described);
  }
  EXPECT_EQ(+items[2].var.nType, eKelVARTYPESTRING);
  EXPECT_EQ(+items[2].var.lRows, 3);
  EXPECT_STREQ(items[2].var.szFunction, "fVariableDo");
  EXPECT_STREQ(items[5].cmd.szFunction, "MiniCommand");
  EXPECT_EQ(+items[5].cmd.nNumOfParams, 1);
  EXPECT_STREQ(items[6].file.szFunction, "_MiniFileFct@8");
  EXPECT_EQ(+items[6].file.lFlags, 3);
  EXPECT_STREQ(items[6].file.szExtension, "MIN");
  // The name is matched without regard to case, but the kind must fit: MiniMode exists as a
  // variable, so a search for a command of that name finds nothing.
  EXPECT_NE(plugin_->FindItem(eKelVARIABLE, "minimode"), nullptr);
  EXPECT_EQ(plugin_->FindItem(eKelCOMMAND, "MiniMode"), nullptr);
}

// Values cross the interface as text and come back in the form of their type: the mode "auto" is
// read back as "Auto", and the flag "true" as "1". Scalars use row 0, the rows of MiniText count
// from 1, and a text of exactly 8 characters still fits.
TEST_P(Loader, VariablesAreConvertedByType) {
  struct Case {
    const char* name;
    LONG row;
    const char* before;
    const char* set;
    const char* after;
  } cases[] = {
      {"MiniDouble", 0, "1.5", "-0.25", "-0.25"}, {"MiniLong", 0, "7", "123", "123"},
      {"MiniText", 2, "two", "zwei", "zwei"},      {"MiniText", 3, "three", "12345678", "12345678"},
      {"MiniMode", 0, "On", "auto", "Auto"},       {"MiniFlag", 0, "0", "true", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Reading first proves that the plug-in starts from its known values, which is why they must
    // be put back at the end.
    EXPECT_EQ(plugin_->VariableGet(c.name, c.row, 0), c.before);
    plugin_->VariableSet(c.name, c.row, 0, c.set);
    EXPECT_EQ(plugin_->VariableGet(c.name, c.row, 0), c.after);
  }
  // Put the values back: the plug-in's globals outlive this test.
  plugin_->VariableSet("MiniDouble", "1.5");
  plugin_->VariableSet("MiniLong", "7");
  plugin_->VariableSet("MiniText", 2, 0, "two");
  plugin_->VariableSet("MiniText", 3, 0, "three");
  plugin_->VariableSet("MiniMode", "On");
  plugin_->VariableSet("MiniFlag", "0");
}

TEST_P(Loader, BadVariableRequestsAreRefusedByTheHost) {
  EXPECT_THROW(plugin_->VariableGet("NoSuch"), HostError);
  EXPECT_THROW(plugin_->VariableSet("MiniText", 1, 0, "123456789"), HostError);  // longer than 8
  EXPECT_THROW(plugin_->VariableSet("MiniMode", "Sometimes"), HostError);
  // Numbers for a variable need a decimal point; the comma is refused, not read as 1.
  EXPECT_THROW(plugin_->VariableSet("MiniDouble", "1,5"), HostError);
  EXPECT_THROW(plugin_->VariableSet("MiniFlag", "maybe"), HostError);
  EXPECT_THROW(plugin_->VariableGet("MiniText", 4, 0), HostError);  // the accessor refuses
  // The refused text of nine characters has not changed row 1, not even in part.
  EXPECT_EQ(plugin_->VariableGet("MiniText", 1, 0), "one");
}

TEST_P(Loader, FileFunctionGetsTheSplitNameAndTheLoadOptions) {
  testutil::TempDir dir;
  std::string file = dir.Write("Probe.min", "");
  EXPECT_EQ(plugin_->FileFct(eKelFILELOAD, file), 0);
  ASSERT_EQ(hostsim::ChannelCount(), 1);
  auto c = hostsim::GetChannel(1);
  // "Probe.min" arrives in three parts: the name without extension, the folder with its closing
  // slash, and the extension without its dot.
  EXPECT_EQ(c.name, "Probe");
  EXPECT_EQ(c.comment, dir.path() + "/");
  EXPECT_EQ(c.unit, "min");
  // The second value echoes the operation code, which shows that the plug-in was called for a
  // load.
  EXPECT_EQ(c.values, (std::vector<double>{1, eKelFILELOAD, 42}));
  EXPECT_TRUE(hostsim::StoreRefusals().empty());
  EXPECT_EQ(hostsim::Progress().starts, 1);
  EXPECT_EQ(hostsim::Progress().ends, 1);
  ASSERT_EQ(hostsim::Messages().size(), 1u);
  EXPECT_EQ(hostsim::Messages()[0].module, "miniplugin");
  EXPECT_EQ(hostsim::Messages()[0].text, "Die Datei " + file + " wurde gelesen.");
  EXPECT_TRUE(hostsim::OpenMessageModules().empty()) << "the plug-in closed its module";
  // The dynamic variable is read through the plug-in's accessor; it holds
  // the host variable KelFileDriver, which the loader set to the driver.
  EXPECT_EQ(hostsim::DynVariableGet("MiniDyn"), "minidriver");
  EXPECT_EQ(hostsim::DynamicVariables()[0].host, plugin_->Instance());

  // A marker of the caller's own: it must still be there after the save, so running a file
  // function does not cost the caller this variable. The driver name in the call differs from the
  // item's only in case and is accepted.
  hostsim::SetHostVariable("KelFileDriver", "set by the test");
  EXPECT_EQ(plugin_->FileFct(eKelFILESAVE, file, "MINIDRIVER"), 0);
  EXPECT_EQ(hostsim::HostVariable("KelFileDriver").value(), "set by the test");
  // The log was not cleared after the load, so the save's message is the second one.
  ASSERT_EQ(hostsim::Messages().size(), 2u);
  EXPECT_EQ(hostsim::Messages()[1].kind, hostsim::MessageKind::Info);
  EXPECT_EQ(hostsim::Messages()[1].text, "Gespeichert");

  EXPECT_THROW(plugin_->FileFct(eKelFILELOAD, file, "otherdriver"), HostError);
  EXPECT_THROW(plugin_->FileFct(eKelFILELOAD, std::string(300, 'a')), HostError);
}

TEST_P(Loader, CommandsAndExportsTakeTheirArguments) {
  EXPECT_EQ(plugin_->Command("MiniCmd", "hello"), 5);
  // MiniCmd declares one parameter, so a call without an argument is refused.
  EXPECT_THROW(plugin_->Command("MiniCmd"), HostError);
  EXPECT_THROW(plugin_->Command("NoCmd", "x"), HostError);
  // The result is ten times the first argument plus the second, so swapped arguments would show: 4
  // and 2 give 42, not 24. The export is reached by its decorated name here and by its plain one
  // below.
  EXPECT_EQ(plugin_->CallExport("_MiniAdd@8", 4, 2), 42);
  EXPECT_EQ(plugin_->CallExport("MiniAdd", 1, 9), 19);
  EXPECT_THROW(plugin_->CallExport("Missing"), HostError);
}

TEST_P(Loader, UnloadRunsExitAndDropsTheDynamicVariablesLeftBehind) {
  testutil::TempDir dir;
  plugin_->FileFct(eKelFILELOAD, dir.Write("a.min", ""));
  // The load leaves MiniDyn registered; without this check the empty list after the unload would
  // prove nothing.
  ASSERT_EQ(hostsim::DynamicVariables().size(), 1u);
  hostsim::ClearMessages();
  // Destroying the object is what unloads the library, so everything below looks at the host
  // alone.
  plugin_.reset();
  const auto& debug = hostsim::DebugOutput();
  EXPECT_NE(std::find(debug.begin(), debug.end(), std::string(GetParam()) + ".DLL"), debug.end());
  EXPECT_TRUE(hostsim::DynamicVariables().empty());
  // The accessor lived in the unloaded library, so the name has to be gone; a read through it
  // would jump into code no longer mapped.
  EXPECT_THROW(hostsim::DynVariableGet("MiniDyn"), HostError);
}

INSTANTIATE_TEST_SUITE_P(Variants, Loader, testing::Values("miniplugin", "miniinstance"));

// A failed load gives null and a reason in the error text, not an exception. The two cases differ:
// the first library does not exist, while the second loads but has no KelCallBack entry.
TEST(LoaderErrors, MissingLibraryOrCallbackIsReported) {
  std::string error;
  EXPECT_EQ(Plugin::Load(testutil::BinDir() + "/nosuchplugin.so", &error), nullptr);
  EXPECT_NE(error.find("cannot load"), std::string::npos);
  EXPECT_EQ(Plugin::Load(testutil::BinDir() + "/hostdesk.so", &error), nullptr);
  EXPECT_NE(error.find("no KelCallBack"), std::string::npos);
}

}  // namespace
