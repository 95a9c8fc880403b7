// The export wizard's sheet: its pages, its buttons and the sheet names
// settled before Finish.
#include "expsheet.h"

#include "expwizids.h"
#include "xlslayout.h"
#include "xlsstrings.h"

namespace xls {

// Builds the wizard from its three pages, arranges its buttons and holds the dialog data through
// which the pages exchange their choices. Pages copy a step out and set it back; before Finish,
// the sheet fills in empty sheet names and separates equal ones in that same data.
IMPLEMENT_DYNAMIC(ToExpPropertySheet, CPropertySheet)

BEGIN_MESSAGE_MAP(ToExpPropertySheet, CPropertySheet)
END_MESSAGE_MAP()

ToExpPropertySheet::ToExpPropertySheet(CWnd* parent)
    : CPropertySheet(ResourceString(kIdsWizardCaption), parent, 0) {
  ExpWizardTemplatesLink();
  // The order of these calls is the order of the wizard's steps. The pages are members, so the
  // sheet owns them.
  AddPage(&m_page1);
  AddPage(&m_page2);
  AddPage(&m_page3);
  m_psh.dwFlags |= PSH_HASHELP | PSH_WIZARD;
  m_modified = 0;
}

ToExpPropertySheet::~ToExpPropertySheet() = default;

void ToExpPropertySheet::DialogDataSet(const ToExpDialogData& data) { m_dialogData = data; }

int32_t ToExpPropertySheet::ButtonEnable(int id, bool enable) {
  CWnd* button = GetDlgItem(id);
  // A button can be absent, for instance before the sheet's window is created; the 0 reports that.
  if (button == nullptr) return 0;
  button->EnableWindow(enable ? TRUE : FALSE);
  return 1;
}

int32_t ToExpPropertySheet::BackEnable(bool enable) { return ButtonEnable(kIdWizBack, enable); }
int32_t ToExpPropertySheet::NextEnable(bool enable) { return ButtonEnable(kIdWizNext, enable); }

BOOL ToExpPropertySheet::OnInitDialog() {
  const BOOL result = CPropertySheet::OnInitDialog();
  // Back, Next, Finish, Cancel, Help side by side: Back and Next move left
  // by one button place, Finish takes Next's old place.
  CWnd* cancel = GetDlgItem(IDCANCEL);
  if (cancel == nullptr) return result;
  CRect cancelRect;
  cancel->GetWindowRect(&cancelRect);
  CWnd* next = GetDlgItem(kIdWizNext);
  if (next == nullptr) return result;
  CRect nextRect;
  next->GetWindowRect(&nextRect);
  next->ShowWindow(SW_SHOW);
  // One button place is the gap to Cancel plus one width: with Next at 200 to 275 and Cancel from
  // 285, dx is 10 + 75 = 85 and Next moves to 115.
  const int dx = (cancelRect.left - nextRect.right) + nextRect.Width();
  CWnd* back = GetDlgItem(kIdWizBack);
  if (back == nullptr) return result;
  for (CWnd* button : {back, next}) {
    CRect r;
    button->GetWindowRect(&r);
    // GetWindowRect gives screen coordinates, but MoveWindow expects the parent's client
    // coordinates.
    ScreenToClient(&r);
    r.OffsetRect(-dx, 0);
    button->MoveWindow(&r, TRUE);
  }
  CWnd* finish = GetDlgItem(kIdWizFinish);
  if (finish == nullptr) return result;
  finish->ShowWindow(SW_SHOW);
  const struct {
    int id;
    UINT text;
  } texts[] = {{kIdWizBack, kIdsButtonBack},
               {kIdWizNext, kIdsButtonNext},
               {kIdWizFinish, kIdsButtonFinish},
               {IDCANCEL, kIdsButtonCancel},
               {kIdHelpButton, kIdsButtonHelp}};
  for (const auto& t : texts) {
    if (CWnd* button = GetDlgItem(t.id)) button->SetWindowText(ResourceString(t.text));
  }
  return result;
}

int32_t ToExpPropertySheet::FinishCheck() {
  SheetNamesSettle();
  return 1;
}

void ToExpPropertySheet::SheetNamesSettle() {
  ToExpStep1Description step1;
  ToExpStep3Description step3;
  m_dialogData.Step1Copy(step1);
  m_dialogData.Step3Copy(step3);
  std::u16string& channelSheet = step1.strSheetChn;
  std::u16string& dspSheet = step3.strSheetDsp;
  if (channelSheet.empty()) channelSheet = u"Vorlan";
  if (dspSheet.empty()) dspSheet = u"VorlanProp";
  // Within the 31 characters of a sheet name; names that differ in case
  // only the export itself sets apart.
  if (channelSheet == dspSheet) dspSheet = SheetNameApart(dspSheet, {channelSheet});
  // Written back without touching m_modified, so settling names does not count as a change by the
  // user.
  m_dialogData.Step1Set(step1);
  m_dialogData.Step3Set(step3);
}

}  // namespace xls
