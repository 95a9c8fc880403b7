// The four check-box grids of the export wizard: the host channels to
// export (page 1), the channel properties written (page 2), and the general
// data-set properties and the data-set comments written (page 3). Column 1
// of every row is a check box (ticked: value 1); the other columns are
// read-only texts. Each grid has a modified flag: every fill and select-all
// and every check-box click sets it, the page clears it right after filling
// the grid from its description.
#pragma once

#include "xlschnlist.h"
#include "xlsexpdata.h"
#include "xlsgrid.h"

#include <cstdint>
#include <vector>

namespace xls {

class ToGridExportChannels : public ToGrid {
 public:
  ~ToGridExportChannels() override = default;
  void OnInitialUpdate() override;
  void OnClickedButtonRowCol(ROWCOL nRow, ROWCOL nCol) override;
  BOOL CanPaste() override { return FALSE; }

  // One row per listed channel (name, length, unit, comment); the rows of
  // the positions 1 to the row count in selection ticked, others ignored.
  void ChannelsFill(const ToVorlanChannelList& list, const std::vector<int32_t>& selection);
  void SelectAll(BOOL bSelect);
  // The positions of the ticked rows, ascending.
  void SelectionRead(std::vector<int32_t>& selection);

  BYTE m_bModified = 0;

 protected:
  DECLARE_MESSAGE_MAP()
};

class ToGridExportChnProps : public ToGrid {
 public:
  ~ToGridExportChnProps() override = default;
  void OnInitialUpdate() override;
  void OnClickedButtonRowCol(ROWCOL nRow, ROWCOL nCol) override;
  BOOL CanPaste() override { return FALSE; }

  // Rows 1 to 23 from the 23 choices, and back.
  void FlagsFill(const ToExpChnPropFlags& flags);
  void FlagsRead(ToExpChnPropFlags& flags);

  BYTE m_bModified = 0;

 protected:
  DECLARE_MESSAGE_MAP()
};

class ToGridExportDSPCommon : public ToGrid {
 public:
  ~ToGridExportDSPCommon() override = default;
  void OnInitialUpdate() override;
  void OnClickedButtonRowCol(ROWCOL nRow, ROWCOL nCol) override;
  BOOL CanPaste() override { return FALSE; }

  // The check boxes from the general choices and the title, author,
  // storage date and time of the data set.
  void ValuesFill(const ToVorlanDSProps& props, const ToExpDSPropFlags& flags);
  // Rows 1 to 4 from the general choices, and back.
  void FlagsFill(const ToExpDSPropFlags& flags);
  void FlagsRead(ToExpDSPropFlags& flags);

  BYTE m_bModified = 0;

 protected:
  DECLARE_MESSAGE_MAP()
};

class ToGridExportDSPComments : public ToGrid {
 public:
  ~ToGridExportDSPComments() override = default;
  void OnInitialUpdate() override;
  void OnClickedButtonRowCol(ROWCOL nRow, ROWCOL nCol) override;
  BOOL CanPaste() override { return FALSE; }

  // The check boxes from the comment choices and the 100 comment names and
  // texts.
  void ValuesFill(const ToVorlanDSProps& props, const ToExpDSPropFlags& flags);
  // Rows 1 to 100 from the comment choices, and back.
  void FlagsFill(const ToExpDSPropFlags& flags);
  void FlagsRead(ToExpDSPropFlags& flags);

  BYTE m_bModified = 0;

 protected:
  DECLARE_MESSAGE_MAP()
};

}  // namespace xls
