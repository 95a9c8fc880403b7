// The transfer framework of the export: a row plan says which rows exist
// and what kind each is; a source matrix reads one row into a slice of
// cells; a chain of converters (slices over slices) adds label cells and
// lays the cells out in sheet columns; a destination matrix writes the
// converted row; the transfer drives the loop. A visitor walks every object
// once before the loop and configures it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace xls {

enum TcRowKind : int32_t {
  eRowData = 0,
  eRowName = 1,
  eRowComment = 2,
  eRowUnit = 3,
  eRowRegInt = 4,
  eRowRegVal = 5,
  eRowRegText = 6,
  eRowLength = 7,
  eRowChannelType = 8,
  eRowFormat = 9,
  eRowNoValues = 10,
  eRowMonotony = 11,
  eRowMinimum = 12,
  eRowMaximum = 13,
  eRowDSText = 100,
  eRowDSCommentName = 101,
  eRowDSTitle = 102,
  eRowDSAuthor = 103,
  eRowDSDate = 104,
  eRowDSTime = 105,
  eRowEnd = 1000,
};

enum TcCellType : int32_t {
  eCellEmpty = 0,     // nothing is written
  eCellText = 1,      // strText
  eCellNumber = 2,    // dValue
  eCellDateTime = 3,  // dValue, a host time value in seconds
  eCellHostText = 4,  // wszHostText, a text value of a host channel
};

class ToVisitor;
class ToSlice;

// One planned row: its kind and, for the data, register and comment rows,
// the row number or index it stands for.
struct ToGuruItem {
  int32_t nKind = eRowEnd;
  int32_t nIndex = 0;
  bool fIndexed = false;
};

class ToGuru {
 public:
  virtual ~ToGuru() = default;
  virtual void VisitorAccept(ToVisitor* visitor);

  void Clear() { items_.clear(); }
  void Append(int32_t kind) { items_.push_back(ToGuruItem{kind, 0, false}); }
  void Append(int32_t kind, int32_t index) { items_.push_back(ToGuruItem{kind, index, true}); }
  size_t Size() const { return items_.size(); }
  // The kind of item step and its index (null for the kinds without one);
  // a step outside the plan throws std::invalid_argument.
  int32_t ItemGet(int step, int32_t*& index);

 private:
  std::vector<ToGuruItem> items_;
};

class ToSliceCell {
 public:
  explicit ToSliceCell(const ToSlice* owner) : pOwner(owner) {}
  virtual ~ToSliceCell() = default;

  const ToSlice* pOwner;
  int32_t nType = eCellEmpty;
  std::u16string strText;
  std::u16string wszHostText;
  double dValue = 0.0;
};

// An ordered array of cells. The cells a slice creates are its own and die
// with it; cells of another slice may be listed as well.
class ToSlice {
 public:
  ToSlice() = default;
  ToSlice(const ToSlice&) = delete;
  ToSlice& operator=(const ToSlice&) = delete;
  virtual ~ToSlice() = default;
  // Marks the slice's own cells empty (texts and values stay).
  virtual void Reset();
  virtual void Convert(int step, int kind, int32_t* index);
  virtual void VisitorAccept(ToVisitor* visitor);
  // Cell i; i outside 0 ... count-1 throws std::invalid_argument.
  virtual ToSliceCell* CellGet(int i);
  virtual int CellCountGet();

  // Appends a new empty cell of the slice's own.
  ToSliceCell* CellAppendNew();
  // Appends a cell of another slice.
  void CellAppend(ToSliceCell* cell) { cells_.push_back(cell); }
  // Empties the array and deletes the slice's own cells.
  void CellsClear();

 private:
  std::vector<ToSliceCell*> cells_;
  std::vector<std::unique_ptr<ToSliceCell>> own_;
};

// A slice over an inner slice (not owned).
class ToSliceConvertor : public ToSlice {
 public:
  explicit ToSliceConvertor(ToSlice* inner) : pInner(inner) {}
  void Reset() override;
  void Convert(int step, int kind, int32_t* index) override;
  void VisitorAccept(ToVisitor* visitor) override;

 ToSlice* InnerGet() const { return pInner; }

 protected:
  ToSlice* pInner;
};

// The data-source and -sink interface of the matrices; 0 is success.
class ToWrapper {
 public:
  virtual ~ToWrapper() = default;
  virtual int32_t CellRead(int column, int step, int kind, int32_t* index, ToSliceCell* cell) = 0;
  virtual int32_t CellWrite(int column, int step, int kind, int32_t* index, ToSliceCell* cell) = 0;
  virtual void VisitorAccept(ToVisitor*) {}
};

class ToWrapperDirect : public ToWrapper {};

class ToMatrixInterface {
 public:
  virtual ~ToMatrixInterface() = default;
  void WrapperSet(ToWrapper* wrapper) { pWrapper_ = wrapper; }
  virtual void VisitorAccept(ToVisitor* visitor);
  virtual int32_t SliceRead(ToSlice* slice, int step, int kind, int32_t* index) = 0;
  virtual int32_t SliceWrite(ToSlice* slice, int step, int kind, int32_t* index) = 0;

 protected:
  ToWrapper* pWrapper_ = nullptr;
};

// Cell i of a slice is column i of the wrapper; the first failing column
// gives 100.
class ToMatrixParallel : public ToMatrixInterface {
 public:
  int32_t SliceRead(ToSlice* slice, int step, int kind, int32_t* index) override;
  int32_t SliceWrite(ToSlice* slice, int step, int kind, int32_t* index) override;
};

class ToMatrixTransferInterface {
 public:
  virtual ~ToMatrixTransferInterface() = default;
  void GuruSet(ToGuru* plan) { pGuru_ = plan; }
  void ConvertorSet(ToSlice* convertor) { pConvertor_ = convertor; }
  void SliceSet(ToSlice* slice) { pSlice_ = slice; }
  void DestinationSet(ToMatrixInterface* destination) { pDestination_ = destination; }
  void SourceSet(ToMatrixInterface* source) { pSource_ = source; }
  // Plan, source, destination, then the converter chain from the innermost
  // slice outwards.
  virtual void VisitorAccept(ToVisitor* visitor);
  // One row per planned step up to the end marker.
  void Transfer();

 private:
  ToGuru* pGuru_ = nullptr;
  ToSlice* pConvertor_ = nullptr;
  ToSlice* pSlice_ = nullptr;
  ToMatrixInterface* pDestination_ = nullptr;
  ToMatrixInterface* pSource_ = nullptr;
};

class ToSliceConvertorProgressCalculator;
class ToSliceConvertorExcelGraduator;
class ToSliceConvertorExcelGraduatorDSP;
class ToWrapperVorlan;
class ToWrapperExcel;

// Does nothing in every visit; the configurators override what they set.
class ToVisitor {
 public:
  virtual ~ToVisitor() = default;
  virtual void GuruVisit(ToGuru*) {}
  virtual void SliceVisit(ToSlice*) {}
  virtual void ProgressCalculatorVisit(ToSliceConvertorProgressCalculator*) {}
  virtual void ExcelGraduatorVisit(ToSliceConvertorExcelGraduator*) {}
  virtual void ExcelGraduatorDSPVisit(ToSliceConvertorExcelGraduatorDSP*) {}
  virtual void WrapperVorlanVisit(ToWrapperVorlan*) {}
  virtual void WrapperExcelVisit(ToWrapperExcel*) {}
};

}  // namespace xls
