// The instance-based frame through the stand-in host: the test plug-in
// frameexpl reads its variables and commands from "frameexpl.ATD".
#include <gtest/gtest.h>

#include <hostsim/host.h>
#include <hostsim/loader.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

std::string BinDir() {
  const char* v = std::getenv("KEL_BIN_DIR");
  return v != nullptr ? v : ".";
}

class ExplFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    hostsim::Reset();
    std::string error;
    plugin_ = hostsim::Plugin::Load(BinDir() + "/frameexpl.so", &error);
    ASSERT_NE(plugin_, nullptr) << error;
    auto proc = GetProcAddress(plugin_->Module(), "fVariableDo");
    ASSERT_NE(proc, nullptr);
    varDo_ = reinterpret_cast<TKelVarFct>(reinterpret_cast<void*>(proc));
  }
  void TearDown() override { plugin_.reset(); }

  LONG Do(LONG index, UINT action, LONG row, LONG column, void* value) {
    return varDo_(plugin_->Instance(), kKelVarIdBase + index, action, row, column, value);
  }
  LONG ByName(const char* name, LONG row, LONG column, void* value, LONG set) {
    using Fn = LONG(WINAPI*)(const char*, LONG, LONG, void*, LONG);
    auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(plugin_->Module(), "ExplByName")));
    return fn(name, row, column, value, set);
  }

  std::unique_ptr<hostsim::Plugin> plugin_;
  TKelVarFct varDo_ = nullptr;
};

TEST_F(ExplFrame, CallbackAnswersFromTheTextFile) {
  const TDLLInfo& info = plugin_->Info();
  EXPECT_EQ(plugin_->StartupResult(), 1);
  EXPECT_NE(plugin_->Instance(), nullptr);
  EXPECT_EQ(plugin_->DllInfoResult(), 1);
  EXPECT_STREQ(info.szName, "FRAMEEXPL");
  EXPECT_STREQ(info.szDescription, "Instance frame test plug-in");
  EXPECT_STREQ(info.szCopyright, "(c) Expl Test");
  EXPECT_STREQ(info.szCompany, "Expl Company");
  EXPECT_STREQ(info.szAddress, "www.frame-expl.example");
  EXPECT_STREQ(info.szPhone, "");
  EXPECT_STREQ(info.szVersion, "3.00");
  EXPECT_EQ(+info.lInterfaceVersion, 200);
  EXPECT_EQ(+info.lNumOfItems, 11);  // 8 variables up to "null", 2 commands, 1 file driver

  struct Var {
    const char* name;
    SHORT type;
    LONG rows;
    LONG columns;
  };
  const Var vars[] = {{"ExplDouble", eKelVARTYPEDOUBLE, 0, 0}, {"ExplVector", eKelVARTYPELONG, 3, 0},
                      {"ExplMatrix", eKelVARTYPELONG, 2, 3},   {"ExplText", eKelVARTYPESTRING, 2, 0},
                      {"ExplEnum", eKelVARTYPEENUM, 0, 0},     {"ExplBool", eKelVARTYPEBOOL, 0, 0},
                      {"ExplOdd", eKelVARTYPEUNKNOWN, 0, 0},   {"ExplRows", eKelVARTYPEDOUBLE, 4464, 0}};
  const auto& items = plugin_->Items();
  ASSERT_EQ(items.size(), 11u);
  for (size_t i = 0; i < std::size(vars); ++i) {
    SCOPED_TRACE(vars[i].name);
    EXPECT_EQ(items[i].name, vars[i].name);
    EXPECT_EQ(items[i].kind, eKelVARIABLE);
    EXPECT_EQ(items[i].id, kKelVarIdBase + static_cast<LONG>(i));
    EXPECT_EQ(+items[i].var.nType, vars[i].type);
    EXPECT_EQ(+items[i].var.lRows, vars[i].rows);
    EXPECT_EQ(+items[i].var.lColumns, vars[i].columns);
    EXPECT_STREQ(items[i].var.szDllName, "frameexpl");  // "frameexpl.DLL" does not fit 12 characters
    EXPECT_STREQ(items[i].var.szFunction, "fVariableDo");
  }
  const hostsim::PluginItem& cmd = items[8];
  EXPECT_EQ(cmd.name, "ExplCmd");
  EXPECT_EQ(cmd.id, kKelCmdIdBase);
  EXPECT_STREQ(cmd.cmd.szFunction, "ExplCommand");
  EXPECT_EQ(+cmd.cmd.nFlags, eKelREGISTER);
  ASSERT_EQ(+cmd.cmd.nNumOfParams, 2);  // up to the field "NULL"
  EXPECT_STREQ(cmd.cmd.aParam[0].szName, "P1");
  EXPECT_EQ(+cmd.cmd.aParam[0].nType, eKelVARTYPELONG);
  EXPECT_STREQ(cmd.cmd.aParam[1].szName, "P2");
  EXPECT_EQ(+cmd.cmd.aParam[1].nType, eKelVARTYPESTRING);
  const hostsim::PluginItem& cmd2 = items[9];
  EXPECT_EQ(cmd2.id, kKelCmdIdBase + 1);
  EXPECT_STREQ(cmd2.cmd.szDllName, "other.DLL");
  EXPECT_EQ(+cmd2.cmd.nFlags, eKelDONTREGISTER);
  EXPECT_EQ(+cmd2.cmd.nNumOfParams, 0);
  const hostsim::PluginItem& driver = items[10];
  EXPECT_EQ(driver.name, "ExplDriver");
  EXPECT_EQ(driver.kind, eKelFILEDRIVER);
  EXPECT_EQ(driver.id, 10);  // item number - 1
  EXPECT_STREQ(driver.file.szDllName, "");
  EXPECT_STREQ(driver.file.szFunction, "ExplFct");
  EXPECT_EQ(+driver.file.lFlags, 5);
  EXPECT_STREQ(driver.file.szFilter, "Expl files (*.EXP)");
  EXPECT_STREQ(driver.file.szExtension, "EXP");
  EXPECT_EQ(plugin_->FileFct(4, "x.exp"), 4);

  // Unknown codes, and every code but start-up without an instance.
  TDLLInfo other{};
  EXPECT_EQ(plugin_->CallBack(99, 0, &other), 0);
  using Callback = LONG(WINAPI*)(HANDLE, UINT, LPARAM, LPVOID);
  auto callback =
      reinterpret_cast<Callback>(reinterpret_cast<void*>(GetProcAddress(plugin_->Module(), "KelCallBack")));
  for (UINT code : {eKelEXIT, eKelGETDLLINFO, eKelGETITEM, eKelGETITEMINFO})
    EXPECT_EQ(callback(nullptr, code, 1, &other), 0) << code;
}

