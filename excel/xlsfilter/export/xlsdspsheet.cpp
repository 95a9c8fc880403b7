// The properties sheet: its configurator and label converter.
#include "xlslayout.h"

#include "xlsstrings.h"
#include "xlstext.h"

#include <stdexcept>

namespace xls {

namespace {

// "Bezeichnung", "Bearbeiter", "Speicherdatum", "Speicherzeit", by kind
// from eRowDSTitle on.
const std::u16string& DspLabel(int32_t kind) {
  // String numbers 61620 to 61623 follow the order of the row kinds, so eRowDSTitle finds 61620 at
  // index 0. The list is built on the first call and then kept.
  static const std::vector<std::u16string> labels = [] {
    std::vector<std::u16string> texts;
    for (UINT id = 61620; id <= 61623; ++id) texts.push_back(WideFromAnsi(ResourceString(id)));
    return texts;
  }();
  // Precondition: kind is one of the four from title to time, as the subscript has no range check.
  return labels[static_cast<size_t>(kind - eRowDSTitle)];
}

struct ToDspSwitches {
  int32_t title = 0, author = 0, date = 0, time = 0;
  ToKelVarShell::IntList comments;
};

ToDspSwitches SwitchesRead(const ToKelVarShell& access) {
  ToDspSwitches s;
  Check(access.ExpDSTitleGet(s.title));
  Check(access.ExpDSAuthorGet(s.author));
  Check(access.ExpDSDateGet(s.date));
  Check(access.ExpDSTimeGet(s.time));
  Check(access.ExpDSCommListGet(s.comments));
  // GuruVisit subscripts the entries 0 to 99 directly, so a shorter list is refused before a row
  // is planned.
  if (s.comments.size() < 100) throw std::invalid_argument("ToVisitorConfiguratorDSP: comment list");
  return s;
}

}  // namespace

ToSliceConvertorExcelGraduatorDSP::ToSliceConvertorExcelGraduatorDSP(ToSlice* inner) : ToSliceConvertor(inner) {
  DspLabel(eRowDSTitle);  // the labels are loaded once per process
}

void ToSliceConvertorExcelGraduatorDSP::VisitorAccept(ToVisitor* visitor) {
  // The inner slice must be visited first: SliceVisit destroys its old cells and makes a new one,
  // which ExcelGraduatorDSPVisit then borrows. In the other order the converter would keep a
  // pointer to a destroyed cell.
  ToSliceConvertor::VisitorAccept(visitor);
  visitor->ExcelGraduatorDSPVisit(this);
}

void ToSliceConvertorExcelGraduatorDSP::Convert(int step, int kind, int32_t* index) {
  ToSliceConvertor::Convert(step, kind, index);
  ToSliceCell* label = CellGet(0);
  switch (kind) {
    case eRowDSTitle: case eRowDSAuthor: case eRowDSDate: case eRowDSTime:
      label->nType = eCellText;
      label->strText = DspLabel(kind);
      break;
    case eRowDSText: {
      const int32_t i = index != nullptr ? *index : -1;
      if (i < 0 || i >= 100) throw std::invalid_argument("ToSliceConvertorExcelGraduatorDSP::Convert: comment");
      label->nType = eCellText;
      label->strText = ToVorlanDSProps::astrCommentName[i];
      break;
    }
    default: break;
  }
}

void ToVisitorConfiguratorDSP::GuruVisit(ToGuru* plan) {
  plan->Clear();
  const ToDspSwitches s = SwitchesRead(varAccess);
  if (s.title != 0) plan->Append(eRowDSTitle);
  if (s.author != 0) plan->Append(eRowDSAuthor);
  if (s.date != 0) plan->Append(eRowDSDate);
  if (s.time != 0) plan->Append(eRowDSTime);
  for (int32_t i = 0; i < 100; ++i) {
    if (s.comments[static_cast<size_t>(i)] != 0) plan->Append(eRowDSText, i);
  }
  // Transfer leaves its loop at this row. With all switches off it is the sole row and nothing is
  // written.
  plan->Append(eRowEnd);
}

void ToVisitorConfiguratorDSP::SliceVisit(ToSlice* slice) {
  slice->CellsClear();
  slice->CellAppendNew();
}

void ToVisitorConfiguratorDSP::ExcelGraduatorDSPVisit(ToSliceConvertorExcelGraduatorDSP* converter) {
  converter->CellsClear();
  converter->CellAppendNew();
  // The cell's position is its column: the converter's own label cell is 0, and the borrowed cell,
  // which the source fills, is 1. The value therefore reaches the destination without a copy.
  converter->CellAppend(converter->InnerGet()->CellGet(0));
}

void ToVisitorConfiguratorDSP::WrapperVorlanVisit(ToWrapperVorlan* source) { source->ColumnMapSet({0}); }

void ToVisitorConfiguratorDSP::WrapperExcelVisit(ToWrapperExcel* destination) {
  // The properties go to the last described sheet: three sheets give base 2. Without sheets the
  // base is -1, but then no writer exists and CellWrite returns before using it.
  destination->nSheetBase = static_cast<int32_t>(destination->vecSheets.size()) - 1;
}

}  // namespace xls
