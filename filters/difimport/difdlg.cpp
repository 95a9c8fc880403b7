// DIFImportDialog: the options dialog CDif with its comment-row list, and
// the reduced-loading dialog CReduc.
#include "difdlg.h"

#include <host/hostdesk.h>
#include <host/hostmsg.h>
#include <kelframe/frame.h>
#include <kelframe/helpers.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "difformat.h"
#include "difimport.h"
#include "difreduce.h"

namespace {

// Static texts without a number of their own.
constexpr int IDC_DIF_GROUP_INFO = 1101;
constexpr int IDC_DIF_GROUP_GENERAL = 1102;
constexpr int IDC_DIF_GROUP_CHANNELS = 1103;
constexpr int IDC_DIF_GROUP_TIME = 1104;
constexpr int IDC_DIF_LABEL0 = 1110;
constexpr int IDC_REDUC_GROUP = 1120;
constexpr int IDC_REDUC_LABEL_START = 1121;
constexpr int IDC_REDUC_LABEL_WIDTH = 1122;
constexpr int IDC_REDUC_HEADER = 1123;

using namespace afxdlg;

std::vector<AfxDialogItem> OptionsItems() {
  return {
      GroupBox("Informationen zum Datensatz", IDC_DIF_GROUP_INFO, 7, 7, 252, 40),
      LText("Anzahl der Kan\xE4le gesamt", IDC_DIF_LABEL0 + 0, 15, 19, 110, 8),
      LText("", IDC_DIF_VALUES, 130, 19, 40, 8),
      LText("Maximale Anzahl Werte je Kanal ", IDC_DIF_LABEL0 + 1, 15, 31, 110, 8),
      LText("", IDC_DIF_TUPLES, 130, 31, 40, 8),
      PushButton("&Reduziert", IDC_DIF_REDUCED, 190, 22, 60, 14),
      GroupBox("Allgemeine Daten", IDC_DIF_GROUP_GENERAL, 7, 52, 252, 62),
      LText("Allgemeiner Kommentar", IDC_DIF_LABEL0 + 2, 15, 65, 100, 8),
      EditText(IDC_DIF_COMMENTLIST, 130, 63, 120, 14, ES_AUTOHSCROLL),
      LText("Bezeichnung", IDC_DIF_LABEL0 + 3, 15, 81, 100, 8),
      EditText(IDC_DIF_TITLE, 130, 79, 50, 14, ES_AUTOHSCROLL),
      LText("Sachbearbeiter", IDC_DIF_LABEL0 + 4, 15, 97, 100, 8),
      EditText(IDC_DIF_AUTHOR, 130, 95, 50, 14, ES_AUTOHSCROLL),
      GroupBox("Kanalinformationen", IDC_DIF_GROUP_CHANNELS, 7, 119, 252, 62),
      LText("Kanalnamen", IDC_DIF_LABEL0 + 5, 15, 132, 100, 8),
      EditText(IDC_DIF_NAMES, 130, 130, 50, 14, ES_AUTOHSCROLL),
      LText("Kanalkommentar", IDC_DIF_LABEL0 + 6, 15, 148, 100, 8),
      EditText(IDC_DIF_COMMENTS, 130, 146, 50, 14, ES_AUTOHSCROLL),
      LText("Einheiten", IDC_DIF_LABEL0 + 7, 15, 164, 100, 8),
      EditText(IDC_DIF_UNITS, 130, 162, 50, 14, ES_AUTOHSCROLL),
      GroupBox("Zeit/Datum", IDC_DIF_GROUP_TIME, 7, 186, 252, 46),
      LText("Spalte mit Datum und/oder Zeit", IDC_DIF_LABEL0 + 8, 15, 199, 110, 8),
      EditText(IDC_DIF_DATECOLUMN, 130, 197, 50, 14, ES_AUTOHSCROLL),
      LText("Format f\xFCr Zeit/Datum", IDC_DIF_LABEL0 + 9, 15, 215, 110, 8),
      EditText(IDC_DIF_PICTURE, 130, 213, 120, 14, ES_AUTOHSCROLL),
      DefPushButton("&OK", IDOK, 7, 245, 70, 14),
      PushButton("&Abbruch", IDCANCEL, 98, 245, 70, 14),
      PushButton("&Hilfe", IDC_DIF_HELP, 189, 245, 70, 14),
  };
}

std::vector<AfxDialogItem> ReducItems() {
  std::vector<AfxDialogItem> items = {
      GroupBox("Intervall", IDC_REDUC_GROUP, 7, 7, 319, 30),
      LText("Startwert:", IDC_REDUC_LABEL_START, 15, 20, 40, 8),
      EditText(IDC_REDUC_START, 60, 18, 60, 14, ES_AUTOHSCROLL),
      LText("Breite:", IDC_REDUC_LABEL_WIDTH, 140, 20, 30, 8),
      EditText(IDC_REDUC_WIDTH, 175, 18, 60, 14, ES_AUTOHSCROLL),
      LText("KanalNr.", IDC_REDUC_HEADER, 15, 42, 40, 8),
      PushButton("&1. Wert", IDC_REDUC_COLUMN0 + 0, 60, 40, 55, 12),
      PushButton("&Minimum", IDC_REDUC_COLUMN0 + 1, 120, 40, 55, 12),
      PushButton("Ma&ximum", IDC_REDUC_COLUMN0 + 2, 180, 40, 55, 12),
      PushButton("A&rith. Mittel", IDC_REDUC_COLUMN0 + 3, 240, 40, 55, 12),
  };
  for (int r = 0; r < kReducRows; ++r) {
    const int y = 56 + r * 9;
    items.push_back(LText("", IDC_REDUC_LABEL0 + r, 15, y, 30, 8));
    for (int b = 0; b < 4; ++b) items.push_back(AutoCheckBox("", IDC_REDUC_CHECK0 + 4 * r + b, 80 + 60 * b, y, 10, 8));
  }
  items.push_back(ScrollBar(IDC_REDUC_SCROLL, 305, 54, 10, 92, SBS_VERT));
  items.push_back(DefPushButton("&OK", IDOK, 7, 150, 70, 14));
  items.push_back(PushButton("&Abbruch", IDCANCEL, 98, 150, 70, 14));
  items.push_back(PushButton("Hilfe", IDC_REDUC_HELP, 189, 150, 70, 14));
  return items;
}

AfxDialogRegistrar g_tplOptions(IDD_DIF_OPTIONS,
                                AfxDialogTemplate{"Zusatzinformationen zur DIF-Datei",
                                                  DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
                                                  0, 266, 270, OptionsItems()});
AfxDialogRegistrar g_tplReduc(IDD_DIF_REDUC,
                              AfxDialogTemplate{"Reduziertes Laden",
                                                DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0,
                                                333, 171, ReducItems()});


class CDifApp : public CWinApp {};
CDifApp theApp;

// The options dialog lives as long as the plug-in.
CDif g_dlgDif;
// The window object of the host main window, made once.
CWnd g_hostWindow;

CWnd* HostWindow() {
  const HWND h = hMsgrMainWindowGet();
  if (h == nullptr) return nullptr;
  if (g_hostWindow.m_hWnd == h) return &g_hostWindow;
  if (g_hostWindow.m_hWnd == nullptr && g_hostWindow.Attach(h)) return &g_hostWindow;
  return CWnd::FromHandle(h);
}

}  // namespace

