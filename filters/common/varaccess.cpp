// The accessor protocol of plug-in variables, once for every store.
#include <kelframe/varaccess.h>

#include <cstring>

namespace kelframe {

namespace {

size_t NumberSize(SHORT type) {
  switch (type) {
    case eKelVARTYPEDOUBLE:
      return sizeof(double);
    case eKelVARTYPELONG:
      return sizeof(LONG);
    case eKelVARTYPEENUM:
    case eKelVARTYPEBOOL:
      return 1;
    default:
      return 0;
  }
}

}  // namespace

LONG VariableDo(const VarAccess& var, UINT uActionV, LPVOID ValueP) {
  const WORD action = static_cast<WORD>(uActionV & 0xFFFF);
  switch (action) {
    case eKelVARGET:
    case eKelVARSET: {
      if (!var.bHasValues) return 1;
      if (var.pElement == nullptr) return 0;
      if (ValueP == nullptr) return 1;
      if (var.nType == eKelVARTYPESTRING) {
        if (action == eKelVARGET) {
          const size_t n = strnlen(var.pElement, var.nTextLength);
          std::memcpy(ValueP, var.pElement, n);
          static_cast<char*>(ValueP)[n] = '\0';
        } else {
          const size_t n = strnlen(static_cast<const char*>(ValueP), var.nTextLength);
          std::memcpy(var.pElement, ValueP, n);
          if (var.nFieldSize > n) std::memset(var.pElement + n, 0, var.nFieldSize - n);
        }
      } else if (action == eKelVARGET) {
        std::memcpy(ValueP, var.pElement, NumberSize(var.nType));
      } else {
        std::memcpy(var.pElement, ValueP, NumberSize(var.nType));
      }
      return 1;
    }
    case eKelVARGETMIN:
    case eKelVARGETMAX: {
      const void* limit = action == eKelVARGETMIN ? var.pMin : var.pMax;
      if (limit != nullptr && ValueP != nullptr) std::memcpy(ValueP, limit, NumberSize(var.nType));
      return 1;
    }
    case eKelVARGETENUMLIST:
      if (var.pEnumList != nullptr && ValueP != nullptr) std::memcpy(ValueP, &var.pEnumList, sizeof var.pEnumList);
      return 1;
    case eKelVARGETSTRLEN:
      if (var.nStringLength >= 0 && ValueP != nullptr) *static_cast<BYTE*>(ValueP) = static_cast<BYTE>(var.nStringLength);
      return 1;
    default:
      return 0;
  }
}

}  // namespace kelframe
