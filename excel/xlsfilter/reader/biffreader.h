// The reader of .xls workbooks: the "Workbook" (or "Book") stream of the
// compound file is copied into a temporary file in the host's temporary
// folder, that copy is mapped read-only and its BIFF8 records are read in
// place. Open reads the workbook globals it needs first (XF and FORMAT
// lists); Load reads the shared strings, the sheet list, the date system
// and every sheet's cells. SheetSelect lays one sheet out for the cell
// accessors.
//
// Texts handed on are 8-bit texts of the ANSI code page: 16-bit workbook
// characters the code page cannot show become its default character.
//
// A read never leaves the copy: a record whose header or body would end
// beyond it ends the walk that met it. What a crafted file can make the
// reader allocate follows the records it holds, never a count or a
// position in them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace xls {

// One cell with a value, as its record gave it.
struct ToBIFFCell {
  uint32_t column = 0;
  uint32_t row = 0;
  uint32_t text = 0;         // of a text cell: its position in the reader's texts
  double value = 0.0;        // dates already in the 1900 date system
  uint16_t formatIndex = 0;  // of the cell's XF (0 for text cells)
  uint8_t type = 0;          // TcBIFFCellType
};

enum TcBIFFCellType : uint32_t { eBiffNumber = 0, eBiffDate = 1, eBiffText = 2, eBiffEmpty = 3 };

// What of a sheet could not be read: the import reports it in words.
struct ToSheetDamage {
  // The walk over the sheet's records ended at a damaged record: the
  // 1-based row it stood in (0 before any row); -1 when the records ended
  // properly.
  int32_t row = -1;
  // Cells beyond column IV, the last of a BIFF8 sheet: left out.
  uint32_t cellsBeyond = 0;
  // The sheet's entry in the sheet list does not parse, or its position
  // is no sheet of its own (no BOF there, or inside another sheet's
  // records): none of its cells were read.
  bool entry = false;
  bool Any() const { return row >= 0 || cellsBeyond > 0 || entry; }
};

class ToBIFFSheet {
 public:
  ToBIFFSheet(std::string name, uint32_t position) : name_(std::move(name)), position_(position) {}
  const std::string& NameGet() const { return name_; }
  uint32_t PositionGet() const { return position_; }
  std::vector<ToBIFFCell>& Cells() { return cells_; }
  const std::vector<ToBIFFCell>& Cells() const { return cells_; }
  // One past the highest row and column of a cell; 0 without cells.
  uint32_t RowCountGet() const { return rowCount_; }
  uint32_t ColCountGet() const { return colCount_; }
  void CellAdd(ToBIFFCell&& cell);
  const ToSheetDamage& DamageGet() const { return damage_; }
  void BrokenRowSet(int32_t row) { damage_.row = row; }
  void CellBeyondAdd() { ++damage_.cellsBeyond; }
  void EntryDamagedSet() { damage_.entry = true; }
  // The sheet listed first with the same substream (its own index when
  // none was): a substream is read once, whatever lists it.
  int32_t SourceGet() const { return source_; }
  void SourceSet(int32_t source) { source_ = source; }
  uint32_t LastRowGet() const { return lastRow_; }

 private:
  std::string name_;
  uint32_t position_;
  std::vector<ToBIFFCell> cells_;
  uint32_t rowCount_ = 0;
  uint32_t colCount_ = 0;
  uint32_t lastRow_ = 0;  // 1-based row of the last cell read
  ToSheetDamage damage_;
  int32_t source_ = -1;
};

class ToBIFFReader {
 public:
  ToBIFFReader();
  ~ToBIFFReader();
  ToBIFFReader(const ToBIFFReader&) = delete;
  ToBIFFReader& operator=(const ToBIFFReader&) = delete;

  // 1 opened; 0 not a compound file with a workbook stream, the copy or
  // its mapping failed, shorter than 8 bytes or no BOF; -1 the workbook
  // stream is empty; -2 not a BIFF8 workbook; -3 encrypted. Load may
  // follow only a result of 1. An earlier opening is closed first.
  int32_t Open(const std::string& path);
  // Why Open gave 0.
  enum TcOpenFailure : int32_t { eOpenCopyFailed = 0, eOpenNoCompoundFile, eOpenNoWorkbookStream, eOpenNoBiff };
  TcOpenFailure OpenFailureGet() const { return openFailure_; }
  void Close();
  // Shared strings, sheets, date system and every sheet's cells.
  void Load();

  int32_t SheetCountGet() const { return static_cast<int32_t>(sheets_.size()); }
  // For 0 <= n < the sheet count; otherwise out stays as it was.
  void SheetNameGet(int32_t n, std::string& out) const;
  uint32_t SheetRowCountGet(int32_t n) const;
  uint32_t SheetColCountGet(int32_t n) const;
  // What of sheet n could not be read (nothing for no sheet).
  ToSheetDamage SheetDamageGet(int32_t n) const;
  // The first sheet reading the same substream as sheet n (n itself when
  // none does before it); -1 for no sheet.
  int32_t SheetSourceGet(int32_t n) const;
  void WorkbookPathGet(std::string& out) const { out = path_; }
  // The part of the workbook path after its last backslash.
  void FileTitleGet(std::string& out) const;
  // The user of the first WRITEACCESS record; out unchanged without one.
  void AuthorGet(std::string& out) const;
  // The time of the copy (the moment of Open), UTC, "dd.mm.yyyy".
  void FileDateGet(std::string& out) const;
  void FormatTextsCopy(std::vector<std::string>& out) const;
  void FormatIdsCopy(std::vector<uint16_t>& out) const;
  // -1 for the built-in indexes (below 23, 37 to 49) and indexes without
  // a FORMAT record; else the position in the FORMAT list.
  int32_t FormatPositionFind(uint32_t formatIndex) const;
  double DayOffsetGet() const { return dayOffset_; }
  const std::vector<std::string>& SharedStringsGet() const { return sst_; }
  // The text of a text cell.
  const std::string& TextGet(const ToBIFFCell& cell) const;

