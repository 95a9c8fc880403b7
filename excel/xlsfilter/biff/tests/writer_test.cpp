// The workbook writer: layouts checked by our walker (every stream position
// the records carry), cells read back, the limits of the sheet
// descriptions, failures reported and the previous file kept.
#include <biff8/writer.h>
#include <gtest/gtest.h>
#include <winplat/hooks.h>

#include <dirent.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "workbook_walker.h"

using BIFF::ToExcelWriter;
using BIFF::ToSheetDescription;
using bifftest::Workbook;

namespace {

// Scratch folder of one test. The constructor makes it and the destructor removes it with all it
// holds, so a file the writer leaves behind shows up in Names() of that test alone.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp replaces the six X in place, so the pattern has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/xlsbiff-test-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempFolder() {
    std::string cmd = "rm -rf '" + path_ + "'";
    // A failed removal is ignored: it leaves a folder behind but does not fail the test.
    if (system(cmd.c_str()) != 0) {
    }
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // Names beginning with a dot are skipped, which drops "." and ".." and hidden files too. The
  // order is that of readdir, so the tests compare with lists of at most one name.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    DIR* d = opendir(path_.c_str());
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
    return names;
  }

 private:
  std::string path_;
};

// The row range is half-open: 0 and 100 stand for rows 0 to 99.
ToSheetDescription SheetOf(const std::string& name, uint32_t firstRow, uint32_t rowEnd) {
  ToSheetDescription d;
  d.NameSet(name);
  d.FirstRowSet(firstRow);
  d.RowEndSet(rowEnd);
  return d;
}

// A file that cannot be opened gives an empty string, so a comparison with "previous workbook"
// also fails when the file is gone.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// NumberWrite takes a pointer and reads the value before it returns, so the address of the
// parameter is enough.
void Number(ToExcelWriter& w, uint32_t sheet, uint32_t row, uint32_t col, double v) { w.NumberWrite(sheet, row, col, &v); }

std::string ProblemsOf(const Workbook& b) {
  std::string all;
  for (const std::string& p : b.problems) all += p + "; ";
  return all;
}

}  // namespace

// The sheet declares rows 0 to 99 in each case, so INDEX has ((100 - 1) >> 5) + 1 = 4 entries
// whatever the cells. How many are filled depends on the last row with a cell, because the writer
// opens blocks only on its way there.
TEST(Writer, BlocksOfThirtyTwoRowsAreIndexed) {
  TempFolder dir;
  struct Case {
    const char* what;
    std::vector<uint32_t> rows;  // a cell in column 1 of each
    size_t dbCells;
  };
  // Row 50 lies in the second block, rows 32 to 63, hence two DBCELL records for this list. Row 40
  // does the same for the case with a gap.
  std::vector<uint32_t> all(100), half(51);
  for (uint32_t r = 0; r < 100; ++r) all[r] = r;
  for (uint32_t r = 0; r <= 50; ++r) half[r] = r;
  const Case cases[] = {
      {"a cell in every row", all, 4},
      {"cells in rows 0 to 50", half, 2},
      {"cells in rows 0 and 40", {0, 40}, 2},
      {"no cell", {}, 1},
  };
  for (const Case& c : cases) {
    std::string file = dir / "b.xls";
    {
      ToExcelWriter w(file.c_str(), {SheetOf("Data", 0, 100)});
      for (uint32_t r : c.rows) Number(w, 0, r, 1, r * 0.5);
      w.Finish();
    }
    Workbook b = bifftest::WorkbookRead(file);
    EXPECT_TRUE(b.problems.empty()) << c.what << ": " << ProblemsOf(b);
    ASSERT_EQ(b.sheets.size(), 1u);
    const bifftest::Sheet& s = b.sheets[0];
    ASSERT_EQ(s.indexEntries.size(), 4u) << c.what;
    // Filled entries come first and the rest stay zero. Without a cell there is still one, because
    // the constructor opens the block of rows 0 to 31 and Finish closes it.
    for (size_t e = 0; e < 4; ++e) EXPECT_EQ(s.indexEntries[e] != 0, e < c.dbCells) << c.what << " entry " << e;
    EXPECT_EQ(s.cells.size(), c.rows.size());
    for (uint32_t r : c.rows) EXPECT_EQ(s.cells.at({r, 1}).number, r * 0.5);
    EXPECT_EQ(s.firstRow, 0u);
    EXPECT_EQ(s.rowEnd, 100u);
    // Rows come from the description, columns from the cells: a cell in column 1 gives 1 and the
    // exclusive end 2, while an empty sheet gives the reversed pair 65535 and 0.
    EXPECT_EQ(s.firstColumn, c.rows.empty() ? 65535u : 1u) << c.what;
    EXPECT_EQ(s.columnEnd, c.rows.empty() ? 0u : 2u) << c.what;
  }
}

