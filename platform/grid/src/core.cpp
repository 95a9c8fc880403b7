// The grid core: set-up, the table's size, its styles and values, column
// widths and row heights.

#include "gridimpl.h"

#include <algorithm>
#include <cstdio>

namespace wingrid {

// The stock GUI font and the system's window colours are read here, and the constructor keeps the
// result as m_standardStyle. ComposeStyleRowCol applies that style last, so an attribute left out
// here has no value in a cell unless a nearer layer sets it. Header colours work differently: they
// are read from the system at each composition.
CGXStyle InitialStandardStyle() {
  CGXStyle s;
  LOGFONT lf{};
  GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  s.SetFont(CGXFont(lf));
  s.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
  s.SetInterior(CGXBrush(GetSysColor(COLOR_WINDOW)));
  s.SetHorizontalAlignment(DT_LEFT);
  s.SetVerticalAlignment(DT_TOP);
  s.SetControl(GX_IDS_CTRL_EDIT);
  s.SetEnabled(TRUE);
  s.SetReadOnly(FALSE);
  return s;
}

namespace {

// The character cell of the style's font, measured as a device context
// measures it.
SIZE CharCell(const CGXStyle& style) {
  LOGFONT lf = style.GetFont().GetLogFontResult();
  // A height of zero asks GDI for a default size of its own, so a fixed 13 keeps the measured cell
  // from depending on that choice.
  if (lf.lfHeight == 0) lf.lfHeight = 13;
  HFONT font = CreateFontIndirectA(&lf);
  HDC dc = GetDC(nullptr);
  SelectObject(dc, font);
  SIZE size{0, 0};
  GetTextExtentPoint32A(dc, "x", 1, &size);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  return size;
}

}  // namespace

// The longest line's character count is multiplied by the width of one "x", and 6 pixels of margin
// are added. With a cell 7 pixels wide, "ab\r\ncde" has lines of 2 and 3 characters and gives 7 *
// 3 + 6 = 27. An empty text gives the margin alone.
int TextWidth(const CGXStyle& style, const CString& text) {
  int longest = 0;
  int current = 0;
  for (int i = 0; i < text.GetLength(); ++i) {
    if (text[i] == '\n') {
      longest = std::max(longest, current);
      current = 0;
    } else if (text[i] != '\r') {
      ++current;
    }
  }
  // The last line has no '\n' behind it, so it is compared here; without this a one-line text
  // would measure as empty.
  longest = std::max(longest, current);
  return static_cast<int>(CharCell(style).cx) * longest + 6;
}

// ResizeRowHeightsToFit subtracts the same 6 again to get the bare height of a line, so the two
// numbers must change together.
int TextHeight(const CGXStyle& style) { return static_cast<int>(CharCell(style).cy) + 6; }

// Both ranges are turned into first and last rows and columns and then compared. In a table of 10
// x 5, a range of rows 2 to 4 becomes columns 1 to 5 and covers the cells (3, 2) to (4, 9),
// because the right edge 9 is first cut to 5. An invalid range on either side gives false.
bool Covers(const CGXRange& range, const CGXRange& other, ROWCOL rows, ROWCOL cols) {
  if (!range.IsValid() || !other.IsValid()) return false;
  auto rowsOf = [rows](const CGXRange& r, ROWCOL* a, ROWCOL* b) {
    if (r.IsCols() || r.IsTable()) {
      *a = 1;
      *b = rows;
    } else {
      *a = r.top;
      *b = r.bottom;
    }
  };
  auto colsOf = [cols](const CGXRange& r, ROWCOL* a, ROWCOL* b) {
    if (r.IsRows() || r.IsTable()) {
      *a = 1;
      *b = cols;
    } else {
      *a = r.left;
      *b = r.right;
    }
  };
  ROWCOL t1 = 0, b1 = 0, l1 = 0, r1 = 0, t2 = 0, b2 = 0, l2 = 0, r2 = 0;
  rowsOf(range, &t1, &b1);
  colsOf(range, &l1, &r1);
  rowsOf(other, &t2, &b2);
  colsOf(other, &l2, &r2);
  // Only the part of other inside the table needs covering.
  b2 = std::min(b2, rows);
  r2 = std::min(r2, cols);
  t2 = std::max<ROWCOL>(t2, 1);
  l2 = std::max<ROWCOL>(l2, 1);
  // If the first row lies behind the last after clipping, other has no rows inside the table and
  // nothing is left to cover. A range in header row 0 alone becomes 1 to 0 and counts as covered
  // this way.
  bool rowsCovered = t2 > b2 || (t1 <= t2 && b1 >= b2);
  bool colsCovered = l2 > r2 || (l1 <= l2 && r1 >= r2);
  return rowsCovered && colsCovered;
}

}  // namespace wingrid

