// The workbook cache: one read workbook kept as instances of a data-cache
// database typed by the schema "xlsfilter_.exp" of the host directory,
// so that the import engine and the wizards read any cell by position
// without reading the file again. Rows and columns are 1-based here.
//
// ExcelFile (FilePath, FileName, Author, Date, Sheets) -> Sheet
// (SheetName, RowsCount, ColCount, ColList) -> Column (CellRow,
// CellTypeFormat, CellString, CellBinary): per cell of a column that holds
// a value, in row order, its 1-based row, the cell type in bits 24 to 31 of
// CellTypeFormat (TcCellType) with the number format index in bits 0 to 23,
// the text of a text cell, the value of a number or date cell. Memory
// follows the cells present, never the highest row. A sheet listed again
// (a second entry for the same records) shares the columns of the first.
#pragma once

#include "biffreader.h"

#include <cstdint>
#include <string>
#include <vector>

class ToDataBaseDa;
class ToEntityDa;
class ToInstDa;
class ToChaRefDa;
template <class T>
class ToChaAbsDa;
template <class T>
class ToChaVecDa;

namespace xls {


enum TcCellType : uint32_t { eCellNumber = 1, eCellDate = 2, eCellText = 3, eCellEmpty = 4 };

// A refusal of the database (thrown by value).
struct ToParserException {
  ToParserException(uint16_t c, const char* m, int32_t f) : code(c), message(m), flag(f) {}
  uint16_t code;
  const char* message;
  int32_t flag;
};

// Values of one instance by attribute name (position 1 unless given).
void AttrTextSet(ToInstDa* instance, const std::string& text, const char* attribute);
void AttrLongSet(ToInstDa* instance, int32_t value, const char* attribute);
void AttrTextGet(ToInstDa* instance, const char* attribute, std::string& out, int32_t position);
// Read in the 64-bit float form, truncated toward zero.
int32_t AttrLongGet(ToInstDa* instance, const char* attribute, int32_t position);
ToInstDa* AttrListInstGet(ToInstDa* instance, const char* attribute, int32_t position);

// The schema handles.
class ToEntity {
 public:
  // 1; stops at the first entity the model lacks (later handles stay unset).
  int32_t Init(ToDataBaseDa* database);

 protected:
  ToDataBaseDa* database_ = nullptr;
  ToEntityDa* excelFile_ = nullptr;
  ToEntityDa* sheet_ = nullptr;
  ToEntityDa* column_ = nullptr;
  ToEntityDa* format_ = nullptr;
  int32_t colList_ = 0;
  int32_t cellTypeFormat_ = 0;
  int32_t cellString_ = 0;
  int32_t cellBinary_ = 0;
  int32_t cellRow_ = 0;
  int32_t formatNumber_ = 0;
  int32_t formatString_ = 0;
};

// The values of one list of a column (types, numbers), read without the
// accessor's checks per cell: its element type is checked once, and a
// contiguous list is read in place.
template <class T>
struct ToCellList {
  const ToChaAbsDa<T>* any = nullptr;  // null: no list of this element type
  const ToChaVecDa<T>* contiguous = nullptr;
  // The value at a position that holds one; value unchanged otherwise.
  void Get(int32_t at, T* value) const;
};

class ToCashDB : public ToEntity {
 public:
  ToCashDB() = default;
  virtual ~ToCashDB();
  ToCashDB(const ToCashDB&) = delete;
  ToCashDB& operator=(const ToCashDB&) = delete;

  // Reads the schema into the database: the schema reader's result (0 ok).
  int32_t Connect(ToDataBaseDa* database);
  int32_t ConnectedGet() const { return connected_; }
  void Disconnect();
  // The opened and loaded reader's content; closes the reader on success.
  // False when a sheet could not be laid out.
  bool Fill(ToBIFFReader& reader);

  void FilePathGet(std::string& out);
  void FileNameGet(std::string& out);
  void AuthorGet(std::string& out);
  void DateGet(std::string& out);
  int32_t SheetCountGet();
  void SheetSelect(int32_t n);
  bool SheetSelectByName(const std::string& name);
  int32_t SheetIndexGet(const std::string& name);
  void SheetNameGet(std::string& out);
  int32_t RowsCountGet();
  int32_t ColCountGet();
  int32_t SheetSelectedGet() const { return selected_; }
  // What of the selected sheet could not be read.
  ToSheetDamage SheetDamageGet() const;
  // The 1-based row where the records of the selected sheet broke off (0
  // before any row), -1 when they are intact.
  int32_t SheetBrokenRowGet() const;

