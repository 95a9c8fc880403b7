/*
 * Builds the wizard's four check-box grids and moves choices between them and the step
 * descriptions. OnInitialUpdate must run first, as it creates the columns and, except for the
 * channel grid, the fixed rows. Fills then write ticks and texts, and the read methods collect the
 * ticks. A row is tied to its choice by position alone: row r stands for array index r - 1, or for
 * channel position r. Programmatic writes run inside a TFillScope, which lifts the read-only lock
 * or holds back drawing as each case needs.
 */
#include "xlsexpgrids.h"

#include "xlschnlist.h"
#include "xlsstrings.h"
#include "xlstext.h"

#include <cstdio>
#include <initializer_list>

namespace xls {

namespace {

// The header texts of row 0.
constexpr UINT kIdsExport = 61598;
constexpr UINT kIdsChannelName = 61599;
constexpr UINT kIdsLength = 61600;
constexpr UINT kIdsUnit = 61601;
constexpr UINT kIdsComment = 61602;
constexpr UINT kIdsProperty = 61603;
constexpr UINT kIdsValue = 61617;
constexpr UINT kIdsCommentName = 61618;
constexpr UINT kIdsCommentText = 61619;

// The rows of the channel-property grid: a label, and how many rows carry
// it (numbered from 1 when more than one).
struct TRowLabel {
  UINT id;
  int count;
};
// The order must follow ToExpChnPropFlags::TcChoice, since ticks are matched to rows by position.
// The counts add up to 23: six single rows, then 2 + 6 + 5, then four single rows. Label 61611,
// for example, covers rows 9 to 14, which are choices 8 to 13.
constexpr TRowLabel kChnPropRows[] = {{61604, 1}, {61605, 1}, {61606, 1}, {61607, 1}, {61608, 1},
                                      {61609, 1}, {61610, 2}, {61611, 6}, {61612, 5}, {61613, 1},
                                      {61614, 1}, {61615, 1}, {61616, 1}};
// Same order as ToExpDSPropFlags::TcGeneral and as the values array in
// ToGridExportDSPCommon::ValuesFill.
constexpr UINT kDSGeneralRows[] = {61620, 61621, 61622, 61623};

constexpr ROWCOL kCheckColumn = 1;

// While it lives, the program may write every cell (read-only lock and undo
// off) and, when asked, screen updates are held back; afterwards the
// previous settings return and the grid is redrawn once when updates were
// not held back before.
class TFillScope {
 public:
  // The old settings are saved before they are changed, so scopes can be nested: an inner one
  // finds the outer one's settings and puts those back.
  TFillScope(CGXGridCore& grid, bool writeCells, bool lockUpdates) : grid_(grid), writeCells_(writeCells) {
    CGXGridParam* param = grid_.GetParam();
    if (writeCells_) {
      lockReadOnly_ = param->IsLockReadOnly();
      undo_ = param->IsEnableUndo();
      param->SetLockReadOnly(FALSE);
      param->EnableUndo(FALSE);
    }
    if (lockUpdates) {
      lockedUpdates_ = true;
      // LockUpdate returns the state before the call, which tells the destructor whether an outer
      // lock is still in force.
      wasLocked_ = grid_.LockUpdate(TRUE);
    }
  }
  ~TFillScope() {
    // The update lock is put back before the redraw below, which could not show anything while
    // updates were held back.
    if (lockedUpdates_) grid_.LockUpdate(wasLocked_);
    if (writeCells_) {
      CGXGridParam* param = grid_.GetParam();
      param->SetLockReadOnly(lockReadOnly_);
      param->EnableUndo(undo_);
    }
    // Only the outermost locking scope redraws. When ChannelsFill calls SelectAll, the inner scope
    // finds updates already locked and leaves the redraw to the outer one.
    if (lockedUpdates_ && !wasLocked_) grid_.Redraw();
  }
  // A copy would restore the settings a second time, possibly after someone else had changed them.
  TFillScope(const TFillScope&) = delete;
  TFillScope& operator=(const TFillScope&) = delete;

