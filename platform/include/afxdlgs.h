// The common dialogs part of the class library: property sheets and pages
// (wizards) and the file dialog, implemented headless by libwinmfc. A sheet
// run modally takes the next queued dialog script as a dialog does
// (winplat/dialogscript.h); a file dialog takes the next queued file answer
// (winplat/modalanswers.h). A Windows build uses the real class library.
#pragma once

#include <afxwin.h>

#include <string>
#include <vector>

// The invalid-argument error of the class library's collections.
class AFX_API CInvalidArgException : public CException {
 public:
  CInvalidArgException() : CException(TRUE) {}
};

// ---------------------------------------------------------------------------
// Property sheets and pages

// Flags of the sheet header (PROPSHEETHEADER::dwFlags)
#define PSH_DEFAULT 0x00000000
#define PSH_PROPTITLE 0x00000001
#define PSH_USEHICON 0x00000002
#define PSH_PROPSHEETPAGE 0x00000008
#define PSH_WIZARD 0x00000020
#define PSH_USEPSTARTPAGE 0x00000040
#define PSH_NOAPPLYNOW 0x00000080
#define PSH_USECALLBACK 0x00000100
#define PSH_HASHELP 0x00000200
#define PSH_MODELESS 0x00000400

// Flags of a page (PROPSHEETPAGE::dwFlags)
#define PSP_DEFAULT 0x00000000
#define PSP_DLGINDIRECT 0x00000001
#define PSP_USEHICON 0x00000002
#define PSP_USETITLE 0x00000008
#define PSP_RTLREADING 0x00000010
#define PSP_HASHELP 0x00000020

// SetWizardButtons
#define PSWIZB_BACK 0x00000001
#define PSWIZB_NEXT 0x00000002
#define PSWIZB_FINISH 0x00000004
#define PSWIZB_DISABLEDFINISH 0x00000008

// PressButton
#define PSBTN_BACK 0
#define PSBTN_NEXT 1
#define PSBTN_FINISH 2
#define PSBTN_OK 3
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5
#define PSBTN_HELP 6

// Notifications of the sheet to a page (WM_NOTIFY, NMHDR::code)
#define PSN_FIRST (0U - 200U)
#define PSN_SETACTIVE (PSN_FIRST - 0)
#define PSN_KILLACTIVE (PSN_FIRST - 1)
#define PSN_APPLY (PSN_FIRST - 2)
#define PSN_RESET (PSN_FIRST - 3)
#define PSN_HELP (PSN_FIRST - 5)
#define PSN_WIZBACK (PSN_FIRST - 6)
#define PSN_WIZNEXT (PSN_FIRST - 7)
#define PSN_WIZFINISH (PSN_FIRST - 8)
#define PSN_QUERYCANCEL (PSN_FIRST - 9)

// The buttons of a sheet (child windows of the sheet with these ids)
#define ID_APPLY_NOW 0x3021
#define ID_WIZBACK 0x3023
#define ID_WIZNEXT 0x3024
#define ID_WIZFINISH 0x3025

typedef struct _PROPSHEETPAGEA {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  UINT_PTR pszTemplate;  // the template number
  LPCSTR pszTitle;
  LPARAM lParam;
} PROPSHEETPAGEA, *LPPROPSHEETPAGEA;
typedef PROPSHEETPAGEA PROPSHEETPAGE;

typedef struct _PROPSHEETHEADERA {
  DWORD dwSize;
  DWORD dwFlags;
  HWND hwndParent;
  HINSTANCE hInstance;
  LPCSTR pszCaption;
  UINT nPages;
  UINT nStartPage;
} PROPSHEETHEADERA, *LPPROPSHEETHEADERA;
typedef PROPSHEETHEADERA PROPSHEETHEADER;

class CPropertySheet;