TEST(Writer, CellsOfEveryKindComeBackWithTheirFormats) {
  TempFolder dir;
  std::string file = dir / "cells.xls";
  {
    ToExcelWriter w(file.c_str(), {SheetOf("Channels", 0, 70), SheetOf("Properties", 0, 3)});
    Number(w, 0, 0, 0, -1.25);
    // The fraction is the time of day, here noon. The serial goes into the record unchanged.
    double serial = 45000.5;
    w.DateTimeWrite(0, 0, 3, &serial);
    // Each sheet has its own staging stream and current row, so the sheets may take turns. "Name"
    // gets string index 0 here and is found again when sheet 0 uses it.
    w.StringWrite(1, 0, 0, u"Name");
    w.StringWrite(0, 33, 2, u"Grüße €");
    w.StringWrite(0, 33, 5, u"Name");
    Number(w, 1, 2, 1, 7);
    // Row 69 is the last row the description allows and sits in a short third block, rows 64 to
    // 69.
    Number(w, 0, 69, 0, 1e300);
    w.Finish();
    w.Finish();  // nothing more
  }
  Workbook b = bifftest::WorkbookRead(file);
  ASSERT_TRUE(b.problems.empty()) << ProblemsOf(b);
  // Finish destroys the staging streams once they are copied, so no Temp_0 or Temp_1 remains in
  // the file.
  EXPECT_EQ(b.streamNames, std::vector<std::u16string>{u"Workbook"});
  ASSERT_EQ(b.sheets.size(), 2u);
  EXPECT_EQ(b.sheets[0].name, u"Channels");
  EXPECT_EQ(b.sheets[1].name, u"Properties");
  // Two distinct texts, three references.
  EXPECT_EQ(b.strings, (std::vector<std::u16string>{u"Name", u"Grüße €"}));
  EXPECT_EQ(b.totalReferences, 3u);
  const auto& c = b.sheets[0].cells;
  EXPECT_EQ(c.at({0, 0}).number, -1.25);
  // 15 and, below, 16 are positions in the XF list that GlobalsWrite puts out, so they change if
  // an XF is added before them.
  EXPECT_EQ(c.at({0, 0}).xf, 15);
  EXPECT_EQ(c.at({0, 3}).number, 45000.5);
  EXPECT_EQ(c.at({0, 3}).xf, 16);
  EXPECT_EQ(c.at({33, 2}).string, u"Grüße €");
  EXPECT_EQ(c.at({33, 5}).string, u"Name");
  EXPECT_EQ(c.at({69, 0}).number, 1e300);
  EXPECT_EQ(b.sheets[1].cells.at({0, 0}).string, u"Name");
  EXPECT_EQ(b.sheets[1].cells.at({2, 1}).number, 7);
  // Only the first sheet is selected.
  EXPECT_EQ(b.sheets[0].window2Flags, 0x0736);
  // The two values differ by 0x0600, the two bits Finish clears for the sheets after the first.
  EXPECT_EQ(b.sheets[1].window2Flags, 0x0136);
}

