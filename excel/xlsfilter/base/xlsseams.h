// What the parts hand the front end's launchers and what the launchers
// hand the parts: the workbook the reader opened, the import engine's coded
// failure, and the workbook and sheet an import is run on. The launchers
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

// The workbook and sheet of one import as its command names them (the
// sheet empty when none was named): the engine reads that workbook and the
// receivers name both in the channels' source-file properties.
struct ToImportSource {
  std::u16string file;
  std::u16string sheet;
};

}  // namespace xls
