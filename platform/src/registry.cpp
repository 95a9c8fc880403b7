// The registry stand-in: a tree of keys in memory, loaded from and saved to
// one text file (one line per key and per value, bytes outside plain
// printable text written as %XX). HKEY_LOCAL_MACHINE\HARDWARE is made from
// /proc and cpuid in each process and never saved.
#include <cpuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "internal.h"
#include "winplat/kernelhooks.h"
#include "winplat/safewrite.h"

namespace {

// Serves the registry calls from a tree of Key objects under three fixed roots. Each entry point
// that reads or changes keys takes the lock in Hives, runs Load, which reads the text file once,
// and then turns the HKEY into a Key through KeyOf or Walk. A change to a stored key rewrites the
// whole file through Save before the call reports success. Open handles are numbers mapped to
// shared pointers, so a key object outlives its removal from the tree until its handles are
// closed.
constexpr size_t kMaxName = 255;
constexpr size_t kMaxData = 1 << 20;

struct Value {
  std::string name;
  DWORD type = REG_NONE;
  // Raw bytes; for strings set through the API this includes the terminating zero.
  std::string data;
};

struct Key {
  std::string name;
  // Also false for keys created with REG_OPTION_VOLATILE and for keys made beneath an unstored
  // one.
  bool stored = true;  // false: the made HARDWARE tree
  // Set by RegDeleteKeyA so that handles still open on the key stop resolving in KeyOf.
  bool deleted = false;
  std::vector<std::shared_ptr<Key>> children;
  std::vector<Value> values;
};

struct Hives {
  std::recursive_mutex lock;
  std::string file;
  bool loaded = false;
  // Indexed like kRootNames, and by the predefined handle value minus 0x80000000. Null until Load
  // has run.
  std::shared_ptr<Key> roots[3];
  std::unordered_map<uintptr_t, std::shared_ptr<Key>> open;
};
Hives& H() {
  static auto* h = new Hives();
  return *h;
}

const char* const kRootNames[3] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};

// Folds ASCII letters alone, independent of the locale, so other bytes must match exactly.
std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

std::shared_ptr<Key> Child(const std::shared_ptr<Key>& k, const std::string& name) {
  std::string want = Lower(name);
  for (auto& c : k->children) {
    if (Lower(c->name) == want) return c;
  }
  return nullptr;
}

// A null name means the unnamed default value, stored under "". The pointer goes into k.values and
// is valid until that vector changes.
Value* FindValue(Key& k, const char* name) {
  std::string want = Lower(name ? name : "");
  for (auto& v : k.values) {
    if (Lower(v.name) == want) return &v;
  }
  return nullptr;
}

