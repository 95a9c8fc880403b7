// Wizard sessions that end in an export: the workbook each writes is pinned
// byte for byte (scripts/check-xls-world opens the same workbooks in xlrd,
// gnumeric and LibreOffice and compares the cells they show).
//
// KEL_XLS_GOLDEN_OUT=<folder>: also leave each workbook and the cells it
// should show (<name>.cells.tsv) there, for that script.
// KEL_XLS_GOLDEN_UPDATE=1: write the workbooks into the source folder.
#include "wizfixture.h"

#include "workbook_walker.h"
#include "xlscommands.h"

#include <cstdlib>
#include <fstream>
#include <functional>

namespace {

using winplat::DialogSession;
using Wizard = expwiztest::Wizard;

struct Golden {
  const char* name;
  // Fills the store and the variables, queues the user's answers.
  std::function<void(Wizard&)> prepare;
  // The cells the workbook shows, as the walker reads them.
  std::string cells;
};

std::vector<Golden> Goldens() {
  return {
      {"wizard_all_channels.xls",
       [](Wizard& w) {
         // The channels differ in length, 2, 3 and 1 values, so that the expected cells show where
         // a shorter one ends: value 2 has no cell for Druck, and value 3 has one only for Weg.
         Wizard::Numeric("Kraft", {1.5, -2.25}, "kN", "vorn");
         Wizard::Numeric("Weg", {10, 20, 30}, "mm");
         Wizard::Numeric("Druck", {0.5}, "bar", "Kessel");
         PropertySet(ePropDataSetTitle, 0, 0, "Fahrt 3");
         DataSetCommentSet(2, "Ort", 31);
         DataSetTextSet(2, "Halle 2", 73);
         (void)w;
         // Ticks every channel, then the important properties, which give the rows Name,
         // Kommentar, Einheit and Länge. On page 3 the general properties and the comments are
         // cleared before the existing comments are ticked, so the title stays out and the second
         // sheet holds just the comment Ort with its text.
         winplat::PushDialogScript([](DialogSession& s) {
           s.click(1416);
           s.setText(1042, "Messung");
           s.wizardNext();
           s.click(1419);
           s.wizardNext();
           s.setText(1030, "Datensatz");
           s.click(1037);
           s.click(1435);
           s.click(1033);
           s.wizardFinish();
         });
       },
       "#sheet\t0\tMessung\n"
       "0\t0\t0\ts:Name\n"
       "0\t0\t1\ts:Kraft\n"
       "0\t0\t2\ts:Weg\n"
       "0\t0\t3\ts:Druck\n"
       "0\t1\t0\ts:Kommentar\n"
       "0\t1\t1\ts:vorn\n"
       "0\t1\t2\ts:\n"
       "0\t1\t3\ts:Kessel\n"
       "0\t2\t0\ts:Einheit\n"
       "0\t2\t1\ts:kN\n"
       "0\t2\t2\ts:mm\n"
       "0\t2\t3\ts:bar\n"
       "0\t3\t0\ts:L\xc3\xa4nge\n"
       "0\t3\t1\tn:2\n"
       "0\t3\t2\tn:3\n"
       "0\t3\t3\tn:1\n"
       "0\t4\t0\tn:1\n"
       "0\t4\t1\tn:1.5\n"
       "0\t4\t2\tn:10\n"
       "0\t4\t3\tn:0.5\n"
       "0\t5\t0\tn:2\n"
       "0\t5\t1\tn:-2.25\n"
       "0\t5\t2\tn:20\n"
       "0\t6\t0\tn:3\n"
       "0\t6\t2\tn:30\n"
       "#sheet\t1\tDatensatz\n"
       "1\t0\t0\ts:Ort\n"
       "1\t0\t1\ts:Halle 2\n"},
      {"wizard_overwrite_one_channel.xls",
       [](Wizard& w) {
         Wizard::Numeric("Kraft", {1.5, -2.25}, "kN");
         Wizard::Numeric("Weg", {10, 20, 30}, "mm");
         // Positions count from 1, so this is Weg, the only channel among the expected cells.
         Wizard::Select({2});
         Wizard::SetLong("EXCELExpName", 1);
         Wizard::Put(w.Path("out.xls"), "old bytes");
         w.Answer(IDYES);
         winplat::PushDialogScript([](DialogSession& s) {
           s.wizardNext();
           s.click(1417);
           s.wizardNext();
           s.click(1037);
           s.click(1435);
           // With no data-set property left the name is not used: the expected cells have no
           // second sheet. The script then goes back and finishes from page 2, so the choices of
           // page 3 must hold although it is no longer the active page.
           s.setText(1030, "Leer");
           s.wizardBack();
           s.click(1419);
           s.wizardFinish();
         });
       },
       "#sheet\t0\tVorlan\n"
       "0\t0\t0\ts:Name\n"
       "0\t0\t1\ts:Weg\n"
       "0\t1\t0\ts:Kommentar\n"
       "0\t1\t1\ts:\n"
       "0\t2\t0\ts:Einheit\n"
       "0\t2\t1\ts:mm\n"
       "0\t3\t0\ts:L\xc3\xa4nge\n"
       "0\t3\t1\tn:3\n"
       "0\t4\t0\tn:1\n"
       "0\t4\t1\tn:10\n"
       "0\t5\t0\tn:2\n"
       "0\t5\t1\tn:20\n"
       "0\t6\t0\tn:3\n"
       "0\t6\t1\tn:30\n"},
  };
}

using ExpWizardGolden = Wizard;

TEST_F(ExpWizardGolden, FinishedSessionsExportTheirWorkbooks) {
  const char* source = std::getenv("KEL_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::string goldenDir = std::string(source) + "/excel/xlsfilter/expwiz/tests/golden/";
  const char* out = std::getenv("KEL_XLS_GOLDEN_OUT");
  const bool update = std::getenv("KEL_XLS_GOLDEN_UPDATE") != nullptr;
  for (const Golden& g : Goldens()) {
    SCOPED_TRACE(g.name);
    // gtest has already run SetUp before the first case; tearing down first removes that folder
    // before a new one is made. The last case is torn down by gtest.
    TearDown();
    SetUp();
    g.prepare(*this);
    // The host's export command with its wizard, then the export.
    xls::ExcelExportImpl(Path("out.xls").c_str(), "", 1, nullptr);
    ASSERT_EQ(Long("EXCELStat"), 0) << Text("EXCELStatText");
    const std::string written = Bytes(Path("out.xls"));
    bifftest::Workbook book = bifftest::WorkbookRead(Path("out.xls"));
    EXPECT_TRUE(book.problems.empty()) << book.problems.front();
    const std::string cells = bifftest::CellsText(book);
    // In update mode the workbook is written before the golden is read below, so the check of the
    // cells is what remains in such a run. The temporary stream closes at the end of the
    // statement, which puts the bytes on disk before they are read.
    if (update) std::ofstream(goldenDir + g.name, std::ios::binary) << written;
    if (out != nullptr) {
      std::ofstream(std::string(out) + "/" + g.name, std::ios::binary) << written;
      std::ofstream(std::string(out) + "/" + g.name + ".cells.tsv", std::ios::binary) << cells;
    }
    EXPECT_EQ(cells, g.cells);
    const std::string golden = Bytes(goldenDir + g.name);
    // A file that cannot be read comes back from Bytes as an empty string, so this tells a missing
    // golden from a differing one.
    ASSERT_FALSE(golden.empty()) << "missing golden workbook " << goldenDir + g.name;
    // Comparing inside EXPECT_TRUE keeps the binary content out of the failure message.
    EXPECT_TRUE(written == golden) << g.name << " differs from its golden bytes";
  }
}

}  // namespace