// ---------------------------------------------------------------------------


// ---------------------------------------------------------------------------
// CReduc

BEGIN_MESSAGE_MAP(CReduc, CDialog)
ON_WM_VSCROLL()
ON_COMMAND_RANGE(IDC_REDUC_COLUMN0, IDC_REDUC_COLUMN0 + 3, OnColumnButton)
ON_BN_CLICKED(IDC_REDUC_HELP, OnHelpButton)
END_MESSAGE_MAP()

void CReduc::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_REDUC_START, m_lStart);
  DDX_Text(pDX, IDC_REDUC_WIDTH, m_lWidth);
}

BOOL CReduc::OnInitDialog() {
  CDialog::OnInitDialog();
  if (auto* bar = static_cast<CScrollBar*>(GetDlgItem(IDC_REDUC_SCROLL))) {
    bar->SetScrollRange(1, m_lChannels > 1 ? static_cast<int>(m_lChannels) : 1, FALSE);
    bar->SetScrollPos(1);
  }
  m_lTop = 1;
  // The selection covers every column of this file.
  ReducSelectionResize(m_lChannels);
  ShowLabels();
  ShowSelection();
  return TRUE;
}

void CReduc::ShowLabels() {
  for (int r = 0; r < kReducRows; ++r) {
    const LONG channel = m_lTop + r;
    CString label;
    label.Format("%3ld", static_cast<long>(channel <= m_lChannels ? channel : 0));
    SetDlgItemText(IDC_REDUC_LABEL0 + r, label);
  }
}