TEST_F(ExplFrame, ValuesStartAtTheLowerLimitAndKeepTheirShape) {
  EXPECT_EQ(plugin_->VariableGet("ExplDouble"), "-1.5");
  for (LONG r = 1; r <= 3; ++r) EXPECT_EQ(plugin_->VariableGet("ExplVector", r), "1") << r;
  EXPECT_EQ(plugin_->VariableGet("ExplText", 1), "");
  EXPECT_EQ(plugin_->VariableGet("ExplEnum"), "eins");
  EXPECT_EQ(plugin_->VariableGet("ExplBool"), "0");

  plugin_->VariableSet("ExplDouble", "2.25");
  EXPECT_EQ(plugin_->VariableGet("ExplDouble"), "2.25");
  plugin_->VariableSet("ExplVector", 2, 0, "2");
  EXPECT_EQ(plugin_->VariableGet("ExplVector", 2), "2");
  // A vector addressed with a column takes the element the column names.
  EXPECT_EQ(plugin_->VariableGet("ExplVector", 3, 2), "2");
  EXPECT_EQ(plugin_->VariableGet("ExplVector", 2, 1), "1");
  EXPECT_EQ(plugin_->VariableGet("ExplVector", 3), "1");
  // Row by row: element (1, 2) is also what (2, 0) reads (index 1).
  plugin_->VariableSet("ExplMatrix", 1, 2, "5");
  plugin_->VariableSet("ExplMatrix", 2, 3, "7");
  EXPECT_EQ(plugin_->VariableGet("ExplMatrix", 2, 0), "5");
  EXPECT_EQ(plugin_->VariableGet("ExplMatrix", 2, 3), "7");
  EXPECT_EQ(plugin_->VariableGet("ExplMatrix", 2, 1), "0");
  plugin_->VariableSet("ExplText", 2, 0, "abcde");
  EXPECT_EQ(plugin_->VariableGet("ExplText", 2), "abcde");
  EXPECT_EQ(plugin_->VariableGet("ExplText", 1), "");
  plugin_->VariableSet("ExplEnum", "drei");
  EXPECT_EQ(plugin_->VariableGet("ExplEnum"), "drei");
  plugin_->VariableSet("ExplBool", "1");
  EXPECT_EQ(plugin_->VariableGet("ExplBool"), "1");
  EXPECT_EQ(plugin_->VariableGet("ExplRows", 4464), "0");

  // Outside the shape nothing is read or written.
  LONG v = 42;
  EXPECT_EQ(Do(1, eKelVARGET, 4, 0, &v), 0);
  EXPECT_EQ(Do(1, eKelVARSET, -1, 0, &v), 0);
  EXPECT_EQ(Do(2, eKelVARGET, 3, 1, &v), 0);
  EXPECT_EQ(Do(2, eKelVARSET, 1, 4, &v), 0);
  EXPECT_EQ(v, 42);
  // A text longer than the maximum length is cut on set.
  char text[16] = "123456789";
  EXPECT_EQ(Do(3, eKelVARSET, 1, 0, text), 1);
  char back[16] = {};
  EXPECT_EQ(Do(3, eKelVARGET, 1, 0, back), 1);
  EXPECT_STREQ(back, "12345");
}

