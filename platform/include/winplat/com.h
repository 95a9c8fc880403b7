// The component object model as the plug-ins use it: GUIDs, HRESULT,
// IUnknown reference counting, class objects, CoCreateInstance, COM
// strings (BSTR) and safe arrays.
//
// Servers live in the process: a server registers the class object of each
// of its classes with CoRegisterClassObject, and CoCreateInstance asks that
// class object. The platform itself serves the XML DOM document
// (winplat/xmldom.h).
#pragma once

#include <cstring>

extern "C++" {

typedef LONG HRESULT;
typedef short VARIANT_BOOL;
typedef unsigned short VARTYPE;
typedef WCHAR OLECHAR;
typedef OLECHAR* BSTR;
typedef const OLECHAR* LPCOLESTR;

#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#define E_POINTER ((HRESULT)0x80004003L)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define DISP_E_BADINDEX ((HRESULT)0x8002000BL)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110L)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154L)
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0L)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_REMOTE_SERVER 0x10
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define REGCLS_MULTIPLEUSE 1
#define COINIT_APARTMENTTHREADED 0x2

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }

// The base of every interface.
struct IUnknown {
  virtual HRESULT WINAPI QueryInterface(REFIID riid, void** ppvObject) = 0;
  virtual ULONG WINAPI AddRef() = 0;
  virtual ULONG WINAPI Release() = 0;

 protected:
  ~IUnknown() = default;
};
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The class object that makes the instances of one class.
struct IClassFactory : IUnknown {
  virtual HRESULT WINAPI CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
  virtual HRESULT WINAPI LockServer(BOOL fLock) = 0;

 protected:
  ~IClassFactory() = default;
};
inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// ---------------------------------------------------------------------------
// Safe arrays

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R8 = 5,
  VT_BSTR = 8,
  VT_BOOL = 11,
  VT_UI1 = 17,
};

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};

// Elements are stored with the first index running fastest.
struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  PVOID pvData;
  VARTYPE vt;  // the element type (kept here rather than before the record)
  SAFEARRAYBOUND rgsabound[1];  // cDims entries, the first dimension first
};

extern "C" {

// COM of the calling thread. The stand-in keeps one apartment per thread
// and only counts the calls.
WINPLAT_API HRESULT WINAPI CoInitialize(LPVOID pvReserved);
WINPLAT_API HRESULT WINAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
WINPLAT_API void WINAPI CoUninitialize(void);

// An instance of the class with the interface asked for. REGDB_E_CLASSNOTREG
// when no server of the class is registered; *ppv is null on failure.
WINPLAT_API HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid,
                                            LPVOID* ppv);
// Registers (AddRef) or revokes (Release) the class object of a class.
// A later registration of the same class hides the earlier one until it is
// revoked.
WINPLAT_API HRESULT WINAPI CoRegisterClassObject(REFCLSID rclsid, IUnknown* pUnk, DWORD dwClsContext, DWORD flags,
                                                 LPDWORD lpdwRegister);
WINPLAT_API HRESULT WINAPI CoRevokeClassObject(DWORD dwRegister);

// COM strings: UTF-16, with their length before the text; null is the
// empty string.
WINPLAT_API BSTR WINAPI SysAllocString(const OLECHAR* psz);
WINPLAT_API BSTR WINAPI SysAllocStringLen(const OLECHAR* strIn, UINT ui);
WINPLAT_API void WINAPI SysFreeString(BSTR bstrString);
WINPLAT_API UINT WINAPI SysStringLen(BSTR pbstr);

// Safe arrays of VT_I2, VT_I4, VT_R8, VT_BSTR, VT_BOOL and VT_UI1 elements.
// Index arrays of Get/PutElement give the first dimension first. Putting
// a BSTR stores a copy; getting one returns a copy the caller frees.
WINPLAT_API SAFEARRAY* WINAPI SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound);
WINPLAT_API SAFEARRAY* WINAPI SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements);
WINPLAT_API HRESULT WINAPI SafeArrayDestroy(SAFEARRAY* psa);
WINPLAT_API UINT WINAPI SafeArrayGetDim(SAFEARRAY* psa);
WINPLAT_API HRESULT WINAPI SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound);
WINPLAT_API HRESULT WINAPI SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound);
WINPLAT_API HRESULT WINAPI SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv);
WINPLAT_API HRESULT WINAPI SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv);
WINPLAT_API HRESULT WINAPI SafeArrayAccessData(SAFEARRAY* psa, void** ppvData);
WINPLAT_API HRESULT WINAPI SafeArrayUnaccessData(SAFEARRAY* psa);

}  // extern "C"

// A reference-counting pointer to an interface (the smart pointer of the
// compiler's COM support, reduced to what the plug-ins use).
template <class T>
class CComPtr {
 public:
  CComPtr() = default;
  CComPtr(const CComPtr& other) : p_(other.p_) {
    if (p_) p_->AddRef();
  }
  CComPtr& operator=(const CComPtr& other) {
    if (other.p_) other.p_->AddRef();
    Release();
    p_ = other.p_;
    return *this;
  }
  ~CComPtr() { Release(); }
  // Creates an instance of the class (any server context) with T's
  // interface identifier iid.
  HRESULT CoCreateInstance(REFCLSID clsid, REFIID iid, DWORD context = CLSCTX_ALL) {
    Release();
    return ::CoCreateInstance(clsid, nullptr, context, iid, reinterpret_cast<void**>(&p_));
  }
  void Release() {
    if (p_) {
      T* p = p_;
      p_ = nullptr;
      p->Release();
    }
  }
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  T** operator&() {
    Release();
    return &p_;
  }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

}  // extern "C++"