// Accepted cases leave a finished v.xls in the folder. Rejected ones throw before StorageCreate
// runs, so they must neither touch that file nor add another.
TEST(Writer, SheetDescriptionsAreChecked) {
  static const char* const kBadName =
      "BIFF:ToExcelWriter:SheetDescriptionsValidate: sheet names have at most 31 characters, none of "
      ": \\ / ? * [ ] and no apostrophe at either end!";
  TempFolder dir;
  std::string file = dir / "v.xls";
  struct Case {
    std::vector<ToSheetDescription> sheets;
    const char* error;  // nullptr: accepted
  };
  const Case cases[] = {
      {{}, "BIFF:ToExcelWriter:SheetDescriptionsValidate: at least one sheet should be specified!"},
      {{SheetOf("", 0, 10)}, "BIFF:ToExcelWriter:SheetDescriptionsValidate: sheet name is empty!"},
      {{SheetOf("A", 0, 65537)}, "BIFF:ToExcelWriter:SheetDescriptionsValidate: wrong rows specified!"},
      {{SheetOf("A", 5, 5)}, "BIFF:ToExcelWriter:SheetDescriptionsValidate: wrong rows specified!"},
      {{SheetOf("A", 0, 65536)}, nullptr},
      // Names every reader keeps: 1 to 31 characters, none of : \ / ? * [ ],
      // no apostrophe at either end.
      {{SheetOf("a/b:c", 0, 1)}, kBadName},
      {{SheetOf("?x", 0, 1)}, kBadName},
      {{SheetOf("x*", 0, 1)}, kBadName},
      {{SheetOf("a\\b", 0, 1)}, kBadName},
      {{SheetOf("[1]", 0, 1)}, kBadName},
      {{SheetOf("'quoted", 0, 1)}, kBadName},
      {{SheetOf("quoted'", 0, 1)}, kBadName},
      {{SheetOf(std::string(32, 'n'), 0, 1)}, kBadName},
      {{SheetOf("A", 0, 1), SheetOf("B]", 0, 1)}, kBadName},
      {{SheetOf("it's", 0, 1), SheetOf(std::string(31, 'n'), 0, 1)}, nullptr},
      {{SheetOf("A", 0, 65536)}, nullptr},
  };
  for (const Case& c : cases) {
    try {
      ToExcelWriter w(file.c_str(), c.sheets);
      w.Finish();
      EXPECT_EQ(c.error, nullptr);
    } catch (const char* e) {
      ASSERT_NE(c.error, nullptr) << e;
      EXPECT_STREQ(e, c.error);
      for (const std::string& left : dir.Names()) EXPECT_EQ(left, "v.xls");  // no temporary stays
    }
  }
  // The file holds the last accepted case: rows 0 to 65535 give (65535 >> 5) + 1 = 2048 entries.
  Workbook b = bifftest::WorkbookRead(file);
  EXPECT_TRUE(b.problems.empty()) << ProblemsOf(b);
  EXPECT_EQ(b.sheets.at(0).indexEntries.size(), 2048u);
  // Cells outside the rows or against the row order are refused (one
  // writer of the file at a time).
  {
    // Row 10 equals the exclusive end and is refused. The refusal marks the writer as failed, so
    // its destructor discards the workbook instead of finishing it.
    ToExcelWriter w(file.c_str(), {SheetOf("A", 2, 10)});
    EXPECT_THROW(Number(w, 0, 10, 0, 1), const char*);
  }
  ToExcelWriter w2(file.c_str(), {SheetOf("A", 0, 10)});
  Number(w2, 0, 5, 0, 1);
  EXPECT_THROW(Number(w2, 0, 4, 0, 1), const char*);
}

TEST(Writer, LongTextsAreCutAtTheirCountField) {
  TempFolder dir;
  std::string file = dir / "long.xls";
  std::string name(31, 'n');
  std::u16string text(70000, u'x');
  text[65534] = 0xD83D;  // a surrogate pair across the cut
  text[65535] = 0xDE00;
  {
    ToExcelWriter w(file.c_str(), {SheetOf(name, 0, 1)});
    w.StringWrite(0, 0, 0, text.c_str());
    w.Finish();
  }
  Workbook b = bifftest::WorkbookRead(file);
  ASSERT_TRUE(b.problems.empty()) << ProblemsOf(b);
  EXPECT_EQ(b.sheets.at(0).name, std::u16string(31, u'n'));
  // The count field holds at most 65535 units. A cut there would keep the high surrogate at 65534
  // without its partner at 65535, so the text ends one unit earlier.
  EXPECT_EQ(b.strings.at(0), text.substr(0, 65534));
}

