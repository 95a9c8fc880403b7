// The destination of both export transfers: the sheet descriptions the
// visitors fill, the workbook writer made on the target once the sheets
// are known, one writer call per converted cell, and the finished file.
#pragma once

#include "xlstransfer.h"

#include <biff8/writer.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace xls {

// The workbook's day serial (1900 date system) of a host time value in
// seconds; none when the host's calendar fields cannot be converted.
std::optional<double> DaySerial(double seconds);

class ToWrapperExcel : public ToWrapperDirect {
 public:
  ToWrapperExcel() = default;
  // A writer still held here belongs to a run that failed: its workbook is
  // abandoned and the target stays as it was.
  ~ToWrapperExcel() override;
  int32_t CellRead(int, int, int, int32_t*, ToSliceCell*) override { return 0; }
  int32_t CellWrite(int column, int step, int kind, int32_t* index, ToSliceCell* cell) override;
  void VisitorAccept(ToVisitor* visitor) override;

  // Creates the writer on the file when a sheet is described.
  void WriterCreate();
  // Finishes the workbook and releases the writer.
  void WriterClose();

  std::u16string strFile;
  std::u16string strSheetChn;
  std::u16string strSheetDsp;
  std::vector<BIFF::ToSheetDescription> vecSheets;
  int32_t nSheetBase = 0;

 private:
  std::unique_ptr<BIFF::ToExcelWriter> pWriter_;
};

}  // namespace xls