  // Makes sheet n the current sheet and lays its cells out by position;
  // false when memory ran out or n names no sheet (nothing is laid out).
  bool SheetSelect(int32_t n);
  // Positions 0-based inside the current sheet; a position without a
  // cell is empty.
  int32_t CellTypeGet(uint32_t row, uint32_t column) const;
  void CellTextGet(uint32_t row, uint32_t column, std::string& out) const;
  double CellNumberGet(uint32_t row, uint32_t column, uint32_t* formatIndex) const;
  void CellDateGet(uint32_t row, uint32_t column, uint32_t* formatIndex, double* value) const;
  // The current sheet's cells in row and column order, one per position.
  const std::vector<const ToBIFFCell*>& LaidOutCells() const;

 private:
  int32_t StreamCopy(const std::string& path);
  bool Map();
  bool BofSeek(bool first);
  void RecordSkip();
  // The header of the record at a position whose body lies in the stream.
  bool RecordHeader(uint32_t at, uint16_t* id, uint32_t* length) const {
    if (static_cast<uint64_t>(at) + 4 > size_) return false;
    *id = static_cast<uint16_t>(image_[at] | image_[at + 1] << 8);
    *length = static_cast<uint32_t>(image_[at + 2] | image_[at + 3] << 8);
    return static_cast<uint64_t>(at) + 4 + *length <= size_;
  }
  // The XF and FORMAT lists and the places of the SST and WRITEACCESS
  // records; true when the workbook is encrypted (FILEPASS).
  bool GlobalsScan();
  void XfRead();
  void FormatRead();
  void SstRead();
  void SheetListRead();
  // The records after the BOF the cursor stands on, up to the EOF that
  // ends them: the sheet's cells, or (embedded: a chart or similar inside
  // the sheet) none.
  void SubstreamRead(ToBIFFSheet& sheet, bool embedded);
  size_t CellRecordsCount(uint32_t bof) const;
  // False for a damaged record (not the size of its kind, a text that
  // does not fit, a shared string the table does not hold): the walk over
  // the sheet ends there.
  bool CellRecordRead(ToBIFFSheet& sheet, uint16_t id, uint32_t body, uint32_t length);
  void NumberCellAdd(ToBIFFSheet& sheet, uint32_t row, uint32_t column, uint32_t xf, double value);
  // A date or time format: of the FORMAT list, or a built-in one.
  bool DateFormatIs(uint32_t formatIndex) const;
  void TextCellAdd(ToBIFFSheet& sheet, uint32_t row, uint32_t column, uint32_t text);
  void TextCellAdd(ToBIFFSheet& sheet, uint32_t row, uint32_t column, std::string&& text);
  bool FormulaRead(ToBIFFSheet& sheet, uint32_t body, uint32_t length);
  // Marks the sheet broken at the record and ends its walk.
  void Broken(ToBIFFSheet& sheet, uint32_t record);
  const ToBIFFSheet* Source(int32_t n) const;
  const ToBIFFCell* CellAt(uint32_t row, uint32_t column) const;
  uint16_t U16(uint32_t at) const;
  uint32_t U32(uint32_t at) const;

  std::string path_;
  std::string copyPath_;
  TcOpenFailure openFailure_ = eOpenCopyFailed;
  int32_t mapped_ = 0;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  HANDLE mapping_ = nullptr;
  const uint8_t* image_ = nullptr;
  uint32_t bofPosition_ = 0;
  // The length fields of the first SST and WRITEACCESS records; 0 for none.
  uint32_t sstAt_ = 0;
  uint32_t writeAccessAt_ = 0;
  uint32_t cursor_ = 0;
  uint32_t size_ = 0;
  double dayOffset_ = 0.0;
  std::vector<std::string> sst_;
  // Texts of cells other than LABELSST cells, which refer to their shared
  // string: a cell's text position counts the shared strings first.
  std::vector<std::string> texts_;
  const std::string noText_;
  std::vector<uint32_t> xfFormats_;
  std::vector<uint8_t> xfDates_;  // per XF: 1 when its format is a date or time format
  std::vector<std::string> formatTexts_;
  std::vector<uint32_t> formatIds_;
  std::vector<uint16_t> formatDates_;
  std::vector<ToBIFFSheet> sheets_;
  int32_t current_ = -1;
  // The current sheet's cells by position: the cells sorted by row and
  // column (the last record of a position wins), and per row the first of
  // its cells (row count + 1 entries).
  std::vector<const ToBIFFCell*> layout_;
  std::vector<uint32_t> rowStart_;
};

// Date and time format texts: a date or time code (d, m, y, h, s, any
// case, or an elapsed [h], [m], [s]) outside quoted literals, escaped and
// padding characters and bracketed colours or conditions.
bool IsDateFormatText(const std::string& text);
// The built-in date formats of cells: 14 to 36 and 45 to 47.
bool IsBuiltinDateFormat(uint32_t formatIndex);
// The 32-bit RK form of a number.
double RkDecode(uint32_t rk);

}  // namespace xls
