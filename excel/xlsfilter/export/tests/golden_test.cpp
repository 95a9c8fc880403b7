// Small exported workbooks whose bytes are pinned: each was opened by
// other programs (scripts/check-xls-world runs xlrd, gnumeric and
// LibreOffice on them when they are installed) and must come out the same.
//
// KEL_XLS_GOLDEN_OUT=<folder>: also leave each workbook and the cells it
// should show (<name>.cells.tsv) there, for that script.
// KEL_XLS_GOLDEN_UPDATE=1: write the workbooks into the source folder.
#include "export_test_util.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

using exporttest::ExportTest;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Golden {
  const char* name;
  std::function<void()> store;
};

using G = ExportTest;

std::vector<Golden> Goldens() {
  return {
      {"export_channels.xls",
       [] {
         double noValue = 0;
         NoValueGet(&noValue);
         G::Numeric("Kraft", {1.5, -2.25, 1e-7, 12345.678}, "kN", "vorn links");
         G::Numeric("Temperatur", {20.5, 21}, "\xb0" "C");
         G::Texts(u"Notiz", {u"Start", u"Gr\u00fc\u00dfe \u20ac", u"Ende"});
         // 28 February, 1 March 1900 (the leap day the workbook counts lies
         // between) and 1 January 2021 18:00.
         G::Times("Zeit", {58 * 86400.0, 59 * 86400.0, 44195 * 86400.0 + 18 * 3600.0});
         // The characteristic values, as the host computes them after a load.
         TChnInfoBlock info;
         for (LONG c = 1; c <= 4; ++c) ChnPropertyAccess(c, eChnPropInfoCompute, sizeof info, &info);
         PropertySet(ePropDataSetTitle, 0, 0, "Fahrt 3");
         PropertySet(ePropDataSetAuthor, 0, 0, "M\xfcller");
         DataSetCommentSet(4, "Ort", 31);
         DataSetTextSet(4, "Halle 2", 73);
         G::Select({1, 2, 3, 4}, "Daten", "Datensatz");
         for (const char* v : {"EXCELExpName", "EXCELExpComment", "EXCELExpUnit", "EXCELExpLength",
                               "EXCELExpDataType", "EXCELExpValMin", "EXCELExpValMax"})
           G::SetLong(v, 1);
         G::SetLong("EXCELExpDSTitle", 1);
         G::SetLong("EXCELExpDSAuthor", 1);
         G::SetLongAt("EXCELExpDSComm", 4, 1);
       }},
      {"export_two_sheets.xls",
       [] {
         std::vector<LONG> all;
         for (int i = 1; i <= 257; ++i) all.push_back(G::Numeric("k" + std::to_string(i), {i * 0.5}));
         G::Select(all, "Messung");
         G::SetLong("EXCELExpName", 1);
       }},
  };
}

using XlsExportGolden = ExportTest;

TEST_F(XlsExportGolden, SmallWorkbooksKeepTheirBytes) {
  const char* source = std::getenv("KEL_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::string goldenDir = std::string(source) + "/excel/xlsfilter/export/tests/golden/";
  const char* out = std::getenv("KEL_XLS_GOLDEN_OUT");
  const bool update = std::getenv("KEL_XLS_GOLDEN_UPDATE") != nullptr;
  for (const Golden& g : Goldens()) {
    TearDown();
    SetUp();
    g.store();
    ASSERT_EQ(Run(), 0) << g.name;
    bifftest::Workbook book = Book();
    const std::string written = Bytes(Out());
    if (update) std::ofstream(goldenDir + g.name, std::ios::binary) << written;
    if (out != nullptr) {
      std::ofstream(std::string(out) + "/" + g.name, std::ios::binary) << written;
      std::ofstream(std::string(out) + "/" + g.name + ".cells.tsv", std::ios::binary) << bifftest::CellsText(book);
    }
    const std::string golden = Bytes(goldenDir + g.name);
    ASSERT_FALSE(golden.empty()) << "missing golden workbook " << goldenDir + g.name;
    EXPECT_TRUE(written == golden) << g.name << " differs from its golden bytes";
  }
}

}  // namespace