void CReduc::ShowSelection() {
  const std::vector<LONG>& selection = ReducSelection();
  for (int r = 0; r < kReducRows; ++r) {
    const LONG channel = m_lTop + r;
    const bool exists = channel <= m_lChannels && static_cast<size_t>(channel) <= selection.size();
    for (int b = 0; b < 4; ++b) {
      const bool set = exists && (selection[static_cast<size_t>(channel - 1)] & (1 << b)) != 0;
      CheckDlgButton(IDC_REDUC_CHECK0 + 4 * r + b, set ? BST_CHECKED : BST_UNCHECKED);
    }
  }
}

void CReduc::TakeOver() {
  std::vector<LONG>& selection = ReducSelection();
  for (int r = 0; r < kReducRows; ++r) {
    const LONG channel = m_lTop + r;
    if (channel > m_lChannels || static_cast<size_t>(channel) > selection.size()) continue;
    LONG& bits = selection[static_cast<size_t>(channel - 1)];
    for (int b = 0; b < 4; ++b) {
      if (IsDlgButtonChecked(IDC_REDUC_CHECK0 + 4 * r + b) == BST_CHECKED)
        bits |= 1 << b;
      else
        bits &= ~(1 << b);
    }
  }
}

void CReduc::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* /*pScrollBar*/) {
  TakeOver();
  switch (nSBCode) {
    case SB_LINEUP:
      if (m_lTop > 1) --m_lTop;
      break;
    case SB_LINEDOWN:
      if (m_lTop < m_lChannels) ++m_lTop;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      m_lTop = static_cast<LONG>(nPos);
      if (m_lTop < 1) m_lTop = 1;
      if (m_lTop > m_lChannels && m_lChannels >= 1) m_lTop = m_lChannels;
      break;
    default:
      break;
  }
  if (auto* bar = static_cast<CScrollBar*>(GetDlgItem(IDC_REDUC_SCROLL))) bar->SetScrollPos(static_cast<int>(m_lTop));
  ShowLabels();
  ShowSelection();
}

void CReduc::OnColumnButton(UINT nID) {
  const int b = static_cast<int>(nID) - IDC_REDUC_COLUMN0;
  if (b < 0 || b >= 4) return;
  TakeOver();
  std::vector<LONG>& selection = ReducSelection();
  for (LONG c = 0; c < m_lChannels && static_cast<size_t>(c) < selection.size(); ++c) {
    if (m_alColumnState[b] == 0)
      selection[static_cast<size_t>(c)] |= 1 << b;
    else
      selection[static_cast<size_t>(c)] &= ~(1 << b);
  }
  m_alColumnState[b] = m_alColumnState[b] == 0 ? 1 : 0;
  ShowSelection();
}

