// The workbook reader and cache behind the front end's seams.
#include "xlsreaderseams.h"

#include "biffreader.h"
#include "xlscache.h"
#include "xlstext.h"

namespace xls {

namespace {

class ToReaderWorkbookInfo final : public ToWorkbookInfo {
 public:
  int32_t Initialize(const std::u16string& path) override { return reader_.Open(AnsiFromWide(path)); }
  void Load() override { reader_.Load(); }
  int32_t SheetCountGet() const override { return reader_.SheetCountGet(); }
  std::u16string SheetNameGet(int32_t index) const override {
    std::string name;
    reader_.SheetNameGet(index, name);
    return WideFromAnsi(name);
  }
  int32_t SheetRowCountGet(int32_t index) const override {
    return static_cast<int32_t>(reader_.SheetRowCountGet(index));
  }
  int32_t SheetColumnCountGet(int32_t index) const override {
    return static_cast<int32_t>(reader_.SheetColCountGet(index));
  }

 private:
  ToBIFFReader reader_;
};

}  // namespace

std::unique_ptr<ToWorkbookInfo> WorkbookReaderCreate() { return std::make_unique<ToReaderWorkbookInfo>(); }

void WorkbookCacheRenew() {
  try {
    ToCashDBSingleton::Initialize();
  } catch (...) {
    // The schema cannot be read now: the cache stays marked for a new
    // start, which its next user makes.
  }
}

}  // namespace xls
