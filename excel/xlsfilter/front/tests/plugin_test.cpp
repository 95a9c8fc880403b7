// xlsfilter through the stand-in host's loader: the information callback,
// the variables as the host reads and writes them, the commands and the
// file driver with their statuses.
#include <hostsim/host.h>
#include <hostsim/loader.h>
#include <hostsim/testdirs.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using hostsim::testdirs::BinDir;

class XlsPlugin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (plugin_) return;
    std::string error;
    // Loaded once for the whole run and never unloaded: the dialog layer's
    // registrations of the plug-in's templates stay with the module.
    plugin_ = hostsim::Plugin::Load(BinDir() + "/xlsfilter.so", &error).release();
    ASSERT_TRUE(plugin_) << error;
  }
  void SetUp() override {
    ASSERT_TRUE(plugin_);
    hostsim::Reset();
    dir_ = hostsim::testdirs::UniqueTempDir("xlsplugin");
    P().CallExport("ExcelReset");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  static hostsim::Plugin& P() { return *plugin_; }
  std::string Temp(const std::string& name) const { return dir_ + "/" + name; }
  std::string File(const std::string& name, const std::string& content) const {
    std::ofstream(Temp(name), std::ios::binary) << content;
    return Temp(name);
  }
  static LONG Stat() { return std::stol(P().VariableGet("EXCELStat")); }
  static std::string StatText() { return P().VariableGet("EXCELStatText"); }

  LONG Var(LONG index, UINT action, LONG row, void* value) const {
    auto f = reinterpret_cast<TKelVarFct>(reinterpret_cast<void*>(GetProcAddress(P().Module(), "fVariableDo")));
    return f(nullptr, kKelVarIdBase + index, action, row, 0, value);
  }

  static hostsim::Plugin* plugin_;
  std::string dir_;
};
hostsim::Plugin* XlsPlugin::plugin_ = nullptr;

TEST_F(XlsPlugin, DllInformation) {
  const TDLLInfo& info = P().Info();
  EXPECT_STREQ(info.szName, "XLSFILTER");
  EXPECT_STREQ(info.szDescription, "Excel Files Filter");
  EXPECT_STREQ(info.szCopyright, "Copyright (C) Vorlan Messtechnik GmbH");
  EXPECT_STREQ(info.szCompany, "");  // not written
  EXPECT_STREQ(info.szVersion, "");
  EXPECT_NE(std::string(info.szAddress), "");
  const LONG version = info.lInterfaceVersion, items = info.lNumOfItems;
  EXPECT_EQ(version, 200);
  EXPECT_EQ(items, 64);
}

TEST_F(XlsPlugin, ItemsAndIdentifiers) {
  struct Case {
    LONG n;
    const char* name;
    SHORT kind;
    LONG id;
  };
  const Case cases[] = {{1, "EXCELFile", 16, 0x100000},       {31, "EXCELChnCount", 16, 0x10001E},
                        {55, "EXCELExpDSComm", 16, 0x100036}, {56, "ExcelImport", 32, 0x200000},
                        {63, "ExcelLoad", 32, 0x200007},      {64, "Excel", 80, 0x500000}};
  for (const Case& c : cases) {
    TItemInfo item{};
    EXPECT_EQ(P().CallBack(eKelGETITEM, c.n, &item), 1);
    EXPECT_STREQ(item.szName, c.name);
    const SHORT kind = item.nKind;
    const LONG_PTR id = item.lId;
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(id, c.id);
  }
  for (LONG n : {0L, 65L, -1L}) {
    TItemInfo item{};
    std::memset(&item, 0x5A, sizeof item);
    EXPECT_EQ(P().CallBack(eKelGETITEM, n, &item), 1);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(&item)[0], 0x5A) << n;
  }
  EXPECT_EQ(P().CallBack(99, 0, nullptr), 1);
}