using wingrid::InitialStandardStyle;

CGXGridCore::CGXGridCore() : m_impl(std::make_unique<Impl>()), m_standardStyle(InitialStandardStyle()) {}

// This body runs before the members are destroyed, so an owned parameter object goes before the
// objects in the autoDelete list. One that was set without bMustDelete stays with its caller.
CGXGridCore::~CGXGridCore() {
  if (m_ownParam) delete m_pParam;
}

void CGXGridCore::EnableFormulaEngine() { m_formulaEngine = TRUE; }

CGXFormulaSheet* CGXGridCore::GetSheetContext() { return &m_sheet; }

void CGXGridCore::SetParam(CGXGridParam* pParam, BOOL bMustDelete) {
  // Setting the same pointer again changes the ownership alone. Going on to the delete below would
  // leave m_pParam pointing at freed memory.
  if (pParam == m_pParam) {
    m_ownParam = bMustDelete;
    return;
  }
  if (m_ownParam) delete m_pParam;
  m_pParam = pParam;
  m_ownParam = bMustDelete;
}

// The core takes ownership and deletes p when it is destroyed itself. The object must come from
// new and be handed over once, since a second entry would delete it twice. Null is ignored.
void CGXGridCore::AutoDeletePtr(CObject* p) {
  if (p != nullptr) m_impl->autoDelete.emplace_back(p);
}

// A parameter object that was set earlier is kept; otherwise the grid gets a default one that it
// owns.
void CGXGridCore::OnGridInitialUpdate() {
  if (m_pParam == nullptr) SetParam(new CGXGridParam(), TRUE);
}

// ---------------------------------------------------------------------------
// Size of the table

BOOL CGXGridCore::SetRowCount(ROWCOL nRows, UINT flags) {
  Impl& d = *m_impl;
  d.rows = nRows;
  for (auto it = d.cells.begin(); it != d.cells.end();) {
    // erase returns the next iterator, which is why the loop header does no stepping. Row styles
    // and heights beyond the new end stay in their maps and apply again if the table grows.
    it = it->first.first > nRows ? d.cells.erase(it) : std::next(it);
  }
  if (d.hasCurrent && d.curRow > nRows) d.hasCurrent = false;
  // The top row is at least 1 even in an empty table, because row 0 is the header. Going from 100
  // rows to 20 with row 50 at the top makes row 20 the top row.
  if (m_nTopRow > std::max<ROWCOL>(nRows, 1)) m_nTopRow = std::max<ROWCOL>(nRows, 1);
  Redraw(flags);
  return TRUE;
}

// The cells are sorted by row first, so those of the dropped columns are scattered and the whole
// map has to be walked.
BOOL CGXGridCore::SetColCount(ROWCOL nCols, UINT flags) {
  Impl& d = *m_impl;
  d.cols = nCols;
  for (auto it = d.cells.begin(); it != d.cells.end();) {
    it = it->first.second > nCols ? d.cells.erase(it) : std::next(it);
  }
  if (d.hasCurrent && d.curCol > nCols) d.hasCurrent = false;
  if (m_nLeftCol > std::max<ROWCOL>(nCols, 1)) m_nLeftCol = std::max<ROWCOL>(nCols, 1);
  Redraw(flags);
  return TRUE;
}

ROWCOL CGXGridCore::GetRowCount() { return m_impl->rows; }
ROWCOL CGXGridCore::GetColCount() { return m_impl->cols; }

