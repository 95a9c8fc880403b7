// The table-driven frame: information callback and variable store over a
// plug-in's static tables.
#include <kelframe/helpers.h>
#include <kelframe/tableframe.h>
#include <kelframe/varaccess.h>

#include <cstdlib>
#include <cstring>

namespace kelframe {

namespace {

constexpr BYTE kMaxStringLength = 254;
constexpr const char* kNoMemoryText = "Nicht genug Speicherplatz!\nKann die Variable %s nicht anlegen!";
constexpr const char* kNoMemoryTitle = "Fehler";

// A table text as a terminated copy (the fixed fields need not carry a
// terminator).
struct TableText {
  char sz[sizeof(TVarInfo::szDefault) + 1];
  explicit TableText(const char (&field)[sizeof(TVarInfo::szDefault)]) { KelStrCopy(sz, field); }
};

void ReportNoMemory(const char* name) {
  char text[256];
  QbxSprintf(text, sizeof text, kNoMemoryText, name);
  MessageBoxA(nullptr, text, kNoMemoryTitle, MB_OK | MB_ICONERROR);
}

double ToDouble(const char* text) { return _strtod_l(text, nullptr, _get_c_numeric_locale()); }
LONG ToLong(const char* text) { return static_cast<LONG>(_strtol_l(text, nullptr, 10, _get_c_numeric_locale())); }
unsigned long ToULong(const char* text) { return _strtoul_l(text, nullptr, 10, _get_c_numeric_locale()); }

// Allocates count elements of size bytes, zeroed; null on overflow.
void* AllocBlock(size_t count, size_t size) {
  size_t bytes = 0;
  if (count == 0 || size == 0 || __builtin_mul_overflow(count, size, &bytes)) {
    return nullptr;
  }
  return calloc(1, bytes);
}

// count elements, each the value; null on overflow or without memory.
template <class T>
T* FilledBlock(size_t count, T value) {
  auto* block = static_cast<T*>(AllocBlock(count, sizeof(T)));
  if (block != nullptr) {
    for (size_t k = 0; k < count; ++k) {
      block[k] = value;
    }
  }
  return block;
}

// The item texts of an enum list, each zero-terminated, ended by an empty
// text.
const char* EnumItem(const char* list, size_t index) {
  if (list == nullptr) {
    return nullptr;
  }
  const char* p = list;
  for (size_t i = 0; *p != '\0'; ++i) {
    if (i == index) {
      return p;
    }
    p += strlen(p) + 1;
  }
  return nullptr;
}

}  // namespace

TableFrame::TableFrame(const TableFrameConfig& config)
    : m_config(config),
      m_numItems((config.aVarInfo != nullptr ? config.lNumOfVariables : 0) +
                 (config.aCmdInfo != nullptr ? config.lNumOfCommands : 0) +
                 (config.aFileDriverInfo != nullptr ? config.lNumOfFilters : 0)),
      m_dyn(config.aDynVars, config.lNumOfDynVars, config.szOwnFileName) {
  if (m_config.aVarInfo == nullptr || m_config.lNumOfVariables < 0) {
    m_config.lNumOfVariables = 0;
  }
  if (m_config.aCmdInfo == nullptr || m_config.lNumOfCommands < 0) {
    m_config.lNumOfCommands = 0;
  }
  if (m_config.aFileDriverInfo == nullptr || m_config.lNumOfFilters < 0) {
    m_config.lNumOfFilters = 0;
  }
  m_numItems = m_config.lNumOfVariables + m_config.lNumOfCommands + m_config.lNumOfFilters;
}

TableFrame::~TableFrame() { KelVariablesExit(); }

LONG TableFrame::KelCallBack(HANDLE /*hKelInstV*/, UINT uCommandV, LPARAM InParaV, LPVOID OutParaV) {
  switch (static_cast<WORD>(uCommandV & 0xFFFF)) {
    case eKelSTARTUP:
      KelVariablesInit();
      return 1;
    case eKelEXIT:
      KelVariablesExit();
      return 1;
    case eKelGETDLLINFO: {
      if (OutParaV == nullptr) {
        return 1;
      }
      const HINSTANCE module = KelModuleGet(m_config.szOwnFileName);
      char name[sizeof(TDLLInfo::szName)];
      ModuleDllName(module, name);
      ModuleDllName(module, m_dllName);
      DllTexts texts = m_config.texts;
      texts.szName = name;
      FillDllInfo(static_cast<TDLLInfo*>(OutParaV), texts, m_numItems, m_config.szOwnFileName, m_config.overwrite);
      return 1;
    }
    case eKelGETITEM: {
      auto* item = static_cast<TItemInfo*>(OutParaV);
      const LONG_PTR number = InParaV;
      if (item == nullptr || number < 1) {
        return 1;
      }
      LONG_PTR i = number - 1;
      if (i < m_config.lNumOfVariables) {
        FillItem(item, m_config.aVarInfo[i].szName, eKelVARIABLE, kKelVarIdBase + i);
        return 1;
      }
      i -= m_config.lNumOfVariables;
      if (i < m_config.lNumOfCommands) {
        FillItem(item, m_config.aCmdInfo[i].szName, eKelCOMMAND, kKelCmdIdBase + i);
        return 1;
      }
      i -= m_config.lNumOfCommands;
      if (i < m_config.lNumOfFilters) {
        FillItem(item, m_config.aFileDriverInfo[i].szName, eKelFILEDRIVER, kKelFileDriverIdBase + i);
      }
      return 1;
    }
    case eKelGETITEMINFO: {
      if (OutParaV == nullptr) {
        return 1;
      }
      const LONG kind = static_cast<LONG>((static_cast<ULONG_PTR>(InParaV) >> 16) & 0xFFFF);
      const LONG index = static_cast<LONG>(InParaV & 0xFFFF);
      if (kind == eKelVARIABLE && index < m_config.lNumOfVariables) {
        const TVarInfo& v = m_config.aVarInfo[index];
        FillVarDescr(static_cast<TVarDescr*>(OutParaV), v.nType, v.lRows, v.lColumns, m_dllName, "fVariableDo");
      } else if (kind == eKelCOMMAND && index < m_config.lNumOfCommands) {
        const TCmdInfo& c = m_config.aCmdInfo[index];
        char function[sizeof c.szFunction + 1];
        KelStrCopy(function, c.szFunction);
        FillCmdDescr(static_cast<TCmdDescr*>(OutParaV), m_dllName, function, c.nFlags, c.nNumOfParams, c.aParam);
      } else if (kind == eKelFILEDRIVER && index < m_config.lNumOfFilters) {
        const TFileDriverInfo& f = m_config.aFileDriverInfo[index];
        char function[sizeof f.szFunction + 1], filter[sizeof f.szFilter + 1], extension[sizeof f.szExtension + 1];
        KelStrCopy(function, f.szFunction);
        KelStrCopy(filter, f.szFilter);
        KelStrCopy(extension, f.szExtension);
        FillFileDriverDescr(static_cast<TFileDriverDescr*>(OutParaV), "", function, f.lFlags, filter, extension);
      }
      return 1;
    }
    default:
      return 1;
  }
}

void TableFrame::KelVariablesInit() {
  // A start-up without exit first releases what the previous one built.
  KelVariablesExit();
  m_exited = false;
  m_dyn.Clear();
  const LONG n = m_config.lNumOfVariables;
  if (n == 0) {
    return;
  }
  m_varData = static_cast<TVarData*>(AllocBlock(static_cast<size_t>(n), sizeof(TVarData)));
  if (m_varData == nullptr) {
    ReportNoMemory("aVarData");
    return;
  }
  for (LONG i = 0; i < n; ++i) {
    const TVarInfo& v = m_config.aVarInfo[i];
    TVarData& d = m_varData[i];
    char name[sizeof v.szName + 1];
    KelStrCopy(name, v.szName);
    const TableText def(v.szDefault), min(v.szMinimum), max(v.szMaximum);
    const size_t count = ShapeElementCount(v.lRows, v.lColumns);
    switch (v.nType) {
      case eKelVARTYPEDOUBLE:
        d.pValue = FilledBlock(count, ToDouble(def.sz));
        if (d.pValue == nullptr) {
          ReportNoMemory(name);
          break;
        }
        d.u.d.dMin = ToDouble(min.sz);
        d.u.d.dMax = ToDouble(max.sz);
        break;
      case eKelVARTYPELONG:
        d.pValue = FilledBlock(count, ToLong(def.sz));
        if (d.pValue == nullptr) {
          ReportNoMemory(name);
          break;
        }
        d.u.l.lMin = ToLong(min.sz);
        d.u.l.lMax = ToLong(max.sz);
        break;
      case eKelVARTYPESTRING: {
        const unsigned long maxLen = ToULong(max.sz);
        const BYTE len = maxLen > kMaxStringLength ? kMaxStringLength : static_cast<BYTE>(maxLen);
        const size_t elementSize = static_cast<size_t>(len) + 1;
        auto* block = static_cast<char*>(AllocBlock(count, elementSize));
        if (block == nullptr) {
          ReportNoMemory(name);
          break;
        }
        for (size_t k = 0; k < count; ++k) {
          KelStrCopy(block + k * elementSize, elementSize, def.sz);
        }
        d.pValue = block;
        d.u.nMaxLen = len;
        break;
      }
      case eKelVARTYPEENUM: {
        auto* block = static_cast<BYTE*>(AllocBlock(count, 1));
        const size_t listLen = strlen(min.sz);
        auto* list = static_cast<char*>(AllocBlock(listLen + 2, 1));
        if (block == nullptr || list == nullptr) {
          free(block);
          free(list);
          ReportNoMemory(name);
          break;
        }
        memset(block, static_cast<BYTE>(ToULong(def.sz)), count);
        memcpy(list, min.sz, listLen);
        for (size_t k = 0; k < listLen; ++k) {
          if (list[k] == ',') {
            list[k] = '\0';
          }
        }
        d.pValue = block;
        d.u.pEnumList = list;
        break;
      }
      default:
        break;  // no value block
    }
  }
}

void TableFrame::KelVariablesExit() {
  if (m_exited) {
    return;
  }
  m_exited = true;
  if (m_varData != nullptr) {
    for (LONG i = 0; i < m_config.lNumOfVariables; ++i) {
      free(m_varData[i].pValue);
      if (m_config.aVarInfo[i].nType == eKelVARTYPEENUM) {
        free(m_varData[i].u.pEnumList);
      }
    }
    free(m_varData);
    m_varData = nullptr;
  }
  // Dynamic variables: unregistered one by one, their blocks freed.
  m_dyn.DynUnRegister();
}

const TVarData* TableFrame::VarData(LONG index) const {
  if (m_varData == nullptr || index < 0 || index >= m_config.lNumOfVariables) {
    return nullptr;
  }
  return &m_varData[index];
}

size_t TableFrame::ElementSize(LONG index) const {
  switch (m_config.aVarInfo[index].nType) {
    case eKelVARTYPEDOUBLE:
      return sizeof(double);
    case eKelVARTYPELONG:
      return sizeof(LONG);
    case eKelVARTYPESTRING:
      return static_cast<size_t>(m_varData[index].u.nMaxLen) + 1;
    case eKelVARTYPEENUM:
      return 1;
    default:
      return 0;
  }
}

void* TableFrame::Element(LONG index, LONG row, LONG column) const {
  const TVarInfo& v = m_config.aVarInfo[index];
  auto* block = static_cast<char*>(m_varData[index].pValue);
  size_t element = 0;
  if (v.lRows > 0) {
    if (row < 1 || row > v.lRows) {
      return nullptr;
    }
    element = static_cast<size_t>(row - 1);
    if (v.lColumns > 0) {
      if (column < 1 || column > v.lColumns) {
        return nullptr;
      }
      element += static_cast<size_t>(v.lRows) * static_cast<size_t>(column - 1);
    }
  }
  return block + element * ElementSize(index);
}

LONG TableFrame::fVariableDo(HANDLE /*hKelInstP*/, LONG_PTR hVarNumberV, UINT uActionV, LONG lRowV, LONG lColumnV,
                             LPVOID ValueP) {
  const LONG index = static_cast<LONG>(hVarNumberV & 0xFFFF);
  if (m_varData == nullptr || index >= m_config.lNumOfVariables || ValueP == nullptr) {
    return 0;
  }
  TVarData& d = m_varData[index];
  VarAccess var;
  var.nType = m_config.aVarInfo[index].nType;
  var.bHasValues = ElementSize(index) != 0;
  if (var.bHasValues && d.pValue != nullptr) {
    var.pElement = static_cast<char*>(Element(index, lRowV, lColumnV));
  }
  switch (var.nType) {
    case eKelVARTYPEDOUBLE:
      var.pMin = &d.u.d.dMin;
      var.pMax = &d.u.d.dMax;
      break;
    case eKelVARTYPELONG:
      var.pMin = &d.u.l.lMin;
      var.pMax = &d.u.l.lMax;
      break;
    case eKelVARTYPESTRING:
      var.nTextLength = d.u.nMaxLen;
      var.nFieldSize = ElementSize(index);
      var.nStringLength = d.u.nMaxLen;
      break;
    case eKelVARTYPEENUM:
      var.pEnumList = d.u.pEnumList;
      break;
    default:
      break;
  }
  return VariableDo(var, uActionV, ValueP);
}

LONG TableFrame::fDynVariableDo(HANDLE /*hKelInstP*/, LONG_PTR hVarNumberV, UINT uActionV, LONG lRowV,
                                LONG lColumnV, LPVOID ValueP) {
  return m_dyn.fDynVariableDo(hVarNumberV, uActionV, lRowV, lColumnV, ValueP);
}

LONG TableFrame::VariableIndex(const char* szName) const {
  if (szName == nullptr) {
    return -1;
  }
  for (LONG i = 0; i < m_config.lNumOfVariables; ++i) {
    char name[sizeof(TVarInfo::szName) + 1];
    KelStrCopy(name, m_config.aVarInfo[i].szName);
    if (_stricmp(name, szName) == 0) {
      return i;
    }
  }
  return -1;
}

LONG TableFrame::SingleIndex(const char* szName, const void* pValue) const {
  const LONG index = VariableIndex(szName);
  if (index < 0 || m_varData == nullptr || pValue == nullptr) {
    return eVarNotFound;
  }
  const TVarInfo& v = m_config.aVarInfo[index];
  if (v.lRows != 0) {
    return eVarNotSingle;
  }
  if (v.nType != eKelVARTYPEDOUBLE && v.nType != eKelVARTYPELONG && v.nType != eKelVARTYPESTRING &&
      v.nType != eKelVARTYPEENUM) {
    return eVarWrongType;
  }
  if (m_varData[index].pValue == nullptr) {
    return eVarNotFound;  // its values could not be created
  }
  return index;
}

LONG TableFrame::lVariableGet(const char* szName, void* pValue) const {
  const LONG index = SingleIndex(szName, pValue);
  if (index < 0) {
    return index;
  }
  const TVarInfo& v = m_config.aVarInfo[index];
  const TVarData& d = m_varData[index];
  switch (v.nType) {
    case eKelVARTYPEDOUBLE:
      memcpy(pValue, d.pValue, sizeof(double));
      return eVarOK;
    case eKelVARTYPELONG:
      memcpy(pValue, d.pValue, sizeof(LONG));
      return eVarOK;
    case eKelVARTYPESTRING: {
      const char* text = static_cast<const char*>(d.pValue);
      KelStrCopy(static_cast<char*>(pValue), strnlen(text, d.u.nMaxLen) + 1, text);
      return eVarOK;
    }
    case eKelVARTYPEENUM: {
      const char* item = EnumItem(d.u.pEnumList, *static_cast<const BYTE*>(d.pValue));
      strcpy(static_cast<char*>(pValue), item != nullptr ? item : "");
      return eVarOK;
    }
    default:
      return eVarWrongType;
  }
}

LONG TableFrame::lVariableSet(const char* szName, const void* pValue) {
  const LONG index = SingleIndex(szName, pValue);
  if (index < 0) {
    return index;
  }
  const TVarInfo& v = m_config.aVarInfo[index];
  TVarData& d = m_varData[index];
  switch (v.nType) {
    case eKelVARTYPEDOUBLE: {
      double value;
      memcpy(&value, pValue, sizeof value);
      if (!(value >= d.u.d.dMin && value <= d.u.d.dMax)) {
        return eVarOutOfRange;
      }
      memcpy(d.pValue, &value, sizeof value);
      return eVarOK;
    }
    case eKelVARTYPELONG: {
      LONG value;
      memcpy(&value, pValue, sizeof value);
      if (value < d.u.l.lMin || value > d.u.l.lMax) {
        return eVarOutOfRange;
      }
      memcpy(d.pValue, &value, sizeof value);
      return eVarOK;
    }
    case eKelVARTYPESTRING: {
      const char* text = static_cast<const char*>(pValue);
      if (strlen(text) > d.u.nMaxLen) {
        return eVarOutOfRange;
      }
      KelStrCopy(static_cast<char*>(d.pValue), static_cast<size_t>(d.u.nMaxLen) + 1, text);
      return eVarOK;
    }
    case eKelVARTYPEENUM: {
      const char* text = static_cast<const char*>(pValue);
      for (size_t k = 0; k <= 255; ++k) {
        const char* item = EnumItem(d.u.pEnumList, k);
        if (item == nullptr) {
          break;
        }
        if (_stricmp(item, text) == 0) {
          *static_cast<BYTE*>(d.pValue) = static_cast<BYTE>(k);
          return eVarOK;
        }
      }
      return eVarOutOfRange;
    }
    default:
      return eVarWrongType;
  }
}

}  // namespace kelframe
