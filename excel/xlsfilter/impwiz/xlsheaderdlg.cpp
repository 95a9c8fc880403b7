// The "Gehe zu" dialog over the header slots of a row-role map.
#include "xlsheaderdlg.h"

#include "xlsassignres.h"
#include "xlsdlgfunc.h"
#include "xlsrowroles.h"

namespace xls {

ToHeaderCommDialog::ToHeaderCommDialog(CWnd* parent) : CDialog(kIddHeaderGoTo, parent) { AssignResourcesRegister(); }

ToHeaderCommDialog::~ToHeaderCommDialog() = default;

BEGIN_MESSAGE_MAP(ToHeaderCommDialog, CDialog)
  ON_EN_KILLFOCUS(kIdcGoToNumber, OnNumberKillFocus)
  ON_NOTIFY(UDN_DELTAPOS, kIdcHeaderSpin, OnSpinDelta)
END_MESSAGE_MAP()

int32_t ToHeaderCommDialog::NextUsed(int32_t start, int32_t direction) const {
  if (model_ != nullptr) return model_->HeaderNextUsedSlot(start, direction);
  // Without a map no slot holds a row: the neighbour taken cyclically.
  constexpr int32_t kSlots = 100;
  return ((start + direction) % kSlots + kSlots) % kSlots;
}

void ToHeaderCommDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdcHeaderSpin, spin_);
  DDX_IntLenient(pDX, this, kIdcGoToNumber, number_);
}

BOOL ToHeaderCommDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  number_ = NextUsed(-1, 1) + 1;
  spin_.SetRange(1, 100);
  spin_.SetPos(number_);
  UpdateData(FALSE);
  return TRUE;
}

void ToHeaderCommDialog::OnNumberKillFocus() {
  UpdateData(TRUE);
  number_ = NextUsed(number_ - 2, 1) + 1;
  UpdateData(FALSE);
}

void ToHeaderCommDialog::OnSpinDelta(NMHDR* pNMHDR, LRESULT* pResult) {
  const NMUPDOWN* ud = reinterpret_cast<const NMUPDOWN*>(pNMHDR);
  // The position is set here, not by the control.
  *pResult = 1;
  number_ = NextUsed(ud->iPos - 1, ud->iDelta) + 1;
  spin_.SetPos(number_);
  UpdateData(FALSE);
}

}  // namespace xls