TEST_F(XlsPlugin, ItemDescriptions) {
  TCmdDescr cmd{};
  ASSERT_EQ(P().CallBack(eKelGETITEMINFO, 0x200005, &cmd), 1);
  EXPECT_STREQ(cmd.szFunction, "ExcelGaugeSheet");
  EXPECT_STREQ(cmd.szDllName, "");
  ASSERT_EQ(cmd.nNumOfParams, 3);
  EXPECT_STREQ(cmd.aParam[2].szName, "EXCELChnOrder");
  const SHORT type = cmd.aParam[2].nType;
  EXPECT_EQ(type, 32);
  TFileDriverDescr file{};
  ASSERT_EQ(P().CallBack(eKelGETITEMINFO, 0x500000, &file), 1);
  EXPECT_STREQ(file.szFunction, "ExcelFct");
  const LONG flags = file.lFlags, reserved100 = file.lReserved100;
  const SHORT reserved1 = file.nReserved1;
  EXPECT_EQ(flags, 31);
  EXPECT_EQ(reserved100, 100);
  EXPECT_EQ(reserved1, 1);
  EXPECT_STREQ(file.szFilter, "Excel Files(*.XLS)");
  EXPECT_STREQ(file.szExtension, "XLS");
  // Rows outside the tables leave the record as it was.
  for (LONG id : {0x100037L, 0x200008L, 0x500001L, 0x300000L}) {
    TVarDescr d{};
    d.nType = 7;
    EXPECT_EQ(P().CallBack(eKelGETITEMINFO, id, &d), 1);
    const SHORT type = d.nType;
    EXPECT_EQ(type, 7) << std::hex << id;
  }
}

TEST_F(XlsPlugin, ChannelCountGrowsThePerChannelGroupAndKeepsItsValues) {
  auto rows = [](LONG id) {
    TVarDescr d{};
    P().CallBack(eKelGETITEMINFO, id, &d);
    return d.lRows;
  };
  EXPECT_EQ(rows(0x100013), 256);  // EXCELDecSep
  P().VariableSet("EXCELDecSep", 3, 0, ",");
  P().VariableSet("EXCELChnCount", "10");
  EXPECT_EQ(rows(0x100013), 256);
  P().VariableSet("EXCELChnCount", "300");
  EXPECT_EQ(rows(0x100013), 300);
  EXPECT_EQ(rows(0x100021), 300);  // EXCELExpChn
  EXPECT_EQ(rows(0x100011), 256);  // EXCELDataBegin is not in the group
  EXPECT_EQ(P().VariableGet("EXCELDecSep", 3, 0), ",");
  EXPECT_EQ(P().VariableGet("EXCELDecSep", 300, 0), "");
  P().VariableSet("EXCELChnCount", "5");
  EXPECT_EQ(rows(0x100013), 300);
  P().CallExport("ExcelReset");
  EXPECT_EQ(rows(0x100013), 256);
  EXPECT_EQ(P().VariableGet("EXCELDecSep", 3, 0), "");
}

TEST_F(XlsPlugin, ChannelTypeIsStoredInItsEnglishForm) {
  const struct {
    const char* given;
    const char* stored;
  } cases[] = {{"datum/zeit", "Date/Time"}, {"TEXT", "Text"}, {"Ignore", "Ignore"},
               {"textkanal", "Textchannel"}, {"Zahl", "Numeric"}, {"", "Numeric"}};
  for (const auto& c : cases) {
    P().VariableSet("EXCELChnType", 3, 0, c.given);
    EXPECT_EQ(P().VariableGet("EXCELChnType", 3, 0), c.stored) << c.given;
  }
}

