// Our own reader of written workbooks: opens the compound file, walks the
// "Workbook" stream record by record, checks every stream position the
// records carry (BOUNDSHEET to BOF, INDEX to DBCELL, DBCELL to ROW and
// cells, EXTSST to strings, ROW and DIMENSIONS against the cells) and
// hands out the cells.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace bifftest {

struct Cell {
  bool text = false;
  double number = 0;
  std::u16string string;
  uint16_t xf = 0;
};

struct Sheet {
  std::u16string name;
  uint32_t bofPosition = 0;
  std::map<std::pair<uint32_t, uint32_t>, Cell> cells;  // (row, column)
  uint32_t firstRow = 0, rowEnd = 0, firstColumn = 0, columnEnd = 0;  // DIMENSIONS
  uint16_t window2Flags = 0;
  std::vector<uint32_t> indexEntries;
};

struct Workbook {
  std::vector<uint8_t> stream;               // the "Workbook" stream
  std::vector<std::u16string> streamNames;   // every stream of the file
  std::vector<std::u16string> strings;       // the SST
  uint32_t totalReferences = 0;
  uint16_t extSstBucket = 0;
  std::vector<Sheet> sheets;
  std::vector<std::string> problems;         // empty: every position checks out
};

// Reads the file; problems name what did not check out.
Workbook WorkbookRead(const std::string& path);
// Walks a "Workbook" stream on its own.
void WorkbookWalk(Workbook& book);
// The cells as the other programs should show them: a line "#sheet",
// index, name per sheet, then its cells: sheet, row, column, then
// "n:<number>", "d:<serial>" or "s:<text>" (UTF-8), tab-separated.
std::string CellsText(const Workbook& book);

}  // namespace bifftest
