// The export wizard's pages: 1 the files, the channel sheet and the
// channels; 2 the channel properties; 3 the data-set sheet and the
// data-set properties. Each copies its description out of the sheet's
// dialog data when it is shown and gives it back, marking the sheet
// modified, when the user changed something.
#pragma once

#include <xlsexpgrids.h>

#include <afxdlgs.h>

namespace xls {

class ToExpPropertySheet;

// The key handling of the pages' sheet-name edits: the first Enter or
// Escape after the field got the focus leaves it (as Tab) instead of
// finishing or cancelling the wizard, and Escape restores the text the
// field had when it got the focus.
class ToSheetNameKeys {
 public:
  explicit ToSheetNameKeys(int editId) : m_editId(editId) {}
  // The edit got the focus.
  void Focus(CWnd& page);
  // Rewrites the message before the page's base handling.
  void Translate(CWnd& page, MSG* msg);

 private:
  int m_editId;
  int32_t m_armed = 1;
  CString m_textOnFocus;
};

class ToExpPropertyPage1 : public CPropertyPage {
  DECLARE_DYNCREATE(ToExpPropertyPage1)

 public:
  ToExpPropertyPage1();
  ~ToExpPropertyPage1() override;

  // 1: from the sheet to the controls; 0: back to the sheet. Always 1.
  int32_t DataTransfer(int32_t toControls);
  // Loads a configuration file into the variables and the wizard: 1, or 0
  // when it could not be loaded.
  int32_t ConfigurationApply(const CString& path);

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  BOOL OnWizardFinish() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;

  afx_msg void ExcelFileBrowse();
  afx_msg void ConfigFileBrowse();
  afx_msg void SelectAllClicked();
  afx_msg void SelectNoneClicked();
  afx_msg void OnlyConfigurationClicked();
  afx_msg void SheetEditFocus();

 private:
  ToExpPropertySheet* Sheet() const;
  // Opens the path for writing (creating it when missing, removing it
  // again then); tells the user and answers false when it cannot.
  bool FileWritableCheck(const CString& path);

  BYTE m_overwriteDeclined = 0;
  ToGridExportChannels m_grid;
  ToExpStep1Description m_step1;
  CString m_excelFile;
  CString m_configFile;
  CString m_channelSheet;
  int m_save = 0;
  int m_exportChoice = 1;
  ToSheetNameKeys m_keys;

  DECLARE_MESSAGE_MAP()
};

class ToExpPropertyPage2 : public CPropertyPage {
  DECLARE_DYNCREATE(ToExpPropertyPage2)

 public:
  ToExpPropertyPage2();
  ~ToExpPropertyPage2() override;

  int32_t DataTransfer(int32_t toControls);

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardBack() override;
  LRESULT OnWizardNext() override;
  BOOL OnWizardFinish() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;

  afx_msg void SelectImportantClicked();
  afx_msg void SelectAllClicked();
  afx_msg void SelectNoneClicked();

 private:
  ToExpPropertySheet* Sheet() const;

  ToGridExportChnProps m_grid;
  ToExpStep2Description m_step2;

  DECLARE_MESSAGE_MAP()
};

class ToExpPropertyPage3 : public CPropertyPage {
  DECLARE_DYNCREATE(ToExpPropertyPage3)

 public:
  ToExpPropertyPage3();
  ~ToExpPropertyPage3() override;

  int32_t DataTransfer(int32_t toControls);

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardBack() override;
  BOOL OnWizardFinish() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;

  afx_msg void GeneralAllClicked();
  afx_msg void GeneralNoneClicked();
  afx_msg void CommentsAllClicked();
  afx_msg void CommentsExistingClicked();
  afx_msg void CommentsNoneClicked();
  afx_msg void SheetEditFocus();

 private:
  ToExpPropertySheet* Sheet() const;

  CString m_dspSheet;
  ToGridExportDSPCommon m_commonGrid;
  ToGridExportDSPComments m_commentsGrid;
  ToExpStep3Description m_step3;
  ToSheetNameKeys m_keys;

  DECLARE_MESSAGE_MAP()
};

// The property-sheet help request of a page: the page's help context.
bool PageHelpRequest(CWnd& page, UINT message, LPARAM lParam, LONG context);

}  // namespace xls