 private:
  CGXGridCore& grid_;
  bool writeCells_;
  bool lockedUpdates_ = false;
  BOOL wasLocked_ = FALSE;
  // This and undo_ hold saved values only when writeCells_ is true; otherwise the destructor does
  // not use them.
  BOOL lockReadOnly_ = TRUE;
  BOOL undo_ = TRUE;
};

// Column count, widths of columns 1 on, header texts and the common column
// layout: a centred check box in column 1, read-only static texts in the
// others.
void ColumnsBuild(CGXGridCore& grid, std::initializer_list<int> widths, std::initializer_list<UINT> headers) {
  // The widths decide the number of columns: five widths give columns 1 to 5, beside the row
  // header in column 0. The headers are expected to match them one for one.
  const ROWCOL columns = static_cast<ROWCOL>(widths.size());
  grid.SetColCount(columns);
  ROWCOL c = 1;
  for (const int w : widths) grid.SetColWidth(c, c, w), ++c;
  c = 1;
  for (const UINT id : headers) grid.SetValueRange(CGXRange(0, c++), ResourceString(id));
  // Styles are set on whole columns, so rows added later take them on. Here SetReadOnly(FALSE)
  // overrides the table-wide read-only style set by ToGrid::OnInitialUpdate.
  grid.SetStyleRange(CGXRange().SetCols(kCheckColumn),
                     CGXStyle().SetControl(GX_IDS_CTRL_CHECKBOX3D).SetHorizontalAlignment(DT_CENTER).SetReadOnly(FALSE));
  if (columns > kCheckColumn)
    grid.SetStyleRange(CGXRange().SetCols(kCheckColumn + 1, columns),
                       CGXStyle().SetControl(GX_IDS_CTRL_STATIC).SetReadOnly(TRUE));
}

// Fixed rows with their labels in column 2.
void RowLabelsSet(CGXGridCore& grid, const std::vector<std::string>& labels) {
  // The rows must exist before their labels are written; labels[0] goes to row 1, below the
  // header.
  grid.SetRowCount(static_cast<ROWCOL>(labels.size()));
  for (size_t i = 0; i < labels.size(); ++i) grid.SetValueRange(CGXRange(static_cast<ROWCOL>(i + 1), 2), labels[i].c_str());
}

void CheckSet(CGXGridCore& grid, ROWCOL row, bool ticked) {
  grid.SetValueRange(CGXRange(row, kCheckColumn), static_cast<LONG>(ticked ? 1 : 0));
}

// The value comes back as text, so the 1 written by CheckSet is compared as "1". A cell that was
// never set reads as not ticked.
bool Ticked(CGXGridCore& grid, ROWCOL row) { return grid.GetValueRowCol(row, kCheckColumn) == "1"; }

void TextSet(CGXGridCore& grid, ROWCOL row, ROWCOL col, const std::u16string& text) {
  grid.SetValueRange(CGXRange(row, col), AnsiFromWide(text).c_str());
}

// The check boxes of rows 1 on from the choices, the selection cleared.
void ChecksFill(CGXGridCore& grid, const bool* choices, int count) {
  for (int i = 0; i < count; ++i) CheckSet(grid, static_cast<ROWCOL>(i + 1), choices[i]);
  grid.ClearSelection();
}

// Expects at least count rows in the grid, as set up by OnInitialUpdate.
void ChecksRead(CGXGridCore& grid, bool* choices, int count) {
  for (int i = 0; i < count; ++i) choices[i] = Ticked(grid, static_cast<ROWCOL>(i + 1));
}

}  // namespace

// ---------------------------------------------------------------------------
// Channels

BEGIN_MESSAGE_MAP(ToGridExportChannels, ToGrid)
END_MESSAGE_MAP()

void ToGridExportChannels::OnInitialUpdate() {
  // Must come first: the base installs the parameter object whose settings TFillScope saves and
  // changes.
  ToGrid::OnInitialUpdate();
  TFillScope scope(*this, true, false);
  ColumnsBuild(*this, {40, 100, 50, 50, 182}, {kIdsExport, kIdsChannelName, kIdsLength, kIdsUnit, kIdsComment});
  SetStyleRange(CGXRange().SetCols(3), CGXStyle().SetHorizontalAlignment(DT_RIGHT));
}

void ToGridExportChannels::OnClickedButtonRowCol(ROWCOL nRow, ROWCOL nCol) {
  // The base call copies the clicked box to all selected rows, so one click can change several
  // choices.
  ToGrid::OnClickedButtonRowCol(nRow, nCol);
  m_bModified = 1;
}

void ToGridExportChannels::ChannelsFill(const ToVorlanChannelList&, const std::vector<int32_t>& selection) {
  m_bModified = 1;
  TFillScope scope(*this, true, true);
  const auto& items = ToVorlanChannelList::Items();
  const ROWCOL n = static_cast<ROWCOL>(items.size());
  // Rows that remain from an earlier fill keep their old ticks, which is why SelectAll(FALSE) runs
  // before the selection is applied.
  SetRowCount(n);
  for (ROWCOL r = 1; r <= n; ++r) {
    const ToVorlanChannelListItem& item = items[r - 1];
    TextSet(*this, r, 2, item.strName);
    SetValueRange(CGXRange(r, 3), static_cast<LONG>(item.nLength));
    TextSet(*this, r, 4, item.strUnit);
    TextSet(*this, r, 5, item.strComment);
  }
  SelectAll(FALSE);
  // The test for v >= 1 comes before the cast to the unsigned ROWCOL, which would turn -1 into a
  // huge number. With 3 rows, the selection {0, 2, 7, 2} ticks row 2 only.
  for (const int32_t v : selection)
    if (v >= 1 && static_cast<ROWCOL>(v) <= n) CheckSet(*this, static_cast<ROWCOL>(v), true);
}

void ToGridExportChannels::SelectAll(BOOL bSelect) {
  // No write access is asked for, because the check-box column is not read-only.
  TFillScope scope(*this, false, true);
  m_bModified = 1;
  const ROWCOL n = GetRowCount();
  // With no rows the range would run from row 1 back to row 0, the header row, so nothing is
  // written.
  if (n >= 1) SetValueRange(CGXRange(1, kCheckColumn, n, kCheckColumn), static_cast<LONG>(bSelect ? 1 : 0));
  ClearSelection();
}

// Rows are scanned from the top, so the original order and duplicates are lost: a fill with {5, 2,
// 2} reads back as {2, 5}.
void ToGridExportChannels::SelectionRead(std::vector<int32_t>& selection) {
  selection.clear();
  const ROWCOL n = GetRowCount();
  for (ROWCOL r = 1; r <= n; ++r)
    if (Ticked(*this, r)) selection.push_back(static_cast<int32_t>(r));
}

// ---------------------------------------------------------------------------
// Channel properties

BEGIN_MESSAGE_MAP(ToGridExportChnProps, ToGrid)
END_MESSAGE_MAP()

void ToGridExportChnProps::OnInitialUpdate() {
  ToGrid::OnInitialUpdate();
  TFillScope scope(*this, true, true);
  ColumnsBuild(*this, {40, 440}, {kIdsExport, kIdsProperty});
  // Hides the row header, column 0; the check box stays column 1.
  HideCols(0, 0);
  std::vector<std::string> labels;
  for (const TRowLabel& l : kChnPropRows) {
    if (l.count == 1) {
      labels.emplace_back(ResourceString(l.id));
      continue;
    }
    for (int k = 1; k <= l.count; ++k) {
      char text[128];
      // Numbers the rows of a group, as in "label 1" and "label 2". A text longer than 127
      // characters is cut off.
      std::snprintf(text, sizeof text, "%s %d", ResourceString(l.id), k);
      labels.emplace_back(text);
    }
  }
  RowLabelsSet(*this, labels);
}

void ToGridExportChnProps::OnClickedButtonRowCol(ROWCOL nRow, ROWCOL nCol) {
  ToGrid::OnClickedButtonRowCol(nRow, nCol);
  m_bModified = 1;
}

void ToGridExportChnProps::FlagsFill(const ToExpChnPropFlags& flags) {
  m_bModified = 1;
  TFillScope scope(*this, true, true);
  ChecksFill(*this, flags.abChoice, ToExpChnPropFlags::kCount);
}

void ToGridExportChnProps::FlagsRead(ToExpChnPropFlags& flags) {
  ChecksRead(*this, flags.abChoice, ToExpChnPropFlags::kCount);
}

// ---------------------------------------------------------------------------
// General data-set properties

BEGIN_MESSAGE_MAP(ToGridExportDSPCommon, ToGrid)
END_MESSAGE_MAP()

void ToGridExportDSPCommon::OnInitialUpdate() {
  ToGrid::OnInitialUpdate();
  TFillScope scope(*this, true, true);
  ColumnsBuild(*this, {35, 135, 310}, {kIdsExport, kIdsProperty, kIdsValue});
  HideCols(0, 0);
  std::vector<std::string> labels;
  for (const UINT id : kDSGeneralRows) labels.emplace_back(ResourceString(id));
  RowLabelsSet(*this, labels);
  // Replaces the scroll bar mode chosen by the base, so it has to follow the base call.
  SetScrollBarMode(GX_SBAR_BOTH, 0, TRUE);
}

void ToGridExportDSPCommon::OnClickedButtonRowCol(ROWCOL nRow, ROWCOL nCol) {
  ToGrid::OnClickedButtonRowCol(nRow, nCol);
  m_bModified = 1;
}

void ToGridExportDSPCommon::ValuesFill(const ToVorlanDSProps&, const ToExpDSPropFlags& flags) {
  // Ticks and texts are written in two separate scopes, one after the other; FlagsFill also sets
  // the modified flag.
  FlagsFill(flags);
  TFillScope scope(*this, true, true);
  // Row r shows values[r - 1], so row 3 gets strDate. The order must match kDSGeneralRows.
  const std::u16string* values[] = {&ToVorlanDSProps::strTitle, &ToVorlanDSProps::strAuthor,
                                    &ToVorlanDSProps::strDate, &ToVorlanDSProps::strTime};
  for (ROWCOL r = 1; r <= 4; ++r) TextSet(*this, r, 3, *values[r - 1]);
}

void ToGridExportDSPCommon::FlagsFill(const ToExpDSPropFlags& flags) {
  m_bModified = 1;
  TFillScope scope(*this, true, true);
  ChecksFill(*this, flags.abGeneral, ToExpDSPropFlags::kGeneral);
}

void ToGridExportDSPCommon::FlagsRead(ToExpDSPropFlags& flags) {
  ChecksRead(*this, flags.abGeneral, ToExpDSPropFlags::kGeneral);
}

// ---------------------------------------------------------------------------
// Data-set comments

BEGIN_MESSAGE_MAP(ToGridExportDSPComments, ToGrid)
END_MESSAGE_MAP()

void ToGridExportDSPComments::OnInitialUpdate() {
  ToGrid::OnInitialUpdate();
  TFillScope scope(*this, true, true);
  ColumnsBuild(*this, {35, 150, 235}, {kIdsExport, kIdsCommentName, kIdsCommentText});
  SetRowCount(ToExpDSPropFlags::kComments);
}

void ToGridExportDSPComments::OnClickedButtonRowCol(ROWCOL nRow, ROWCOL nCol) {
  ToGrid::OnClickedButtonRowCol(nRow, nCol);
  m_bModified = 1;
}

void ToGridExportDSPComments::ValuesFill(const ToVorlanDSProps&, const ToExpDSPropFlags& flags) {
  FlagsFill(flags);
  TFillScope scope(*this, true, true);
  // All 100 rows are written, empty comments too, so that no text of a previously shown data set
  // remains.
  for (int i = 0; i < ToExpDSPropFlags::kComments; ++i) {
    const ROWCOL r = static_cast<ROWCOL>(i + 1);
    TextSet(*this, r, 2, ToVorlanDSProps::astrCommentName[i]);
    TextSet(*this, r, 3, ToVorlanDSProps::astrCommentText[i]);
  }
}

void ToGridExportDSPComments::FlagsFill(const ToExpDSPropFlags& flags) {
  m_bModified = 1;
  TFillScope scope(*this, true, true);
  ChecksFill(*this, flags.abComment, ToExpDSPropFlags::kComments);
}

void ToGridExportDSPComments::FlagsRead(ToExpDSPropFlags& flags) {
  ChecksRead(*this, flags.abComment, ToExpDSPropFlags::kComments);
}

}  // namespace xls
