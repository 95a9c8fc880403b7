// The first page of the import wizard (dialog 104): the workbook, read
// into the workbook cache and shown sheet by sheet as tabs of a preview,
// an optional configuration file applied to the wizard's data, the sheet,
// the import begin cell (typed, or a double click into the preview), the
// orientation and whether the configuration is saved at the end.
#pragma once

#include "xlsdialogdata.h"

#include <afxcmn.h>
#include <afxdlgs.h>
#include <gxall.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace xls {

class ToCashDB;
class ToGridWnd;
class ToPropertySheet;

// Controls of dialog 104.
enum : int {
  kIdcWorkbookPath = 1400,
  kIdcWorkbookBrowse = 1801,
  kIdcConfigPath = 1050,
  kIdcConfigBrowse = 1404,
  kIdcConfigSave = 1402,
  kIdcBeginCell = 1009,
  kIdcSheetChoice = 1010,
  kIdcTranspose = 1051,
  kIdcTabGrid = 1019,
  kIdcProgress = 110,
};
constexpr UINT kIddImportPage1 = 104;

class ToPropertyPage1 : public CPropertyPage {
 public:
  ToPropertyPage1();
  ~ToPropertyPage1() override;

  void SheetSet(ToPropertySheet* sheet) { sheet_ = sheet; }
  void CashDBSet(ToCashDB* cache) { cashDB_ = cache; }
  void StepSet(const ToStep1Description& step) { step1 = step; }
  const ToStep1Description& StepGet() const { return step1; }
  int32_t ChangedGet() const { return changed_; }

  // 1 when the workbook was read and its tabs were built.
  int32_t WorkbookOpen(const CString& path);
  void SheetChanged(int32_t index);
  LRESULT OnBeginCellSet(int32_t row, int32_t column);
  int32_t PageValidate();
  int32_t ConfigurationAccept(const CString& path);
  void ConfigurationChoose(const CString& path);
  void ConfigurationApply(int32_t sheet);
  void WizardButtonsUpdate();

  // The preview: one grid per sheet, in tab order.
  CGXTabWnd& TabWndGet() { return tabWnd_; }
  int32_t GridCountGet() const { return static_cast<int32_t>(grids_.size()); }
  ToGridWnd* GridGet(int32_t index) const;

  // The settings of the page (exchanged with its controls).
  ToStep1Description step1;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  BOOL OnWizardFinish() override;

  afx_msg void OnBrowseWorkbook();
  afx_msg void OnBrowseConfiguration();
  afx_msg void OnSheetSelChange();
  afx_msg void OnBeginCellKillFocus();
  afx_msg void OnBeginCellSetFocus();
  afx_msg LRESULT OnBeginCellSetMessage(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSheetSwitch(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnTabMessage(WPARAM wParam, LPARAM lParam);
  afx_msg void OnShowWindow(BOOL show, UINT status);
  DECLARE_MESSAGE_MAP()

 private:
  void SheetTabAdd(int32_t index, const CString& name, int32_t rows, int32_t columns);
  void FirstActivation();
  void ProgressCreate();
  void SourceControlsEnable(BOOL enable);
  void BeginCellShow();
  void SnapshotsTake();
  void TabsRemove(int32_t count);
  void TabShow(int32_t index);
  void TabFontsSet();
  void SheetShown(int32_t index);
  void WorkbookMessage(UINT id);
  // The begin cell of edit 1009 lies in the current sheet: its row and
  // column.
  bool BeginCellCheck(int32_t& row, int32_t& column);
  void BeginCellMessage();
  int32_t CurrentTabGet();
  CString TabLabelGet(int32_t index);

  CProgressCtrl progress_;
  std::vector<std::unique_ptr<ToGridWnd>> grids_;
  int32_t changed_ = 0;
  CGXTabWnd tabWnd_;
  int32_t firstActivation_ = 1;
  int32_t transposeAtActivation_ = 0;
  CString sheetAtActivation_;
  CString beginCellAtActivation_;
  ToCashDB* cashDB_ = nullptr;
  BYTE keyHandled_ = 0;
  CString beginCellOnFocus_;
  BYTE configPending_ = 0;
  int32_t configSheet_ = 0;
  ToPropertySheet* sheet_ = nullptr;
};

// The last sheet index SheetChanged handled; set back when a wizard run
// starts and when a workbook is opened.
void LastSheetIndexReset();

}  // namespace xls
