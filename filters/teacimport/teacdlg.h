// The channel selection dialog of the TEAC filter: the series with check
// images, and the reduction: on or off, its type, and three of start, end,
// number and length, the fourth derived from them.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#include "teacheader.h"
#include "teacload.h"

// Application object of the plug-in; no behaviour of its own.
class ToDataFile : public CWinApp {};

constexpr UINT IDD_TEAC_SELECT = 101;
constexpr UINT IDI_TEAC_UNSELECTED = 103;
constexpr UINT IDI_TEAC_SELECTED = 104;
constexpr int IDC_TEAC_ALL = 1000;
constexpr int IDC_TEAC_NONE = 1001;
constexpr int IDC_TEAC_HELP = 1002;
constexpr int IDC_TEAC_LIST = 1003;
constexpr int IDC_TEAC_REDUCE = 1004;
constexpr int IDC_TEAC_TYPE = 1005;
constexpr int IDC_TEAC_MODE = 1006;
constexpr int IDC_TEAC_START_SPIN = 1016;
constexpr int IDC_TEAC_START = 1017;
constexpr int IDC_TEAC_NUMBER_SPIN = 1018;
constexpr int IDC_TEAC_NUMBER = 1019;
constexpr int IDC_TEAC_END = 1021;
constexpr int IDC_TEAC_END_SPIN = 1022;
constexpr int IDC_TEAC_LENGTH = 1023;
constexpr int IDC_TEAC_LENGTH_SPIN = 1024;
constexpr int IDC_TEAC_LIST_LABEL = 105;
constexpr int IDC_TEAC_LENGTH_LABEL = 107;
constexpr int IDC_TEAC_END_LABEL = 108;
constexpr int IDC_TEAC_NUMBER_LABEL = 109;
constexpr int IDC_TEAC_START_LABEL = 110;
constexpr int IDC_TEAC_MODE_LABEL = 111;
constexpr int IDC_TEAC_TYPE_LABEL = 112;
constexpr int IDC_TEAC_GROUP = 113;
constexpr int IDC_TEAC_NUMBER_UNIT = 114;
constexpr int IDC_TEAC_LENGTH_UNIT = 115;

// The derived quantity of the reduction (the record's mode).
enum TeacDerived : LONG { eTeacDeriveEnd = 0, eTeacDeriveNumber = 1, eTeacDeriveLength = 2 };

class CUserDialog : public CDialog {
 public:
  // Texts come from the message module (language and handle) given here.
  CUserDialog(WORD language, LONG hMessages) : CDialog(IDD_TEAC_SELECT, nullptr), m_language(language), m_hMessages(hMessages) {}

  // Edits the selected flags of the header and the reduction record in
  // place; 1 confirmed, 2 cancelled.
  INT_PTR Run(TeacReduce* reduce, TeacHeader* header);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnSelectAll();
  afx_msg void OnSelectNone();
  afx_msg void OnHelpButton();
  afx_msg void OnClickList(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnReduceCheck();
  afx_msg void OnTypeSelected();
  afx_msg void OnModeSelected();
  afx_msg void OnChangeStart();
  afx_msg void OnChangeEnd();
  afx_msg void OnChangeNumber();
  afx_msg void OnChangeLength();
  DECLARE_MESSAGE_MAP()

 private:
  CString Text(LONG message, LONG field = -1) const;
  LONG SampleCount() const;
  void SetRowImage(int row);
  void EnableReductionControls();
  void ApplyMode();
  LONG ReadNumber(int id) const;
  void RecomputeDerived();
  void RecomputeEnd();
  void RecomputeNumber();
  void RecomputeLength();

  WORD m_language;
  LONG m_hMessages;
  TeacReduce* m_pReduce = nullptr;
  TeacHeader* m_pHeader = nullptr;
  bool m_fReady = false;  // the handlers of text changes act after the initialisation
  CListCtrl m_list;
  CButton m_reduce;
  CComboBox m_type;
  CComboBox m_mode;
  CSpinButtonCtrl m_spinStart;
  CSpinButtonCtrl m_spinEnd;
  CSpinButtonCtrl m_spinNumber;
  CSpinButtonCtrl m_spinLength;
  CImageList m_images;
};
