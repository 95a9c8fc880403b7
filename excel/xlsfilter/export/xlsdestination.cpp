// The workbook destination.
#include "xlsdestination.h"

#include "xlstext.h"

#include <host/hostdata.h>
#include <winplat/oledate.h>

#include <cmath>

namespace xls {

std::optional<double> DaySerial(double seconds) {
  if (!std::isfinite(seconds)) return std::nullopt;
  const double whole = std::trunc(seconds);
  const double fraction = seconds - whole;
  LONG fields[8] = {};
  ValueToDateTime(whole, fields);
  SYSTEMTIME st = {};
  st.wDay = static_cast<WORD>(fields[0]);
  st.wMonth = static_cast<WORD>(fields[1]);
  st.wYear = static_cast<WORD>(fields[2] == 0 ? 1900 : fields[2]);
  st.wHour = static_cast<WORD>(fields[3]);
  st.wMinute = static_cast<WORD>(fields[4]);
  st.wSecond = static_cast<WORD>(fields[5]);
  DATE date = 0.0;
  if (!SystemTimeToVariantTime(&st, &date)) return std::nullopt;
  // The 1900 date system counts a 29 February 1900: its serials of the days
  // up to 28 February 1900 are one less than the automation dates.
  const double day = std::floor(date);
  if (day > 0 && day <= 60) date -= 1.0;
  return date + fraction / 86400.0;
}

ToWrapperExcel::~ToWrapperExcel() {
  if (pWriter_ != nullptr) pWriter_->Abandon();
}

void ToWrapperExcel::VisitorAccept(ToVisitor* visitor) { visitor->WrapperExcelVisit(this); }

void ToWrapperExcel::WriterCreate() {
  if (vecSheets.empty()) return;
  pWriter_ = std::make_unique<BIFF::ToExcelWriter>(AnsiFromWide(strFile).c_str(), vecSheets);
}

void ToWrapperExcel::WriterClose() {
  if (pWriter_ == nullptr) return;
  pWriter_->Finish();
  pWriter_.reset();
}

int32_t ToWrapperExcel::CellWrite(int column, int step, int, int32_t*, ToSliceCell* cell) {
  if (pWriter_ == nullptr || column < 0 || step < 0) return 100;
  const uint32_t sheet = static_cast<uint32_t>(nSheetBase) + static_cast<uint32_t>(column) / 256;
  const uint32_t c = static_cast<uint32_t>(column) % 256;
  const uint32_t row = static_cast<uint32_t>(step);
  switch (cell->nType) {
    case eCellNumber: pWriter_->NumberWrite(sheet, row, c, &cell->dValue); break;
    // Texts stay wide all the way: nothing is lost to a code page.
    case eCellText: pWriter_->StringWrite(sheet, row, c, reinterpret_cast<const WCHAR*>(cell->strText.c_str())); break;
    case eCellHostText:
      pWriter_->StringWrite(sheet, row, c, reinterpret_cast<const WCHAR*>(cell->wszHostText.c_str()));
      break;
    case eCellDateTime:
      // A time the calendar cannot hold is left out rather than shown as
      // the serial 0.
      if (std::optional<double> serial = DaySerial(cell->dValue)) pWriter_->DateTimeWrite(sheet, row, c, &*serial);
      break;
    default: break;
  }
  return 0;
}

}  // namespace xls