namespace {

// Moves the keys of a map at and after from by delta (inserting) or drops
// those in [from, from + count) and moves the later ones back (removing).
template <typename Map, typename KeyOf, typename Rebuild>
void ShiftKeys(Map& map, ROWCOL from, ROWCOL count, bool insert, KeyOf keyOf, Rebuild rebuild) {
  // Keys of a map cannot be changed in place, and a shifted key could meet one that has not moved
  // yet, so a second map is filled and swapped in.
  Map out;
  for (auto& [k, v] : map) {
    ROWCOL x = keyOf(k);
    if (x < from) {
      out.emplace(k, v);
    } else if (insert) {
      // Inserting 2 at 3 leaves key 2 alone and turns 3 and 5 into 5 and 7.
      out.emplace(rebuild(k, x + count), v);
    } else if (x >= from + count) {
      // Removing 2 from 3 turns key 5 into 3, while 3 and 4 match no branch and are dropped. The
      // test also ensures that x - count does not fall below from.
      out.emplace(rebuild(k, x - count), v);
    }
  }
  map.swap(out);
}

}  // namespace

// nRow may be one past the last row, which appends. Cells, row styles and row heights are shifted
// by the same amount so that they stay with their rows. The new rows have no entries and so start
// with the default height and the column and table styles.
BOOL CGXGridCore::InsertRows(ROWCOL nRow, ROWCOL nCount, UINT flags) {
  Impl& d = *m_impl;
  if (nRow == 0 || nRow > d.rows + 1 || nCount == 0) return FALSE;
  auto cellRow = [](const std::pair<ROWCOL, ROWCOL>& k) { return k.first; };
  auto cellAt = [](const std::pair<ROWCOL, ROWCOL>& k, ROWCOL r) { return std::make_pair(r, k.second); };
  ShiftKeys(d.cells, nRow, nCount, true, cellRow, cellAt);
  auto key = [](ROWCOL k) { return k; };
  auto at = [](ROWCOL, ROWCOL x) { return x; };
  ShiftKeys(d.rowStyles, nRow, nCount, true, key, at);
  ShiftKeys(d.rowHeights, nRow, nCount, true, key, at);
  d.rows += nCount;
  Redraw(flags);
  return TRUE;
}

BOOL CGXGridCore::InsertCols(ROWCOL nCol, ROWCOL nCount, UINT flags) {
  Impl& d = *m_impl;
  if (nCol == 0 || nCol > d.cols + 1 || nCount == 0) return FALSE;
  auto cellCol = [](const std::pair<ROWCOL, ROWCOL>& k) { return k.second; };
  // The new key keeps its row and takes the shifted column, the mirror image of InsertRows.
  auto cellAt = [](const std::pair<ROWCOL, ROWCOL>& k, ROWCOL c) { return std::make_pair(k.first, c); };
  ShiftKeys(d.cells, nCol, nCount, true, cellCol, cellAt);
  auto key = [](ROWCOL k) { return k; };
  auto at = [](ROWCOL, ROWCOL x) { return x; };
  ShiftKeys(d.colStyles, nCol, nCount, true, key, at);
  ShiftKeys(d.colWidths, nCol, nCount, true, key, at);
  d.cols += nCount;
  Redraw(flags);
  return TRUE;
}

// Both ends are inclusive, so removing rows 3 to 5 gives n = 3. A range that touches header row 0
// or reaches past the table is refused before anything changes.
BOOL CGXGridCore::RemoveRows(ROWCOL nFromRow, ROWCOL nToRow, UINT flags) {
  Impl& d = *m_impl;
  if (nFromRow == 0 || nFromRow > nToRow || nToRow > d.rows) return FALSE;
  ROWCOL n = nToRow - nFromRow + 1;
  auto cellRow = [](const std::pair<ROWCOL, ROWCOL>& k) { return k.first; };
  auto cellAt = [](const std::pair<ROWCOL, ROWCOL>& k, ROWCOL r) { return std::make_pair(r, k.second); };
  ShiftKeys(d.cells, nFromRow, n, false, cellRow, cellAt);
  auto key = [](ROWCOL k) { return k; };
  auto at = [](ROWCOL, ROWCOL x) { return x; };
  ShiftKeys(d.rowStyles, nFromRow, n, false, key, at);
  ShiftKeys(d.rowHeights, nFromRow, n, false, key, at);
  d.rows -= n;
  if (d.hasCurrent && d.curRow > d.rows) d.hasCurrent = false;
  Redraw(flags);
  return TRUE;
}

