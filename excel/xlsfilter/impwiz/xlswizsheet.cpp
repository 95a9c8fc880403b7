// The import wizard sheet.
#include "xlswizsheet.h"

#include "xlsimpwizres.h"
#include "xlsstrings.h"

namespace xls {

namespace {

// The wizard's buttons from the right edge of the client area to the
// left, with their texts and the gap to their right.
struct ButtonPlace {
  int id;
  UINT text;
  int gap;
};
constexpr ButtonPlace kButtons[] = {
    {IDHELP, kIdsButtonHelp, 15},     {IDCANCEL, kIdsButtonCancel, 15}, {ID_WIZFINISH, kIdsButtonFinish, 15},
    {ID_WIZNEXT, kIdsButtonNext, 15}, {ID_WIZBACK, kIdsButtonBack, 0},
};

}  // namespace

ToPropertySheet::ToPropertySheet(CWnd* parent)
    : CPropertySheet(ResourceString(kIdsSheetCaption), parent), buttonSize{0, 0, 60, 14}, parentWnd_(parent) {
  // A new run starts on no sheet of its own.
  LastSheetIndexReset();
  m_psh.dwFlags |= PSH_HASHELP;
  // Both pages are members of the sheet, so the pointers AddPage keeps stay valid as long as the
  // sheet itself.
  page1_.SheetSet(this);
  AddPage(&page1_);
  page2_.SheetSet(this);
  AddPage(&page2_);
  SetWizardMode();
}

// The application's main window is given back: the parent's wrapper may
// not outlive the run.
ToPropertySheet::~ToPropertySheet() {
  CWinApp* app = AfxGetApp();
  // The main window is put back while it is still the one OnCreate installed; one that other code
  // has set meanwhile is kept.
  if (mainWndSet_ && app != nullptr && app->m_pMainWnd == parentWnd_) app->m_pMainWnd = previousMainWnd_;
}

BEGIN_MESSAGE_MAP(ToPropertySheet, CPropertySheet)
ON_WM_CREATE()
END_MESSAGE_MAP()

// The wizard's owner is the main window of the plug-in's application while
// it runs.
int ToPropertySheet::OnCreate(LPCREATESTRUCT createStruct) {
  if (CWinApp* app = AfxGetApp()) {
    previousMainWnd_ = app->m_pMainWnd;
    mainWndSet_ = true;
    app->m_pMainWnd = parentWnd_;
  }
  return CPropertySheet::OnCreate(createStruct) == -1 ? -1 : 0;
}

BOOL ToPropertySheet::OnInitDialog() {
  const BOOL result = CPropertySheet::OnInitDialog();
  CRect client;
  GetClientRect(&client);
  int x = client.right;
  // Each button is placed against the left edge of the one before. With a client width of 500 and
  // a button width of 60, Help spans 425 to 485, Cancel 350 to 410, Finish 275 to 335, Next 200 to
  // 260 and Back 140 to 200, touching Next because its gap is 0.
  for (const ButtonPlace& b : kButtons) {
    CWnd* button = GetDlgItem(b.id);
    // A missing button leaves x alone, so the next one takes its place.
    if (button == nullptr) continue;
    CRect r;
    button->GetWindowRect(&r);
    ScreenToClient(&r);
    r.right = x - b.gap;
    r.left = r.right - buttonSize.right;
    r.bottom = r.top + buttonSize.bottom;
    x = r.left;
    button->MoveWindow(&r, TRUE);
    button->SetWindowText(ResourceString(b.text));
  }
  // Wizard mode shows either Next or Finish; this makes Finish visible beside Next from the first
  // page on.
  if (CWnd* finish = GetDlgItem(ID_WIZFINISH)) finish->ShowWindow(SW_SHOW);
  return result;
}

void ToPropertySheet::DialogDataSet(const ToDialogData& data, const ToKelVarShell&) {
  if (GetPageCount() <= 1) return;
  // Edits go into this copy, so the caller's data stays unchanged until DialogDataGet hands the
  // result back.
  data_.CopyFrom(data);
  page1_.StepSet(data_.Step1());
  ToStep2Description step;
  data_.CurrentStepGet(step);
  page2_.StepSet(step);
}

void ToPropertySheet::DialogDataGet(ToDialogData& data) const { data.CopyFrom(data_); }

void ToPropertySheet::PageTransfer(int32_t mode) {
  if (GetPageCount() < 2) return;
  if (mode != 2) {
    page1_.CashDBSet(&cashHolder.CashDBGet());
    // Page 2's edits must be stored before the user changes page 1, because the way forward fills
    // page 2 again from data_.
    data_.CurrentStepStore(page2_.StepGet());
    return;
  }
  data_.Step1Set(page1_.StepGet());
  ToStep2Description current;
  data_.CurrentStepGet(current);
  page2_.StepSet(current);
  data_.WorkbookPathSet(page1_.StepGet().workbookPath);
  data_.CashDBSet(&cashHolder.CashDBGet());
  ToStep2Description s;
  ToImportArea area;
  int32_t transposed = 0;
  // The third argument is true when page 1 reports no change since its choice was last taken over.
  data_.StepPrepare(s, area, page1_.ChangedGet() == 0, transposed);
  s.ChannelCountSet(s.channelCount, s.rowCount);
  data_.WorkbookTitleGet(s.textBaseName);
  s.TextNameCountersUpdate();
  page2_.CashDBSet(&cashHolder.CashDBGet());
  page2_.AreaSet(area, transposed);
  page2_.StepSet(s);
}

void ToPropertySheet::CurrentStepMove(int32_t index) {
  ToStep2Description current;
  // The assignment is copied out before the index changes, because reading and storing both act on
  // the current entry. Moving from 0 to 2 stores entry 0's assignment under 2.
  data_.CurrentStepGet(current);
  data_.CurrentStepSet(index);
  data_.CurrentStepStore(current);
}

void ToPropertySheet::NextFinishShow() {
  for (int id : {ID_WIZNEXT, ID_WIZFINISH}) {
    CWnd* button = GetDlgItem(id);
    // The first missing button ends the loop, so without Next, Finish is left as it is too.
    if (button == nullptr) return;
    button->ShowWindow(SW_SHOW);
  }
}

void ToPropertySheet::NextFinishEnable(BOOL enable) {
  for (int id : {ID_WIZNEXT, ID_WIZFINISH}) {
    CWnd* button = GetDlgItem(id);
    if (button == nullptr) return;
    button->EnableWindow(enable);
  }
}

}  // namespace xls