TEST_F(XlsPlugin, AccessorActionsAndLimits) {
  LONG v = 99;
  EXPECT_EQ(Var(5, eKelVARGETMIN, 0, &v), 1);  // EXCELStat
  EXPECT_EQ(v, -2147483647L - 1);
  EXPECT_EQ(Var(31, eKelVARGETMAX, 0, &v), 1);  // EXCELChnOrder
  EXPECT_EQ(v, 1);
  BYTE len = 0;
  EXPECT_EQ(Var(19, eKelVARGETSTRLEN, 0, &len), 1);  // EXCELDecSep
  EXPECT_EQ(len, 1);
  double d = 42;
  EXPECT_EQ(Var(0, eKelVARGETMIN, 0, &d), 1);  // a string: nothing written
  EXPECT_EQ(d, 42);
  EXPECT_EQ(Var(0, 17, 0, &d), 0);
  // Elements outside the shape: nothing read or written, still 1.
  LONG big = 7;
  EXPECT_EQ(Var(17, eKelVARSET, 257, &big), 1);
  EXPECT_EQ(Var(17, eKelVARSET, 0, &big), 1);
  LONG got = 55;
  EXPECT_EQ(Var(17, eKelVARGET, 257, &got), 1);
  EXPECT_EQ(got, 55);
  // A text longer than the maximum length is cut.
  char text[300];
  std::memset(text, 'x', sizeof text);
  text[299] = '\0';
  EXPECT_EQ(Var(19, eKelVARSET, 1, text), 1);
  EXPECT_EQ(P().VariableGet("EXCELDecSep", 1, 0), "x");
  EXPECT_EQ(Var(0, eKelVARSET, 0, text), 1);
  EXPECT_EQ(P().VariableGet("EXCELFile").size(), 254u);
}

TEST_F(XlsPlugin, ExcelImportFileStatuses) {
  P().CallExport("ExcelImport", "", "", 0, "");
  EXPECT_EQ(Stat(), 101);
  EXPECT_EQ(StatText(), "Die angegebene EXCEL-Datei konnte nicht gelesen werden. ");
  P().CallExport("ExcelImport", Temp("missing.xls").c_str(), "", 0, "");
  EXPECT_EQ(Stat(), 101);
  const std::string empty = File("empty.xls", "");
  P().CallExport("ExcelImport", empty.c_str(), "", 0, "");
  EXPECT_EQ(Stat(), 106);
  EXPECT_EQ(StatText(), "Die angegebene EXCEL-Datei ist komplett leer (L\xc3\xa4nge 0 Bytes).");
  // A readable file: the workbook reader and engine are not in this build.
  const std::string book = File("book.xls", "not empty");
  P().CallExport("ExcelLoad", book.c_str(), "Tabelle1", 0);
  EXPECT_EQ(Stat(), 100);
  EXPECT_EQ(P().VariableGet("EXCELFile"), book);
  EXPECT_EQ(P().VariableGet("EXCELSheet"), "Tabelle1");
  // The import wizard (flag 2) ends cancelled.
  P().CallExport("ExcelImport", book.c_str(), "", 2, "");
  EXPECT_EQ(Stat(), 117);
}

TEST_F(XlsPlugin, ConfigurationCommands) {
  P().CallExport("ExcelReadConfig", Temp("none.stp").c_str(), 0);
  EXPECT_EQ(Stat(), 102);
  EXPECT_EQ(P().VariableGet("EXCELConfigFile"), "");
  P().CallExport("ExcelReadConfig", "", 1);  // the open dialog is cancelled
  EXPECT_EQ(Stat(), 117);
  P().CallExport("ExcelSaveConfig", "", 0);
  EXPECT_EQ(Stat(), 111);
  EXPECT_EQ(StatText(), "Konnte Konfigurations-File nicht speichern.");
  P().CallExport("ExcelSaveConfig", "", 1);
  EXPECT_EQ(Stat(), 117);
}

TEST_F(XlsPlugin, ConfigurationSavedAndReadBack) {
  hostsim::SetDirectory(0, BinDir() + "/");  // where the model ships
  hostsim::SetDirectory(7, dir_ + "/");
  P().VariableSet("EXCELSheet", "Messung");
  P().VariableSet("EXCELColUnit", "3");
  P().CallExport("ExcelSaveConfig", "mine.stp", 0);
  EXPECT_EQ(Stat(), 0);
  EXPECT_EQ(StatText(), "Die Operation wurde erfolgreich ausgef\xc3\xbchrt.");
  ASSERT_TRUE(std::filesystem::exists(Temp("mine.stp")));
  P().CallExport("ExcelReset");
  EXPECT_EQ(P().VariableGet("EXCELSheet"), "1");
  P().CallExport("ExcelReadConfig", "mine.stp", 0);
  EXPECT_EQ(Stat(), 0);
  EXPECT_EQ(P().VariableGet("EXCELSheet"), "Messung");
  EXPECT_EQ(P().VariableGet("EXCELColUnit"), "3");
  EXPECT_EQ(P().VariableGet("EXCELConfigFile"), "mine.stp");
}

