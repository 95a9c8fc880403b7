// The second and last page of the import wizard (dialog 105): the import
// area in the assignment grid, row roles in the group "Zielort", channel
// formats in the group "Kanal-Datenformat". The page edits its own copy of
// the current worksheet's assignment; the sheet hands it in at every
// activation and takes it back on Back and Finish.
#pragma once

#include <afxcmn.h>
#include <afxdlgs.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "xlsdialogdata.h"
#include "xlslastgrid.h"

namespace xls {

class ToCashDB;
class ToPropertySheet;

// What page 2 asks of the wizard sheet that owns it (the import wizard's
// sheet implements it).
class ToAssignSheet {
 public:
  // Mode 2: page 2 is about to be shown and gets its prepared assignment.
  virtual void PageTransfer(int32_t mode) = 0;
  virtual void CurrentStepStore(const ToStep2Description& step) = 0;
  virtual void DialogDataGet(ToDialogData& data) const = 0;
  virtual void ConfigFileSet(const CString& path) = 0;
  virtual void ConfigSaveRequestedSet(int32_t requested) = 0;

 protected:
  ~ToAssignSheet() = default;
};

class ToPropertyPage2 : public CPropertyPage {
 public:
  ToPropertyPage2();
  ~ToPropertyPage2() override;

  // Called by the wizard sheet.
  void SheetSet(ToAssignSheet* sheet) {
    sheetAdapter_.reset();
    sheet_ = sheet;
  }
  // The import wizard's sheet, through an adapter of its own.
  void SheetSet(ToPropertySheet* sheet);
  void CashDBSet(ToCashDB* cashDB) { cashDB_ = cashDB; }
  void AreaSet(const ToImportArea& area, int32_t transposed) {
    area_ = area;
    transposed_ = transposed;
  }
  void StepSet(const ToStep2Description& step) { step2 = step; }
  const ToStep2Description& StepGet() const { return step2; }

  // The assignment being edited (read by the sheet when storing it back).
  ToStep2Description step2;

  // The state of the controls for the grid's selection.
  void ControlsUpdate();
  // ControlsUpdate, then the row or column menu at the cursor.
  void GridRightClick();
  // The formats of step2 are valid; otherwise the message, the offending
  // channel selected and 0.
  int FormatsValidate();

  ToLastGridWnd& GridGet() { return grid_; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardBack() override;
  LRESULT OnWizardNext() override;
  BOOL OnWizardFinish() override;

  // Row roles.
  afx_msg void OnRoleName();
  afx_msg void OnRoleComment();
  afx_msg void OnRoleUnit();
  afx_msg void OnRoleData();
  afx_msg void OnRoleIgnore();
  afx_msg void OnRoleHeader();
  afx_msg void OnRoleRegText();
  afx_msg void OnRoleRegReal();
  afx_msg void OnRoleRegInt();
  afx_msg void OnRoleAuthor();
  afx_msg void OnRoleTitle();
  afx_msg void OnGoToName();
  afx_msg void OnGoToComment();
  afx_msg void OnGoToUnit();
  afx_msg void OnGoToHeader();
  afx_msg void OnHeaderSpin(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnRegTextSpin(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnRegRealSpin(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnRegIntSpin(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnHeaderNumberLeft();
  afx_msg void OnRegTextNumberLeft();
  afx_msg void OnRegRealNumberLeft();
  afx_msg void OnRegIntNumberLeft();

  // Channel formats.
  afx_msg void OnFormatNumeric();
  afx_msg void OnFormatDate();
  afx_msg void OnFormatText();
  afx_msg void OnFormatIgnore();
  afx_msg void NumericApply();
  afx_msg void DateApply();
  afx_msg void TextApply();
  afx_msg void OnCompress();
  afx_msg void OnBrowse();
  afx_msg void OnCombine();
  afx_msg void OnResetClicked();

  afx_msg void EditFocusGained();
  afx_msg void OnGridSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnGridRClick(NMHDR* pNMHDR, LRESULT* pResult);

  DECLARE_MESSAGE_MAP()

 private:
  using RowList = std::vector<int32_t>;

  // Row roles (the page's group "Zielort").
  void RoleControlsShow(const RowList& rows);
  void FormatControlsDisable(int all);
  void AllControlsDisable();
  void RoleControlsDisable();
  void RowMenuShow(const RowList& rows);
  void MenuTrack(UINT menuId, const std::vector<std::pair<UINT, bool>>& states);
  void FormatValuesClear();
  // The selected rows; false (and every control disabled) without any.
  bool SelectedRowsGet(RowList& rows);
  void RowsChanged(const RowList& rows);
  void SingleRoleSet(int role);
  void SlotRoleSet(int role);
  int* SlotNumber(int role);
  CSpinButtonCtrl& SlotSpin(int role);
  void SlotSpinDelta(int role, NMHDR* pNMHDR, LRESULT* pResult);
  void RegisterNumberLeft(int role);
  void GoToRow(int32_t row);

  // Channel formats (the page's group "Kanal-Datenformat").
  void FormatControlsShow(const RowList& channels);
  void NumericControlsShow(const RowList& channels);
  void TextControlsShow(const RowList& channels);
  void DateControlsShow(const RowList& channels);
  int CombinedChannelSelected(const RowList& channels) const;
  int AllDateChannels(const RowList& channels) const;
  void ColumnMenuShow(const RowList& channels);
  bool SelectedChannelsGet(RowList& channels);
  // The closing steps of a format change: header cells, modified flag,
  // control state and the widening of formerly ignored columns.
  void FormatsChanged(const RowList& channels, const std::vector<int>& formerlyIgnored);
  std::vector<int> IgnoredColumns(const RowList& channels) const;

  void Enable(int id, bool enable);
  void Show(int id, bool show);
  bool IsEnabled(int id) const;

  ToAssignSheet* sheet_ = nullptr;
  std::shared_ptr<ToAssignSheet> sheetAdapter_;
  ToCashDB* cashDB_ = nullptr;
  int32_t transposed_ = 0;
  ToImportArea area_;
  ToLastGridWnd grid_;
  int32_t keyHandled_ = 1;
  CString editTexts_[6];

  CSpinButtonCtrl headerSpin_;
  CSpinButtonCtrl regTextSpin_;
  CSpinButtonCtrl regRealSpin_;
  CSpinButtonCtrl regIntSpin_;
  CComboBox exponentCombo_;

  // Dialog values.
  int roleChoice_ = -1;
  int formatChoice_ = -1;
  int headerNumber_ = 1;
  int regTextNumber_ = 1;
  int regRealNumber_ = 1;
  int regIntNumber_ = 1;
  int separatorChoice_ = -1;
  CString exponentText_;
  int targetChoice_ = -1;
  CString varNameText_;
  CString fileNameText_;
  int compressCheck_ = 0;
  int combineCheck_ = 0;
};

}  // namespace xls
