// The value store of the plug-in variables.
#include "xlsvarstore.h"

#include <kelframe/frame.h>
#include <kelframe/helpers.h>
#include <winplat/decimal.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <new>

namespace xls {

namespace {

double ReadDouble(const char* text) {
  double v = 0;
  const char* end = text + std::strlen(text);
  while (text < end && *text == ' ') ++text;
  if (text < end && *text == '+') ++text;
  winplat::ParseDecimal(text, end, v);
  return v;
}

LONG ReadLong(const char* text) {
  long long v = 0;
  const char* end = text + std::strlen(text);
  while (text < end && *text == ' ') ++text;
  if (text < end && *text == '+') ++text;
  std::from_chars(text, end, v);
  if (v > 2147483647LL) v = 2147483647LL;
  if (v < -2147483648LL) v = -2147483648LL;
  return static_cast<LONG>(v);
}

unsigned ReadUnsigned(const char* text) {
  unsigned long v = 0;
  const char* end = text + std::strlen(text);
  std::from_chars(text, end, v);
  return static_cast<unsigned>(v);
}

bool EqualNoCase(const char* a, const char* b) { return _stricmp(a, b) == 0; }

}  // namespace

bool ToVarStore::Append(const TVarInfo& info) {
  try {
    infos_.push_back(info);
    try {
      data_.push_back(TVarData{});
    } catch (...) {
      infos_.pop_back();
      throw;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  infos_.back().szName[sizeof infos_.back().szName - 1] = '\0';
  return true;
}

void ToVarStore::Remove(LONG index) {
  if (!Valid(index)) return;
  Free(index);
  infos_.erase(infos_.begin() + index);
  data_.erase(data_.begin() + index);
}

void ToVarStore::Clear() {
  for (LONG i = 0; i < Count(); ++i) Free(i);
  // The storage goes too: the host's exit leaves nothing allocated.
  std::vector<TVarInfo>().swap(infos_);
  std::vector<TVarData>().swap(data_);
}

size_t ToVarStore::ElementSize(LONG index) const {
  const TVarInfo& info = Info(index);
  switch (info.nType) {
    case eKelVARTYPEDOUBLE: return sizeof(double);
    case eKelVARTYPELONG: return sizeof(LONG);
    case eKelVARTYPESTRING: return static_cast<size_t>(Data(index).u.nMaxLen) + 1;
    case eKelVARTYPEENUM: return 1;
    default: return 0;
  }
}

void ToVarStore::Free(LONG index) {
  if (!Valid(index)) return;
  TVarData& d = data_[static_cast<size_t>(index)];
  delete[] static_cast<char*>(d.pValue);
  d.pValue = nullptr;
  if (Info(index).nType == eKelVARTYPEENUM) {
    delete[] d.u.pEnumList;
    d.u.pEnumList = nullptr;
  }
}

bool ToVarStore::Build(LONG index) {
  if (!Valid(index)) return false;
  Free(index);
  TVarInfo& info = Info(index);
  TVarData& d = data_[static_cast<size_t>(index)];
  d.u = {};
  const SHORT type = info.nType;
  if (type != eKelVARTYPEDOUBLE && type != eKelVARTYPELONG && type != eKelVARTYPESTRING &&
      type != eKelVARTYPEENUM) {
    return true;  // a type without values
  }
  info.szDefault[sizeof info.szDefault - 1] = info.szMinimum[sizeof info.szMinimum - 1] =
      info.szMaximum[sizeof info.szMaximum - 1] = '\0';
  if (type == eKelVARTYPESTRING) d.u.nMaxLen = static_cast<BYTE>(ReadUnsigned(info.szMaximum));
  const size_t count = kelframe::ShapeElementCount(info.lRows, info.lColumns);
  const size_t size = ElementSize(index);
  if (count == 0 || count > (static_cast<size_t>(-1) / 2) / size) return false;
  char* block = new (std::nothrow) char[count * size]();
  if (block == nullptr) return false;
  switch (type) {
    case eKelVARTYPEDOUBLE: {
      const double v = ReadDouble(info.szDefault);
      for (size_t k = 0; k < count; ++k) std::memcpy(block + k * size, &v, size);
      d.u.d.dMin = ReadDouble(info.szMinimum);
      d.u.d.dMax = ReadDouble(info.szMaximum);
      break;
    }
    case eKelVARTYPELONG: {
      const LONG v = ReadLong(info.szDefault);
      for (size_t k = 0; k < count; ++k) std::memcpy(block + k * size, &v, size);
      d.u.l.lMin = ReadLong(info.szMinimum);
      d.u.l.lMax = ReadLong(info.szMaximum);
      break;
    }
    case eKelVARTYPESTRING:
      for (size_t k = 0; k < count; ++k) KelStrCopy(block + k * size, size, info.szDefault);
      break;
    case eKelVARTYPEENUM: {
      const BYTE v = static_cast<BYTE>(ReadUnsigned(info.szDefault));
      std::memset(block, v, count);
      const size_t n = std::strlen(info.szMinimum);
      char* list = new (std::nothrow) char[n + 2]();
      if (list == nullptr) {
        delete[] block;
        return false;
      }
      for (size_t k = 0; k < n; ++k) list[k] = info.szMinimum[k] == ',' ? '\0' : info.szMinimum[k];
      d.u.pEnumList = list;
      break;
    }
    default: break;
  }
  d.pValue = block;
  return true;
}

bool ToVarStore::Grow(LONG index, LONG newRows) {
  if (!Valid(index)) return false;
  TVarInfo& info = Info(index);
  if (info.lColumns != 0 || newRows <= info.lRows) return true;
  const TVarData old = Data(index);
  const LONG oldRows = info.lRows;
  const size_t size = ElementSize(index);
  // Build a fresh block of the new size, then put the old elements back.
  TVarData& d = data_[static_cast<size_t>(index)];
  d.pValue = nullptr;
  if (info.nType == eKelVARTYPEENUM) d.u.pEnumList = nullptr;
  info.lRows = newRows;
  if (!Build(index)) {
    info.lRows = oldRows;
    d = old;
    return false;
  }
  if (old.pValue != nullptr && d.pValue != nullptr) {
    std::memcpy(d.pValue, old.pValue, static_cast<size_t>(oldRows > 0 ? oldRows : 1) * size);
  }
  delete[] static_cast<char*>(old.pValue);
  if (info.nType == eKelVARTYPEENUM) delete[] old.u.pEnumList;
  return true;
}

LONG ToVarStore::Find(const char* name, LONG* index) const {
  if (name == nullptr) return eVarNoName;
  for (LONG i = 0; i < Count(); ++i) {
    if (EqualNoCase(Info(i).szName, name)) {
      if (index != nullptr) *index = i;
      return eVarDone;
    }
  }
  return eVarNoName;
}

void* ToVarStore::Element(LONG index, LONG r, LONG c) const {
  if (!Valid(index) || Data(index).pValue == nullptr) return nullptr;
  const TVarInfo& info = Info(index);
  const LONG rows = info.lRows > 0 ? info.lRows : 1;
  const LONG cols = info.lColumns > 0 ? info.lColumns : 1;
  if (r < 0 || c < 0 || r >= rows || c >= cols) return nullptr;
  const size_t k = static_cast<size_t>(c) * static_cast<size_t>(rows) + static_cast<size_t>(r);
  return static_cast<char*>(Data(index).pValue) + k * ElementSize(index);
}

LONG ToVarStore::EnumItemCount(LONG index) const {
  const char* p = Data(index).u.pEnumList;
  if (p == nullptr) return 0;
  LONG n = 0;
  while (*p != '\0') {
    ++n;
    p += std::strlen(p) + 1;
  }
  return n;
}

const char* ToVarStore::EnumItem(LONG index, LONG item) const {
  const char* p = Data(index).u.pEnumList;
  if (p == nullptr || item < 0) return nullptr;
  for (LONG k = 0; *p != '\0'; ++k) {
    if (k == item) return p;
    p += std::strlen(p) + 1;
  }
  return nullptr;
}

LONG ToVarStore::Check(LONG index, const void* value) const {
  const TVarInfo& info = Info(index);
  const TVarData& d = Data(index);
  switch (info.nType) {
    case eKelVARTYPEDOUBLE: {
      double v;
      std::memcpy(&v, value, sizeof v);
      return v >= d.u.d.dMin && v <= d.u.d.dMax ? eVarDone : eVarRejected;  // NaN fails both
    }
    case eKelVARTYPELONG: {
      LONG v;
      std::memcpy(&v, value, sizeof v);
      return v >= d.u.l.lMin && v <= d.u.l.lMax ? eVarDone : eVarRejected;
    }
    case eKelVARTYPESTRING:
      return strnlen(static_cast<const char*>(value), static_cast<size_t>(d.u.nMaxLen) + 1) <= d.u.nMaxLen
                 ? eVarDone
                 : eVarRejected;
    case eKelVARTYPEENUM: {
      for (LONG k = 0; const char* item = EnumItem(index, k); ++k) {
        if (EqualNoCase(item, static_cast<const char*>(value))) return eVarDone;
      }
      return eVarRejected;
    }
    default: return eVarBadType;
  }
}

namespace {

LONG ShapeCheck(const TVarInfo& info, TVarShape shape) {
  switch (shape) {
    case TVarShape::Scalar: return info.lRows != 0 || info.lColumns != 0 ? eVarNotScalar : eVarDone;
    case TVarShape::Vector: return info.lRows < 1 || info.lColumns != 0 ? eVarNotVector : eVarDone;
    case TVarShape::Matrix: return info.lRows < 1 || info.lColumns < 1 ? eVarNotMatrix : eVarDone;
  }
  return eVarDone;
}

bool HasValues(SHORT type) {
  return type == eKelVARTYPEDOUBLE || type == eKelVARTYPELONG || type == eKelVARTYPESTRING ||
         type == eKelVARTYPEENUM;
}

}  // namespace

LONG ToVarStore::Get(LONG index, TVarShape shape, LONG i, LONG j, void* buffer) const {
  if (!Valid(index)) return eVarNoName;
  const TVarInfo& info = Info(index);
  if (LONG r = ShapeCheck(info, shape); r != eVarDone) return r;
  if (!HasValues(info.nType)) return eVarBadType;
  const void* e = Element(index, i, j);
  if (e == nullptr || buffer == nullptr) return eVarBadIndex;
  switch (info.nType) {
    case eKelVARTYPESTRING: {
      const size_t size = ElementSize(index);
      const size_t n = strnlen(static_cast<const char*>(e), size - 1);
      std::memcpy(buffer, e, n);
      static_cast<char*>(buffer)[n] = '\0';
      break;
    }
    case eKelVARTYPEENUM: {
      const char* item = EnumItem(index, *static_cast<const BYTE*>(e));
      if (item == nullptr) return eVarRejected;
      std::memcpy(buffer, item, std::strlen(item) + 1);
      break;
    }
    default: std::memcpy(buffer, e, ElementSize(index)); break;
  }
  return eVarDone;
}

LONG ToVarStore::Set(LONG index, TVarShape shape, LONG i, LONG j, const void* value) {
  if (!Valid(index)) return eVarNoName;
  const TVarInfo& info = Info(index);
  if (LONG r = ShapeCheck(info, shape); r != eVarDone) return r;
  if (!HasValues(info.nType)) return eVarBadType;
  void* e = Element(index, i, j);
  if (e == nullptr) return eVarBadIndex;
  if (value == nullptr) return eVarRejected;
  if (LONG r = Check(index, value); r != eVarDone) return r;
  switch (info.nType) {
    case eKelVARTYPESTRING: KelStrCopy(static_cast<char*>(e), ElementSize(index), static_cast<const char*>(value)); break;
    case eKelVARTYPEENUM:
      for (LONG k = 0; const char* item = EnumItem(index, k); ++k) {
        if (EqualNoCase(item, static_cast<const char*>(value))) {
          *static_cast<BYTE*>(e) = static_cast<BYTE>(k);
          break;
        }
      }
      break;
    default: std::memcpy(e, value, ElementSize(index)); break;
  }
  return eVarDone;
}

LONG ToVarStore::Do(LONG index, UINT action, LONG row, LONG column, void* value) {
  switch (action) {
    case eKelVARGET: case eKelVARSET: case eKelVARGETMIN: case eKelVARGETMAX: case eKelVARGETENUMLIST:
    case eKelVARGETSTRLEN: break;
    default: return 0;
  }
  if (!Valid(index) || value == nullptr) return 1;
  const TVarInfo& info = Info(index);
  const TVarData& d = Data(index);
  const LONG r = info.lRows > 0 ? row - 1 : 0;
  const LONG c = info.lColumns > 0 ? column - 1 : 0;
  switch (action) {
    case eKelVARGET: {
      const void* e = Element(index, r, c);
      if (e == nullptr) return 1;
      if (info.nType == eKelVARTYPESTRING) {
        const size_t n = strnlen(static_cast<const char*>(e), ElementSize(index) - 1);
        std::memcpy(value, e, n);
        static_cast<char*>(value)[n] = '\0';
      } else {
        std::memcpy(value, e, ElementSize(index));
      }
      return 1;
    }
    case eKelVARSET: {
      void* e = Element(index, r, c);
      if (e == nullptr) return 1;
      if (info.nType == eKelVARTYPESTRING) {
        KelStrCopy(static_cast<char*>(e), ElementSize(index), static_cast<const char*>(value));
      } else if (info.nType == eKelVARTYPEENUM) {
        const BYTE item = *static_cast<const BYTE*>(value);
        if (item < EnumItemCount(index)) *static_cast<BYTE*>(e) = item;
      } else {
        std::memcpy(e, value, ElementSize(index));
      }
      return 1;
    }
    case eKelVARGETMIN:
      if (info.nType == eKelVARTYPEDOUBLE) std::memcpy(value, &d.u.d.dMin, sizeof(double));
      if (info.nType == eKelVARTYPELONG) std::memcpy(value, &d.u.l.lMin, sizeof(LONG));
      return 1;
    case eKelVARGETMAX:
      if (info.nType == eKelVARTYPEDOUBLE) std::memcpy(value, &d.u.d.dMax, sizeof(double));
      if (info.nType == eKelVARTYPELONG) std::memcpy(value, &d.u.l.lMax, sizeof(LONG));
      return 1;
    case eKelVARGETENUMLIST:
      if (info.nType == eKelVARTYPEENUM) std::memcpy(value, &d.u.pEnumList, sizeof(char*));
      return 1;
    case eKelVARGETSTRLEN:
      if (info.nType == eKelVARTYPESTRING) *static_cast<BYTE*>(value) = d.u.nMaxLen;
      return 1;
    default: return 0;
  }
}

}  // namespace xls
