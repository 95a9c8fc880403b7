// Memory that follows the workbook: small workbooks whose cells stand in
// the last row and whose sheets are listed many times import within a
// limit on the address space (set in a child process, so the limit ends
// with it).
#include "importfixture.h"

#include <kel_memory_limit.h>

namespace {

using namespace importtest;

constexpr size_t kLimit = 100u << 20;

// The globals of a workbook whose sheet list has `entries` entries named
// "Sh1", "Sh2", ..., up to its EOF; the offsets of the entries' position
// fields go into fixups.
Bytes GlobalsListing(uint32_t entries, std::vector<size_t>* fixups) {
  Bytes head = Bof(0x0005);
  const Bytes xf = Xf(0);
  head.insert(head.end(), xf.begin(), xf.end());
  for (uint32_t i = 1; i <= entries; ++i) {
    const std::string name = "Sh" + std::to_string(i);
    Bytes body;
    Put32(body, 0);
    Put16(body, 0);
    body.push_back(static_cast<uint8_t>(name.size()));
    body.push_back(0);
    PutText8(body, name);
    fixups->push_back(head.size() + 4);
    const Bytes r = Record(0x0085, body);
    head.insert(head.end(), r.begin(), r.end());
  }
  const Bytes eof = Eof();
  head.insert(head.end(), eof.begin(), eof.end());
  return head;
}

// A workbook of one sheet substream listed `entries` times, its cells one
// number in each of `columns` columns of the last row, 65,536.
Bytes ListedOften(uint32_t entries, uint16_t columns) {
  std::vector<size_t> fixups;
  Bytes head = GlobalsListing(entries, &fixups);
  const uint32_t at = static_cast<uint32_t>(head.size());
  for (size_t f : fixups) std::memcpy(head.data() + f, &at, 4);
  const Bytes bof = Bof(0x0010);
  head.insert(head.end(), bof.begin(), bof.end());
  for (uint16_t c = 0; c < columns; ++c) {
    const Bytes n = Number(65535, c, 0, c + 0.5);
    head.insert(head.end(), n.begin(), n.end());
  }
  const Bytes eof = Eof();
  head.insert(head.end(), eof.begin(), eof.end());
  return head;
}

// A workbook of one sheet of `rows` numbers in column A whose sheet list
// has `entries` further entries, entry k pointing at the k-th NUMBER
// record inside that sheet.
Bytes PointingIntoOneSheet(uint32_t entries, uint16_t rows) {
  std::vector<size_t> fixups;
  Bytes head = GlobalsListing(entries + 1, &fixups);
  const uint32_t sheet = static_cast<uint32_t>(head.size());
  const Bytes bof = Bof(0x0010);
  head.insert(head.end(), bof.begin(), bof.end());
  const uint32_t firstCell = static_cast<uint32_t>(head.size());
  for (uint16_t r = 0; r < rows; ++r) {
    const Bytes n = Number(r, 0, 0, r + 0.5);
    head.insert(head.end(), n.begin(), n.end());
  }
  const Bytes eof = Eof();
  head.insert(head.end(), eof.begin(), eof.end());
  for (size_t k = 0; k < fixups.size(); ++k) {
    const uint32_t at = k == 0 ? sheet : firstCell + static_cast<uint32_t>(k) * 18;
    std::memcpy(head.data() + fixups[k], &at, 4);
  }
  return head;
}

class ImportMemory : public Import {
 protected:
  // The import of the sheet in a child whose address space may grow by
  // 100 MB: its status, or 200 + a failure of the child itself.
  void ImportWithinLimit(const std::string& file, const char* sheet, LONG channels) {
    SetLong("EXCELChnCount", channels);
    for (LONG c = 0; c < channels; ++c) SetTextAt("EXCELChnType", c, "Numeric");
    const int rc = kel::RunWithMemoryLimit(kLimit, [&] {
      const LONG status = Load(file, sheet);
      const bool last = hostsim::ChannelCount() == channels && Values(channels).size() == 65536 &&
                        Values(channels).back() == channels - 0.5;
      return status == 0 && last ? 0 : 1;
    });
    EXPECT_EQ(rc, 0) << "1: a wrong import, above 127: the child was killed";
  }
};

TEST_F(ImportMemory, AWorkbookOf4KBWithCellsInTheLastRowListedThreeTimes) {
  const Bytes stream = ListedOften(3, 200);
  ASSERT_LT(stream.size(), 4200u);
  CompoundWrite(Path("last-row.xls"), stream);
  ImportWithinLimit(Path("last-row.xls"), "Sh3", 8);
}

TEST_F(ImportMemory, AWorkbookOf147KBListingOneSheet8000Times) {
  const Bytes stream = ListedOften(8000, 256);
  ASSERT_GT(stream.size(), 140000u);
  ASSERT_LT(stream.size(), 150000u);
  CompoundWrite(Path("listed.xls"), stream);
  ImportWithinLimit(Path("listed.xls"), "Sh8000", 4);
}

// Sheet numbers above 32,767 are sheets like any other, by name and by
// number.
TEST_F(ImportMemory, AWorkbookOf32770SheetsImportsItsLast) {
  CompoundWrite(Path("many.xls"), ListedOften(32770, 1));
  ImportWithinLimit(Path("many.xls"), "Sh32770", 1);
  Fresh();
  ImportWithinLimit(Path("many.xls"), "32769", 1);
}

// Sheet entries pointing into another sheet's records are refused, so the
// records are read once, not once per entry: the sheet imports whole and
// an entry says it is damaged, within the limit.
TEST_F(ImportMemory, AWorkbookOf370KBWhoseSheetEntriesPointIntoOneSheet) {
  const Bytes stream = PointingIntoOneSheet(1000, 20000);
  ASSERT_GT(stream.size(), 370000u);
  CompoundWrite(Path("pointing.xls"), stream);
  SetLong("EXCELChnCount", 1);
  SetTextAt("EXCELChnType", 0, "Numeric");
  const int rc = kel::RunWithMemoryLimit(kLimit, [&] {
    if (Load(Path("pointing.xls"), "Sh1") != 0 || Values(1).size() != 20000 || Values(1).back() != 19999.5) return 1;
    Fresh();
    SetLong("EXCELChnCount", 1);
    SetTextAt("EXCELChnType", 0, "Numeric");
    const bool refused = Load(Path("pointing.xls"), "Sh500") == 101 &&
                         Text("EXCELStatText") ==
                             "Die angegebene EXCEL-Datei konnte nicht gelesen werden. Der Eintrag der Tabelle 500 "
                             "(\"Sh500\") in der Liste der Tabellen ist besch\xe4" "digt; ihre Zellen wurden nicht "
                             "gelesen.";
    return refused ? 0 : 2;
  });
  EXPECT_EQ(rc, 0) << "1: the sheet, 2: the entry imported wrongly, above 127: the child was killed";
}

}  // namespace
