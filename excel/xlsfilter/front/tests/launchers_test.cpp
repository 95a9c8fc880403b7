// The commands' launchers with the workbook reader, the engine, the wizards
// and the dialogs replaced by scripted parts.
#include "cfgfake.h"
#include "frontfixture.h"
#include "xlscommands.h"
#include "xlsfrontseams.h"
#include "xlsstatus.h"
#include "xlstext.h"

#include <hostsim/testdirs.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace {

using namespace xls;

struct Sheet {
  std::u16string name;
  int32_t rows, columns;
};

class FakeBook : public ToWorkbookInfo {
 public:
  FakeBook(int32_t init, std::vector<Sheet> sheets) : init_(init), sheets_(std::move(sheets)) {}
  int32_t Initialize(const std::u16string&) override { return init_; }
  void Load() override {}
  int32_t SheetCountGet() const override { return static_cast<int32_t>(sheets_.size()); }
  std::u16string SheetNameGet(int32_t i) const override { return sheets_[static_cast<size_t>(i)].name; }
  int32_t SheetRowCountGet(int32_t i) const override { return sheets_[static_cast<size_t>(i)].rows; }
  int32_t SheetColumnCountGet(int32_t i) const override { return sheets_[static_cast<size_t>(i)].columns; }

 private:
  int32_t init_;
  std::vector<Sheet> sheets_;
};

class FakeParts : public ToFrontSeams {
 public:
  std::unique_ptr<ToWorkbookInfo> WorkbookReader() override {
    return std::make_unique<FakeBook>(init, sheets);
  }
  int32_t ImportRun(const ToKelVarShell& access, const ToImportSource& source) override {
    ++runs;
    access.FileGet(seenFile);
    seenSource = source;
    if (run) return run();
    return 0;
  }
  void WorkbookCacheReInit() override { ++reinits; }
  bool ImportWizard(HWND, bool replaced, int32_t* save) override {
    wizardSawReplaced = replaced;
    *save = wizardSave;
    return wizardFinish;
  }
  bool ExportWizard(bool* saveOption, bool* changed, bool* configOnly) override {
    *saveOption = expSave;
    *changed = expChanged;
    *configOnly = expConfigOnly;
    return wizardFinish;
  }
  int32_t Export(std::string*) override { return exportResult; }
  bool FileOpenDialog(const std::string&, std::string* chosen) override { return Next(chosen); }
  bool FileSaveDialog(const std::string& proposed, std::string* chosen) override {
    proposals.push_back(proposed);
    return Next(chosen);
  }
  bool Next(std::string* chosen) {
    if (answers.empty()) return false;
    *chosen = answers.front();
    answers.erase(answers.begin());
    return true;
  }

  int32_t init = 1;
  std::vector<Sheet> sheets;
  std::function<int32_t()> run;
  int runs = 0, reinits = 0;
  std::u16string seenFile;
  ToImportSource seenSource;
  bool wizardFinish = true, wizardSawReplaced = false;
  int32_t wizardSave = 0;
  bool expSave = false, expChanged = false, expConfigOnly = false;
  int32_t exportResult = 0;
  std::vector<std::string> answers, proposals;
};

class Launchers : public xlstest::Front {
 protected:
  void SetUp() override {
    Front::SetUp();
    dir_ = hostsim::testdirs::UniqueTempDir("xlslaunch") + "/";
    hostsim::SetDirectory(0, dir_);
    hostsim::SetDirectory(7, dir_);
    FrontSeamsSet(&parts_);
    StepFilesSet(&files_);
    gSaveConfigAfterRun = 0;
    book_ = dir_ + "book.xls";
    std::ofstream(book_) << "BIFF";
  }
  void TearDown() override {
    FrontSeamsSet(nullptr);
    StepFilesSet(nullptr);
    std::filesystem::remove_all(dir_);
    Front::TearDown();
  }
  FakeParts parts_;
  xlstest::FakeStepFiles files_;
  std::string dir_, book_;
};

TEST_F(Launchers, GaugeSheetPresetsTheLayout) {
  parts_.sheets = {{u"Tabelle1", 3, 3}, {u"Messung", 200, 5}};
  ExcelGaugeSheetImpl(book_.c_str(), "messung", 0);
  EXPECT_EQ(Long("EXCELStat"), 0);
  EXPECT_EQ(Long("EXCELChnCount"), 5);
  EXPECT_EQ(Long("EXCELDataCount"), 1);
  EXPECT_EQ(LongAt("EXCELDataBegin", 0), 1);
  EXPECT_EQ(LongAt("EXCELDataEnd", 0), 200);
  for (LONG i = 0; i < 5; ++i) EXPECT_EQ(TextAt("EXCELChnType", i), "Numeric");
  ExcelGaugeSheetImpl(book_.c_str(), "Messung", 1);
  EXPECT_EQ(Long("EXCELChnCount"), 200);
  EXPECT_EQ(LongAt("EXCELDataEnd", 0), 5);
  EXPECT_EQ(Long("EXCELChnOrder"), 1);
  ExcelGaugeSheetImpl(book_.c_str(), "Fehlt", 0);
  EXPECT_EQ(Long("EXCELStat"), 100);
}

