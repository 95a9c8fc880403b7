// The layouts of the exported sheets.
//
// Channel sheets: column A the row labels, columns B to IV up to 255
// channels in the order of "EXCELExpChn"; the switched-on header rows in a
// fixed order, then one row per value, 65,536 rows at most. Several sheets
// are named after "EXCELExpSheetChn" with 001, 002, ...
//
// Properties sheet (the last one): column A the label, column B the value
// of the switched-on data-set rows: title, author, storage date and time,
// then the selected global comments.
//
// The visitors read the EXCEL* variables; a getter's error code is thrown
// as a 32-bit integer.
#pragma once

#include "xlschnlist.h"
#include "xlsdestination.h"
#include "xlssource.h"
#include "xlstransfer.h"

#include "xlsvarshell.h"

#include <map>
#include <string>
#include <vector>

namespace xls {

// Lays the channel cells out in sheets of 256 columns (a label cell of its
// own at 0, 256, 512, ... then that sheet's channel cells).
class ToSliceConvertorExcelGraduator : public ToSliceConvertor {
 public:
  explicit ToSliceConvertorExcelGraduator(ToSlice* inner);
  void Convert(int step, int kind, int32_t* index) override;
  void VisitorAccept(ToVisitor* visitor) override;

  int32_t nSheetWidth = 0;
  int32_t nCellCount = 0;
};

// Reports the row loop's progress to the host: the display opens with the
// converter and closes when it is destroyed. Transparent to the
// destination: its cells are the inner converter's.
class ToSliceConvertorProgressCalculator : public ToSliceConvertor {
 public:
  explicit ToSliceConvertorProgressCalculator(ToSlice* inner);
  ~ToSliceConvertorProgressCalculator() override;
  void Convert(int step, int kind, int32_t* index) override;
  void VisitorAccept(ToVisitor* visitor) override;
  ToSliceCell* CellGet(int i) override { return pInner->CellGet(i); }
  int CellCountGet() override { return pInner->CellCountGet(); }

  int32_t nTotalRows = 1;
  int32_t nPercentBase = 0;
  int32_t nPercentSpan = 100;
  int32_t nPercentLast = -1;
};

// The row plan of the channel sheets from the variables.
struct ToChannelPlan {
  std::vector<ToGuruItem> headers;
  int32_t nValueRows = 0;
  bool fChannels = false;  // at least one channel selected
  std::map<int32_t, int32_t> cuts;  // per host channel, the values the rows cannot hold
  int32_t TotalRows() const { return static_cast<int32_t>(headers.size()) + nValueRows; }
};

class ToVisitorConfigurator : public ToVisitor {
 public:
  void GuruVisit(ToGuru* plan) override;
  void SliceVisit(ToSlice* slice) override;
  void ProgressCalculatorVisit(ToSliceConvertorProgressCalculator* progress) override;
  void ExcelGraduatorVisit(ToSliceConvertorExcelGraduator* graduator) override;
  void WrapperVorlanVisit(ToWrapperVorlan* source) override;
  void WrapperExcelVisit(ToWrapperExcel* destination) override;

  int32_t nTotalRows = 0;
  // Per host channel, the values beyond the sheet's last row: cut.
  std::map<int32_t, int32_t> cuts;

 private:
  ToChannelPlan PlanRead() const;
  ToKelVarShell varAccess;
};

// Turns the one value cell of a properties row into label and value.
class ToSliceConvertorExcelGraduatorDSP : public ToSliceConvertor {
 public:
  explicit ToSliceConvertorExcelGraduatorDSP(ToSlice* inner);
  void Convert(int step, int kind, int32_t* index) override;
  void VisitorAccept(ToVisitor* visitor) override;

 private:
  ToVorlanDSProps props_;
};

class ToVisitorConfiguratorDSP : public ToVisitor {
 public:
  void GuruVisit(ToGuru* plan) override;
  void SliceVisit(ToSlice* slice) override;
  void ExcelGraduatorDSPVisit(ToSliceConvertorExcelGraduatorDSP* converter) override;
  void WrapperVorlanVisit(ToWrapperVorlan* source) override;
  void WrapperExcelVisit(ToWrapperExcel* destination) override;

 private:
  ToKelVarShell varAccess;
};

// A failure the export can say in words (Windows-1252): the reason after
// the status text.
struct ToExportFailure {
  std::string words;
};

// The sheet name made apart from the taken names (compared without regard
// to case, as spreadsheet programs compare them): an "a" goes on while it
// clashes, and at the 31 characters of a sheet name its last character
// changes instead.
std::u16string SheetNameApart(std::u16string name, const std::vector<std::u16string>& taken);

// Throws a getter's nonzero code.
inline void Check(int32_t code) {
  if (code != 0) throw static_cast<int32_t>(code);
}

}  // namespace xls
