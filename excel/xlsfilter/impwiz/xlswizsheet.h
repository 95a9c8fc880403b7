// The two-page import wizard ("Excel-Import-Assistent - Schritt 1 von 2"
// and "... 2 von 2", dialogs 104 and 105). It owns both pages, a working
// copy of the import dialog data, the workbook reader page 1 uses and a
// holder of the process-wide workbook cache; it moves the dialog data
// between the pages whenever one becomes active, lays out the wizard
// buttons and tells at the end whether a configuration file is to be
// saved.
//
// The launcher: construct it with the host main window as parent,
// VariablesRead of the process-wide dialog data, DialogDataSet, DoModal;
// on the Finish command (ID_WIZFINISH) DialogDataGet, VariablesWrite and
// ConfigSaveRequestedGet.
#pragma once

#include "biffreader.h"
#include "xlscache.h"
#include "xlsdialogdata.h"
#include "xlspage1.h"
#include "xlspage2.h"

#include <afxdlgs.h>

#include <cstdint>

namespace xls {

class ToPropertySheet : public CPropertySheet {
 public:
  // Throws the cache holder's text when the workbook cache cannot be set up.
  explicit ToPropertySheet(CWnd* parent);
  ~ToPropertySheet() override;

  // With two pages: the data is copied in, page 1 gets its step 1, page 2
  // the current assignment. The access is not used.
  void DialogDataSet(const ToDialogData& data, const ToKelVarShell& access);
  void DialogDataGet(ToDialogData& data) const;
  int32_t ConfigSaveRequestedGet() const { return configSaveRequested_; }
  void ConfigSaveRequestedSet(int32_t requested) { configSaveRequested_ = requested; }
  void CurrentStepStore(const ToStep2Description& step) { data_.CurrentStepStore(step); }
  void ConfigFileSet(const CString& path) { data_.ConfigFileSet(path); }
  // The assignment of another worksheet tab becomes current.
  void CurrentStepSet(int32_t index) { data_.CurrentStepSet(index); }
  // The current assignment moves to the tab: the one read from the
  // variables belongs to the sheet shown at the start.
  void CurrentStepMove(int32_t index);
  // Mode 1: page 1 is shown (page 2's edits are kept); mode 2: page 2 is
  // about to be shown (its assignment is prepared for page 1's choice).
  void PageTransfer(int32_t mode);
  void NextFinishShow();
  void NextFinishEnable(BOOL enable);

  ToPropertyPage1& Page1() { return page1_; }
  ToPropertyPage2& Page2() { return page2_; }
  const ToDialogData& Data() const { return data_; }

  // (0, 0, 60, 14) in dialog units; page 1 turns it into pixels at its
  // first activation: right and bottom are the buttons' width and height.
  RECT buttonSize;
  ToBIFFReader reader;
  ToCashDBSingleton cashHolder;

 protected:
  BOOL OnInitDialog() override;
  afx_msg int OnCreate(LPCREATESTRUCT createStruct);
  DECLARE_MESSAGE_MAP()

 private:
  ToPropertyPage1 page1_;
  ToPropertyPage2 page2_;
  int32_t configSaveRequested_ = 0;
  ToDialogData data_;
  CWnd* parentWnd_ = nullptr;
  CWnd* previousMainWnd_ = nullptr;
  bool mainWndSet_ = false;
};

}  // namespace xls