TEST_F(Launchers, CountSheetsListsTheNames) {
  parts_.sheets = {{u"Eins", 1, 1}, {u"Zw\u00f6i", 1, 1}, {u"Drei", 1, 1}};
  ExcelCountSheetsImpl(book_.c_str());
  EXPECT_EQ(Long("EXCELStat"), 0);
  EXPECT_EQ(Long("EXCELSheetCount"), 3);
  char buf[256] = {};
  ASSERT_EQ(DynVariableIndexGet("EXCELSheets", 1, buf), 0);
  EXPECT_STREQ(buf, "Zw\xf6i");
  ASSERT_EQ(hostsim::DynamicVariables().size(), 1u);
  const LONG rows = hostsim::DynamicVariables()[0].descr.lRows;
  EXPECT_EQ(rows, 3);
  // The reader's failures.
  const struct {
    int32_t init;
    LONG status;
  } cases[] = {{-1, 106}, {-2, 100}, {-3, 100}, {0, 100}};
  for (const auto& c : cases) {
    parts_.init = c.init;
    ExcelCountSheetsImpl(book_.c_str());
    EXPECT_EQ(Long("EXCELStat"), c.status) << c.init;
  }
}

TEST_F(Launchers, BatchLoadTurnsEngineFailuresIntoStatuses) {
  struct Case {
    std::function<int32_t()> run;
    LONG status;
  };
  const Case cases[] = {
      {[] { return 0; }, 0},
      {[] { return 104; }, 104},
      {[]() -> int32_t { throw "Kanal"; }, 100},
      {[]() -> int32_t { throw new ToImportException{0}; }, 109},
      {[]() -> int32_t { throw new ToImportException{1}; }, 107},
      {[]() -> int32_t { throw new ToImportException{5}; }, 100},
      {[]() -> int32_t { throw static_cast<int32_t>(-6); }, 100},
      {[]() -> int32_t { throw ToParserException{124, "x", 1}; }, 100},
      {[]() -> int32_t { throw std::bad_alloc(); }, 100},
  };
  int n = 0;
  for (const Case& c : cases) {
    parts_.run = c.run;
    ExcelLoadImpl(book_.c_str(), "S2", 0);
    EXPECT_EQ(Long("EXCELStat"), c.status) << n;
    EXPECT_FALSE(hostsim::Progress().open) << n;  // the progress display is ended
    ++n;
  }
  EXPECT_EQ(parts_.reinits, n);
  EXPECT_EQ(parts_.seenFile, std::u16string(book_.begin(), book_.end()));
  EXPECT_EQ(parts_.seenSource.file, std::u16string(book_.begin(), book_.end()));
  EXPECT_EQ(parts_.seenSource.sheet, u"S2");
}

TEST_F(Launchers, ImportWizardThenBatchLoad) {
  parts_.wizardFinish = false;
  ExcelImportImpl(book_.c_str(), "", 1, "");
  EXPECT_EQ(Long("EXCELStat"), 117);
  EXPECT_EQ(parts_.runs, 0);
  parts_.wizardFinish = true;
  ExcelImportImpl(book_.c_str(), "", 1, "");
  EXPECT_EQ(Long("EXCELStat"), 0);
  EXPECT_EQ(parts_.runs, 1);
  // A configuration that cannot be loaded: status 102 shown, then the default.
  hostsim::Reset();
  ExcelImportImpl(book_.c_str(), "", 2, "missing.stp");
  EXPECT_TRUE(parts_.wizardSawReplaced);
  ASSERT_FALSE(hostsim::MessageBoxes().empty());
  EXPECT_EQ(hostsim::MessageBoxes()[0].text, "Die angegebene Konfigurationsdatei konnte nicht gefunden werden.");
  EXPECT_EQ(Long("EXCELStat"), 0);
}

TEST_F(Launchers, ConfigurationSavedAfterTheRunOnRequest) {
  parts_.wizardSave = 1;
  ExcelImportImpl(book_.c_str(), "", 2, "");
  EXPECT_EQ(gSaveConfigAfterRun, 1);
  VariableSet("EXCELConfigFile", "after.stp");
  ExcelLoadImpl(book_.c_str(), "", 0);
  EXPECT_EQ(Long("EXCELStat"), 0);
  EXPECT_EQ(files_.writes, std::vector<std::string>{dir_ + "after.stp"});
  EXPECT_EQ(gSaveConfigAfterRun, 1);  // the batch load leaves it set
}