void CReduc::OnOK() {
  TakeOver();
  CDialog::OnOK();
}

void CReduc::OnHelpButton() { kelframe::DeskHelpShow("DlgDif_Reduc_Dialog"); }

// ---------------------------------------------------------------------------
// CDif

BEGIN_MESSAGE_MAP(CDif, CDialog)
ON_BN_CLICKED(IDC_DIF_REDUCED, OnReducedButton)
ON_BN_CLICKED(IDC_DIF_HELP, OnHelpButton)
END_MESSAGE_MAP()

void CDif::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_DIF_COMMENTLIST, m_strCommentList);
  DDV_MaxChars(pDX, m_strCommentList, 255);
  DDX_Text(pDX, IDC_DIF_TITLE, m_lTitle);
  DDV_MinMaxInt(pDX, m_lTitle, 0, 100000);
  DDX_Text(pDX, IDC_DIF_AUTHOR, m_lAuthor);
  DDV_MinMaxInt(pDX, m_lAuthor, 0, 100000);
  DDX_Text(pDX, IDC_DIF_NAMES, m_strNames);
  DDX_Text(pDX, IDC_DIF_COMMENTS, m_strComments);
  DDX_Text(pDX, IDC_DIF_UNITS, m_lUnits);
  DDV_MinMaxInt(pDX, m_lUnits, 0, 100000);
  DDX_Text(pDX, IDC_DIF_DATECOLUMN, m_lDateColumn);
  DDV_MinMaxInt(pDX, m_lDateColumn, 0, 100000);
  DDX_Text(pDX, IDC_DIF_PICTURE, m_strPicture);
  DDV_MaxChars(pDX, m_strPicture, 80);
}

BOOL CDif::OnInitDialog() {
  CDialog::OnInitDialog();
  CString text;
  text.Format("%6ld", static_cast<long>(m_lTuples));
  SetDlgItemText(IDC_DIF_TUPLES, text);
  text.Format("%6ld", static_cast<long>(m_lValues));
  SetDlgItemText(IDC_DIF_VALUES, text);
  if (CWnd* button = GetDlgItem(IDC_DIF_REDUCED))
    button->ShowWindow(DifLongGet("DifDoReduc") != 0 ? SW_SHOW : SW_HIDE);
  if (CWinApp* app = AfxGetApp()) app->m_pMainWnd = this;
  return TRUE;
}

void CDif::OnReducedButton() {
  m_dlgReduc.m_lTuples = m_lTuples;
  m_dlgReduc.m_lChannels = m_lValues;
  m_dlgReduc.m_pParentWnd = HostWindow();
  if (m_dlgReduc.DoModal() == IDOK && m_dlgReduc.m_lWidth > 0) m_lReducChosen = 1;
}

void CDif::OnHelpButton() { kelframe::DeskHelpShow("DlgDIFDataLoad_Dialog"); }

// ---------------------------------------------------------------------------

namespace {

struct PreScan {
  LONG tuples = 0;
  LONG values = 0;
};

// Counts the tuples (lines beginning with "BOT") up to "EOD" and the lines
// of the first tuple, from its BOT line to the first line of the next.
bool CountTuples(DifLineReader& reader, PreScan* scan) {
  std::string_view line;
  LONG firstLines = 0;
  while (reader.Next(line)) {
    if (DifBeginsWith(line, "EOD")) {
      scan->values = firstLines >= 2 ? (firstLines - 2) / 2 : 0;
      return true;
    }
    if (DifBeginsWith(line, "BOT")) ++scan->tuples;
    if (scan->tuples == 1) ++firstLines;
  }
  return false;
}

}  // namespace