TEST_F(XlsPlugin, SheetCommands) {
  P().CallExport("ExcelCountSheets", "");
  EXPECT_EQ(Stat(), 101);
  const std::string empty = File("empty.xls", "");
  P().CallExport("ExcelGaugeSheet", empty.c_str(), "Sheet1", 0);
  EXPECT_EQ(Stat(), 106);
  const std::string book = File("book.xls", "not empty");
  P().CallExport("ExcelCountSheets", book.c_str());
  EXPECT_EQ(Stat(), 100);
}

TEST_F(XlsPlugin, ExportStatuses) {
  hostsim::SetHostVariable("DataDrvUser", dir_ + "/");
  P().CallExport("ExcelExport", "out.xls", "", 0, "");
  EXPECT_EQ(Stat(), 0);  // nothing selected: no workbook, no failure
  EXPECT_EQ(P().VariableGet("EXCELFile"), dir_ + "/out.xls");
  EXPECT_EQ(GetFileAttributesA((dir_ + "/out.xls").c_str()), INVALID_FILE_ATTRIBUTES);
  P().CallExport("ExcelExport", "out.xls", "", 2, "");
  EXPECT_EQ(Stat(), 117);
  // An unknown dialog flag runs nothing: the status stays.
  P().CallExport("ExcelExport", "out.xls", "", 5, "");
  EXPECT_EQ(Stat(), 117);
}

TEST_F(XlsPlugin, FileDriverCodesAndExtension) {
  auto fct = reinterpret_cast<TKelFileFct>(reinterpret_cast<void*>(GetProcAddress(P().Module(), "ExcelFct")));
  ASSERT_NE(fct, nullptr);
  const std::string base = File("book.xlsx", "");
  TFileFctParams params{};
  std::strcpy(params.szFullName, base.c_str());
  std::memcpy(params.szExtension, "XLSX", 4);  // four letters, no terminator
  std::strcpy(params.szName, "keep");
  EXPECT_EQ(fct(16, &params), 0);
  EXPECT_STREQ(params.szName, "keep");
  // Code 4 runs only the import wizard, which is cancelled: 9999; its first
  // page tells that the empty file is no workbook, the driver adds no box.
  hostsim::Reset();
  EXPECT_EQ(fct(eKelFILELOADDLG, &params), 9999);
  EXPECT_EQ(std::string(params.szFullName), Temp("book.XLS"));  // four characters gave way to three
  EXPECT_EQ(std::string(params.szExtension, 3), "XLS");
  EXPECT_EQ(params.szExtension[3], '\0');
  ASSERT_EQ(hostsim::MessageBoxes().size(), 1u);
  EXPECT_EQ(hostsim::MessageBoxes()[0].text, "Kann die Excel-Datei nicht \xc3\xb6" "ffnen.");
  hostsim::Reset();
  // A name without extension gets ".XLS"; the empty file fails with a box.
  File("plain.XLS", "");
  TFileFctParams bare{};
  std::strcpy(bare.szFullName, Temp("plain").c_str());
  EXPECT_EQ(fct(eKelFILELOAD, &bare), 1);
  EXPECT_EQ(std::string(bare.szFullName), Temp("plain.XLS"));
  EXPECT_EQ(Stat(), 106);
  ASSERT_EQ(hostsim::MessageBoxes().size(), 1u);
  EXPECT_EQ(hostsim::MessageBoxes()[0].text, "Die angegebene EXCEL-Datei ist komplett leer (L\xc3\xa4nge 0 Bytes).");
}

TEST_F(XlsPlugin, SecondExitDoesNothing) {
  EXPECT_EQ(P().CallBack(eKelEXIT, 0, nullptr), 1);
  EXPECT_EQ(P().CallBack(eKelEXIT, 0, nullptr), 1);
  // Start again for the other tests.
  P().CallBack(eKelSTARTUP, 0, nullptr);
}

}  // namespace
