// The wizard sheet and its first page in scripted sessions over workbooks
// of other programs: buttons, the workbook and its tabs, the begin cell by
// double click and by typing, the configuration question.
#include "wizardfixture.h"
#include "xlsdialogdata.h"
#include "xlsimplauncher.h"
#include "xlspage1.h"
#include "xlswizsheet.h"

namespace {

using namespace wizardtest;
using winplat::DialogSession;
using winplat::GridSession;

// The tests run the wizard modally and play its user. A script queued beforehand works the
// controls by their ids while the wizard is open, and a file dialog's answer is queued before the
// click that opens it. Controls are checked inside the script, while variables, message boxes and
// the file dialog log are checked after the wizard has closed. Much of it turns on the tabs, the
// sheet list and the begin cell edit staying in step when the sheet or workbook changes.
constexpr int kBack = ID_WIZBACK, kNext = ID_WIZNEXT, kFinish = ID_WIZFINISH;

TEST_F(Wizard, ButtonsStandFromTheRightEdgeWithTheirTexts) {
  // The sheet is built here and not through ImportWizardShow, because the script needs the object
  // itself to find its buttons.
  xls::ToPropertySheet sheet(nullptr);
  sheet.DialogDataSet(xls::ImportDialogData(), xls::ToKelVarShell());
  struct Place {
    int id;
    CRect rect;
    std::string text;
  };
  std::vector<Place> places;
  winplat::PushDialogScript([&](DialogSession& s) {
    for (int id : {kBack, kNext, kFinish, IDCANCEL, IDHELP}) {
      CRect r;
      // The rectangles must be taken while the windows exist; they are turned from screen to
      // client coordinates here and compared after the sheet has closed.
      sheet.GetDlgItem(id)->GetWindowRect(&r);
      sheet.ScreenToClient(&r);
      places.push_back({id, r, s.text(id)});
    }
    s.cancel();
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  ASSERT_EQ(places.size(), 5u);
  EXPECT_EQ(places[0].rect.right, places[1].rect.left);  // Back touches Next
  // Starts at Next, since Back and Next touch; the gaps of 15 are those between Next, Finish,
  // Cancel and Help.
  for (size_t i = 1; i + 1 < places.size(); ++i) EXPECT_EQ(places[i].rect.right + 15, places[i + 1].rect.left) << i;
  for (const Place& p : places) EXPECT_EQ(p.rect.Width(), places[0].rect.Width());
  // The literal is split because the c after \xbc would be read as another hex digit of the
  // escape.
  EXPECT_EQ(places[0].text, "< &Zur\xc3\xbc" "ck");
  EXPECT_EQ(places[1].text, "&Weiter >");
  EXPECT_EQ(places[2].text, "&Fertigstellen");
  EXPECT_EQ(places[3].text, "&Abbrechen");
  EXPECT_EQ(places[4].text, "&Hilfe");
}

TEST_F(Wizard, FirstActivationWithoutWorkbookDisablesTheSourceAndNext) {
  // Expectations in a script that never ran would go unnoticed; this flag shows that it did.
  bool checked = false;
  winplat::PushDialogScript([&](DialogSession& s) {
    EXPECT_EQ(s.activePageTemplate(), 104u);
    for (int id : {1404, 1402, 1009, 1010, 1051}) EXPECT_FALSE(s.isEnabled(id)) << id;
    EXPECT_FALSE(s.isEnabled(kNext));
    EXPECT_FALSE(s.isEnabled(kFinish));
    EXPECT_FALSE(s.isEnabled(kBack));
    checked = true;
    s.cancel();
  });
  // 7 is just a mark: a cancelled wizard must leave the caller's value as it was.
  int32_t save = 7;
  EXPECT_FALSE(xls::ImportWizardShow(nullptr, false, &save));
  EXPECT_TRUE(checked);
  EXPECT_TRUE(hostsim::MessageBoxes().empty());
  EXPECT_EQ(save, 7);
  EXPECT_EQ(Text("EXCELFile"), "");
}

TEST_F(Wizard, BrowsedWorkbookShowsEverySheetAsATabAndADoubleClickSetsTheBeginCell) {
  KEL_NEED_SHARED_DATA(SharedPresent(), hostsim::testdirs::SharedTestData("xls"));
  const std::string book = Book("readxl_datasets.xls");
  winplat::PushDialogScript([&](DialogSession& s) {
    // The click opens the file dialog and goes on only after it is answered, so the answer has to
    // be waiting.
    winplat::PushFileDialogAnswer(book);
    s.click(1801);
    EXPECT_EQ(s.text(1400), book);
    GridSession tabs(s, 1019);
    ASSERT_EQ(tabs.tabCount(), 3);
    EXPECT_EQ(tabs.tabLabel(0), "mtcars");
    EXPECT_EQ(tabs.tabLabel(2), "quakes");
    EXPECT_EQ(tabs.currentTab(), 0);
    EXPECT_EQ(s.comboItems(1010), (std::vector<std::string>{"mtcars", "chickwts", "quakes"}));
    EXPECT_EQ(tabs.cellText(1, 1), "mpg");
    EXPECT_TRUE(s.isEnabled(1009));
    EXPECT_TRUE(s.isEnabled(kNext));
    // A double click into the preview makes that cell the begin cell.
    tabs.doubleClickCell(2, 3);
    // The begin cell reaches the edit through a posted message, so the queue has to be emptied
    // before the text is read. Row 2, column 3 reads as C2, the column letter first.
    s.pumpPosted();
    EXPECT_EQ(s.text(1009), "C2");
    // Another sheet shows its own begin cell.
    s.selectCombo(1010, 1);
    EXPECT_EQ(tabs.currentTab(), 1);
    EXPECT_EQ(s.text(1009), "A1");
    s.selectCombo(1010, 0);
    // Each sheet keeps its own begin cell, so C2 is back after the visit to chickwts.
    EXPECT_EQ(s.text(1009), "C2");
    // A cell below the last row of chickwts (72 rows) is refused and the
    // edit gets back what it had.
    s.selectCombo(1010, 1);
    s.setText(1009, "A73");
    // Typing alone checks nothing; the entry is examined when the focus leaves the edit. A73 is
    // one row too far, while b72 names the last row and comes back in capitals.
    s.focus(1051);
    EXPECT_EQ(s.text(1009), "A1");
    s.setText(1009, "b72");
    s.focus(1051);
    EXPECT_EQ(s.text(1009), "B72");
    s.cancel();
  });
  EXPECT_FALSE(xls::ImportWizardShow(nullptr, false, nullptr));
  ScriptRanThrough();
  // Cancelling does not undo this, so the variable still names the browsed workbook.
  EXPECT_EQ(Text("EXCELFile"), book);  // the page sets it when the workbook opened
  EXPECT_FALSE(xls::ToCashDBSingleton::ReloadGet());
  const auto files = winplat::FileDialogLog();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].open);
  EXPECT_EQ(files[0].defExt, "*.XLS");
  EXPECT_EQ(files[0].flags, static_cast<DWORD>(OFN_FILEMUSTEXIST | OFN_HIDEREADONLY));
  EXPECT_EQ(files[0].filter, "Excel-Dateien (*.XLS)|*.XLS|Alle Dateien (*.*)|*.*||");
  EXPECT_NE(files[0].fileName.find("*.XLS"), std::string::npos);
  const auto& boxes = hostsim::MessageBoxes();
  // One box for two entries: only A73 was refused.
  ASSERT_EQ(boxes.size(), 1u);
  // Split after \x9f because e is a hex digit; \xbc needs no split, as l is not one.
  EXPECT_EQ(boxes[0].text, "Die Zelle \"A73\" ist au\xc3\x9f" "erhalb des Bereiches oder ung\xc3\xbcltig.");
  EXPECT_EQ(boxes[0].caption, "Fehler");
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONINFORMATION | MB_TASKMODAL));
}

