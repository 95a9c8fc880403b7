// The value store behind the Excel filter's plug-in variables: one
// descriptor (TVarInfo) and one run-time record (TVarData) per variable,
// with the value blocks built from the descriptors' texts. The static
// EXCEL* table and the dynamic variables are each one store.
//
// A value block holds rows x columns elements (rows for a vector, one for
// a single value), column by column: element (r, c), both from 0, lies at
// c x rows + r. Elements: double, int32, one byte (enumeration item
// number) or a text slot of maximum length + 1 bytes.
#pragma once

#include <host/kelplugin.h>

#include <vector>

namespace xls {

// Results of the named access functions.
enum TVarResult : LONG {
  eVarDone = 0,
  eVarNoName = -1,
  eVarNotScalar = -2,
  eVarNotVector = -3,
  eVarNotMatrix = -4,
  eVarBadType = -5,
  eVarBadIndex = -6,
  eVarRejected = -7,
};

// The shape a named access asks for.
enum class TVarShape { Scalar, Vector, Matrix };

class ToVarStore {
 public:
  ToVarStore() = default;
  ~ToVarStore() { Clear(); }
  ToVarStore(const ToVarStore&) = delete;
  ToVarStore& operator=(const ToVarStore&) = delete;

  LONG Count() const { return static_cast<LONG>(infos_.size()); }
  bool Valid(LONG index) const { return index >= 0 && index < Count(); }
  TVarInfo& Info(LONG index) { return infos_[static_cast<size_t>(index)]; }
  const TVarInfo& Info(LONG index) const { return infos_[static_cast<size_t>(index)]; }
  const TVarData& Data(LONG index) const { return data_[static_cast<size_t>(index)]; }

  // Appends a descriptor without values (false when memory runs out).
  bool Append(const TVarInfo& info);
  // Frees the values of one variable and removes it; the later ones move
  // down by one.
  void Remove(LONG index);
  // Frees every value block and forgets every variable.
  void Clear();

  // Builds the value block (and limits or item list) of a variable from
  // its descriptor's current rows and columns; every element gets the
  // default. A block held before is freed first. False when memory runs
  // out (the variable then has no values).
  bool Build(LONG index);
  // Grows a vector's rows to newRows, keeping the elements it holds and
  // giving the new ones the default. False when memory runs out (the
  // variable keeps its block and rows).
  bool Grow(LONG index, LONG newRows);
  void Free(LONG index);

  // Case-insensitive search; eVarDone and the index, or eVarNoName.
  LONG Find(const char* name, LONG* index) const;

  // Named access to element (i, j), both from 0, with the shape checks and
  // (on set) the value checks. Text gets copy the text with its
  // terminator; an enumeration get gives the item text.
  LONG Get(LONG index, TVarShape shape, LONG i, LONG j, void* buffer) const;
  LONG Set(LONG index, TVarShape shape, LONG i, LONG j, const void* value);
  // Checks a value against the variable's limits (eVarDone or eVarRejected).
  LONG Check(LONG index, const void* value) const;

  // The host's accessor (fVariableDo, fDynVariableDo) on one variable:
  // row and column from 1 (ignored where the shape has none). Returns 1
  // for the six actions, 0 for any other. An element outside the shape or
  // a variable without values is neither read nor written. A set text is
  // cut to the maximum length; an enumeration set outside the item list
  // is dropped.
  LONG Do(LONG index, UINT action, LONG row, LONG column, void* value);

  // The element (r, c) from 0, null outside the shape or without values.
  void* Element(LONG index, LONG r, LONG c) const;
  size_t ElementSize(LONG index) const;
  // The number of items of an enumeration's list.
  LONG EnumItemCount(LONG index) const;
  const char* EnumItem(LONG index, LONG item) const;

 private:
  std::vector<TVarInfo> infos_;
  std::vector<TVarData> data_;
};

}  // namespace xls