BOOL CGXGridCore::RemoveCols(ROWCOL nFromCol, ROWCOL nToCol, UINT flags) {
  Impl& d = *m_impl;
  if (nFromCol == 0 || nFromCol > nToCol || nToCol > d.cols) return FALSE;
  ROWCOL n = nToCol - nFromCol + 1;
  auto cellCol = [](const std::pair<ROWCOL, ROWCOL>& k) { return k.second; };
  auto cellAt = [](const std::pair<ROWCOL, ROWCOL>& k, ROWCOL c) { return std::make_pair(k.first, c); };
  ShiftKeys(d.cells, nFromCol, n, false, cellCol, cellAt);
  auto key = [](ROWCOL k) { return k; };
  auto at = [](ROWCOL, ROWCOL x) { return x; };
  ShiftKeys(d.colStyles, nFromCol, n, false, key, at);
  ShiftKeys(d.colWidths, nFromCol, n, false, key, at);
  d.cols -= n;
  // This test needs the lowered count, so it must follow the subtraction.
  if (d.hasCurrent && d.curCol > d.cols) d.hasCurrent = false;
  Redraw(flags);
  return TRUE;
}

// ---------------------------------------------------------------------------
// Styles and values

BOOL CGXGridCore::GetStyleRowCol(ROWCOL nRow, ROWCOL nCol, CGXStyle& style, GXModifyType mt, int nType) {
  if (nType != 0) return FALSE;
  auto it = m_impl->cells.find({nRow, nCol});
  // FALSE leaves style as it was, which ComposeStyleRowCol relies on: it goes on with an empty
  // style when the cell has none of its own.
  if (it == m_impl->cells.end()) return FALSE;
  // With gxRemove the call deletes the stored style instead of reading it, and style is not
  // filled.
  if (mt == gxRemove) {
    m_impl->cells.erase(it);
    return TRUE;
  }
  style.ChangeStyle(it->second, mt);
  return TRUE;
}

// This stores without a test for read-only cells or the table's edges and without a redraw.
// SetStyleRange and Paste do those steps around it.
BOOL CGXGridCore::StoreStyleRowCol(ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle, GXModifyType mt, int nType) {
  if (nType != 0) return FALSE;
  if (mt == gxRemove || pStyle == nullptr) {
    m_impl->cells.erase({nRow, nCol});
    return TRUE;
  }
  // The index operator creates an empty style for a cell that had none, and the change is then
  // applied to it.
  CGXStyle& stored = m_impl->cells[{nRow, nCol}];
  stored.ChangeStyle(*pStyle, mt);
  return TRUE;
}

// The layers go on from the nearest to the most general: cell, row, column, table, standard.
// gxApplyNew fills in what is not set yet, so a row wins over a column: red text on the row with
// blue bold text on the column gives red bold text. Header cells skip the row, column and table
// styles and take the header look instead.
void CGXGridCore::ComposeStyleRowCol(ROWCOL nRow, ROWCOL nCol, CGXStyle* pStyle) {
  if (pStyle == nullptr) return;
  Impl& d = *m_impl;
  // Attributes left in the caller's style would count as set and keep the layers below from
  // filling them in.
  pStyle->Free();
  GetStyleRowCol(nRow, nCol, *pStyle, gxCopy, 0);
  bool header = nRow == 0 || nCol == 0;
  if (!header) {
    auto r = d.rowStyles.find(nRow);
    if (r != d.rowStyles.end()) pStyle->ChangeStyle(r->second, gxApplyNew);
    auto c = d.colStyles.find(nCol);
    if (c != d.colStyles.end()) pStyle->ChangeStyle(c->second, gxApplyNew);
    pStyle->ChangeStyle(d.tableStyle, gxApplyNew);
  } else {
    // A header cell with a value stored for it keeps that value; the number or letters are a
    // fallback composed at each call and not stored.
    if (!pStyle->GetIncludeValue()) {
      char text[16] = "";
      if (nRow == 0 && nCol > 0) {
        if (m_formulaEngine) {
          char letters[4];
          CGXFormulaSheet::ColumnToText(nCol, letters);
          std::snprintf(text, sizeof text, "%s", letters);
        } else {
          std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(nCol));
        }
      } else if (nCol == 0 && nRow > 0) {
        std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(nRow));
      }
      // The corner cell (0, 0) reaches this with an empty text. Setting it still marks the value
      // as present, so a value in the standard style does not show there.
      pStyle->SetValue(text);
    }
    // The look comes after the cell's own style, so a header cell can override parts of it. Its
    // read-only mark is what makes Paste pass over headers.
    CGXStyle look;
    look.SetControl(GX_IDS_CTRL_HEADER);
    look.SetInterior(CGXBrush(GetSysColor(COLOR_BTNFACE)));
    look.SetTextColor(GetSysColor(COLOR_BTNTEXT));
    look.SetHorizontalAlignment(DT_CENTER);
    look.SetVerticalAlignment(DT_VCENTER);
    look.SetReadOnly(TRUE);
    pStyle->ChangeStyle(look, gxApplyNew);
  }
  pStyle->ChangeStyle(m_standardStyle, gxApplyNew);
}

