// The grid kit's stand-in: what the plug-ins use of the grid library
// besides its windows. For now the kit's start and end and its A1 cell
// names; grid windows join here when a plug-in needs them.
#pragma once

#include <windows.h>

typedef DWORD ROWCOL;

// The kit's initialisation and termination: nothing to set up without a
// window system.
inline void GXInit(LONG /*options*/ = 0, LPCSTR /*language*/ = nullptr, LPCSTR /*path*/ = nullptr) {}
inline void GXForceTerminate() {}

// A block of cells, rows and columns counted from 1. A default range is
// empty (not valid) and all its fields are 0.
class WINPLAT_API CGXRange {
 public:
  CGXRange() = default;
  CGXRange(ROWCOL row, ROWCOL col) { SetCells(row, col, row, col); }
  CGXRange(ROWCOL top, ROWCOL left, ROWCOL bottom, ROWCOL right) { SetCells(top, left, bottom, right); }
  CGXRange& SetCells(ROWCOL top, ROWCOL left, ROWCOL bottom, ROWCOL right);
  BOOL IsValid() const { return m_bValid; }
  ROWCOL GetHeight() const { return m_bValid ? bottom - top + 1 : 0; }
  ROWCOL GetWidth() const { return m_bValid ? right - left + 1 : 0; }

  // Whole rows (left and right 0), whole columns (top and bottom 0) or the
  // whole table (all 0); a range of cells otherwise.
  CGXRange& SetRows(ROWCOL fromRow, ROWCOL toRow) { return SetKind(fromRow, 0, toRow, 0, kRows); }
  CGXRange& SetRows(ROWCOL row) { return SetRows(row, row); }
  CGXRange& SetCols(ROWCOL fromCol, ROWCOL toCol) { return SetKind(0, fromCol, 0, toCol, kCols); }
  CGXRange& SetCols(ROWCOL col) { return SetCols(col, col); }
  CGXRange& SetTable() { return SetKind(0, 0, 0, 0, kTable); }
  BOOL IsCells() const { return m_bValid && m_kind == kCells; }
  BOOL IsRows() const { return m_bValid && m_kind == kRows; }
  BOOL IsCols() const { return m_bValid && m_kind == kCols; }
  BOOL IsTable() const { return m_bValid && m_kind == kTable; }
  // Whether the cell lies in the range (a range of rows holds every column
  // of its rows, and so on).
  BOOL IsCellInRange(ROWCOL row, ROWCOL col) const {
    if (!m_bValid) return FALSE;
    bool rowIn = m_kind == kCols || m_kind == kTable || (row >= top && row <= bottom);
    bool colIn = m_kind == kRows || m_kind == kTable || (col >= left && col <= right);
    return rowIn && colIn;
  }
  // Same kind and bounds (two empty ranges are equal).
  bool operator==(const CGXRange& o) const {
    if (!m_bValid || !o.m_bValid) return m_bValid == o.m_bValid;
    return m_kind == o.m_kind && top == o.top && left == o.left && bottom == o.bottom && right == o.right;
  }

  ROWCOL top = 0;
  ROWCOL left = 0;
  ROWCOL bottom = 0;
  ROWCOL right = 0;

 private:
  enum Kind : BYTE { kCells, kRows, kCols, kTable };
  CGXRange& SetKind(ROWCOL t, ROWCOL l, ROWCOL b, ROWCOL r, Kind kind) {
    top = t < b ? t : b;
    bottom = t < b ? b : t;
    left = l < r ? l : r;
    right = l < r ? r : l;
    m_bValid = TRUE;
    m_kind = kind;
    return *this;
  }
  BOOL m_bValid = FALSE;
  Kind m_kind = kCells;
};

class WINPLAT_API CGXFormulaSheet {
 public:
  // The largest column (3 letters, "XFD") and row the names reach.
  static constexpr ROWCOL kMaxCol = 16384;
  static constexpr ROWCOL kMaxRow = 1048576;

  // Parses a cell name ("B3", "$B$3", letters in either case) or a block
  // of two names joined by ".." or ":" ("A1..C4"); blanks around the
  // names are skipped. A text that is no such name leaves range empty and
  // gives FALSE.
  static BOOL TextToRange(LPCSTR text, CGXRange& range);
  // The name of the range's first cell ("B3"), followed by ".." and the
  // last cell's name when the range has more than one cell. FALSE (and an
  // empty text when size allows) for an empty range, a cell beyond the
  // limits or a buffer too small.
  static BOOL RangeToText(const CGXRange& range, LPSTR text, int size);
  // The column letters of a column from 1 ("A", "Z", "AA"); empty outside
  // 1..kMaxCol.
  static void ColumnToText(ROWCOL col, char (&text)[4]);

  // The settings of a grid's formula engine (kept, no formulas are
  // evaluated).
  void SetIterationLimit(int limit) { m_iterationLimit = limit; }
  int GetIterationLimit() const { return m_iterationLimit; }
  void SetRecalcMode(int mode) { m_recalcMode = mode; }
  int GetRecalcMode() const { return m_recalcMode; }
  void SetRecalcMethod(int method) { m_recalcMethod = method; }
  int GetRecalcMethod() const { return m_recalcMethod; }
  void SetConstraintCheck(BOOL check) { m_constraintCheck = check; }
  BOOL GetConstraintCheck() const { return m_constraintCheck; }

 private:
  int m_iterationLimit = 100;
  int m_recalcMode = 1;
  int m_recalcMethod = 0;
  BOOL m_constraintCheck = TRUE;
};
