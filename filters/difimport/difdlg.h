// The options dialog of the DIF filter (CDif, template 102) and its
// reduced-loading dialog (CReduc, template 104).
#pragma once

#include <afxwin.h>

#include <vector>

constexpr UINT IDD_DIF_OPTIONS = 102;
constexpr UINT IDD_DIF_REDUC = 104;

// CDif
constexpr int IDC_DIF_TITLE = 1001;
constexpr int IDC_DIF_AUTHOR = 1002;
constexpr int IDC_DIF_NAMES = 1003;
constexpr int IDC_DIF_COMMENTS = 1004;
constexpr int IDC_DIF_DATECOLUMN = 1005;
constexpr int IDC_DIF_PICTURE = 1006;
constexpr int IDC_DIF_COMMENTLIST = 1007;
constexpr int IDC_DIF_UNITS = 1008;
constexpr int IDC_DIF_VALUES = 1016;  // values per tuple
constexpr int IDC_DIF_TUPLES = 1017;
constexpr int IDC_DIF_REDUCED = 1018;
constexpr int IDC_DIF_HELP = 9;

// CReduc
constexpr int IDC_REDUC_START = 1000;
constexpr int IDC_REDUC_WIDTH = 1019;
constexpr int IDC_REDUC_SCROLL = 1020;
constexpr int IDC_REDUC_CHECK0 = 1021;  // row r, bit b: 1021 + 4 r + b
constexpr int IDC_REDUC_LABEL0 = 1069;  // row labels 1069 .. 1078
constexpr int IDC_REDUC_COLUMN0 = 1080;  // column buttons 1080 .. 1083
constexpr int IDC_REDUC_HELP = 1084;
constexpr int kReducRows = 10;

class CReduc : public CDialog {
 public:
  CReduc() : CDialog(IDD_DIF_REDUC, nullptr) {}

  int m_lStart = 0;
  int m_lWidth = 0;
  LONG m_lChannels = 0;
  LONG m_lTuples = 0;
  LONG m_lTop = 1;
  LONG m_alColumnState[4] = {};

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnColumnButton(UINT nID);
  afx_msg void OnHelpButton();
  DECLARE_MESSAGE_MAP()

 private:
  void ShowSelection();
  void TakeOver();
  void ShowLabels();
};

class CDif : public CDialog {
 public:
  CDif() : CDialog(IDD_DIF_OPTIONS, nullptr) {}

  CString m_strCommentList;
  int m_lTitle = 0;
  int m_lAuthor = 0;
  CString m_strNames;
  CString m_strComments;
  int m_lUnits = 0;
  int m_lDateColumn = 0;
  CString m_strPicture;
  LONG m_lTuples = 0;
  LONG m_lValues = 0;
  CReduc m_dlgReduc;
  LONG m_lReducChosen = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnReducedButton();
  afx_msg void OnHelpButton();
  DECLARE_MESSAGE_MAP()
};
