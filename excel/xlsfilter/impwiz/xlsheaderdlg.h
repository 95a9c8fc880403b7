// The "Gehe zu" dialog of the import wizard's second page: picks one of the
// header comments that hold a row. The spin steps through the used header
// numbers only, cyclically within 1 to 100, and leaving the edit snaps a
// typed number to the next used one.
#pragma once

#include <afxcmn.h>

#include <cstdint>

namespace xls {

class ToMapNumber2Type;

class ToHeaderCommDialog : public CDialog {
 public:
  explicit ToHeaderCommDialog(CWnd* parent = nullptr);
  ~ToHeaderCommDialog() override;

  // The row-role map whose header slots are stepped through; before DoModal.
  void ModelSet(const ToMapNumber2Type* model) { model_ = model; }
  // The 0-based header slot of the shown number (after OK).
  int32_t HeaderNumberGet() const { return number_ - 1; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnNumberKillFocus();
  afx_msg void OnSpinDelta(NMHDR* pNMHDR, LRESULT* pResult);

  DECLARE_MESSAGE_MAP()

 private:
  int32_t NextUsed(int32_t start, int32_t direction) const;

  const ToMapNumber2Type* model_ = nullptr;
  CSpinButtonCtrl spin_;
  int number_ = 1;
};

}  // namespace xls