// A page: a dialog over a registered template, created as a child of the
// sheet's window the first time it becomes active (OnInitDialog runs then)
// and hidden while another page is active. Its controls notify the page;
// GetParent() is the sheet.
class AFX_API CPropertyPage : public CDialog {
 public:
  CPropertyPage();
  AFX_MODULE_LOCAL explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0, DWORD dwSize = sizeof(PROPSHEETPAGE))
      : CPropertyPage(nIDTemplate, nIDCaption, dwSize, AfxModuleAddress()) {}
  CPropertyPage(UINT nIDTemplate, UINT nIDCaption, DWORD dwSize, const void* moduleAddress);
  ~CPropertyPage() override;

  // The page's header: dwFlags (PSP_HASHELP: the sheet's help button is
  // enabled while this page is active), pszTemplate, pszTitle.
  PROPSHEETPAGE m_psp;

  // A page is not run modally by itself: -1.
  INT_PTR DoModal() override;

  // The sheet activates the page: the first time the template's controls
  // were just created (OnInitDialog), later the members are moved into the
  // controls first (UpdateData(FALSE)). TRUE shows the page; FALSE refuses
  // and the sheet stays where it was.
  virtual BOOL OnSetActive();
  // The page is left (Next, Back, another page, OK): UpdateData(TRUE);
  // FALSE keeps the page (a validation notice was shown).
  virtual BOOL OnKillActive();
  // Back / Next: -1 stays, 0 goes to the previous / next page, any other
  // value is the template number of the page to go to.
  virtual LRESULT OnWizardBack();
  virtual LRESULT OnWizardNext();
  // Finish: FALSE keeps the wizard open; TRUE (the default) ends it with
  // ID_WIZFINISH.
  virtual BOOL OnWizardFinish();
  // Cancel: FALSE keeps the sheet open; TRUE (the default) lets it close.
  virtual BOOL OnQueryCancel();
  // The sheet closed with OK / Apply: OnApply calls OnOK and answers TRUE.
  virtual BOOL OnApply();
  // The sheet was cancelled: OnReset calls OnCancel (nothing by default,
  // unlike a dialog's OnCancel a page's does not end anything).
  virtual void OnReset();
  void OnOK() override;
  void OnCancel() override;

  // Marks the page as changed (the sheet's Apply button); recorded only.
  void SetModified(BOOL bChanged = TRUE);
  BOOL IsModified() const { return m_bModified; }
  // Sheet: the keys of the sheet's dialog navigation (Tab, Enter, Escape)
  // are handled by the sheet's PreTranslateMessage, so the page's answers
  // FALSE and lets the message go on to its sheet.
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // Delivers PSN_* notifications of the sheet to the virtual functions
  // above (after the message map had its chance).
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  // The sheet this page was added to (or null).
  CPropertySheet* m_pSheet = nullptr;
  BOOL m_bFirstSetActive = TRUE;

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  friend struct AfxSheetAccess;
  BOOL m_bModified = FALSE;
  std::string m_title;
};

// A property sheet; with PSH_WIZARD in m_psh.dwFlags (SetWizardMode) a
// wizard with the buttons Back (ID_WIZBACK 0x3023), Next (ID_WIZNEXT 0x3024),
// Finish (ID_WIZFINISH 0x3025, hidden at first and at Next's place), Cancel
// (IDCANCEL) and Help (IDHELP, shown with PSH_HASHELP, enabled while the
// active page has PSP_HASHELP). Without PSH_WIZARD: OK, Cancel, Apply Now
// and Help. The buttons are child windows of the sheet: GetDlgItem finds
// them, and they may be moved, shown, hidden, enabled and retexted.
//
// Geometry in dialog units: the pages sit at (7, 7) in a sheet as large as
// the largest page plus 7 on the left and right; below it a row of 50 x 14
// buttons, 7 from the bottom, laid out from the right edge 7 in: Help,
// 4 apart Cancel, 4 apart Next (Finish on it), Back touching Next.
class AFX_API CPropertySheet : public CWnd {
 public:
  CPropertySheet();
  AFX_MODULE_LOCAL explicit CPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0)
      : CPropertySheet(nIDCaption, pParentWnd, iSelectPage, AfxModuleAddress()) {}
  AFX_MODULE_LOCAL explicit CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0)
      : CPropertySheet(pszCaption, pParentWnd, iSelectPage, AfxModuleAddress()) {}
  CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage, const void* moduleAddress);
  CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage, const void* moduleAddress);
  ~CPropertySheet() override;

  // dwFlags (PSH_WIZARD, PSH_HASHELP, ...), nStartPage, pszCaption.
  PROPSHEETHEADER m_psh;
  CWnd* m_pParentWnd;

  void AddPage(CPropertyPage* pPage);
  void RemovePage(CPropertyPage* pPage);
  void RemovePage(int nPage);
  int GetPageCount() const;
  // The page at nPage; an index outside the list throws a
  // CInvalidArgException* (the collection's invalid-argument error).
  CPropertyPage* GetPage(int nPage) const;
  int GetPageIndex(CPropertyPage* pPage);
  CPropertyPage* GetActivePage() const;
  int GetActiveIndex() const;
  // Activates the page (its OnSetActive; the old page's OnKillActive first
  // when the sheet is open). Before DoModal: the start page.
  BOOL SetActivePage(int nPage);
  BOOL SetActivePage(CPropertyPage* pPage);
  void SetTitle(LPCTSTR lpszText, UINT nStyle = 0);
  void SetWizardMode();
  BOOL IsWizard() const;
  // PSWIZB_BACK enables Back; PSWIZB_FINISH shows Finish enabled in place of
  // Next, PSWIZB_DISABLEDFINISH shows it disabled; else Next is shown,
  // enabled with PSWIZB_NEXT.
  void SetWizardButtons(DWORD dwFlags);
  void SetFinishText(LPCTSTR lpszText);
  // As if the user clicked the button (PSBTN_*).
  BOOL PressButton(int nButton);
  // The Cancel button reads "Close" (recorded as its text).
  void CancelToClose();

  // Builds the sheet window and its buttons, runs OnInitDialog (which
  // activates the start page), then the next queued dialog script; the
  // result: ID_WIZFINISH after Finish, IDOK after OK, IDCANCEL after
  // Cancel, or the EndDialog value; -1 when a page has no template.
  virtual INT_PTR DoModal();
  // Activates the start page. Overrides call it first, then arrange the
  // buttons; its result is TRUE.
  virtual BOOL OnInitDialog();
  void EndDialog(int nEndID);
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // The buttons: Back, Next, Finish, Cancel, Help, OK, Apply (after the
  // message map had its chance).
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void MapDialogRect(LPRECT lpRect) const;

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  friend class CPropertyPage;
  friend struct AfxSheetAccess;  // the sheet's implementation
  std::vector<CPropertyPage*> m_pages;
  int m_active = -1;
  std::string m_caption;
};