CGXStyle CGXGridCore::LookupStyleRowCol(ROWCOL nRow, ROWCOL nCol) {
  CGXStyle s;
  ComposeStyleRowCol(nRow, nCol, &s);
  return s;
}

// The kind of range decides where the style is kept: in the table style, in one style for each row
// or column, or in the single cells. Ends are cut to the table, so rows 8 to 20 of a table with 10
// rows change rows 8, 9 and 10. A table-wide change does not show where a nearer layer sets the
// same attribute.
BOOL CGXGridCore::SetStyleRange(const CGXRange& range, const CGXStyle& style, GXModifyType mt, int nType, UINT flags,
                                GXCmdType) {
  if (!range.IsValid() || nType != 0) return FALSE;
  Impl& d = *m_impl;
  if (range.IsTable()) {
    d.tableStyle.ChangeStyle(style, mt);
  } else if (range.IsRows()) {
    for (ROWCOL r = range.top; r <= std::min(range.bottom, d.rows); ++r) d.rowStyles[r].ChangeStyle(style, mt);
  } else if (range.IsCols()) {
    for (ROWCOL c = range.left; c <= std::min(range.right, d.cols); ++c) d.colStyles[c].ChangeStyle(style, mt);
  } else {
    ROWCOL bottom = std::min(range.bottom, GetRowCount());
    ROWCOL right = std::min(range.right, GetColCount());
    // With the read-only lock, cells that are read-only stay as they are,
    // and so does the whole operation.
    if (m_pParam == nullptr || m_pParam->IsLockReadOnly()) {
      // The whole range is tested before the first cell is stored. In a single loop, cells ahead
      // of a read-only one would already be changed when the call is refused.
      for (ROWCOL r = range.top; r <= bottom; ++r) {
        for (ROWCOL c = range.left; c <= right; ++c) {
          // A read-only grid counts as if its cells were read-only one by one. The composed style
          // is used because the mark may come from a row, column, table or standard style.
          if (d.readOnly || LookupStyleRowCol(r, c).GetReadOnly()) {
            if (r == 0 || c == 0) continue;  // headers are read-only for the user only
            return FALSE;
          }
        }
      }
    }
    for (ROWCOL r = range.top; r <= bottom; ++r) {
      for (ROWCOL c = range.left; c <= right; ++c) StoreStyleRowCol(r, c, &style, mt, 0);
    }
  }
  RedrawRowCol(range, flags);
  return TRUE;
}

// A null style turns into gxRemove, which for a range of cells erases their stored styles in
// StoreStyleRowCol. The empty style is there because the other overload takes a reference.
BOOL CGXGridCore::SetStyleRange(const CGXRange& range, const CGXStyle* pStyle, GXModifyType mt, int nType, UINT flags,
                                GXCmdType ctCmd) {
  CGXStyle none;
  return SetStyleRange(range, pStyle != nullptr ? *pStyle : none, pStyle != nullptr ? mt : gxRemove, nType, flags,
                       ctCmd);
}

// The SetValueRange overloads wrap the value in a style and go through SetStyleRange, which brings
// its read-only test and redraw. A null text is stored as an empty value, which still hides a
// value from a more general layer.
BOOL CGXGridCore::SetValueRange(const CGXRange& range, LPCTSTR s, GXModifyType mt, int nType, UINT flags,
                                GXCmdType ctCmd) {
  CGXStyle style;
  style.SetValue(s != nullptr ? s : "");
  return SetStyleRange(range, style, mt, nType, flags, ctCmd);
}