LONG DifRunImportDialog(const char* path) {
  DifOptions options;  // title, author, names, comments, units, date column, cancelled: cleared
  const DifMessages msgs = DifMessages::Current();
  DifLineReader reader;
  if (!reader.Open(path)) {
    msgs.Error(kDifGroupImport, kDifMsgOpen, path != nullptr && path[0] != '\0' ? path : nullptr);
    return 1;
  }
  switch (DifReadHeader(reader, nullptr)) {
    case DifHeaderResult::NotDif:
      msgs.Error(kDifGroupImport, kDifMsgNotDif, path);
      return 1;
    case DifHeaderResult::EndOfFile:
      msgs.Error(kDifGroupImport, kDifMsgEnd, nullptr);
      return 1;
    case DifHeaderResult::Ok:
      break;
  }
  PreScan scan;
  if (!reader.Rewind() || !CountTuples(reader, &scan)) {
    msgs.Error(kDifGroupImport, kDifMsgEnd, nullptr);
    return 1;
  }
  reader.Close();

  // Running the dialog: every field preset, the earlier choice not shown.
  CDif& dlg = g_dlgDif;
  dlg.m_strCommentList = "0";
  dlg.m_strNames = "0";
  dlg.m_strComments = "0";
  dlg.m_lTitle = options.lTitleRow;
  dlg.m_lAuthor = options.lAuthorRow;
  dlg.m_lUnits = options.lUnitsRow;
  dlg.m_lDateColumn = options.lDateColumn;
  dlg.m_strPicture = "dd.mm.yyyy hh:nn:ss";
  dlg.m_lTuples = scan.tuples;
  dlg.m_lValues = scan.values;
  dlg.m_lReducChosen = 0;
  g_difReduced.lReduced = 0;
  CWnd* host = HostWindow();
  if (CWinApp* app = AfxGetApp()) app->m_pMainWnd = host;
  dlg.m_pParentWnd = host;
  const INT_PTR result = dlg.DoModal();
  if (CWinApp* app = AfxGetApp()) app->m_pMainWnd = nullptr;

  if (result != IDOK) {
    DifLongSet("NoDifDialog", 1);
    return 1;
  }
  const std::vector<LONG> rows = DifParseCommentList(dlg.m_strCommentList);
  options.lNumCommentRows = static_cast<LONG>(rows.size());
  for (size_t k = 0; k < rows.size(); ++k) options.alCommentRows[k] = rows[k];
  options.lTitleRow = dlg.m_lTitle;
  options.lAuthorRow = dlg.m_lAuthor;
  options.lNamesRow = std::strtol(dlg.m_strNames, nullptr, 10);
  options.lCommentsRow = std::strtol(dlg.m_strComments, nullptr, 10);
  options.lDateColumn = dlg.m_lDateColumn;
  options.lUnitsRow = dlg.m_lUnits;
  KelStrCopy(options.szPicture, dlg.m_strPicture.Left(kDifPictureLen));
  if (dlg.m_lReducChosen != 0) {
    g_difReduced.lReduced = 1;
    g_difReduced.lStart = dlg.m_dlgReduc.m_lStart != 0 ? dlg.m_dlgReduc.m_lStart : 1;
    g_difReduced.lWidth = dlg.m_dlgReduc.m_lWidth != 0 ? dlg.m_dlgReduc.m_lWidth : 1;
    g_difReduced.lEnd = scan.tuples;
  }

  DifLongSet("NoDifDialog", 0);
  for (int k = 0; k < kDifCommentRows; ++k) DifLongSet("DifAllCome", options.alCommentRows[k], k + 1);
  DifLongSet("DifIdentify", options.lTitleRow);
  DifLongSet("DifAuthor", options.lAuthorRow);
  DifLongSet("DifChanelN", options.lNamesRow);
  DifLongSet("DifChanelC", options.lCommentsRow);
  DifLongSet("DifColumnTD", options.lDateColumn);
  kelframe::KelExplVariableSet(kDifOwnFile, "DifTDFormat", 0, 0, options.szPicture);
  DifLongSet("DifUnits", options.lUnitsRow);
  return 0;
}
