// The .xls workbook writer: numbers, date-time values and texts addressed
// by sheet, row and column become a compound file whose one stream
// "Workbook" holds the BIFF8 workbook globals and one worksheet per sheet.
//
// The workbook is written beside the target under a temporary name
// ("<target>.export-XXXX.tmp") and takes the target's name only when
// Finish has written and committed all of it: a failed or abandoned export
// leaves the previous file in place and no temporary. A read-only target
// is refused. The storage keeps the streams' bytes on disk, so memory
// stays at what the writer holds for the current row block of each sheet
// and the string table.
// Every stream and storage result is checked; a failure throws a
// "BIFF:ToExcelWriter:..." text.
#pragma once

#include <windows.h>

#include <biff8/records.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace BIFF {

class ToSheetDescription {
 public:
  struct RowEntry {
    uint64_t cellStart = 0;  // stream position of the row's first cell
    uint32_t firstColumn = 0xFFFFFFFF;
    uint32_t columnEnd = 0;
  };

  void NameSet(const std::string& name) { name_ = name; }
  const std::string& NameGet() const { return name_; }
  void FirstRowSet(uint32_t row) { firstRow_ = row; }
  uint32_t FirstRowGet() const { return firstRow_; }
  void RowEndSet(uint32_t row) { rowEnd_ = row; }
  uint32_t RowEndGet() const { return rowEnd_; }
  void CurrentRowSet(uint32_t row) { currentRow_ = row; }
  uint32_t CurrentRowGet() const { return currentRow_; }
  void IndexPositionSet(uint64_t p) { indexPosition_ = p; }
  uint64_t IndexPositionGet() const { return indexPosition_; }
  void BlockSet(uint64_t start, uint32_t first, uint32_t last);
  uint64_t BlockStartGet() const { return blockStart_; }
  uint32_t BlockFirstRowGet() const { return blockFirst_; }
  uint32_t BlockLastRowGet() const { return blockLast_; }
  void DimensionsGet(uint32_t& firstColumn, uint32_t& firstRow, uint32_t& columnEnd, uint32_t& rowEnd) const;
  void RowStart(uint64_t position) { rows_.push_back(RowEntry{position, 0xFFFFFFFF, 0}); }
  void ColumnNote(uint32_t column);
  // The row entries of the block (first column 0 for rows without cells).
  std::vector<RowEntry> BlockRowsTake();
  void DbCellPositionAdd(uint64_t p) { dbCells_.push_back(p); }
  std::vector<uint64_t> DbCellPositionsTake();

 private:
  std::string name_;
  uint32_t firstUsedColumn_ = 65535;
  uint32_t firstRow_ = 0;
  uint32_t columnEnd_ = 0;
  uint32_t rowEnd_ = 0;
  uint32_t currentRow_ = 0;
  uint64_t indexPosition_ = 0;
  uint64_t blockStart_ = 0;
  uint32_t blockFirst_ = 0;
  uint32_t blockLast_ = 0;
  std::vector<RowEntry> rows_;
  std::vector<uint64_t> dbCells_;
};

// A sheet name every reader keeps as it is: 1 to 31 characters, none of
// : \ / ? * [ ], and no apostrophe at either end (readers take one there
// for the quote of a sheet reference).
bool SheetNameAllowed(const std::string& name);

class ToExcelWriter {
 public:
  // Sheet names are in the host's code page (Windows-1252), as is the file
  // name. A sheet name must have 1 to 31 characters, none of : \ / ? * [ ],
  // and no apostrophe at either end; other names are refused.
  ToExcelWriter(const char* fileName, const std::vector<ToSheetDescription>& sheets);
  ~ToExcelWriter();
  ToExcelWriter(const ToExcelWriter&) = delete;
  ToExcelWriter& operator=(const ToExcelWriter&) = delete;

  void NumberWrite(uint32_t sheet, uint32_t row, uint32_t column, const double* value);
  void DateTimeWrite(uint32_t sheet, uint32_t row, uint32_t column, const double* value);
  // Texts longer than 65535 characters are cut there.
  void StringWrite(uint32_t sheet, uint32_t row, uint32_t column, const WCHAR* text);
  // Completes the workbook and gives it the target's name; a second call
  // does nothing.
  void Finish();
  // Drops the unfinished workbook: the target stays as it was.
  void Abandon();

 private:
  void SheetDescriptionsValidate();
  void StorageCreate();
  IStream* StreamCreate(const char16_t* name);
  void StorageClose();
  void GlobalsWrite();
  void SheetOpen(uint32_t sheet);
  void RowBlockBegin(uint32_t sheet, uint32_t first);
  void RowAdvance(uint32_t sheet, uint32_t row, uint32_t column);
  void RowBlockFinish(uint32_t sheet);
  void CellWrite(uint32_t sheet, BIFF8::ToRecord& record);
  void RecordWrite(IStream* stream, BIFF8::ToRecord& record, const char* where);
  uint64_t Position(IStream* stream, const char* where);
  void SeekTo(IStream* stream, uint64_t position, const char* where);
  void Check(HRESULT hr, const char* where);
  void Cleanup();

  std::vector<ToSheetDescription> sheets_;
  std::string target_;
  std::string temporary_;
  IStorage* storage_ = nullptr;
  IStream* book_ = nullptr;
  std::vector<IStream*> staging_;
  std::vector<std::unique_ptr<BIFF8::ToRecordIndex>> indexes_;
  std::unordered_map<std::u16string, uint32_t> stringIndex_;
  std::vector<const std::u16string*> stringOrder_;
  uint32_t stringReferences_ = 0;
  BIFF8::ToRecordNumber number_;
  BIFF8::ToRecordNumber dateTime_;
  BIFF8::ToRecordLabelSst label_;
  BIFF8::ToRecordRow row_;
  bool failed_ = false;
};

}  // namespace BIFF
