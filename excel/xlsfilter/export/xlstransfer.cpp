// The transfer framework.
#include "xlstransfer.h"

#include <stdexcept>

namespace xls {

void ToGuru::VisitorAccept(ToVisitor* visitor) { visitor->GuruVisit(this); }

int32_t ToGuru::ItemGet(int step, int32_t*& index) {
  if (step < 0 || static_cast<size_t>(step) >= items_.size()) throw std::invalid_argument("ToGuru::ItemGet");
  ToGuruItem& item = items_[static_cast<size_t>(step)];
  // The pointer leads into the plan's own item, so it holds only until the plan is changed. Null
  // marks a row without an index.
  index = item.fIndexed ? &item.nIndex : nullptr;
  return item.nKind;
}

void ToSlice::Reset() {
  // Only the type is cleared; the old text and number stay in the cell, and the destination
  // ignores them while the type is empty. Borrowed cells are left to the slice that owns them.
  for (auto& cell : own_) cell->nType = eCellEmpty;
}

void ToSlice::Convert(int, int, int32_t*) {}

void ToSlice::VisitorAccept(ToVisitor* visitor) { visitor->SliceVisit(this); }

ToSliceCell* ToSlice::CellGet(int i) {
  if (i < 0 || static_cast<size_t>(i) >= cells_.size()) throw std::invalid_argument("ToSlice::CellGet");
  return cells_[static_cast<size_t>(i)];
}

int ToSlice::CellCountGet() { return static_cast<int>(cells_.size()); }

ToSliceCell* ToSlice::CellAppendNew() {
  // Each cell is allocated on its own, so its address survives the growth of own_. Converters rely
  // on this when they borrow cells.
  own_.push_back(std::make_unique<ToSliceCell>(this));
  cells_.push_back(own_.back().get());
  return cells_.back();
}

void ToSlice::CellsClear() {
  cells_.clear();
  own_.clear();
}

void ToSliceConvertor::Reset() {
  pInner->Reset();
  ToSlice::Reset();
}

void ToSliceConvertor::Convert(int step, int kind, int32_t* index) { pInner->Convert(step, kind, index); }

void ToSliceConvertor::VisitorAccept(ToVisitor* visitor) { pInner->VisitorAccept(visitor); }

void ToMatrixInterface::VisitorAccept(ToVisitor* visitor) {
  if (pWrapper_ != nullptr) pWrapper_->VisitorAccept(visitor);
}

int32_t ToMatrixParallel::SliceRead(ToSlice* slice, int step, int kind, int32_t* index) {
  const int n = slice->CellCountGet();
  for (int i = 0; i < n; ++i) {
    // The first failing cell ends the row: the cells after it are not read.
    if (pWrapper_->CellRead(i, step, kind, index, slice->CellGet(i)) != 0) return 100;
  }
  return 0;
}

int32_t ToMatrixParallel::SliceWrite(ToSlice* slice, int step, int kind, int32_t* index) {
  const int n = slice->CellCountGet();
  for (int i = 0; i < n; ++i) {
    if (pWrapper_->CellWrite(i, step, kind, index, slice->CellGet(i)) != 0) return 100;
  }
  return 0;
}

void ToMatrixTransferInterface::VisitorAccept(ToVisitor* visitor) {
  pGuru_->VisitorAccept(visitor);
  pSource_->VisitorAccept(visitor);
  pDestination_->VisitorAccept(visitor);
  // The slice gets its visit through the converter, which passes the visitor on to its inner
  // slice.
  pConvertor_->VisitorAccept(visitor);
}

void ToMatrixTransferInterface::Transfer() {
  for (int step = 0;; ++step) {
    int32_t* index = nullptr;
    // The plan must end with eRowEnd: without it ItemGet throws at the step after the last row.
    const int32_t kind = pGuru_->ItemGet(step, index);
    if (kind == eRowEnd) return;
    // A failing column neither stops the loop nor is reported: only an
    // exception ends a transfer early.
    pSource_->SliceRead(pSlice_, step, kind, index);
    pConvertor_->Convert(step, kind, index);
    pDestination_->SliceWrite(pConvertor_, step, kind, index);
    // The cells are reused for the next row. Without the reset, a cell that the next row does not
    // fill would repeat this row's content.
    pConvertor_->Reset();
  }
}

}  // namespace xls