TEST(Writer, StringTableHoldsMoreThan65536TextsAndSpansContinueRecords) {
  TempFolder dir;
  std::string file = dir / "texts.xls";
  const uint32_t n = 70000;
  {
    ToExcelWriter w(file.c_str(), {SheetOf("T", 0, 35000)});
    for (uint32_t i = 0; i < n; ++i) {
      std::u16string t = winplat::Utf8ToUtf16("text " + std::to_string(i));
      // Two cells to a row: text i goes to row i / 2, column i % 2, so the texts fill rows 0 to
      // 34999 and arrive in row order.
      w.StringWrite(0, i / 2, i % 2, t.c_str());
    }
    w.Finish();
  }
  Workbook b = bifftest::WorkbookRead(file);
  ASSERT_TRUE(b.problems.empty()) << ProblemsOf(b);
  ASSERT_EQ(b.strings.size(), n);
  EXPECT_EQ(b.totalReferences, n);
  // 70000 strings in at most 128 buckets.
  EXPECT_EQ(b.extSstBucket, 547);
  EXPECT_EQ(b.sheets[0].cells.at({34999, 1}).string, u"text 69999");
  // String index 65536 needs more than 16 bits; cut to 16 it would come back as "text 0".
  EXPECT_EQ(b.sheets[0].cells.at({32768, 0}).string, u"text 65536");
}

TEST(Writer, EveryFailingStorageCallIsReportedAndThePreviousFileStays) {
  TempFolder dir;
  std::string file = dir / "keep.xls";
  // Each run first puts the old content back, so the comparison after a failure does not depend on
  // the run before.
  auto run = [&] {
    {
      std::ofstream old(file, std::ios::binary);
      old << "previous workbook";
    }
    ToExcelWriter w(file.c_str(), {SheetOf("A", 0, 40), SheetOf("B", 0, 2)});
    for (uint32_t r = 0; r < 40; ++r) {
      Number(w, 0, r, 0, r);
      w.StringWrite(0, r, 1, r % 2 ? u"odd" : u"even");
    }
    Number(w, 1, 1, 0, 2);
    w.Finish();
  };
  struct Op {
    winplat::StorageOp op;
    unsigned long upTo;
  };
  // A run makes one SetSize per sheet, one Commit, and one CreateStream each for "Workbook",
  // Temp_0 and Temp_1. The limits on Write and Seek just bound the search, which ends earlier at
  // the first run that gets through.
  const Op ops[] = {{winplat::StorageOp::Write, 400},  {winplat::StorageOp::Seek, 200},
                    {winplat::StorageOp::SetSize, 2},  {winplat::StorageOp::Commit, 1},
                    {winplat::StorageOp::CreateStream, 3}};
  for (const Op& o : ops) {
    for (unsigned long nth = 1; nth <= o.upTo; ++nth) {
      winplat::SetStorageFault(o.op, nth);
      bool threw = false;
      try {
        run();
      } catch (const char*) {
        threw = true;
      }
      // Switched off before the checks, so nothing after the run meets a fault that was not used
      // up.
      winplat::SetStorageFault(o.op, 0);
      if (!threw) {
        // The whole run needs fewer calls than nth: the workbook is complete.
        Workbook b = bifftest::WorkbookRead(file);
        ASSERT_TRUE(b.problems.empty()) << ProblemsOf(b);
        break;
      }
      ASSERT_TRUE(FileBytes(file) == "previous workbook") << static_cast<int>(o.op) << " call " << nth;
      ASSERT_EQ(dir.Names(), std::vector<std::string>{"keep.xls"}) << static_cast<int>(o.op) << " call " << nth;
    }
  }
}