BOOL CGXGridCore::SetValueRange(const CGXRange& range, double v, GXModifyType mt, int nType, UINT flags,
                                GXCmdType ctCmd) {
  CGXStyle style;
  style.SetValue(v);
  return SetStyleRange(range, style, mt, nType, flags, ctCmd);
}

BOOL CGXGridCore::SetValueRange(const CGXRange& range, LONG v, GXModifyType mt, int nType, UINT flags,
                                GXCmdType ctCmd) {
  CGXStyle style;
  style.SetValue(v);
  return SetStyleRange(range, style, mt, nType, flags, ctCmd);
}

BOOL CGXGridCore::SetValueRange(const CGXRange& range, DWORD v, GXModifyType mt, int nType, UINT flags,
                                GXCmdType ctCmd) {
  CGXStyle style;
  style.SetValue(v);
  return SetStyleRange(range, style, mt, nType, flags, ctCmd);
}

// The reference points to a buffer that the grid has once, and the next call overwrites it,
// whatever the cell. Copy the text before asking for a second one.
const CString& CGXGridCore::GetValueRowCol(ROWCOL nRow, ROWCOL nCol) {
  CGXStyle s;
  ComposeStyleRowCol(nRow, nCol, &s);
  m_impl->valueBuffer = s.GetIncludeValue() ? s.GetValue() : CString();
  return m_impl->valueBuffer;
}

// This changes the most general layer, so it shows where no cell, row, column or table style sets
// the attribute.
BOOL CGXGridCore::ChangeStandardStyle(const CGXStyle& style, GXModifyType mt, UINT flags, GXCmdType) {
  m_standardStyle.ChangeStyle(style, mt);
  Redraw(flags);
  return TRUE;
}

BOOL CGXGridCore::SetReadOnly(BOOL bReadOnly) {
  m_impl->readOnly = bReadOnly ? TRUE : FALSE;
  return TRUE;
}

BOOL CGXGridCore::IsReadOnly() { return m_impl->readOnly; }

BOOL CGXGridCore::SetModifiedFlag(BOOL bModified) {
  m_impl->modified = bModified ? TRUE : FALSE;
  return TRUE;
}

BOOL CGXGridCore::IsModified() { return m_impl->modified; }

BOOL CGXGridCore::CanPaste() { return !m_impl->readOnly; }

