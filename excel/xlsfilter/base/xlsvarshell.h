// Typed access to the EXCEL* variables for the plug-in's own code: one
// reader and one writer per variable (named after the variable without
// "EXCEL"), element and list forms for the arrays, and a few composites.
// Every member returns the code of the named function it calls (0 done,
// -1 to -7 refused, xlsvars.h); a reader writes its output only on 0.
// Texts cross as wide strings.
#pragma once

#include "xlsvars.h"

#include <cstdint>
#include <string>
#include <vector>

namespace xls {

#define XLS_INT_SCALARS(X)                                                                                       \
  X(SheetCount) X(Stat) X(ColName) X(ColCom) X(ColUnit) X(ColAuthor) X(ColTitle) X(DataCount) X(DatCount)       \
  X(ChnCount) X(ChnOrder) X(DlgFlag) X(ExpName) X(ExpComment) X(ExpUnit) X(ExpLength) X(ExpDataType)            \
  X(ExpFormat) X(ExpNovKey) X(ExpMonKey) X(ExpValMin) X(ExpValMax) X(ExpDSTitle) X(ExpDSAuthor) X(ExpDSDate)    \
  X(ExpDSTime)
#define XLS_TEXT_SCALARS(X) X(File) X(Sheet) X(BeginCell) X(ConfigFile) X(StatText) X(ExpSheetChn) X(ExpSheetDsp)
// Integer arrays with the element count their list reader uses: a fixed
// count, or the variable that holds it.
#define XLS_INT_ARRAYS(X)                                                                                        \
  X(ColHeader, 100, nullptr) X(ColAddText, 2, nullptr) X(ColAddReal, 6, nullptr) X(ColAddInt, 5, nullptr)      \
  X(DataBegin, 0, "EXCELDataCount") X(DataEnd, 0, "EXCELDataCount") X(DatJhd, 0, "EXCELChnCount")              \
  X(TextStore, 0, "EXCELChnCount") X(TextCmprs, 0, "EXCELChnCount") X(ExpChn, 0, "EXCELChnCount")              \
  X(ExpTxt, 2, nullptr) X(ExpVal, 6, nullptr) X(ExpInt, 5, nullptr) X(ExpDSComm, 100, nullptr)
#define XLS_TEXT_ARRAYS(X)                                                                                       \
  X(DecSep, 0, "EXCELChnCount") X(ChnType, 0, "EXCELChnCount") X(DecExp, 0, "EXCELChnCount")                   \
  X(DatFormat, 0, "EXCELChnCount") X(DatComb, 0, "EXCELDatCount") X(TextName, 0, "EXCELChnCount")              \
  X(TextFile, 0, "EXCELChnCount")

class ToKelVarShell {
 public:
  using IntList = std::vector<int32_t>;
  using TextList = std::vector<std::u16string>;
  using TypeList = std::vector<TcChannelType>;

#define XLS_DECL_INT(stem)               \
  int32_t stem##Get(int32_t& out) const; \
  int32_t stem##Set(int32_t value) const;
#define XLS_DECL_TEXT(stem)                     \
  int32_t stem##Get(std::u16string& out) const; \
  int32_t stem##Set(const std::u16string& value) const;
#define XLS_DECL_INT_ARRAY(stem, n, countVar)     \
  int32_t stem##Get(int32_t i, int32_t& out) const; \
  int32_t stem##Set(int32_t i, int32_t value) const; \
  int32_t stem##ListGet(IntList& list) const;       \
  int32_t stem##ListSet(const IntList& list) const;
#define XLS_DECL_TEXT_ARRAY(stem, n, countVar)             \
  int32_t stem##Get(int32_t i, std::u16string& out) const; \
  int32_t stem##Set(int32_t i, const std::u16string& value) const; \
  int32_t stem##ListGet(TextList& list) const;             \
  int32_t stem##ListSet(const TextList& list) const;
  XLS_INT_SCALARS(XLS_DECL_INT)
  XLS_TEXT_SCALARS(XLS_DECL_TEXT)
  XLS_INT_ARRAYS(XLS_DECL_INT_ARRAY)
  XLS_TEXT_ARRAYS(XLS_DECL_TEXT_ARRAY)
#undef XLS_DECL_INT
#undef XLS_DECL_TEXT
#undef XLS_DECL_INT_ARRAY
#undef XLS_DECL_TEXT_ARRAY

  // The position of element i of "EXCELChnType" in the English list, -1
  // for a text that is not in it.
  int32_t ChnTypeIndexGet(int32_t i, int32_t& out) const;
  // Writes the English item at code (0 to 4) into element i; another code
  // throws std::invalid_argument.
  int32_t ChnTypeIndexSet(int32_t i, int32_t code) const;
  // The codes of the first EXCELChnCount elements, or of the first count
  // elements (a channel count taken from the sheet).
  int32_t ChnTypeCodeListGet(TypeList& list) const;
  int32_t ChnTypeCodeListGet(TypeList& list, int32_t count) const;
  int32_t ChnTypeCodeListSet(const TypeList& list) const;
  // Element k of "EXCELDatComb" as channel numbers, and back.
  int32_t DatCombNumbersGet(int32_t k, IntList& list) const;
  int32_t DatCombNumbersSet(int32_t k, const IntList& list) const;
  // The first cell of the data as column and row from 1: an empty text is
  // A1; a text that is no cell (columns A to IV, rows 1 to 65536) gives -1
  // and leaves both outputs.
  int32_t BeginCellPositionGet(int32_t& column, int32_t& row) const;
  int32_t NoValueGet(double& value) const;
  bool fExamine() const { return true; }
};

}  // namespace xls