// ---------------------------------------------------------------------------
// The file dialog

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_SHOWHELP 0x00000010
#define OFN_ENABLEHOOK 0x00000020
#define OFN_NOVALIDATE 0x00000100
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_EXTENSIONDIFFERENT 0x00000400
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_NOTESTFILECREATE 0x00010000
#define OFN_EXPLORER 0x00080000
#define OFN_NODEREFERENCELINKS 0x00100000
#define OFN_ENABLESIZING 0x00800000

typedef struct tagOFNA {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCSTR lpstrFilter;  // pairs of texts, each ended by a zero, the list by two
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPSTR lpstrFile;  // the chosen path after IDOK
  DWORD nMaxFile;
  LPSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCSTR lpstrDefExt;
  LPARAM lCustData;
} OPENFILENAMEA, *LPOPENFILENAMEA;
typedef OPENFILENAMEA OPENFILENAME;

// An open or save dialog. DoModal takes the next queued answer (a path or
// cancel; without one it is cancelled) and records the dialog (open or
// save, title, initial folder, proposed name, default extension, filter,
// flags, answers). With OFN_FILEMUSTEXIST a path that does not exist, and
// with OFN_PATHMUSTEXIST one whose folder does not exist, is refused as the
// Windows dialog does: recorded, and the dialog takes the next answer. A
// chosen name without an extension gets the default extension (when that
// is a plain extension such as "STP").
class AFX_API CFileDialog : public CDialog {
 public:
  CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
              DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
              CWnd* pParentWnd = nullptr, DWORD dwSize = 0, BOOL bVistaStyle = TRUE);
  ~CFileDialog() override;

  // lpstrInitialDir, lpstrTitle and Flags may be changed before DoModal.
  OPENFILENAME m_ofn;

  // IDOK with the chosen path, or IDCANCEL.
  INT_PTR DoModal() override;
  // The chosen path, its file name, the name's extension (without the dot)
  // and the name without its extension.
  CString GetPathName() const;
  CString GetFileName() const;
  CString GetFileExt() const;
  CString GetFileTitle() const;
  BOOL GetReadOnlyPref() const;

 private:
  BOOL m_bOpenFileDialog;
  std::string m_defExt;
  std::string m_filterText;  // as given, with '|'
  std::string m_filter;      // with zeros, for m_ofn.lpstrFilter
  std::string m_fileBuffer;
  std::string m_path;
};
