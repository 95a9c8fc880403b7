// The export run: the host's current data set into a new .xls workbook as
// the EXCEL* variables say, in two transfers: the selected channels into
// the channel sheets, then the data-set properties into the properties
// sheet.
#pragma once

#include <cstdint>
#include <string>

namespace xls {

class ToExcelExporter {
 public:
  virtual ~ToExcelExporter() = default;
  // 0 when both transfers ran and the workbook (if any) was finished (a
  // warning names the values it could not hold); 100 when anything failed
  // (the target then stays as it was), with the reason in words
  // (Windows-1252) where the export knows it.
  int32_t Export(std::string* reason = nullptr);
};

}  // namespace xls