// The clipboard's text goes into the cells from the current cell on (tabs
// between columns, line breaks between rows), sparing read-only cells and
// what lies beyond the table.
BOOL CGXGridCore::Paste() {
  Impl& d = *m_impl;
  // The clipboard is opened last, so a refusal by the first two tests has nothing to close.
  if (!CanPaste() || !d.hasCurrent || !OpenClipboard(nullptr)) return FALSE;
  CString text;
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    if (auto* p = static_cast<const char*>(GlobalLock(h))) {
      // The text is copied while the memory is locked. The clipboard can then be closed before the
      // cells change and OnModifyCell runs.
      text = p;
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
  ROWCOL r = d.curRow;
  ROWCOL c = d.curCol;
  CString cell;
  bool changed = false;
  auto put = [&]() {
    // A cell that is read-only or outside the table loses its piece of text, but the position
    // still moves on, so the rest lands where it belongs. SetStyleRange, by contrast, refuses the
    // whole range.
    if (r <= GetRowCount() && c <= GetColCount() && !LookupStyleRowCol(r, c).GetReadOnly()) {
      CGXStyle v;
      v.SetValue(cell);
      StoreStyleRowCol(r, c, &v, gxOverride, 0);
      OnModifyCell(r, c);
      changed = true;
    }
    cell.Empty();
  };
  // From the current cell (2, 3), "a\tb\nc" puts a at (2, 3), b at (2, 4) and c at (3, 3).
  // Dropping '\r' makes a Windows line end count as one break.
  for (int i = 0; i < text.GetLength(); ++i) {
    char ch = text[i];
    if (ch == '\t') {
      put();
      ++c;
    } else if (ch == '\n') {
      put();
      ++r;
      c = d.curCol;
    } else if (ch != '\r') {
      cell += ch;
    }
  }
  // A text that ends in a line break has stored its last cell already. Storing the empty rest as
  // well would clear the cell below the pasted block.
  if (!cell.IsEmpty()) put();
  if (changed) {
    SetModifiedFlag(TRUE);
    Redraw(GX_UPDATENOW);
  }
  return changed ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Widths and heights

BOOL CGXGridCore::SetColWidth(ROWCOL nFromCol, ROWCOL nToCol, int nWidth, int* anWidthArray, UINT flags, GXCmdType) {
  if (nFromCol > nToCol) return FALSE;
  for (ROWCOL c = nFromCol; c <= nToCol; ++c) {
    // Entry 0 belongs to nFromCol, so columns 3 to 5 read entries 0 to 2 and the array needs one
    // entry for each column. It takes precedence over nWidth.
    int w = anWidthArray != nullptr ? anWidthArray[c - nFromCol] : nWidth;
    // A negative width removes the column's own width, so that it follows the default again. Zero
    // is stored as a real width.
    if (w < 0) {
      m_impl->colWidths.erase(c);
    } else {
      m_impl->colWidths[c] = w;
    }
    // A range may end at GX_MAXROWCOL, and leaving here keeps ++c from stepping past it.
    if (c == GX_MAXROWCOL) break;
  }
  Redraw(flags);
  return TRUE;
}

int CGXGridCore::GetColWidth(ROWCOL nCol) {
  // A hidden column reports 0 while its own width stays in colWidths, so showing it again brings
  // the old width back.
  if (m_impl->hiddenCols.count(nCol) != 0) return 0;
  auto it = m_impl->colWidths.find(nCol);
  return it != m_impl->colWidths.end() ? it->second : m_impl->defaultColWidth;
}

// Columns with a width of their own keep it; the default is looked up at each GetColWidth call for
// the others.
BOOL CGXGridCore::SetDefaultColWidth(int nWidth, UINT flags) {
  if (nWidth < 0) return FALSE;
  m_impl->defaultColWidth = nWidth;
  Redraw(flags);
  return TRUE;
}

int CGXGridCore::GetDefaultColWidth() { return m_impl->defaultColWidth; }

BOOL CGXGridCore::SetRowHeight(ROWCOL nFromRow, ROWCOL nToRow, int nHeight, int* anHeightArray, UINT flags,
                               GXCmdType) {
  if (nFromRow > nToRow) return FALSE;
  for (ROWCOL r = nFromRow; r <= nToRow; ++r) {
    int h = anHeightArray != nullptr ? anHeightArray[r - nFromRow] : nHeight;
    // As with columns, a negative height means back to the default, and an array's entry 0 belongs
    // to nFromRow.
    if (h < 0) {
      m_impl->rowHeights.erase(r);
    } else {
      m_impl->rowHeights[r] = h;
    }
    if (r == GX_MAXROWCOL) break;
  }
  Redraw(flags);
  return TRUE;
}

int CGXGridCore::GetRowHeight(ROWCOL nRow) {
  if (m_impl->hiddenRows.count(nRow) != 0) return 0;
  auto it = m_impl->rowHeights.find(nRow);
  return it != m_impl->rowHeights.end() ? it->second : m_impl->defaultRowHeight;
}

BOOL CGXGridCore::SetDefaultRowHeight(int nHeight, UINT flags) {
  if (nHeight < 0) return FALSE;
  m_impl->defaultRowHeight = nHeight;
  Redraw(flags);
  return TRUE;
}

int CGXGridCore::GetDefaultRowHeight() { return m_impl->defaultRowHeight; }

BOOL CGXGridCore::HideCols(ROWCOL nFromCol, ROWCOL nToCol, BOOL bHide, BOOL* abHideArray, UINT flags, GXCmdType) {
  if (nFromCol > nToCol) return FALSE;
  for (ROWCOL c = nFromCol; c <= nToCol; ++c) {
    // When an array is given it decides for each column by itself and bHide is ignored.
    bool hide = abHideArray != nullptr ? abHideArray[c - nFromCol] != 0 : bHide != 0;
    if (hide) {
      m_impl->hiddenCols.insert(c);
    } else {
      m_impl->hiddenCols.erase(c);
    }
  }
  Redraw(flags);
  return TRUE;
}

BOOL CGXGridCore::HideRows(ROWCOL nFromRow, ROWCOL nToRow, BOOL bHide, BOOL* abHideArray, UINT flags, GXCmdType) {
  if (nFromRow > nToRow) return FALSE;
  for (ROWCOL r = nFromRow; r <= nToRow; ++r) {
    bool hide = abHideArray != nullptr ? abHideArray[r - nFromRow] != 0 : bHide != 0;
    if (hide) {
      m_impl->hiddenRows.insert(r);
    } else {
      m_impl->hiddenRows.erase(r);
    }
  }
  Redraw(flags);
  return TRUE;
}

BOOL CGXGridCore::IsColHidden(ROWCOL nCol) { return m_impl->hiddenCols.count(nCol) != 0 ? TRUE : FALSE; }
BOOL CGXGridCore::IsRowHidden(ROWCOL nRow) { return m_impl->hiddenRows.count(nRow) != 0 ? TRUE : FALSE; }

namespace {

// The rows and columns of a range of any kind inside a table of rows x
// cols, headers included for rows, columns and the table.
void Bounds(const CGXRange& range, ROWCOL rows, ROWCOL cols, ROWCOL* t, ROWCOL* l, ROWCOL* b, ROWCOL* r) {
  *t = range.IsCols() || range.IsTable() ? 0 : range.top;
  *b = range.IsCols() || range.IsTable() ? rows : std::min(range.bottom, rows);
  *l = range.IsRows() || range.IsTable() ? 0 : range.left;
  *r = range.IsRows() || range.IsTable() ? cols : std::min(range.right, cols);
}

}  // namespace

BOOL CGXGridCore::ResizeColWidthsToFit(CGXRange range, BOOL, UINT nFlags) {
  if (!range.IsValid()) return FALSE;
  ROWCOL t = 0, l = 0, b = 0, r = 0;
  Bounds(range, GetRowCount(), GetColCount(), &t, &l, &b, &r);
  for (ROWCOL c = l; c <= r; ++c) {
    // Hidden columns are passed over, so they keep the width they will have when shown again.
    if (IsColHidden(c)) continue;
    int w = 0;
    for (ROWCOL row = t; row <= b; ++row) {
      // For a range of columns or the whole table the rows start at 0, so the header's text is
      // measured too.
      CGXStyle s = LookupStyleRowCol(row, c);
      w = std::max(w, wingrid::TextWidth(s, s.GetValue()));
    }
    // With GX_NOSHRINKSIZE the present width is the lower limit: a text needing 40 pixels leaves a
    // column of 64 at 64.
    if ((nFlags & GX_NOSHRINKSIZE) != 0) w = std::max(w, GetColWidth(c));
    m_impl->colWidths[c] = w;
  }
  Redraw(nFlags);
  return TRUE;
}

BOOL CGXGridCore::ResizeRowHeightsToFit(CGXRange range, BOOL, UINT nFlags) {
  if (!range.IsValid()) return FALSE;
  ROWCOL t = 0, l = 0, b = 0, r = 0;
  Bounds(range, GetRowCount(), GetColCount(), &t, &l, &b, &r);
  for (ROWCOL row = t; row <= b; ++row) {
    if (IsRowHidden(row)) continue;
    int h = 0;
    for (ROWCOL c = l; c <= r; ++c) {
      CGXStyle s = LookupStyleRowCol(row, c);
      int lines = 1;
      for (int i = 0; i < s.GetValue().GetLength(); ++i) lines += s.GetValue()[i] == '\n' ? 1 : 0;
      h = std::max(h, (wingrid::TextHeight(s) - 6) * lines + 6);
    }
    if ((nFlags & GX_NOSHRINKSIZE) != 0) h = std::max(h, GetRowHeight(row));
    m_impl->rowHeights[row] = h;
  }
  Redraw(nFlags);
  return TRUE;
}

// nBar may carry both bits, and then both bars get the same setting.
void CGXGridCore::SetScrollBarMode(int nBar, int nSetting, BOOL) {
  if (nBar & GX_SBAR_HORZ) m_impl->scrollModes[GX_SBAR_HORZ] = nSetting;
  if (nBar & GX_SBAR_VERT) m_impl->scrollModes[GX_SBAR_VERT] = nSetting;
}

int CGXGridCore::GetScrollBarMode(int nBar) {
  // One result cannot answer for two bars, so a combined nBar gives 0.
  return nBar == GX_SBAR_HORZ || nBar == GX_SBAR_VERT ? m_impl->scrollModes[nBar] : 0;
}