TEST_F(Wizard, ASecondWorkbookReplacesEveryTabAndAnEmptyOneChangesNothing) {
  KEL_NEED_SHARED_DATA(SharedPresent(), hostsim::testdirs::SharedTestData("xls"));
  using namespace readertest;
  // Two sheets, neither with a cell: a workbook counts as empty by its cells, not by its number of
  // sheets.
  CompoundWrite(Path("empty.xls"), Workbook(Xf(0), {{"Leer", {}}, {"Auch leer", {}}}));
  const std::string empty = dir_ + "\\empty.xls";
  winplat::PushDialogScript([&](DialogSession& s) {
    winplat::PushFileDialogAnswer(Book("readxl_datasets.xls"));
    s.click(1801);
    GridSession tabs(s, 1019);
    s.selectCombo(1010, 2);
    // This leaves B3 on the third sheet of the first workbook. The third sheet of the next one
    // must show A1, or the old begin cells would have survived the change.
    tabs.doubleClickCell(3, 2);
    s.pumpPosted();
    EXPECT_EQ(s.text(1009), "B3");
    winplat::PushFileDialogAnswer(Book("edr_MultiSheet.xls"));
    s.click(1801);
    ASSERT_EQ(tabs.tabCount(), 3);
    // Both workbooks have three sheets, so the count cannot show the exchange and the labels have
    // to.
    EXPECT_EQ(tabs.tabLabel(0), "Sheet2");
    EXPECT_EQ(tabs.tabLabel(1), "Sheet1");
    EXPECT_EQ(tabs.currentTab(), 0);
    EXPECT_EQ(s.comboItems(1010), (std::vector<std::string>{"Sheet2", "Sheet1", "Sheet3"}));
    s.selectCombo(1010, 2);
    EXPECT_EQ(s.text(1009), "A1");
    // A workbook without any cell is refused before anything changes.
    winplat::PushFileDialogAnswer(empty);
    s.click(1801);
    EXPECT_EQ(tabs.tabCount(), 3);
    EXPECT_EQ(tabs.tabLabel(2), "Sheet3");
    EXPECT_EQ(s.text(1400), Book("edr_MultiSheet.xls"));
    s.cancel();
  });
  xls::ImportWizardShow(nullptr, false, nullptr);
  ScriptRanThrough();
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Die zu lesende Datei ist leer!"}));
  // The refused workbook was picked last but must not reach the variable, which keeps the one
  // still shown.
  EXPECT_EQ(Text("EXCELFile"), Book("edr_MultiSheet.xls"));
}

}  // namespace
