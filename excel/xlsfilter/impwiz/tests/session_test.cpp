// Whole wizard sessions through the commands: a workbook of another
// program opened, the begin cell by double click, roles on page 2, Finish,
// then the batch import gives the channels; configurations applied to
// sheets; the wizard's workbook never stands in for the command's.
#include "wizardfixture.h"
#include "xlsconfig.h"
#include "xlsimplauncher.h"
#include "xlstext.h"
#include "xlswizsheet.h"

namespace {

using namespace wizardtest;
using winplat::DialogSession;
using winplat::GridSession;

constexpr int kAssignGrid = 1304;
constexpr int kRoleName = 1002;

class Session : public Wizard {};

TEST_F(Session, BeginCellAndNameRowThenFinishGiveTheChannelsOfTheSheet) {
  KEL_NEED_SHARED_DATA(SharedPresent(), hostsim::testdirs::SharedTestData("xls"));
  const std::string book = Book("readxl_datasets.xls");
  winplat::PushDialogScript([&](DialogSession& s) {
    // The command's workbook is open at the first activation.
    GridSession tabs(s, 1019);
    ASSERT_EQ(tabs.tabCount(), 3);
    s.selectCombo(1010, 1);  // chickwts: weight, feed
    tabs.doubleClickCell(1, 1);
    s.pumpPosted();
    EXPECT_EQ(s.text(1009), "A1");
    s.wizardNext();
    ASSERT_EQ(s.activePageTemplate(), 105u);
    GridSession grid(s, kAssignGrid);
    EXPECT_EQ(grid.colCount(), 2u);
    grid.clickRowHeader(1);
    s.click(kRoleName);
    s.wizardFinish();
  });
  xls::ExcelLoadImpl(book.c_str(), "", 1);
  ScriptRanThrough();
  ASSERT_EQ(Long("EXCELStat"), 0) << Text("EXCELStatText");
  EXPECT_EQ(Text("EXCELSheet"), "chickwts");
  EXPECT_EQ(Text("EXCELBeginCell"), "A1");
  EXPECT_EQ(Long("EXCELColName"), 1);
  EXPECT_EQ(Long("EXCELChnCount"), 2);
  ASSERT_EQ(hostsim::ChannelCount(), 2);
  const hostsim::Channel weight = hostsim::GetChannel(1);
  EXPECT_EQ(weight.name, "weight");
  ASSERT_EQ(weight.values.size(), 71u);
  EXPECT_EQ(weight.values[0], 179.0);
  EXPECT_EQ(weight.values[1], 160.0);
  EXPECT_EQ(hostsim::GetChannel(2).name, "feed");
}

TEST_F(Session, AWorkbookChosenInTheWizardNeverStandsInForTheCommandsWorkbook) {
  KEL_NEED_SHARED_DATA(SharedPresent(), hostsim::testdirs::SharedTestData("xls"));
  const std::string datasets = Book("readxl_datasets.xls");
  const std::string multi = Book("edr_MultiSheet.xls");
  // The options wizard (flag 2) on the command's workbook; the user
  // browses to another one, whose sheet is then cached.
  winplat::PushDialogScript([&](DialogSession& s) {
    winplat::PushFileDialogAnswer(multi);
    s.click(1801);
    s.wizardNext();
    s.wizardFinish();
  });
  xls::ExcelLoadImpl(datasets.c_str(), "", 2);
  ScriptRanThrough();
  ASSERT_EQ(Long("EXCELStat"), 0);
  EXPECT_EQ(Text("EXCELFile"), multi);
  EXPECT_EQ(Text("EXCELSheet"), "Sheet2");
  EXPECT_EQ(hostsim::ChannelCount(), 0);
  // A batch load of the first workbook reads it, not the cached one.
  xls::VariableSet("EXCELSheet", "");
  xls::ExcelLoadImpl(datasets.c_str(), "mtcars", 0);
  ASSERT_EQ(Long("EXCELStat"), 0) << Text("EXCELStatText");
  ASSERT_EQ(hostsim::ChannelCount(), 4);  // the wizard's assignment: 4 channels
  EXPECT_EQ(hostsim::GetChannel(1).values[1], 21.0);  // mtcars, not the 1.0 of Sheet2
}

// A configuration for the sheet quakes of the datasets workbook, saved by
// the plug-in itself.
std::string QuakesConfig(const std::string& dir) {
  xls::VariableSet("EXCELSheet", "quakes");
  xls::VariableSet("EXCELBeginCell", "B2");
  const std::string path = dir + "\\quakes.stp";
  int32_t reached = 0;
  EXPECT_EQ(xls::ConfigurationSave(xls::WideFromAnsi(path).c_str(), &reached), 1);
  xls::VariableSet("EXCELSheet", "");
  xls::VariableSet("EXCELBeginCell", "A1");
  return path;
}

TEST_F(Session, ALoadedConfigurationIsOfferedForTheOtherSheetsUntilCancelled) {
  KEL_NEED_SHARED_DATA(SharedPresent(), hostsim::testdirs::SharedTestData("xls"));
  const std::string config = QuakesConfig(dir_);
  const std::string book = Book("readxl_datasets.xls");
  xls::VariableSet("EXCELFile", book.c_str());
  winplat::PushDialogScript([&](DialogSession& s) {
    GridSession tabs(s, 1019);
    winplat::PushFileDialogAnswer(config);
    s.click(1404);
    EXPECT_EQ(s.text(1050), config);
    EXPECT_EQ(tabs.currentTab(), 2);  // the configured sheet
    EXPECT_EQ(s.comboSelection(1010), 2);
    EXPECT_EQ(s.text(1009), "B2");
    hostsim::PushMessageBoxAnswer(IDNO);
    s.selectCombo(1010, 0);
    hostsim::PushMessageBoxAnswer(IDCANCEL);
    s.selectCombo(1010, 1);
    s.selectCombo(1010, 0);  // no more questions
    s.cancel();
  });
  EXPECT_FALSE(xls::ImportWizardShow(nullptr, false, nullptr));
  ScriptRanThrough();
  const std::string question = "M\xc3\xb6" "chten Sie die geladene Konfiguration auf die Tabelle '";
  EXPECT_EQ(Boxes(), (std::vector<std::string>{question + "mtcars' anwenden?", question + "chickwts' anwenden?"}));
  EXPECT_EQ(Text("EXCELConfigFile"), config);
}

TEST_F(Session, SwitchingToTheTabOfAnEarlierRunMakesItsAssignmentCurrent) {
  KEL_NEED_SHARED_DATA(SharedPresent(), hostsim::testdirs::SharedTestData("xls"));
  xls::VariableSet("EXCELFile", Book("readxl_datasets.xls").c_str());
  const xls::ToKelVarShell access;
  xls::ImportDialogData().VariablesRead(access);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    xls::ToPropertySheet sheet(nullptr);
    sheet.DialogDataSet(xls::ImportDialogData(), access);
    int32_t current = -1;
    winplat::PushDialogScript([&](DialogSession& s) {
      s.selectCombo(1010, 1);
      current = sheet.Data().CurrentStepIndexGet();
      s.cancel();
    });
    sheet.DoModal();
    EXPECT_EQ(current, 1);
  }
}

}  // namespace