TEST_F(ExplFrame, LimitsListsAndTheUnknownType) {
  double d = 0;
  EXPECT_EQ(Do(0, eKelVARGETMIN, 0, 0, &d), 1);
  EXPECT_EQ(d, -1.5);
  EXPECT_EQ(Do(0, eKelVARGETMAX, 0, 0, &d), 1);
  EXPECT_EQ(d, 2.5);
  LONG l = 0;
  EXPECT_EQ(Do(1, eKelVARGETMAX, 0, 0, &l), 1);
  EXPECT_EQ(l, 2);
  BYTE len = 0;
  EXPECT_EQ(Do(3, eKelVARGETSTRLEN, 0, 0, &len), 1);
  EXPECT_EQ(len, 5);
  const char* list = nullptr;
  EXPECT_EQ(Do(4, eKelVARGETENUMLIST, 0, 0, &list), 1);
  ASSERT_NE(list, nullptr);
  // Three items up to the first empty field, then the closing empty text.
  EXPECT_EQ(std::string(list, 15), std::string("eins\0zwei\0drei\0", 15));
  EXPECT_EQ(list[15], '\0');
  // Type 999: no value block; get and set answer 1 without copying.
  char untouched[8];
  std::memset(untouched, 0x55, sizeof untouched);
  EXPECT_EQ(Do(6, eKelVARGET, 0, 0, untouched), 1);
  EXPECT_EQ(untouched[0], 0x55);
  EXPECT_EQ(Do(6, eKelVARSET, 0, 0, untouched), 1);
  EXPECT_EQ(Do(0, 12345, 0, 0, &d), 0);  // an unknown action
  EXPECT_EQ(Do(8, eKelVARGET, 0, 0, &d), 0);  // no such variable
}

TEST_F(ExplFrame, AccessByNameAnswersTheIndex) {
  LONG v = 6;
  EXPECT_EQ(ByName("explmatrix", 2, 3, &v, 1), 2);
  LONG back = 0;
  EXPECT_EQ(ByName("ExplMatrix", 2, 3, &back, 0), 2);
  EXPECT_EQ(back, 6);
  EXPECT_EQ(ByName("NotRead", 0, 0, &back, 0), -3);  // after the "null" row
  EXPECT_EQ(ByName("Nope", 0, 0, &back, 0), -3);
}

TEST_F(ExplFrame, FreeingTheInstanceClosesItsMessageModule) {
  EXPECT_EQ(hostsim::OpenMessageModules(), std::vector<std::string>{"frameexpl"});
  plugin_.reset();  // the host's exit call frees the instance
  EXPECT_TRUE(hostsim::OpenMessageModules().empty());
}

TEST_F(ExplFrame, WithoutItsTextFileTheInstanceStillStarts) {
  plugin_.reset();
  hostsim::Reset();
  hostsim::SetLanguage(0);  // no language: the module cannot be opened
  std::string error;
  plugin_ = hostsim::Plugin::Load(BinDir() + "/frameexpl.so", &error);
  ASSERT_NE(plugin_, nullptr) << error;
  EXPECT_EQ(plugin_->StartupResult(), 1);
  EXPECT_NE(plugin_->Instance(), nullptr);
  ASSERT_EQ(hostsim::MessageBoxes().size(), 1u);
  EXPECT_EQ(hostsim::MessageBoxes()[0].text, "The textfile KELEXPL could not announce!");
  EXPECT_EQ(hostsim::MessageBoxes()[0].caption, "Error: Driver KELEXPL; function fMsgHandlerInit");
  EXPECT_EQ(plugin_->DllInfoResult(), 0);
  EXPECT_TRUE(plugin_->Items().empty());
  plugin_.reset();
  hostsim::SetLanguage(1);
}

}  // namespace
