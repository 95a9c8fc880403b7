// The workbook reader and cache behind the front end's seams.
#include "xlsreaderseams.h"

#include "biffreader.h"
#include "xlscache.h"

namespace xls {

namespace {

std::u16string Wide(const std::string& text) {
  std::u16string out(text.size() + 1, u'\0');
  const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, out.data(), static_cast<int>(out.size()));
  out.resize(n > 0 ? static_cast<size_t>(n) - 1 : 0);
  return out;
}

std::string Ansi(const std::u16string& text) {
  const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? static_cast<size_t>(n) : 1, '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
  out.resize(out.size() - 1);
  return out;
}

class ToReaderWorkbookInfo final : public ToWorkbookInfo {
 public:
  int32_t Initialize(const std::u16string& path) override { return reader_.Open(Ansi(path)); }
  void Load() override { reader_.Load(); }
  int32_t SheetCountGet() const override { return reader_.SheetCountGet(); }
  std::u16string SheetNameGet(int32_t index) const override {
    std::string name;
    reader_.SheetNameGet(index, name);
    return Wide(name);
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
