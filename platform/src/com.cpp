// The component object model of the stand-in: the class table behind
// CoCreateInstance, COM strings and safe arrays.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "com_internal.h"

namespace {

// A registered class. The entry owns one reference to its factory, taken in CoRegisterClassObject
// and given up in CoRevokeClassObject.
struct ClassEntry {
  CLSID clsid;
  IUnknown* factory;
  DWORD cookie;
};

// Guards both the class table and g_nextCookie.
std::mutex g_classLock;
// A function-local static is built on first use, so the table exists even if a class is registered
// during static initialization.
std::vector<ClassEntry>& Classes() {
  static std::vector<ClassEntry> classes;
  return classes;
}
DWORD g_nextCookie = 1;
// Counts the initializations of the current thread alone.
thread_local int t_comInits = 0;

IUnknown* FindFactory(REFCLSID clsid) {
  std::lock_guard<std::mutex> lock(g_classLock);
  auto& classes = Classes();
  // Searched from the newest entry, so a later registration of the same CLSID hides an earlier one
  // until it is revoked.
  for (auto it = classes.rbegin(); it != classes.rend(); ++it) {
    if (IsEqualGUID(it->clsid, clsid)) {
      // The caller's reference is taken under the lock; otherwise a concurrent revoke could
      // release the factory before the caller uses it.
      it->factory->AddRef();
      return it->factory;
    }
  }
  return nullptr;
}

size_t ElementSize(VARTYPE vt) {
  switch (vt) {
    case VT_I2:
    case VT_BOOL:
      return 2;
    case VT_I4:
      return 4;
    case VT_R8:
      return 8;
    case VT_BSTR:
      return sizeof(BSTR);
    case VT_UI1:
      return 1;
    default:
      // Zero marks an unsupported type, which SafeArrayCreate refuses.
      return 0;
  }
}

size_t ElementCount(const SAFEARRAY* psa) {
  size_t n = 1;
  for (USHORT i = 0; i < psa->cDims; ++i) n *= psa->rgsabound[i].cElements;
  return n;
}

// The offset of an element: indices and bounds give the first dimension
// first; the first index runs fastest.
bool ElementOffset(const SAFEARRAY* psa, const LONG* rgIndices, size_t* offset) {
  size_t index = 0;
  size_t stride = 1;
  for (USHORT d = 0; d < psa->cDims; ++d) {
    const SAFEARRAYBOUND& b = psa->rgsabound[d];
    LONG i = rgIndices[d] - b.lLbound;
    if (i < 0 || static_cast<ULONG>(i) >= b.cElements) return false;
    // With bounds of 3 elements from 1 and 4 elements from 0, indices {2, 3} give 1 * 1 + 3 * 3 =
    // 10, or byte offset 40 for VT_I4.
    index += static_cast<size_t>(i) * stride;
    stride *= b.cElements;
  }
  *offset = index * psa->cbElements;
  return true;
}

}  // namespace

extern "C" {

HRESULT WINAPI CoInitialize(LPVOID) { return CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

HRESULT WINAPI CoInitializeEx(LPVOID, DWORD) {
  winplat::com::RegisterBuiltinClasses();
  // Repeated calls on a thread return S_FALSE, which is still a success code and still counts
  // towards CoUninitialize.
  return t_comInits++ == 0 ? S_OK : S_FALSE;
}

void WINAPI CoUninitialize(void) {
  // Surplus calls are ignored, and the class table is left as it is.
  if (t_comInits > 0) --t_comInits;
}

HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD, REFIID riid, LPVOID* ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (pUnkOuter != nullptr) return CLASS_E_NOAGGREGATION;
  // Also called here, so the built-in classes can be created on a thread that never called
  // CoInitialize. The function must therefore tolerate repeated calls.
  winplat::com::RegisterBuiltinClasses();
  IUnknown* unknown = FindFactory(rclsid);
  if (unknown == nullptr) return REGDB_E_CLASSNOTREG;
  IClassFactory* factory = nullptr;
  HRESULT hr = unknown->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&factory));
  // Drops the reference from FindFactory; a successful QueryInterface has given factory its own.
  unknown->Release();
  if (FAILED(hr) || factory == nullptr) return REGDB_E_CLASSNOTREG;
  hr = factory->CreateInstance(nullptr, riid, ppv);
  factory->Release();
  // Callers get null on failure, whatever the factory stored there.
  if (FAILED(hr)) *ppv = nullptr;
  return hr;
}

