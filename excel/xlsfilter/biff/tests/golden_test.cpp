// Small workbooks whose bytes are pinned: each was opened once by other
// programs (scripts/check-xls-world runs LibreOffice, gnumeric and xlrd
// on them when they are installed) and must come out the same again.
//
// KEL_XLS_GOLDEN_OUT=<folder>: also leave each workbook and the cells it
// should show (<name>.cells.tsv) there, for that script.
// KEL_XLS_GOLDEN_UPDATE=1: write the workbooks into the source folder.
#include <biff8/writer.h>
#include <gtest/gtest.h>
#include <winplat/hooks.h>

#include <stdlib.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "workbook_walker.h"

using BIFF::ToExcelWriter;
using BIFF::ToSheetDescription;

namespace {

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

ToSheetDescription SheetOf(const std::string& name, uint32_t rowEnd) {
  ToSheetDescription d;
  d.NameSet(name);
  d.FirstRowSet(0);
  d.RowEndSet(rowEnd);
  return d;
}

struct Golden {
  const char* name;
  std::vector<ToSheetDescription> sheets;
  std::function<void(ToExcelWriter&)> cells;
};

void Num(ToExcelWriter& w, uint32_t s, uint32_t r, uint32_t c, double v) { w.NumberWrite(s, r, c, &v); }

std::vector<Golden> Goldens() {
  return {
      {"two_sheets.xls",
       {SheetOf("Channels", 5), SheetOf("Data set", 3)},
       [](ToExcelWriter& w) {
         w.StringWrite(0, 0, 0, u"Name");
         w.StringWrite(0, 0, 1, u"Temperatur");
         w.StringWrite(0, 0, 2, u"Druck µbar");
         w.StringWrite(0, 1, 0, u"Unit");
         w.StringWrite(0, 1, 1, u"°C");
         w.StringWrite(0, 1, 2, u"Grüße €");
         for (uint32_t r = 2; r < 5; ++r) {
           Num(w, 0, r, 1, 20.5 + r);
           Num(w, 0, r, 2, -1e-7 * r);
         }
         double when = 44197.75;  // 2021-01-01 18:00
         w.DateTimeWrite(1, 0, 1, &when);
         w.StringWrite(1, 0, 0, u"Date");
         w.StringWrite(1, 2, 0, u"Name");
         Num(w, 1, 2, 3, 1e300);
       }},
      {"row_blocks.xls",
       {SheetOf("Blocks", 100)},
       [](ToExcelWriter& w) {
         for (uint32_t r = 0; r <= 50; ++r) {
           Num(w, 0, r, 0, r);
           if (r % 7 == 0) Num(w, 0, r, 3, r * 0.25);
         }
         Num(w, 0, 99, 2, 99);
       }},
      {"continued_strings.xls",
       {SheetOf("Texts", 700)},
       [](ToExcelWriter& w) {
         for (uint32_t r = 0; r < 700; ++r) {
           char text[32];
           snprintf(text, sizeof text, "Messwert %04u ä", r);
           w.StringWrite(0, r, 0, winplat::Utf8ToUtf16(text).c_str());
           Num(w, 0, r, 1, r);
         }
       }},
  };
}

}  // namespace

TEST(Golden, SmallWorkbooksKeepTheirBytes) {
  const char* source = getenv("KEL_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::string goldenDir = std::string(source) + "/excel/xlsfilter/biff/tests/golden/";
  const char* out = getenv("KEL_XLS_GOLDEN_OUT");
  const bool update = getenv("KEL_XLS_GOLDEN_UPDATE") != nullptr;
  char scratch[] = "/tmp/xlsbiff-golden-XXXXXX";
  std::string dir = mkdtemp(scratch);
  for (const Golden& g : Goldens()) {
    std::string file = dir + "/" + g.name;
    {
      ToExcelWriter w(file.c_str(), g.sheets);
      g.cells(w);
      w.Finish();
    }
    bifftest::Workbook book = bifftest::WorkbookRead(file);
    EXPECT_TRUE(book.problems.empty()) << g.name;
    std::string written = Bytes(file);
    if (update) std::ofstream(goldenDir + g.name, std::ios::binary) << written;
    if (out) {
      std::ofstream(std::string(out) + "/" + g.name, std::ios::binary) << written;
      std::ofstream(std::string(out) + "/" + g.name + ".cells.tsv", std::ios::binary) << CellsText(book);
    }
    std::string golden = Bytes(goldenDir + g.name);
    ASSERT_FALSE(golden.empty()) << "missing golden workbook " << goldenDir + g.name;
    EXPECT_TRUE(written == golden) << g.name << " differs from its golden bytes";
    unlink(file.c_str());
  }
  rmdir(dir.c_str());
}