TEST(Writer, AnAbandonedWorkbookLeavesTheTargetAsItWas) {
  TempFolder dir;
  std::string file = dir / "a.xls";
  {
    ToExcelWriter w(file.c_str(), {SheetOf("A", 0, 2)});
    Number(w, 0, 0, 0, 1);
    // Without this call the destructor would finish the workbook and put a.xls in place.
    w.Abandon();
  }
  EXPECT_TRUE(dir.Names().empty());
  // In a missing folder the temporary cannot be reserved, and the error is not "file exists", so
  // the constructor gives up at the first name and throws.
  EXPECT_THROW(ToExcelWriter((dir / "missing/a.xls").c_str(), {SheetOf("A", 0, 2)}), const char*);
}

TEST(Writer, TheWorkbookGrowsUnderANameThatSaysWhatItIs) {
  TempFolder dir;
  std::string file = dir / "Daten.xls";
  // The ROW records alone take 10000 x 20 = 200000 bytes.
  ToExcelWriter w(file.c_str(), {SheetOf("A", 0, 10000)});
  // Well past what a stream keeps in memory.
  for (uint32_t r = 0; r < 10000; ++r) Number(w, 0, r, 0, r);
  std::vector<std::string> names = dir.Names();
  // Until Finish renames it, the temporary is the one file in the folder; the target does not
  // exist yet.
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].rfind("Daten.xls.incomplete-", 0), 0u) << names[0];
  EXPECT_EQ(names[0].size(), std::string("Daten.xls.incomplete-XXXXXX").size()) << names[0];
  w.Finish();
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"Daten.xls"});
  Workbook b = bifftest::WorkbookRead(file);
  ASSERT_TRUE(b.problems.empty()) << ProblemsOf(b);
  EXPECT_EQ(b.sheets.at(0).cells.at({9999, 0}).number, 9999.0);
}

TEST(Writer, AReadOnlyTargetIsRefusedAndStaysAsItWas) {
  TempFolder dir;
  std::string file = dir / "ro.xls";
  {
    std::ofstream old(file, std::ios::binary);
    old << "previous workbook";
  }
  chmod(file.c_str(), 0444);
  try {
    ToExcelWriter w(file.c_str(), {SheetOf("A", 0, 2)});
    ADD_FAILURE() << "a read-only target was accepted";
  } catch (const char* e) {
    EXPECT_STREQ(e, "BIFF:ToExcelWriter:StorageCreate: the target file is read-only!");
  }
  // Made read-only while the workbook is written: the rename is refused.
  chmod(file.c_str(), 0644);
  {
    // The target is writable again at this point, so the attribute check in the constructor passes
    // and the refusal comes at the rename. Finish then deletes the completed temporary.
    ToExcelWriter w(file.c_str(), {SheetOf("A", 0, 2)});
    Number(w, 0, 0, 0, 1);
    chmod(file.c_str(), 0444);
    EXPECT_THROW(w.Finish(), const char*);
  }
  EXPECT_EQ(FileBytes(file), "previous workbook");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"ro.xls"});
  chmod(file.c_str(), 0644);
}

TEST(Writer, AFailureAfterTheStreamsLeftMemoryKeepsTheTargetAndLeavesNothing) {
  TempFolder dir;
  std::string file = dir / "big.xls";
  struct Fault {
    winplat::StorageOp op;
    unsigned long nth;
  };
  // The cells need at least one Write each and, from row 1 on, one Seek per row to note its
  // position, so call 9000 falls inside the cell loop. The Commit fault strikes at the end, when
  // the sheets are already copied.
  const Fault faults[] = {{winplat::StorageOp::Write, 9000}, {winplat::StorageOp::Seek, 9000},
                          {winplat::StorageOp::Commit, 1}};
  for (const Fault& f : faults) {
    {
      std::ofstream old(file, std::ios::binary);
      old << "previous workbook";
    }
    winplat::SetStorageFault(f.op, f.nth);
    EXPECT_THROW(
        {
          ToExcelWriter w(file.c_str(), {SheetOf("A", 0, 10000)});
          for (uint32_t r = 0; r < 10000; ++r) Number(w, 0, r, 0, r);
          w.Finish();
        },
        const char*)
        << static_cast<int>(f.op);
    winplat::SetStorageFault(f.op, 0);
    EXPECT_EQ(FileBytes(file), "previous workbook");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"big.xls"});
  }
}
