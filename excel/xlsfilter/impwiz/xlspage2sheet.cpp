// Page 2 in the import wizard's own sheet: the sheet's members behind the
// interface page 2 asks for.
#include "xlspage2.h"
#include "xlswizsheet.h"

namespace xls {

namespace {

class ToWizardSheetAdapter final : public ToAssignSheet {
 public:
  explicit ToWizardSheetAdapter(ToPropertySheet* sheet) : sheet_(sheet) {}
  void PageTransfer(int32_t mode) override { sheet_->PageTransfer(mode); }
  void CurrentStepStore(const ToStep2Description& step) override { sheet_->CurrentStepStore(step); }
  void DialogDataGet(ToDialogData& data) const override { sheet_->DialogDataGet(data); }
  void ConfigFileSet(const CString& path) override { sheet_->ConfigFileSet(path); }
  void ConfigSaveRequestedSet(int32_t requested) override { sheet_->ConfigSaveRequestedSet(requested); }

 private:
  ToPropertySheet* sheet_;
};

}  // namespace

void ToPropertyPage2::SheetSet(ToPropertySheet* sheet) {
  sheetAdapter_ = sheet != nullptr ? std::make_shared<ToWizardSheetAdapter>(sheet) : nullptr;
  sheet_ = sheetAdapter_.get();
}

}  // namespace xls
