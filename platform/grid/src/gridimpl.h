// The state of a grid core that the kit's sources share.
#pragma once

#include <winplat/gxgrid.h>

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

struct CGXGridCore::Impl {
  ROWCOL rows = 0;
  ROWCOL cols = 0;
  std::map<std::pair<ROWCOL, ROWCOL>, CGXStyle> cells;
  std::map<ROWCOL, CGXStyle> rowStyles;
  std::map<ROWCOL, CGXStyle> colStyles;
  CGXStyle tableStyle;
  std::map<ROWCOL, int> colWidths;
  std::map<ROWCOL, int> rowHeights;
  std::set<ROWCOL> hiddenCols;
  std::set<ROWCOL> hiddenRows;
  int defaultColWidth = 64;
  int defaultRowHeight = 19;
  BOOL readOnly = FALSE;
  BOOL modified = FALSE;
  bool hasCurrent = false;
  ROWCOL curRow = 0;
  ROWCOL curCol = 0;
  int scrollModes[4] = {0, 0, 0, 0};
  std::vector<std::unique_ptr<CObject>> autoDelete;
  CString valueBuffer;
  CGXGridUserResizeCellsImp standardResize;

  // The mouse: where the left (right) button went down, and the cell the
  // selection was anchored at (for Shift+click).
  bool leftDown = false;
  ROWCOL downRow = 0;
  ROWCOL downCol = 0;
  bool rightDown = false;
  ROWCOL rDownRow = 0;
  ROWCOL rDownCol = 0;
  bool hasAnchor = false;
  ROWCOL anchorRow = 0;
  ROWCOL anchorCol = 0;
};

namespace wingrid {

// The standard style a grid starts with: static-less edit cells in
// "MS Sans Serif" 8, black on white, left and top aligned.
CGXStyle InitialStandardStyle();
// The width of a text in a cell with the style's font, plus the margin.
int TextWidth(const CGXStyle& style, const CString& text);
int TextHeight(const CGXStyle& style);
// Whether the range (of any kind) covers every cell of other within a
// table of rows x cols.
bool Covers(const CGXRange& range, const CGXRange& other, ROWCOL rows, ROWCOL cols);

}  // namespace wingrid