HRESULT WINAPI CoRegisterClassObject(REFCLSID rclsid, IUnknown* pUnk, DWORD, DWORD, LPDWORD lpdwRegister) {
  if (pUnk == nullptr || lpdwRegister == nullptr) return E_INVALIDARG;
  // This reference belongs to the table; the caller keeps its own.
  pUnk->AddRef();
  std::lock_guard<std::mutex> lock(g_classLock);
  *lpdwRegister = g_nextCookie++;
  Classes().push_back({rclsid, pUnk, *lpdwRegister});
  return S_OK;
}

HRESULT WINAPI CoRevokeClassObject(DWORD dwRegister) {
  IUnknown* factory = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_classLock);
    auto& classes = Classes();
    for (auto it = classes.begin(); it != classes.end(); ++it) {
      if (it->cookie == dwRegister) {
        factory = it->factory;
        classes.erase(it);
        break;
      }
    }
  }
  if (factory == nullptr) return E_INVALIDARG;
  // Released after the lock is dropped: a last Release may run the factory's destructor, and if
  // that called back into the class table, the non-recursive mutex would deadlock.
  factory->Release();
  return S_OK;
}

BSTR WINAPI SysAllocString(const OLECHAR* psz) {
  if (psz == nullptr) return nullptr;
  UINT n = 0;
  while (psz[n] != 0) ++n;
  return SysAllocStringLen(psz, n);
}

BSTR WINAPI SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
  // The cap keeps the byte length computed below well within a DWORD.
  if (ui > 0x7FFFFFF0u / sizeof(OLECHAR)) return nullptr;
  // The block holds a DWORD byte length, the text and a terminator, and callers get a pointer to
  // the text. With 2-byte characters, "abc" takes 4 + 8 bytes and stores the length 6.
  auto* block = static_cast<BYTE*>(malloc(sizeof(DWORD) + (static_cast<size_t>(ui) + 1) * sizeof(OLECHAR)));
  if (block == nullptr) return nullptr;
  DWORD bytes = ui * sizeof(OLECHAR);
  memcpy(block, &bytes, sizeof bytes);
  auto* text = reinterpret_cast<OLECHAR*>(block + sizeof(DWORD));
  // A null source asks for a zeroed string of the given length, to be filled in by the caller.
  if (strIn != nullptr) {
    memcpy(text, strIn, ui * sizeof(OLECHAR));
  } else {
    memset(text, 0, ui * sizeof(OLECHAR));
  }
  text[ui] = 0;
  return text;
}

void WINAPI SysFreeString(BSTR bstrString) {
  // Steps back over the length prefix to the address malloc returned; a BSTR must not be passed to
  // free directly.
  if (bstrString != nullptr) free(reinterpret_cast<BYTE*>(bstrString) - sizeof(DWORD));
}

UINT WINAPI SysStringLen(BSTR pbstr) {
  if (pbstr == nullptr) return 0;
  DWORD bytes;
  // The length comes from the prefix, so embedded nulls count and the terminator does not.
  memcpy(&bytes, reinterpret_cast<BYTE*>(pbstr) - sizeof(DWORD), sizeof bytes);
  return bytes / sizeof(OLECHAR);
}

SAFEARRAY* WINAPI SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound) {
  size_t size = ElementSize(vt);
  if (size == 0 || cDims == 0 || cDims > 8 || rgsabound == nullptr) return nullptr;
  // SAFEARRAY already has room for one bound, so only the further dimensions add to the header.
  size_t headerBytes = sizeof(SAFEARRAY) + (cDims - 1) * sizeof(SAFEARRAYBOUND);
  auto* psa = static_cast<SAFEARRAY*>(calloc(1, headerBytes));
  if (psa == nullptr) return nullptr;
  psa->cDims = static_cast<USHORT>(cDims);
  psa->cbElements = static_cast<ULONG>(size);
  psa->vt = vt;
  size_t count = 1;
  for (UINT i = 0; i < cDims; ++i) {
    psa->rgsabound[i] = rgsabound[i];
    // Tested by division before multiplying, so count can't wrap. The factor 16 leaves room for
    // the element size, which is at most 8.
    if (rgsabound[i].cElements != 0 && count > SIZE_MAX / 16 / rgsabound[i].cElements) {
      free(psa);
      return nullptr;
    }
    count *= rgsabound[i].cElements;
  }
  // An empty array still gets one element of storage, so null means only that allocation failed.
  // Zeroed memory makes unset BSTR elements null, which SafeArrayDestroy relies on.
  psa->pvData = calloc(count == 0 ? 1 : count, size);
  if (psa->pvData == nullptr) {
    free(psa);
    return nullptr;
  }
  return psa;
}

