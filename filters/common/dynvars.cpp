// Dynamic plug-in variables: registration with the host and the accessor.
#include <kelframe/dynvars.h>
#include <kelframe/frame.h>
#include <kelframe/helpers.h>
#include <kelframe/varaccess.h>

#include <host/hostplug.h>

#include <cstdlib>
#include <cstring>

namespace kelframe {

// Holds one record per definition. A definition's shape decides where its values live: acValue for
// a single value, vector for a list, pRows for a matrix. The definitions are kept by pointer, so
// the array must outlive this object. A null array or a count below 1 gives an object without
// variables.
DynVariables::DynVariables(const DynVarDef* defs, LONG count, const char* dllName)
    : m_defs(defs), m_count(defs != nullptr && count > 0 ? count : 0), m_dllName(dllName != nullptr ? dllName : "") {
  m_records = m_count > 0 ? new Record[m_count] : nullptr;
}

DynVariables::~DynVariables() {
  // Must come before the delete, as it reaches the allocated rows through the records. The host is
  // not told here; that is the work of DynUnRegister.
  Clear();
  delete[] m_records;
}

// Rows 0 gives Single whatever the columns; rows 10 with columns 0 gives Vector, with columns 5
// Matrix. The sizes only choose the shape and do not limit growth. The index must already be
// checked.
DynVariables::Shape DynVariables::ShapeOf(LONG index) const {
  const DynVarDef& d = m_defs[index];
  if (d.lRows <= 0) {
    return Shape::Single;
  }
  return d.lColumns <= 0 ? Shape::Vector : Shape::Matrix;
}

void DynVariables::Descr(LONG index, TVarDescr* descr) const {
  if (!Valid(index) || descr == nullptr) {
    return;
  }
  const DynVarDef& d = m_defs[index];
  FillVarDescr(descr, d.nType, d.lRows, d.lColumns, m_dllName, "fDynVariableDo");
}

void DynVariables::DynRegister() {
  if (m_registered) {
    return;
  }
  HANDLE host = hKelInstanceGet(KelModuleGet(m_dllName));
  for (LONG i = 0; i < m_count; ++i) {
    // Zeroed first, because Descr fills it through FillVarDescr only.
    TVarDescr descr = {};
    Descr(i, &descr);
    nKelDynVarRegister(host, m_defs[i].szName, kKelDynVarIdBase + i, &descr);
  }
  m_registered = true;
}

void DynVariables::DynUnRegister() {
  if (m_registered) {
    for (LONG i = 0; i < m_count; ++i) {
      nKelDynVarUnRegister(m_defs[i].szName);
    }
  }
  // Values are dropped even when nothing was registered.
  Clear();
  m_registered = false;
}

// Resetting the whole row also zeroes count and capacity, so GrowRow can start it afresh.
void DynVariables::FreeRow(Row* row) {
  free(row->pElements);
  *row = Row{};
}

// Adds one zeroed element and returns it, or null with the row unchanged. Capacity goes 8, 16, 32
// and so on. Growth may move the block, so element pointers taken earlier become invalid.
char* DynVariables::GrowRow(Row* row) {
  if (row->lCount == row->lCapacity) {
    // The largest capacity that may still double is 0x3FFFFFFF, giving 0x7FFFFFFE, which fits a
    // LONG.
    if (row->lCapacity > 0x3FFFFFFF) {
      return nullptr;
    }
    const LONG capacity = row->lCapacity == 0 ? 8 : row->lCapacity * 2;
    size_t bytes = 0;
    if (__builtin_mul_overflow(static_cast<size_t>(capacity), kDynElementSize, &bytes)) {
      return nullptr;
    }
    // The result is held apart because a failed realloc leaves the old block alive and still owned
    // by the row.
    void* p = realloc(row->pElements, bytes);
    if (p == nullptr) {
      return nullptr;
    }
    row->pElements = static_cast<char*>(p);
    row->lCapacity = capacity;
  }
  char* element = row->pElements + static_cast<size_t>(row->lCount) * kDynElementSize;
  // realloc does not clear new memory, and AppendText relies on the zeros for its terminator.
  memset(element, 0, kDynElementSize);
  ++row->lCount;
  return element;
}

// Empties all values but keeps the records and their dMin and dMax. Going up to lRowCount is
// enough: AppendRowText refuses rows beyond it, so spare rows own no elements.
void DynVariables::Clear() {
  for (LONG i = 0; i < m_count; ++i) {
    Record& r = m_records[i];
    memset(r.acValue, 0, sizeof r.acValue);
    FreeRow(&r.vector);
    for (LONG k = 0; k < r.lRowCount; ++k) {
      FreeRow(&r.pRows[k]);
    }
    free(r.pRows);
    r.pRows = nullptr;
    r.lRowCount = 0;
    r.lRowCapacity = 0;
  }
}

LONG DynVariables::fDynVariableDo(LONG_PTR hVarNumberV, UINT uActionV, LONG lRowV, LONG lColumnV, LPVOID ValueP) {
  // Only the low 16 bits count: 0x10003 and 3 both mean index 3.
  const LONG index = static_cast<LONG>(hVarNumberV & 0xFFFF);
  const WORD action = static_cast<WORD>(uActionV & 0xFFFF);
  // Dynamic variables hand out no item list.
  if (!Valid(index) || ValueP == nullptr || action == eKelVARGETENUMLIST) {
    return 0;
  }
  Record& r = m_records[index];
  VarAccess var;
  var.nType = m_defs[index].nType;
  var.pElement = Element(index, lRowV, lColumnV);
  // A matrix element set is accepted and ignored.
  var.bHasValues = !(action == eKelVARSET && ShapeOf(index) == Shape::Matrix);
  // Declared at this level because var keeps their addresses until VariableDo returns. The limits
  // are cut toward zero, 2.9 to 2.
  const LONG lMin = static_cast<LONG>(r.dMin), lMax = static_cast<LONG>(r.dMax);
  if (var.nType == eKelVARTYPEDOUBLE) {
    var.pMin = &r.dMin;
    var.pMax = &r.dMax;
  } else if (var.nType == eKelVARTYPELONG) {
    var.pMin = &lMin;
    var.pMax = &lMax;
  } else if (var.nType == eKelVARTYPESTRING) {
    // One byte of the element is kept for the terminator.
    var.nTextLength = kDynElementSize - 1;
    var.nFieldSize = kDynElementSize;
    var.nStringLength = kDynMaxStringLength;
  }
  return VariableDo(var, uActionV, ValueP);
}

char* DynVariables::Element(LONG index, LONG row, LONG column) {
  Record& r = m_records[index];
  switch (ShapeOf(index)) {
    case Shape::Single:
      return r.acValue;
    case Shape::Vector:
      // Rows are 1-based and the column is ignored for a vector.
      if (row < 1 || row > r.vector.lCount) return nullptr;
      return r.vector.pElements + static_cast<size_t>(row - 1) * kDynElementSize;
    case Shape::Matrix:
    default: {
      // Matrices hold texts only.
      if (m_defs[index].nType != eKelVARTYPESTRING || row < 1 || row > r.lRowCount) return nullptr;
      const Row& elements = r.pRows[row - 1];
      // A row made by SetRowCount has no block until its first text is appended.
      if (elements.pElements == nullptr || column < 1 || column > elements.lCount) return nullptr;
      return elements.pElements + static_cast<size_t>(column - 1) * kDynElementSize;
    }
  }
}

bool DynVariables::SetLong(LONG index, LONG value) {
  if (!Valid(index) || ShapeOf(index) != Shape::Single) {
    return false;
  }
  // Stores the raw bytes; the declared nType is not compared.
  memcpy(m_records[index].acValue, &value, sizeof value);
  return true;
}

bool DynVariables::SetDouble(LONG index, double value) {
  if (!Valid(index) || ShapeOf(index) != Shape::Single) {
    return false;
  }
  memcpy(m_records[index].acValue, &value, sizeof value);
  return true;
}

bool DynVariables::SetText(LONG index, const char* text) {
  if (!Valid(index) || ShapeOf(index) != Shape::Single) {
    return false;
  }
  KelStrCopy(m_records[index].acValue, text);
  return true;
}

// Reads bytes without conversion, so the value must have been stored as a LONG: after SetDouble
// this gives part of the double's bits, not a rounded number.
LONG DynVariables::GetLong(LONG index) const {
  LONG value = 0;
  if (Valid(index)) {
    memcpy(&value, m_records[index].acValue, sizeof value);
  }
  return value;
}

double DynVariables::GetDouble(LONG index) const {
  double value = 0;
  if (Valid(index)) {
    memcpy(&value, m_records[index].acValue, sizeof value);
  }
  return value;
}

// Points into the record, so a later SetText or Clear changes what the caller sees.
const char* DynVariables::GetText(LONG index) const { return Valid(index) ? m_records[index].acValue : ""; }

bool DynVariables::AppendText(LONG index, const char* text) {
  // The new element is zero: the text cut to it keeps its terminator.
  return AppendBytes(index, text, text != nullptr ? strnlen(text, kDynElementSize - 1) : 0);
}

// The size must not exceed kDynElementSize; AppendText cuts its text for that reason. The bytes
// after the value stay zero.
bool DynVariables::AppendBytes(LONG index, const void* value, size_t size) {
  if (!Valid(index) || ShapeOf(index) != Shape::Vector) {
    return false;
  }
  char* element = GrowRow(&m_records[index].vector);
  if (element == nullptr) {
    return false;
  }
  if (size > 0) memcpy(element, value, size);
  return true;
}

bool DynVariables::AppendLong(LONG index, LONG value) { return AppendBytes(index, &value, sizeof value); }

bool DynVariables::AppendDouble(LONG index, double value) { return AppendBytes(index, &value, sizeof value); }

// Fills any gap with empty elements: position 5 in a list of 2 adds three, and the fifth takes the
// text. If memory runs out midway, the elements already added remain.
bool DynVariables::SetElementText(LONG index, LONG position, const char* text) {
  if (!Valid(index) || ShapeOf(index) != Shape::Vector || position < 1) {
    return false;
  }
  Row& row = m_records[index].vector;
  while (row.lCount < position) {
    if (GrowRow(&row) == nullptr) {
      return false;
    }
  }
  // The address is computed after the loop, since growing may have moved the block.
  KelStrCopy(row.pElements + static_cast<size_t>(position - 1) * kDynElementSize, kDynElementSize, text);
  return true;
}

LONG DynVariables::ElementCount(LONG index) const {
  return Valid(index) && ShapeOf(index) == Shape::Vector ? m_records[index].vector.lCount : 0;
}

// Null outside the list or for another shape, for which ElementCount gives 0. The pointer holds
// until the list grows or is cleared.
const char* DynVariables::ElementText(LONG index, LONG position) const {
  if (position < 1 || position > ElementCount(index)) {
    return nullptr;
  }
  return m_records[index].vector.pElements + static_cast<size_t>(position - 1) * kDynElementSize;
}

// Only ever raises the count: asking for 3 rows when there are 5 succeeds and leaves 5.
bool DynVariables::SetRowCount(LONG index, LONG rows) {
  if (!Valid(index) || ShapeOf(index) != Shape::Matrix || rows < 0) {
    return false;
  }
  Record& r = m_records[index];
  if (rows > r.lRowCapacity) {
    LONG capacity = r.lRowCapacity == 0 ? 8 : r.lRowCapacity;
    // From capacity 8, a request for 20 rows goes to 16 and then 32. Where doubling would
    // overflow, the exact number is taken.
    while (capacity < rows) {
      capacity = capacity > 0x3FFFFFFF ? rows : capacity * 2;
    }
    size_t bytes = 0;
    if (__builtin_mul_overflow(static_cast<size_t>(capacity), sizeof(Row), &bytes)) {
      return false;
    }
    // Rows are moved as plain bytes, so Row must stay trivially copyable.
    void* p = realloc(static_cast<void*>(r.pRows), bytes);
    if (p == nullptr) {
      return false;
    }
    r.pRows = static_cast<Row*>(p);
    // The new rows need a defined empty state, since GrowRow reads their counts and Clear frees
    // their pointers.
    for (LONG k = r.lRowCapacity; k < capacity; ++k) {
      r.pRows[k] = Row{};
    }
    r.lRowCapacity = capacity;
  }
  if (rows > r.lRowCount) {
    r.lRowCount = rows;
  }
  return true;
}

// Appends the next column of an existing row, so SetRowCount must have made the row first.
bool DynVariables::AppendRowText(LONG index, LONG row, const char* text) {
  if (!Valid(index) || ShapeOf(index) != Shape::Matrix || row < 1 || row > m_records[index].lRowCount) {
    return false;
  }
  char* element = GrowRow(&m_records[index].pRows[row - 1]);
  if (element == nullptr) {
    return false;
  }
  KelStrCopy(element, kDynElementSize, text);
  return true;
}

LONG DynVariables::RowCount(LONG index) const {
  return Valid(index) && ShapeOf(index) == Shape::Matrix ? m_records[index].lRowCount : 0;
}

// RowCount is 0 for an invalid index or another shape, so this range check also guards the access
// below.
LONG DynVariables::RowElementCount(LONG index, LONG row) const {
  if (row < 1 || row > RowCount(index)) {
    return 0;
  }
  return m_records[index].pRows[row - 1].lCount;
}

const char* DynVariables::RowElementText(LONG index, LONG row, LONG column) const {
  if (column < 1 || column > RowElementCount(index, row)) {
    return nullptr;
  }
  return m_records[index].pRows[row - 1].pElements + static_cast<size_t>(column - 1) * kDynElementSize;
}

}  // namespace kelframe