  // Of the selected sheet. Positions outside it read as empty (type 4,
  // 0.0, text unchanged).
  uint32_t CellTypeGet(int32_t row, int32_t column) const;
  uint32_t CellTypeFormatGet(int32_t row, int32_t column) const;
  double CellNumberGet(int32_t row, int32_t column) const;
  double CellValueGet(int32_t row, int32_t column) const { return CellNumberGet(row, column); }
  void CellStringGet(int32_t row, int32_t column, std::string& out) const;
  // The display text of the cell (its number format, dates in the general
  // date or long time form, texts as they are).
  void CellTextGet(int32_t row, int32_t column, std::string& out) const;

  const std::vector<std::string>& FormatTextsGet() const { return formatTexts_; }
  const std::vector<uint16_t>& FormatIdsGet() const { return formatIds_; }

 private:
  ToInstDa* SheetAdd(int32_t rows, int32_t columns, const std::string& name, bool ownCells);
  ToInstDa* ColumnAdd(ToChaRefDa* colList, int32_t position);
  void AccessorsDrop();
  void SheetCellsStore(ToBIFFReader& reader, ToChaRefDa* colList, int32_t columns);
  // The 1-based position of the cell in its column's lists, 0 for none.
  int32_t Position(int32_t row, int32_t column) const;
  const ToChaRefDa* Accessor(const std::vector<ToChaRefDa*>& list, int32_t column) const;
  template <class T>
  const ToCellList<T>* List(const std::vector<ToCellList<T>>& lists, int32_t column) const;

  ToInstDa* file_ = nullptr;
  ToInstDa* lastSheet_ = nullptr;
  ToInstDa* lastColumn_ = nullptr;
  ToInstDa* selectedSheet_ = nullptr;
  int32_t columnCount_ = 0;
  // Per column of the selected sheet, its cells' rows; empty for a column
  // whose cells fill rows 1 to dense_ without a gap (a cell's position in
  // the lists is then its row).
  std::vector<std::vector<int32_t>> rows_;
  std::vector<int32_t> dense_;
  // Per column, the list index of the cell found last: the import reads a
  // column's cells row after row, so the next one is found without a search.
  mutable std::vector<size_t> hints_;
  std::vector<int32_t> sources_;            // per sheet, the sheet holding its cells (1-based)
  std::vector<ToSheetDamage> damages_;      // per sheet
  std::vector<ToCellList<int32_t>> typeFormats_;
  std::vector<ToChaRefDa*> strings_;
  std::vector<ToCellList<double>> binaries_;
  int32_t selected_ = -1;  // none
  int32_t connected_ = 0;
  std::vector<std::string> formatTexts_;
  std::vector<uint16_t> formatIds_;
};

// Guards the one workbook cache of the process and its database: every
// user constructs one; the first construction (and every one after a
// failure) initializes the cache.
class ToCashDBSingleton {
 public:
  // Throws "ToCashDBSingleton constructor: Error! Cannot initialize CashDB"
  // (a character string) when the schema cannot be read.
  ToCashDBSingleton();
  virtual ~ToCashDBSingleton() = default;
  // A fresh database under the cache; the reload flag is set.
  static void Initialize();
  static void Reset();
  static ToCashDB& CashDBGet();
  static bool ReloadGet();
  static void ReloadSet(bool reload);
};

// Display texts of numbers (Excel number formats; fractions done here).
// The date flag of the format, false for fractions.
bool FormatBuiltinApply(double value, uint32_t formatIndex, std::string& out);
bool FormatCustomApply(double value, const std::string& formatText, std::string& out);
void FractionFormat(double value, int32_t digits, std::string& out, int32_t denominator);
int32_t FractionDenominatorFind(const std::string& formatText, int32_t* denominator);
bool IsGeneralFormat(const std::string& formatText);
// The text of a date/time serial of the 1900 system: "NOVALUE" for the
// nonexistent 29 February 1900, long time up to day 1, else general date.
void SerialDateText(double value, std::string& out);

}  // namespace xls
