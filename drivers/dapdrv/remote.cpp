// lRemoteControl: named parameters of the DAP blocks through the host's
// request and value records.
#include <cstring>

#include "remote.h"

namespace dap {

namespace {

// The value record's key (terminated within its field) and element index.
bool ValueKey(const TAcqParamValue* value, std::string* key, int* element) {
  const char* name = value->szName;
  // The name field is 33 bytes, so a key has at most 32 characters; without a terminator in the
  // field the lookup fails and no key runs.
  const void* end = std::memchr(name, 0, 33);
  if (end == nullptr) return false;
  key->assign(name, static_cast<const char*>(end));
  WORD index = 0;
  // The index sits at the odd offset 33, so it is copied bytewise rather than read through a WORD
  // pointer.
  std::memcpy(&index, reinterpret_cast<const char*>(value) + 33, 2);
  *element = index;
  return true;
}

void WriteValue(const RemoteKey& k, const RemoteValue& v, void* to) {
  if (to == nullptr) return;
  if (k.type == eACQTYPEDOUBLE) {
    std::memcpy(to, &v.d, sizeof v.d);
  } else if (k.type == eACQTYPETEXT) {
    // Text is cut to leave room for the terminator, so at most kAcqParamTextSize bytes are
    // written.
    size_t n = v.s.size() < kAcqParamTextSize - 1 ? v.s.size() : kAcqParamTextSize - 1;
    std::memcpy(to, v.s.data(), n);
    static_cast<char*>(to)[n] = 0;
  } else {
    std::memcpy(to, &v.l, sizeof v.l);
  }
}

RemoteValue ReadValue(const RemoteKey& k, const void* from) {
  RemoteValue v;
  // With no source the key's setter still runs, on 0, 0.0 or an empty text.
  if (from == nullptr) return v;
  if (k.type == eACQTYPEDOUBLE) {
    std::memcpy(&v.d, from, sizeof v.d);
  } else if (k.type == eACQTYPETEXT) {
    const char* text = static_cast<const char*>(from);
    const void* end = std::memchr(text, 0, kAcqParamTextSize);
    v.s.assign(text, end ? static_cast<const char*>(end) : text + kAcqParamTextSize - 1);
  } else {
    std::memcpy(&v.l, from, sizeof v.l);
  }
  return v;
}

void Describe(const TypeKeys& keys, HGLOBAL descs) {
  if (descs == nullptr) return;
  auto* d = static_cast<TAcqParamDesc*>(GlobalLock(descs));
  if (d == nullptr) return;
  // Only whole descriptors that fit the host's block are filled; keys beyond that are left out.
  // The index runs on from the group list into the own list.
  size_t room = GlobalSize(descs) / sizeof(TAcqParamDesc), i = 0;
  for (const RemoteKeyList& list : {keys.group, keys.own}) {
    for (const RemoteKey& k : list) {
      if (i >= room) break;
      TAcqParamDesc& e = d[i++];
      std::memset(&e, 0, sizeof e);
      strncpy_s(e.szName, sizeof e.szName, k.name, _TRUNCATE);
      e.nType = k.type;
      e.dwReserved19 = k.elements;
      e.dwReserved23 = 0;
    }
  }
  GlobalUnlock(descs);
}

}  // namespace

LONG RemoteDispatch(LONG type, HLOCAL handle, HGLOBAL value, WORD code, HGLOBAL request) {
  const TypeKeys keys = RemoteKeysOf(type);
  if (keys.Count() == 0) return 0;
  if (code == eACQPARAMCOUNT || code == eACQPARAMCLEAR || code == eACQPARAMDESCRIBE) {
    auto* r = request ? static_cast<TAcqRemoteRequest*>(GlobalLock(request)) : nullptr;
    if (r == nullptr) return 0;
    if (code == eACQPARAMCOUNT) r->nParams = static_cast<DWORD>(keys.Count());
    if (code == eACQPARAMCLEAR) r->nCommands = 0;
    // The descriptor handle is read while the request is still locked; Describe then locks that
    // second block itself.
    HGLOBAL descs = r->hParamDescs;
    GlobalUnlock(request);
    if (code == eACQPARAMDESCRIBE) Describe(keys, descs);
    return 0;
  }
  if (code != eACQPARAMGET && code != eACQPARAMSET) return 0;
  auto* v = value ? static_cast<TAcqParamValue*>(GlobalLock(value)) : nullptr;
  if (v == nullptr) return 0;
  std::string key;
  RemoteContext c{nullptr, 0, 0};
  RecordLock<void> record(handle);
  if (record && ValueKey(v, &key, &c.element)) {
    c.record = record.get();
    // The search does not stop at a match: a name present in both lists runs twice, the type's own
    // key last.
    for (const RemoteKeyList& list : {keys.group, keys.own}) {
      for (const RemoteKey& k : list) {
        if (key != k.name) continue;
        if (code == eACQPARAMGET) {
          RemoteValue out;
          // A getter that returns false leaves the host's buffer untouched.
          if (k.get(c, out)) WriteValue(k, out, v->pValue);
        } else {
          k.set(c, ReadValue(k, v->pValue));
        }
      }
    }
  }
  GlobalUnlock(value);
  // Stays 0 unless a setter stores a code in c.result, as DAPChanList of the A/D block does.
  return c.result;
}

}  // namespace dap