// Empty pieces are skipped, so "\A\\B" and "A\B" give the same parts, and a null path gives none.
std::vector<std::string> Split(const char* path) {
  std::vector<std::string> parts;
  std::string cur;
  for (const char* p = path ? path : ""; *p; ++p) {
    if (*p == '\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += *p;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// Blanks are escaped because Load splits a line at white space: "a b%" is written as "a%20b%25"
// and stays one field.
std::string Escape(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Unsigned, as a negative char would give a bad index into hex below.
  for (unsigned char c : s) {
    if (c <= 0x20 || c >= 0x7F || c == '%' || c == '\\') {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A "%" without two characters after it is kept as plain text.
    if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Returns an existing child unchanged; stored applies just to a key made here.
std::shared_ptr<Key> Make(const std::shared_ptr<Key>& parent, const std::string& name, bool stored) {
  if (auto c = Child(parent, name)) return c;
  auto k = std::make_shared<Key>();
  k->name = name;
  k->stored = stored;
  parent->children.push_back(k);
  return k;
}

void SetValue(Key& k, const std::string& name, DWORD type, const std::string& data) {
  if (Value* v = FindValue(k, name.c_str())) {
    v->type = type;
    v->data = data;
  } else {
    k.values.push_back(Value{name, type, data});
  }
}

std::string Dword(DWORD v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// HKLM\HARDWARE: what the machine reports.
void MakeHardware(const std::shared_ptr<Key>& machine) {
  auto hw = Make(machine, "HARDWARE", false);
  auto cpu = Make(Make(Make(Make(hw, "DESCRIPTION", false), "System", false), "CentralProcessor", false), "0", false);
  DWORD mhz = 0;
  std::string model;
  std::ifstream info("/proc/cpuinfo");
  std::string line;
  while (std::getline(info, line)) {
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    // Finds the end of the key before the tabs that pad it, as in "model name\t: X". A colon in
    // column 0 is handled apart because colon - 1 would wrap.
    size_t keyEnd = colon == 0 ? std::string::npos : line.find_last_not_of(" \t", colon - 1);
    std::string key = keyEnd == std::string::npos ? std::string() : line.substr(0, keyEnd + 1);
    std::string value = line.substr(colon + 1);
    if (!value.empty() && value[0] == ' ') value.erase(0, 1);
    // Adding 0.5 before the cut rounds to the nearest: 2394.6 gives 2395. The first processor
    // listed decides.
    if (key == "cpu MHz" && mhz == 0) mhz = static_cast<DWORD>(std::strtod(value.c_str(), nullptr) + 0.5);
    if (key == "model name" && model.empty()) model = value;
    if (mhz != 0 && !model.empty()) break;
  }
  unsigned a = 0, b = 0, c = 0, d = 0;
  // Used when /proc/cpuinfo gave no frequency. If this fails too, the value is still created, with
  // 0.
  if (mhz == 0 && __get_cpuid(0x16, &a, &b, &c, &d)) mhz = a & 0xFFFF;  // base frequency leaf
  SetValue(*cpu, "~MHz", REG_DWORD, Dword(mhz));
  SetValue(*cpu, "ProcessorNameString", REG_SZ, model + '\0');
  bool apic = __get_cpuid(1, &a, &b, &c, &d) && (d & (1u << 9)) != 0;
  auto hal = Make(Make(hw, "RESOURCEMAP", false), "Hardware Abstraction Layer", false);
  Make(hal, apic ? "ACPI APIC platform" : "ACPI platform", false);
}

std::string DefaultFile() {
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.vorlan/registry";
}

void Load() {
  Hives& h = H();
  if (h.loaded) return;
  // Set before reading, so a missing file counts as an empty registry and is not tried again until
  // SetRegistryFile resets the flag.
  h.loaded = true;
  // Fixed here because Save writes to h.file without working out the default again.
  if (h.file.empty()) h.file = DefaultFile();
  for (int i = 0; i < 3; ++i) {
    h.roots[i] = std::make_shared<Key>();
    h.roots[i]->name = kRootNames[i];
  }
  std::ifstream in(h.file);
  std::string line;
  // The key that following V lines belong to. It depends on the order SaveKey writes: a key's
  // line, its values, then its children. After a K line with an unknown root it is null, and the V
  // lines below it are skipped.
  std::shared_ptr<Key> current;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string tag, a, b, c;
    fields >> tag >> a;
    if (tag == "K") {
      std::vector<std::string> parts = Split(Unescape(a).c_str());
      current = nullptr;
      for (int i = 0; i < 3 && !parts.empty(); ++i) {
        if (parts[0] == kRootNames[i]) current = h.roots[i];
      }
      for (size_t i = 1; current && i < parts.size(); ++i) current = Make(current, parts[i], true);
    } else if (tag == "V" && current && !a.empty() && a[0] == '=') {
      a.erase(0, 1);
      fields >> b >> c;
      // Drops the "=" marker. The test for empty matters because substr(1) on an empty string
      // would throw.
      std::string data = Unescape(c.empty() ? c : c.substr(1));
      if (data.size() <= kMaxData) {
        SetValue(*current, Unescape(a), static_cast<DWORD>(std::strtoul(b.c_str(), nullptr, 10)), data);
      }
    }
  }
  // Runs after the file has been read and hangs under the third root, HKEY_LOCAL_MACHINE.
  MakeHardware(h.roots[2]);
}

void SaveKey(std::ostream& out, const Key& k, const std::string& path) {
  // Leaves out the whole subtree, which loses no stored key because Walk makes keys beneath an
  // unstored one unstored too.
  if (!k.stored) return;
  out << "K " << Escape(path) << "\n";
  for (const auto& v : k.values) {
    // "=" before name and data, so that empty ones are fields too.
    out << "V =" << Escape(v.name) << ' ' << v.type << " =" << Escape(v.data) << "\n";
  }
  for (const auto& c : k.children) SaveKey(out, *c, path + "\\" + c->name);
}

// Requires Load to have run, since the roots are dereferenced and h.file must be set.
bool Save() {
  Hives& h = H();
  std::string dir = winplat::detail::DirectoryOf(h.file);
  if (!dir.empty()) {
    // Creates each missing level in turn: for "/a/b" the prefixes "/a" and "/a/b". Results of
    // mkdir are ignored as the levels usually exist; a real failure shows when the file cannot be
    // opened.
    for (size_t i = 1; i <= dir.size(); ++i) {
      if (i == dir.size() || dir[i] == '/') mkdir(dir.substr(0, i).c_str(), 0700);
    }
  }
  std::ostringstream text;
  for (int i = 0; i < 3; ++i) SaveKey(text, *h.roots[i], kRootNames[i]);
  const std::string bytes = text.str();
  SafeWriteFile out(h.file, SafeWritePath::kHost);
  return out.IsOpen() && (bytes.empty() || out.Write(bytes.data(), static_cast<DWORD>(bytes.size()))) && out.Commit();
}

// Predefined roots resolve by arithmetic, other values through the open table. Null means an
// unknown handle or a deleted key, which callers report as ERROR_INVALID_HANDLE. Needs the lock,
// and Load first, or the roots are null.
std::shared_ptr<Key> KeyOf(HKEY hKey) {
  uintptr_t v = reinterpret_cast<uintptr_t>(hKey);
  if (v >= 0x80000000u && v <= 0x80000002u) return H().roots[v - 0x80000000u];
  auto it = H().open.find(v);
  if (it == H().open.end() || it->second->deleted) return nullptr;
  return it->second;
}

LONG Handle(const std::shared_ptr<Key>& k, PHKEY out) {
  uintptr_t v = winplat::detail::NewHandleValue();
  if (v == 0) return ERROR_NOT_ENOUGH_MEMORY;
  // This reference keeps the key alive after RegDeleteKeyA takes it out of its parent.
  H().open[v] = k;
  *out = reinterpret_cast<HKEY>(v);
  return ERROR_SUCCESS;
}

// Walks (and with create, makes) the path below a key.
LONG Walk(HKEY hKey, LPCSTR lpSubKey, bool create, bool stored, std::shared_ptr<Key>* out, bool* made) {
  auto k = KeyOf(hKey);
  if (!k) return ERROR_INVALID_HANDLE;
  for (const std::string& part : Split(lpSubKey)) {
    if (part.size() > kMaxName) return ERROR_INVALID_PARAMETER;
    auto c = Child(k, part);
    if (!c) {
      if (!create) return ERROR_FILE_NOT_FOUND;
      // A key is stored just when its parent is, so that SaveKey can skip a subtree at its top.
      c = Make(k, part, stored && k->stored);
      if (made) *made = true;
    }
    k = c;
  }
  *out = k;
  return ERROR_SUCCESS;
}

}  // namespace

namespace winplat {
void SetRegistryFile(const std::string& path) {
  winplat::detail::RegionLock<std::recursive_mutex> guard(H().lock);
  H().file = path;
  // The next registry call reads the new file. Handles opened before are dropped from the table
  // and no longer resolve.
  H().loaded = false;
  H().open.clear();
}
std::string RegistryFile() {
  winplat::detail::RegionLock<std::recursive_mutex> guard(H().lock);
  return H().file.empty() ? DefaultFile() : H().file;
}
}  // namespace winplat

extern "C" LONG WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM, PHKEY phkResult) {
  if (phkResult == nullptr) return ERROR_INVALID_PARAMETER;
  winplat::detail::RegionLock<std::recursive_mutex> guard(H().lock);
  Load();
  std::shared_ptr<Key> k;
  LONG rc = Walk(hKey, lpSubKey, false, true, &k, nullptr);
  return rc == ERROR_SUCCESS ? Handle(k, phkResult) : rc;
}

extern "C" LONG WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD dwOptions, REGSAM,
                                       LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition) {
  if (phkResult == nullptr) return ERROR_INVALID_PARAMETER;
  winplat::detail::RegionLock<std::recursive_mutex> guard(H().lock);
  Load();
  std::shared_ptr<Key> k;
  bool made = false;
  // A volatile key lives in memory for this process, and the flag applies to every level created
  // on the way; levels that already exist keep their own state.
  LONG rc = Walk(hKey, lpSubKey, true, (dwOptions & REG_OPTION_VOLATILE) == 0, &k, &made);
  if (rc != ERROR_SUCCESS) return rc;
  // Saved before a handle is given out, so the caller gets none for a key that could not be
  // written.
  if (made && !Save()) return ERROR_ACCESS_DENIED;
  if (lpdwDisposition) *lpdwDisposition = made ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return Handle(k, phkResult);
}

extern "C" LONG WINAPI RegCloseKey(HKEY hKey) {
  winplat::detail::RegionLock<std::recursive_mutex> guard(H().lock);
  uintptr_t v = reinterpret_cast<uintptr_t>(hKey);
  // The roots are not in the open table, so closing one succeeds and changes nothing.
  if (v >= 0x80000000u && v <= 0x80000002u) return ERROR_SUCCESS;
  // Looks at the table and not at the deleted flag, so a handle to a deleted key can still be
  // closed.
  if (H().open.erase(v) == 0) return ERROR_INVALID_HANDLE;
  winplat::detail::ReleaseHandleValue(v);
  return ERROR_SUCCESS;
}

extern "C" LONG WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData,
                                        LPDWORD lpcbData) {
  winplat::detail::RegionLock<std::recursive_mutex> guard(H().lock);
  Load();
  auto k = KeyOf(hKey);
  if (!k) return ERROR_INVALID_HANDLE;
  Value* v = FindValue(*k, lpValueName);
  if (v == nullptr) return ERROR_FILE_NOT_FOUND;
  if (lpType) *lpType = v->type;
  if (lpData != nullptr && lpcbData == nullptr) return ERROR_INVALID_PARAMETER;
  if (lpcbData == nullptr) return ERROR_SUCCESS;
  // The caller's capacity must be read before the same variable is overwritten with the real size.
  // That size is set even when the call ends in ERROR_MORE_DATA, so the caller can allocate and
  // ask again; for 5 bytes of data and room for 4, it reads 5.
  DWORD room = *lpcbData;
  *lpcbData = static_cast<DWORD>(v->data.size());
  if (lpData == nullptr) return ERROR_SUCCESS;
  if (room < v->data.size()) return ERROR_MORE_DATA;
  std::memcpy(lpData, v->data.data(), v->data.size());
  return ERROR_SUCCESS;
}

extern "C" LONG WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                                      DWORD cbData) {
  winplat::detail::RegionLock<std::recursive_mutex> guard(H().lock);
  Load();
  auto k = KeyOf(hKey);
  if (!k) return ERROR_INVALID_HANDLE;
  std::string name = lpValueName ? lpValueName : "";
  if (name.size() > 16383 || cbData > kMaxData || (lpData == nullptr && cbData != 0)) return ERROR_INVALID_PARAMETER;
  std::string data(reinterpret_cast<const char*>(lpData), lpData ? cbData : 0);
  // Guarantees that a stored string ends in a zero byte: "ab" passed with cbData 2 is kept as 3
  // bytes, and a query reports 3.
  if ((dwType == REG_SZ || dwType == REG_EXPAND_SZ) && (data.empty() || data.back() != '\0')) data += '\0';
  SetValue(*k, name, dwType, data);
  // Changes to volatile and hardware keys stay in memory, so they skip the file.
  if (k->stored && !Save()) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

extern "C" LONG WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
  winplat::detail::RegionLock<std::recursive_mutex> guard(H().lock);
  Load();
  auto k = KeyOf(hKey);
  if (!k) return ERROR_INVALID_HANDLE;
  Value* v = FindValue(*k, lpValueName);
  if (v == nullptr) return ERROR_FILE_NOT_FOUND;
  // The pointer from FindValue is turned into an index, as it points into this same vector.
  k->values.erase(k->values.begin() + (v - k->values.data()));
  if (k->stored && !Save()) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

extern "C" LONG WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
  winplat::detail::RegionLock<std::recursive_mutex> guard(H().lock);
  Load();
  std::vector<std::string> parts = Split(lpSubKey);
  // An empty path names hKey itself, which this call does not delete.
  if (parts.empty()) return ERROR_BADKEY;
  std::shared_ptr<Key> parent;
  std::string leaf = parts.back();
  parts.pop_back();
  std::string path;
  // Rebuilds the parent's path for Walk: for "A\B\C" the leaf is "C" and the path "A\B\". With a
  // single part the path is empty and the parent is the key of hKey.
  for (const auto& p : parts) path += p + "\\";
  LONG rc = Walk(hKey, path.c_str(), false, true, &parent, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  auto k = Child(parent, leaf);
  if (!k) return ERROR_FILE_NOT_FOUND;
  // A key with subkeys is refused, so a caller removes a tree from the leaves up.
  if (!k->children.empty()) return ERROR_ACCESS_DENIED;
  k->deleted = true;
  for (auto it = parent->children.begin(); it != parent->children.end(); ++it) {
    // Compares the pointers, so exactly the key found above is removed.
    if (*it == k) {
      parent->children.erase(it);
      break;
    }
  }
  if (k->stored && !Save()) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

extern "C" LONG WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD, LPSTR,
                                     LPDWORD, LPFILETIME) {
  if (lpName == nullptr || lpcchName == nullptr) return ERROR_INVALID_PARAMETER;
  winplat::detail::RegionLock<std::recursive_mutex> guard(H().lock);
  Load();
  auto k = KeyOf(hKey);
  if (!k) return ERROR_INVALID_HANDLE;
  // Indexes follow the children vector, so deleting a child moves later ones down by one; a caller
  // that deletes while enumerating keeps asking for index 0 or counts down.
  if (dwIndex >= k->children.size()) return ERROR_NO_MORE_ITEMS;
  const std::string& name = k->children[dwIndex]->name;
  // The capacity must include the terminator, but the length returned does not: a 4-character name
  // needs 5 and reports 4. On ERROR_MORE_DATA the count is left as it was.
  if (*lpcchName <= name.size()) return ERROR_MORE_DATA;
  std::memcpy(lpName, name.c_str(), name.size() + 1);
  *lpcchName = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}