TEST_F(Launchers, ExportWizardFlagsAndTheSaveDialog) {
  struct Case {
    bool save, changed, configOnly;
    int32_t flag;
  };
  const Case cases[] = {{true, true, false, 1}, {true, false, false, 0}, {false, false, true, 1},
                        {false, true, false, 0}};
  for (const Case& c : cases) {
    parts_.expSave = c.save;
    parts_.expChanged = c.changed;
    parts_.expConfigOnly = c.configOnly;
    ExcelExportImpl("out.xls", "", 2, "");
    EXPECT_EQ(gSaveConfigAfterRun, c.flag) << c.save << c.changed << c.configOnly;
  }
  // After the batch export the configuration is saved through the dialog:
  // an existing file is overwritten only after Yes.
  const std::string existing = dir_ + "have.stp";
  std::ofstream(existing) << "x";
  parts_.answers = {existing, existing};
  hostsim::PushMessageBoxAnswer(IDNO);
  hostsim::PushMessageBoxAnswer(IDYES);
  gSaveConfigAfterRun = 1;
  ExcelExportImpl((dir_ + "out.xls").c_str(), "", 0, "");
  EXPECT_EQ(Long("EXCELStat"), 0);
  ASSERT_FALSE(parts_.proposals.empty());
  EXPECT_EQ(parts_.proposals[0], dir_ + "out.xls*.STP");
  EXPECT_EQ(files_.writes, std::vector<std::string>{existing});
  EXPECT_EQ(gSaveConfigAfterRun, 0);
  // The exporter's failure.
  parts_.exportResult = 100;
  ExcelExportImpl("out.xls", "", 0, "");
  EXPECT_EQ(Long("EXCELStat"), 100);
  EXPECT_EQ(Text("EXCELStatText"), "Es ist ein globaler Fehler aufgetreten.");
}

TEST_F(Launchers, ReadAndSaveConfigThroughDialogs) {
  parts_.answers = {dir_ + "chosen.stp"};
  ExcelSaveConfigImpl("", 1);
  EXPECT_EQ(Long("EXCELStat"), 0);
  EXPECT_EQ(files_.writes, std::vector<std::string>{dir_ + "chosen.stp"});
  std::ofstream(dir_ + "chosen.stp") << "x";
  parts_.answers = {dir_ + "chosen.stp"};
  ExcelReadConfigImpl("", 1);
  EXPECT_EQ(Long("EXCELStat"), 0);
  EXPECT_EQ(Text("EXCELConfigFile"), dir_ + "chosen.stp");
  ExcelReadConfigImpl("", 1);  // no answer: cancelled
  EXPECT_EQ(Long("EXCELStat"), 117);
}

}  // namespace

namespace {

TEST_F(Launchers, HelpGoesToTheHostsHelpEntry) {
  EXPECT_NE(HelpShow(nullptr, 0, 3, "XLSFILTER", 0), -1);
  ASSERT_EQ(hostsim::HelpRequests().size(), 1u);
  EXPECT_EQ(hostsim::HelpRequests()[0].library, "hostplug");
  EXPECT_EQ(hostsim::HelpRequests()[0].topic, "XLSFILTER");
  EXPECT_EQ(hostsim::HelpRequests()[0].context, 3);
}

}  // namespace

#include <winplat/dialogscript.h>

namespace {

TEST_F(Launchers, TextFileQuestion) {
  winplat::ClearDialogLog();
  winplat::PushDialogScript([](winplat::DialogSession& s) { s.ok(); });
  ToAskDlg ok;
  ok.FileNameSet("C:\\Daten\\texte.txt");
  EXPECT_EQ(ok.DoModal(), IDOK);
  winplat::PushDialogScript([](winplat::DialogSession& s) { s.cancel(); });
  ToAskDlg stop;
  EXPECT_NE(stop.DoModal(), IDOK);
  const auto log = winplat::DialogLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].templateId, 101u);
  EXPECT_EQ(log[0].caption, "Konnte Konfigurations-File nicht speichern.");
  bool found = false;
  for (const auto& c : log[0].controls) {
    if (c.id == 1001) {
      found = true;
      EXPECT_EQ(c.text, "Das Format des Konfigurationsfiles ist nicht kompatibel mit dem Excel-Dateifilter.");
    }
  }
  EXPECT_TRUE(found);
}

}  // namespace
