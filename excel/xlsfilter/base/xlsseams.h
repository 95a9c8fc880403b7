// What the parts hand the front end's launchers and what the launchers
// hand the parts: the workbook the reader opened, the import engine's coded
// failure, and the workbook and sheet of the current import. The launchers
// reach the parts through their table of seams (front/xlsfrontseams.h).
#pragma once

#include <cstdint>
#include <string>

namespace xls {

// One workbook opened by the reader.
class ToWorkbookInfo {
 public:
  virtual ~ToWorkbookInfo() = default;
  // 1 opened, -1 empty workbook stream, -2 no BIFF8 version, -3 protected,
  // 0 any other failure.
  virtual int32_t Initialize(const std::u16string& path) = 0;
  virtual void Load() = 0;
  virtual int32_t SheetCountGet() const = 0;
  virtual std::u16string SheetNameGet(int32_t index) const = 0;
  virtual int32_t SheetRowCountGet(int32_t index) const = 0;
  virtual int32_t SheetColumnCountGet(int32_t index) const = 0;
};

// An import engine failure that carries a code (109 for 0, 107 for 1,
// else 100), as the engine throws it.
struct ToImportException {
  int32_t code;
};

// The workbook and sheet of the current import as the launchers set them
// (the sheet empty when none was named); the text receivers name them.
extern std::u16string gImportFileName;
extern std::u16string gImportSheetName;

}  // namespace xls