SAFEARRAY* WINAPI SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
  SAFEARRAYBOUND bound{cElements, lLbound};
  return SafeArrayCreate(vt, 1, &bound);
}

HRESULT WINAPI SafeArrayDestroy(SAFEARRAY* psa) {
  if (psa == nullptr) return S_OK;
  if (psa->vt == VT_BSTR) {
    auto* texts = static_cast<BSTR*>(psa->pvData);
    // The array owns its strings, since SafeArrayPutElement stores copies.
    for (size_t i = 0, n = ElementCount(psa); i < n; ++i) SysFreeString(texts[i]);
  }
  free(psa->pvData);
  free(psa);
  return S_OK;
}

UINT WINAPI SafeArrayGetDim(SAFEARRAY* psa) { return psa == nullptr ? 0 : psa->cDims; }

HRESULT WINAPI SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
  if (psa == nullptr || plLbound == nullptr) return E_INVALIDARG;
  if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
  *plLbound = psa->rgsabound[nDim - 1].lLbound;
  return S_OK;
}

HRESULT WINAPI SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
  if (psa == nullptr || plUbound == nullptr) return E_INVALIDARG;
  if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
  // The upper bound is inclusive, so an empty dimension that starts at 0 reports -1.
  const SAFEARRAYBOUND& b = psa->rgsabound[nDim - 1];
  *plUbound = b.lLbound + static_cast<LONG>(b.cElements) - 1;
  return S_OK;
}

HRESULT WINAPI SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
  if (psa == nullptr || rgIndices == nullptr || pv == nullptr) return E_INVALIDARG;
  size_t offset;
  if (!ElementOffset(psa, rgIndices, &offset)) return DISP_E_BADINDEX;
  auto* at = static_cast<BYTE*>(psa->pvData) + offset;
  if (psa->vt == VT_BSTR) {
    BSTR text;
    memcpy(&text, at, sizeof text);
    // The caller receives its own copy and must free it with SysFreeString. Copying by stored
    // length keeps embedded nulls.
    BSTR copy = text == nullptr ? nullptr : SysAllocStringLen(text, SysStringLen(text));
    if (text != nullptr && copy == nullptr) return E_OUTOFMEMORY;
    memcpy(pv, &copy, sizeof copy);
  } else {
    memcpy(pv, at, psa->cbElements);
  }
  return S_OK;
}

HRESULT WINAPI SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
  if (psa == nullptr || rgIndices == nullptr) return E_INVALIDARG;
  size_t offset;
  if (!ElementOffset(psa, rgIndices, &offset)) return DISP_E_BADINDEX;
  auto* at = static_cast<BYTE*>(psa->pvData) + offset;
  if (psa->vt == VT_BSTR) {
    // For strings pv is the BSTR itself, not its address as in SafeArrayGetElement, and null
    // stores a null element.
    auto text = static_cast<BSTR>(pv);
    // Copied before the old string is freed, so running out of memory leaves the element
    // unchanged, and storing an element's own string back still works.
    BSTR copy = text == nullptr ? nullptr : SysAllocStringLen(text, SysStringLen(text));
    if (text != nullptr && copy == nullptr) return E_OUTOFMEMORY;
    BSTR old;
    memcpy(&old, at, sizeof old);
    SysFreeString(old);
    memcpy(at, &copy, sizeof copy);
  } else {
    if (pv == nullptr) return E_INVALIDARG;
    memcpy(at, pv, psa->cbElements);
  }
  return S_OK;
}

HRESULT WINAPI SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
  if (psa == nullptr || ppvData == nullptr) return E_INVALIDARG;
  // Each successful access must be matched by a SafeArrayUnaccessData call; the pointer leads to
  // the array's own storage, not a copy.
  ++psa->cLocks;
  *ppvData = psa->pvData;
  return S_OK;
}

HRESULT WINAPI SafeArrayUnaccessData(SAFEARRAY* psa) {
  // An unmatched call is refused, so the lock count can't drop below zero.
  if (psa == nullptr || psa->cLocks == 0) return E_INVALIDARG;
  --psa->cLocks;
  return S_OK;
}

}  // extern "C"
