// Test driver libraries of the data cache: an instance driver library that
// keeps external instances in memory (cachedrvmem) or, built with
// CACHEDRV_FILES, in a directory of files, one per instance, that outlives
// the driver object (cachedrvdir; the folder is the environment variable
// CACHEDRV_DIR). CACHEDRV_FAIL names a step that reports failure ("init",
// "object", "create"); CACHEDRV_MODEL the STEP file its model load names.
// CacheDrvInfoGet tells tests what the last driver object was handed.
// Built with CACHEDRV_WORKSPACE (cachedrvws) it exports the workspace
// family of functions too, over the same in-memory store.
#include <windows.h>
#include <winplat/environment.h>
#include <winplat/exports.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "datacache/driverabi.h"
#ifdef CACHEDRV_WORKSPACE
#include "datacache/entity.h"
#include "datacache/inst.h"
#endif

namespace {

using Text = std::u16string;
using DataCache::ToInstExIdDa;

// Gives an empty text for a variable that is unset, empty or too long. For a value that does not
// fit, GetEnvironmentVariableA returns the size it needs, so n must be below the buffer size; up
// to 1023 characters fit.
std::string Env(const char* name) {
  char buf[1024] = {};
  DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
  return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
}

// Reads the variable at each call, so a test can switch a failure on or off while the library
// stays loaded. The match is exact, so one step can fail at a time.
bool Failing(const char* step) { return Env("CACHEDRV_FAIL") == step; }

// One attribute's values: the element type and the elements of that type.
struct Column {
  // 0 until the first values arrive in ValuesStore. The type decides which of the vectors below is
  // in use; the others stay empty.
  int32_t type = 0;
  std::vector<int64_t> integers;  // 1 to 4
  std::vector<double> reals;      // 5, 6
  std::vector<DataCache::ToTimeDa> times;
  std::vector<Text> texts;
  std::vector<uint32_t> refs;  // keys, 0 for none

  // The maximum is the length of the one vector in use, so callers need not look at the type.
  size_t Size() const {
    return std::max({integers.size(), reals.size(), times.size(), texts.size(), refs.size()});
  }
  // A column without a type keeps its length in integers as a placeholder, and ValuesStore carries
  // that length over once the type is known. Added elements are zero, empty texts or key 0.
  void Resize(size_t n) {
    if (type >= 1 && type <= 4) integers.resize(n);
    else if (type == 5 || type == 6) reals.resize(n);
    else if (type == 7) times.resize(n);
    else if (type == 8) texts.resize(n);
    else if (type == 9) refs.resize(n);
    else integers.resize(n);
  }
  // Adds n default elements before the 0-based position; a position past the end is moved to the
  // end, so the call appends.
  template <typename V>
  static void Insert(V& v, size_t at, size_t n) {
    v.insert(v.begin() + static_cast<ptrdiff_t>(std::min(at, v.size())), n, typename V::value_type());
  }
  // Cuts the range at the end of the vector: with 5 elements, at 3 and n 10 the last two go. A
  // position past the end removes nothing, so the call also suits the empty vectors of other
  // types.
  template <typename V>
  static void Erase(V& v, size_t at, size_t n) {
    if (at >= v.size()) return;
    v.erase(v.begin() + static_cast<ptrdiff_t>(at), v.begin() + static_cast<ptrdiff_t>(std::min(v.size(), at + n)));
  }
};

// A column comes into being when a call that stores or resizes first names it; there is no model
// to check the names against.
struct Instance {
  Text name;
  Text entity;
  std::map<Text, Column> columns;
};

// This is the driver object itself: the handle passed to the cache is its address. Keys start at 1
// because 0 means no reference, and a key is not given out twice while the store lives.
struct Store {
  std::map<uint32_t, Instance> instances;
  uint32_t nextKey = 1;
  int32_t refreshes = 0;
  std::map<std::string, Text> info;
#ifdef CACHEDRV_FILES
  std::string dir;
#endif
};

// The store created last, for CacheDrvInfoGet. It does not own the store, and
// IndDeleteDriverObject clears it when that store goes.
Store* g_last = nullptr;

// Widens character by character without decoding, so the input has to be ASCII.
Text Ascii(const std::string& s) { return Text(s.begin(), s.end()); }
Text Number(long long v) { return Ascii(std::to_string(v)); }

#ifdef CACHEDRV_FILES
// Files: "keys.txt" lists the keys; "<key>.txt" holds an instance: its
// entity, its name, then per column its name, type and elements, texts as
// UTF-16 code units in hex.
std::string Hex(const Text& t) {
  // Four digits for each code unit, so "A" becomes 0041. A line break inside a text cannot disturb
  // the line-based file, and Unhex can cut the line into fixed groups.
  std::string out;
  char buf[8];
  for (char16_t c : t) {
    std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(c));
    out += buf;
  }
  return out;
}
// Reads groups of four hex digits, as Hex writes them; an incomplete group at the end is dropped.
Text Unhex(const std::string& s) {
  Text out;
  for (size_t i = 0; i + 4 <= s.size(); i += 4) out += static_cast<char16_t>(std::stoul(s.substr(i, 4), nullptr, 16));
  return out;
}
template <typename T>
std::string Num(T v) {
  // Without a format, to_chars writes the shortest digits that read back to the same value and
  // ignores the locale, so reals survive saving and loading unchanged.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}
template <typename T>
T Parse(const std::string& s) {
  // Text that does not start with a number leaves v at zero. LoadAll relies on this to skip a bad
  // key line.
  T v{};
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}
// Returns false only at the end of the file with nothing read. An empty line still counts, since
// an empty text is saved as one, and so does a last line without a line break.
bool Line(std::FILE* f, std::string& out) {
  out.clear();
  int c;
  while ((c = std::fgetc(f)) != EOF && c != '\n') out += static_cast<char>(c);
  return c != EOF || !out.empty();
}

// Brings the folder in line with the store for one key, so the store has to be changed first. A
// key that is no longer in the store has its file deleted.
void SaveInstance(Store& s, uint32_t key) {
  std::string path = s.dir + "/" + std::to_string(key) + ".txt";
  auto it = s.instances.find(key);
  if (it == s.instances.end()) {
    DeleteFileA(path.c_str());
  } else if (std::FILE* f = _fsopen(path.c_str(), "wb", _SH_DENYNO)) {
    const Instance& x = it->second;
    std::string out = Hex(x.entity) + "\n" + Hex(x.name) + "\n" + std::to_string(x.columns.size()) + "\n";
    for (const auto& [name, c] : x.columns) {
      out += Hex(name) + "\n" + std::to_string(c.type) + " " + std::to_string(c.Size()) + "\n";
      // One line for each element, in the form LoadAll expects for the type. A column without a
      // type writes its placeholders too, so its length is not lost.
      for (size_t i = 0; i < c.Size(); ++i) {
        if (c.type >= 1 && c.type <= 4) out += Num(c.integers[i]);
        else if (c.type == 5 || c.type == 6) out += Num(c.reals[i]);
        else if (c.type == 7) out += Num(c.times[i].SecondsGet()) + "," + Num(c.times[i].FractionGet());
        else if (c.type == 8) out += Hex(c.texts[i]);
        else if (c.type == 9) out += Num(c.refs[i]);
        else out += Num(i < c.integers.size() ? c.integers[i] : 0);
        out += "\n";
      }
    }
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
  }
  // The list is written anew in full after each change, in ascending order of the keys.
  if (std::FILE* f = _fsopen((s.dir + "/keys.txt").c_str(), "wb", _SH_DENYNO)) {
    std::string keys;
    for (const auto& k : s.instances) keys += std::to_string(k.first) + "\n";
    std::fwrite(keys.data(), 1, keys.size(), f);
    std::fclose(f);
  }
}

// Rebuilds the store from the folder in the line order SaveInstance uses; the two have to change
// together. A missing keys.txt means an empty store and is no error.
void LoadAll(Store& s) {
  std::FILE* index = _fsopen((s.dir + "/keys.txt").c_str(), "rb", _SH_DENYNO);
  if (index == nullptr) return;
  std::string line;
  while (Line(index, line)) {
    // A blank or unreadable line gives key 0 and is skipped, as is a key whose file cannot be
    // opened.
    uint32_t key = Parse<uint32_t>(line);
    std::FILE* f = key != 0 ? _fsopen((s.dir + "/" + line + ".txt").c_str(), "rb", _SH_DENYNO) : nullptr;
    if (f == nullptr) continue;
    Instance x;
    std::string l;
    Line(f, l);
    x.entity = Unhex(l);
    Line(f, l);
    x.name = Unhex(l);
    Line(f, l);
    size_t columns = Parse<size_t>(l);
    // Reading stops at the end of the file even if the count promises more columns, so a short
    // file gives a partly filled instance.
    for (size_t k = 0; k < columns && Line(f, l); ++k) {
      Column& c = x.columns[Unhex(l)];
      Line(f, l);
      // The line holds type and count, for example "5 100" for 100 floats. Without a blank the
      // whole line is the type and the column stays empty.
      size_t blank = l.find(' ');
      c.type = Parse<int32_t>(l.substr(0, blank));
      size_t n = blank == std::string::npos ? 0 : Parse<size_t>(l.substr(blank + 1));
      for (size_t i = 0; i < n && Line(f, l); ++i) {
        if (c.type >= 1 && c.type <= 4) c.integers.push_back(Parse<int64_t>(l));
        else if (c.type == 5 || c.type == 6) c.reals.push_back(Parse<double>(l));
        else if (c.type == 7) {
          // Seconds and fraction are saved as two numbers with a comma between them.
          size_t comma = l.find(',');
          c.times.emplace_back(Parse<double>(l.substr(0, comma)), Parse<double>(l.substr(comma + 1)));
        } else if (c.type == 8) c.texts.push_back(Unhex(l));
        else if (c.type == 9) c.refs.push_back(Parse<uint32_t>(l));
        else c.integers.push_back(0);
      }
    }
    std::fclose(f);
    // References are taken over unchecked, since their targets may come later in the list;
    // IndGetValues looks them up when they are read.
    s.instances[key] = std::move(x);
    // The next key is not saved but derived from the highest one loaded: keys 1 and 4 give 5.
    s.nextKey = std::max(s.nextKey, key + 1);
  }
  std::fclose(index);
}
#endif

// Has to be called after the store was changed, also after an erase, with the key concerned. In
// the build without files it does nothing.
void Changed(Store& s, uint32_t key) {
#ifdef CACHEDRV_FILES
  SaveInstance(s, key);
#else
  (void)s;
  (void)key;
#endif
}

// The handle is the plain address of the Store and is not checked, so it must come from
// IndCreateDriverObject and not be deleted yet.
Store* S(ToDriverObjectDa drv) { return reinterpret_cast<Store*>(drv); }

// A null id is treated like an unknown key: both set code 34 and return null. The caller then has
// to return without touching the instance; err itself must not be null.
Instance* Find(Store* s, const ToInstExIdDa* id, ToDriverErrorDa* err) {
  auto it = id != nullptr ? s->instances.find(id->KeyGet()) : s->instances.end();
  if (it == s->instances.end()) {
    err->CodeSet(34);
    return nullptr;
  }
  return &it->second;
}

// The key must exist already, because the map's [] would otherwise add an empty instance. Each
// call creates a new id and the driver keeps no pointer to it.
ToInstExIdDa* NewId(Store* s, uint32_t key) {
  const Instance& x = s->instances[key];
  return ToInstExIdDa::IdCreate(x.name, key, x.entity, nullptr);
}

// Stores the record's values at its range, the column taking the record's
// type when it has none yet.
int32_t ValuesStore(Store* s, Column& c, const ToAttrValuesDa& r) {
  const int32_t type = r.values.TypeGet();
  const int32_t n = r.values.CountGet();
  // A record without values succeeds and does not give the column a type.
  if (n <= 0) return 0;
  // The length set before the type was known is kept: a channel set to length 5 that then gets 2
  // floats has 5 reals, the last 3 of them zero.
  if (c.type == 0) {
    size_t keep = c.Size();
    c = Column();
    c.type = type;
    c.Resize(keep);
  }
  // Once a column has a type, values of another type are refused with 20 and nothing is converted.
  if (c.type != type) return 20;
  // Positions in records count from 1; anything below is taken as 1.
  size_t first = static_cast<size_t>(std::max(r.FirstGet(), 1) - 1);
  // The column grows when needed and never shrinks here. With 2 elements, 3 values from position 5
  // make it 7 long, and elements 3 and 4 get the default.
  if (c.Size() < first + static_cast<size_t>(n)) c.Resize(first + static_cast<size_t>(n));
  const void* d = r.values.DataGet();
  for (int32_t i = 0; i < n; ++i) {
    size_t at = first + static_cast<size_t>(i);
    // The casts have to match the array type that belongs to each type number. Integers are
    // widened to 64 bits and floats to double for storage, and IndGetValues narrows them back to
    // the same type.
    switch (type) {
      case 1: c.integers[at] = static_cast<const uint8_t*>(d)[i]; break;
      case 2: c.integers[at] = static_cast<const int16_t*>(d)[i]; break;
      case 3: c.integers[at] = static_cast<const int32_t*>(d)[i]; break;
      case 4: c.integers[at] = static_cast<const int64_t*>(d)[i]; break;
      case 5: c.reals[at] = static_cast<const float*>(d)[i]; break;
      case 6: c.reals[at] = static_cast<const double*>(d)[i]; break;
      case 7: c.times[at] = static_cast<const DataCache::ToTimeDa*>(d)[i]; break;
      case 8: c.texts[at] = static_cast<const Text*>(d)[i]; break;
      case 9: {
        const ToInstExIdDa* ref = static_cast<ToInstExIdDa* const*>(d)[i];
        // Only the key is kept, not the id object. A null reference, or one to an instance this
        // store does not hold, becomes 0.
        c.refs[at] = ref != nullptr && s->instances.count(ref->KeyGet()) ? ref->KeyGet() : 0;
        break;
      }
      default: return 20;
    }
  }
  return 0;
}

template <typename T, typename V>
void Deliver(ToAttrValuesDa* r, int32_t type, const V& source, size_t first, size_t n) {
  // The store keeps wider types than the record needs, so the range is converted into an array of
  // T first. The caller has to cut first and n to the size of the source.
  std::vector<T> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<T>(source[first + i]);
  r->values.SetTyped(type, out.data(), static_cast<int32_t>(n));
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void WINAPI IndDriverInit(void* module, int32_t mode, ToDriverErrorDa* err) {
  (void)module;
  // Only mode 0 can be refused. This failure carries a text beside its code, while the other
  // forced failures set a code alone.
  if (mode == 0 && Failing("init")) err->Set(77, u"initialization refused");
}

__attribute__((visibility("default"))) void WINAPI IndCreateDriverObject(ToDriverObjectDa* drv, ToDriverErrorDa* err) {
  // On failure no store is created and *drv keeps the value the caller gave it.
  if (Failing("object")) {
    err->CodeSet(78);
    return;
  }
  Store* s = new Store();
#ifdef CACHEDRV_FILES
  // The folder is read once for each object, so later changes of the variable do not move an
  // existing store. Without the variable the current directory serves.
  s->dir = Env("CACHEDRV_DIR");
  if (s->dir.empty()) s->dir = ".";
  LoadAll(*s);
#endif
  g_last = s;
  *drv = reinterpret_cast<ToDriverObjectDa>(s);
}

__attribute__((visibility("default"))) void WINAPI IndDeleteDriverObject(ToDriverObjectDa drv, ToDriverErrorDa*) {
  // The comparison has to come before the delete; afterwards CacheDrvInfoGet would read freed
  // memory.
  if (g_last == S(drv)) g_last = nullptr;
  delete S(drv);
}

__attribute__((visibility("default"))) void WINAPI IndDetermineSupportedFunctions(ToDriverObjectDa drv, int32_t* flags,
                                                                                   int32_t number, ToDriverErrorDa*) {
  // Parameters and models; the memory driver takes filters (and leaves
  // their evaluation to the cache), the file driver does not.
  const int32_t mine[7] = {1, 1, 1, 0, 0,
#ifdef CACHEDRV_FILES
                           0,
#else
                           1,
#endif
                           0};
  // Writes at most seven flags and no more than asked for; entries beyond the seventh keep the
  // caller's values.
  for (int32_t i = 0; i < number && i < 7; ++i) flags[i] = mine[i];
  S(drv)->info["functions"] = Number(number);
}

__attribute__((visibility("default"))) void WINAPI IndDetermineSupportedFilterOp(ToDriverObjectDa drv, int32_t* flags,
                                                                                  int32_t number, ToDriverErrorDa*) {
  // Only operators 0 and 2 are reported as supported: asked for five, the answer is 1, 0, 1, 0, 0.
  for (int32_t i = 0; i < number; ++i) flags[i] = i == 0 || i == 2 ? 1 : 0;
  S(drv)->info["filterops"] = Number(number);
}

// Notes the type of each record and a question mark after one not named NOVALUE. Types 3 and 5
// with a wrong name on the second give "3,5,?".
__attribute__((visibility("default"))) void WINAPI IndSetDefaults(ToDriverObjectDa drv, ToAttrValuesDa* records,
                                                                   int32_t number, ToDriverErrorDa*) {
  Text types;
  for (int32_t i = 0; i < number; ++i) {
    types += Number(records[i].values.TypeGet()) + u",";
    if (records[i].NameGet() != u"NOVALUE") types += u"?";
  }
  S(drv)->info["defaults"] = types;
}

__attribute__((visibility("default"))) void WINAPI IndGetInstance(ToDriverObjectDa drv, const Text* entityName,
                                                                   const Text* query, int32_t, int32_t maximum, int32_t,
                                                                   ToInstExIdDa** ids, int32_t* count,
                                                                   ToDriverErrorDa*) {
  Store* s = S(drv);
  // The query is only recorded, not evaluated: instances are picked by entity name alone.
  s->info["query"] = *query;
  // The count is read here as the caller handed it in; it is overwritten with the result at the
  // end.
  s->info["handed"] = Number(*count);
  s->info["maximum"] = Number(maximum);
  int32_t n = 0;
  for (const auto& [key, x] : s->instances) {
    // ids must have room for maximum entries. The map is ordered, so the lowest keys come first
    // and the rest are cut off without an error.
    if (n >= maximum) break;
    if (x.entity == *entityName) ids[n++] = NewId(s, key);
  }
  *count = n;
}

__attribute__((visibility("default"))) void WINAPI IndCountInstances(ToDriverObjectDa drv, const Text* entityName,
                                                                      const Text* query, ToInstExIdDa**, int32_t* count,
                                                                      ToDriverErrorDa*) {
  Store* s = S(drv);
  // Recorded apart from the query of IndGetInstance, so a test can tell the two calls apart. The
  // count ignores the query and knows no maximum.
  s->info["countquery"] = *query;
  int32_t n = 0;
  for (const auto& k : s->instances) n += k.second.entity == *entityName ? 1 : 0;
  *count = n;
}

__attribute__((visibility("default"))) void WINAPI IndCreateInstance(ToDriverObjectDa drv, ToInstExIdDa** newId,
                                                                      const Text* name, const Text* entityName,
                                                                      int32_t recordCount, ToAttrValuesDa** records,
                                                                      ToDriverErrorDa* err) {
  // The forced failure comes before a key is taken, so a refused creation leaves no trace in the
  // store.
  if (Failing("create")) {
    err->CodeSet(79);
    return;
  }
  Store* s = S(drv);
  uint32_t key = s->nextKey++;
  Instance& x = s->instances[key];
  x.name = *name;
  x.entity = *entityName;
  Text seen;
  for (int32_t i = 0; i < recordCount; ++i) {
    Column& c = x.columns[records[i]->NameGet()];
    // Builds a trace such as "values:5x3;" for three values of type 5, noted before they are
    // stored, so refused records show up too.
    seen += records[i]->NameGet() + u":" + Number(records[i]->values.TypeGet()) + u"x" +
            Number(records[i]->values.CountGet()) + u";";
    // A refused record sets the error code, but the loop goes on and the instance stays; with
    // several refusals the last code remains.
    if (int32_t rc = ValuesStore(s, c, *records[i]); rc != 0) err->CodeSet(rc);
  }
  s->info["created"] = seen;
  // Only now are all the columns in place, so the file is written once with the full content.
  Changed(*s, key);
  *newId = NewId(s, key);
}

__attribute__((visibility("default"))) void WINAPI IndDeleteInstance(ToDriverObjectDa drv, ToInstExIdDa* id,
                                                                      ToDriverErrorDa* err) {
  if (Find(S(drv), id, err) == nullptr) return;
  // References held by other instances are not cleaned up; their keys stay and read as null from
  // now on. The id is separate from the instance, so its key can still be read after the erase.
  S(drv)->instances.erase(id->KeyGet());
  Changed(*S(drv), id->KeyGet());
}

__attribute__((visibility("default"))) void WINAPI IndInitialize(ToDriverObjectDa drv, ToDriverErrorDa*) {
  S(drv)->info["initialized"] = u"1";
}

__attribute__((visibility("default"))) void WINAPI IndSetValues(ToDriverObjectDa drv, ToInstExIdDa* id,
                                                                 ToAttrValuesDa* record, ToDriverErrorDa* err) {
  Instance* x = Find(S(drv), id, err);
  if (x == nullptr) return;
  // A name not seen before adds a column, which then takes the type of the record.
  if (int32_t rc = ValuesStore(S(drv), x->columns[record->NameGet()], *record); rc != 0) err->CodeSet(rc);
  Changed(*S(drv), id->KeyGet());
}

__attribute__((visibility("default"))) void WINAPI IndGetValues(ToDriverObjectDa drv, ToInstExIdDa* id,
                                                                 ToAttrValuesDa* record, ToDriverErrorDa* err) {
  Store* s = S(drv);
  Instance* x = Find(s, id, err);
  if (x == nullptr) return;
  auto it = x->columns.find(record->NameGet());
  // An unknown column, like a range past the end, is no error: the record is left as it came.
  if (it == x->columns.end()) return;
  const Column& c = it->second;
  size_t first = static_cast<size_t>(std::max(record->FirstGet(), 1) - 1);
  if (first >= c.Size() || record->CountGet() <= 0) return;
  // Delivers only what exists: with 10 elements, position 8 and a count of 5, first is 7 and three
  // values are handed over.
  size_t n = std::min(c.Size() - first, static_cast<size_t>(record->CountGet()));
  // The stored type decides what is delivered, not the type of the record. A column without a type
  // delivers nothing.
  switch (c.type) {
    case 1: Deliver<uint8_t>(record, 1, c.integers, first, n); break;
    case 2: Deliver<int16_t>(record, 2, c.integers, first, n); break;
    case 3: Deliver<int32_t>(record, 3, c.integers, first, n); break;
    case 4: Deliver<int64_t>(record, 4, c.integers, first, n); break;
    case 5: Deliver<float>(record, 5, c.reals, first, n); break;
    case 6: Deliver<double>(record, 6, c.reals, first, n); break;
    // Times and texts are stored in the very type that is delivered, so no conversion through
    // Deliver is needed.
    case 7: record->values.SetTyped(7, c.times.data() + first, static_cast<int32_t>(n)); break;
    case 8: record->values.SetTyped(8, c.texts.data() + first, static_cast<int32_t>(n)); break;
    case 9: {
      std::vector<ToInstExIdDa*> ids(n, nullptr);
      for (size_t i = 0; i < n; ++i) {
        uint32_t key = c.refs[first + i];
        // The target may have been deleted since the reference was stored. The check gives null
        // then, and keeps NewId from adding an empty instance.
        if (key != 0 && s->instances.count(key)) ids[i] = NewId(s, key);
      }
      record->values.SetTyped(9, ids.data(), static_cast<int32_t>(n));
      break;
    }
    default: break;
  }
}

__attribute__((visibility("default"))) void WINAPI IndCountValues(ToDriverObjectDa drv, ToInstExIdDa* id,
                                                                   const Text* name, int32_t* count,
                                                                   ToDriverErrorDa* err) {
  *count = 0;
  // For an unknown instance the count stays 0 and code 34 is set; an unknown column gives 0
  // without an error.
  Instance* x = Find(S(drv), id, err);
  if (x == nullptr) return;
  auto it = x->columns.find(*name);
  if (it != x->columns.end()) *count = static_cast<int32_t>(it->second.Size());
}

__attribute__((visibility("default"))) void WINAPI IndSetChannelLength(ToDriverObjectDa drv, ToInstExIdDa* id,
                                                                        const Text* name, int32_t length,
                                                                        ToDriverErrorDa* err) {
  Instance* x = Find(S(drv), id, err);
  if (x == nullptr) return;
  if (length < 0) {
    err->CodeSet(14);
    return;
  }
  // Works on a column that has no values yet, which then only remembers its length. A shorter
  // length drops the elements at the end.
  x->columns[*name].Resize(static_cast<size_t>(length));
  Changed(*S(drv), id->KeyGet());
}

__attribute__((visibility("default"))) void WINAPI IndInsertInChannel(ToDriverObjectDa drv, ToInstExIdDa* id,
                                                                       const Text* name, int32_t first, int32_t count,
                                                                       ToDriverErrorDa* err) {
  Instance* x = Find(S(drv), id, err);
  if (x == nullptr) return;
  Column& c = x->columns[*name];
  // Position Size() + 1 is allowed and appends: with 3 elements, first may be 1 to 4. Anything
  // else sets 14 and leaves the elements alone.
  if (first < 1 || count < 0 || static_cast<size_t>(first) > c.Size() + 1) {
    err->CodeSet(14);
    return;
  }
  size_t at = static_cast<size_t>(first - 1), n = static_cast<size_t>(count);
  // Only the vector that belongs to the column's type gets n elements; the others are called with
  // 0 and stay empty, which Size() depends on.
  Column::Insert(c.integers, at, c.type >= 1 && c.type <= 4 ? n : 0);
  Column::Insert(c.reals, at, c.type == 5 || c.type == 6 ? n : 0);
  Column::Insert(c.times, at, c.type == 7 ? n : 0);
  Column::Insert(c.texts, at, c.type == 8 ? n : 0);
  Column::Insert(c.refs, at, c.type == 9 ? n : 0);
  Changed(*S(drv), id->KeyGet());
}

__attribute__((visibility("default"))) void WINAPI IndDeleteInChannel(ToDriverObjectDa drv, ToInstExIdDa* id,
                                                                       const Text* name, int32_t first, int32_t count,
                                                                       ToDriverErrorDa* err) {
  Instance* x = Find(S(drv), id, err);
  if (x == nullptr) return;
  Column& c = x->columns[*name];
  if (first < 1) {
    err->CodeSet(14);
    return;
  }
  size_t at = static_cast<size_t>(first - 1);
  // A negative count means everything from the position to the end; Erase cuts the range to what
  // is there. Unlike an insertion, a position past the end is no error.
  size_t n = count < 0 ? c.Size() : static_cast<size_t>(count);
  Column::Erase(c.integers, at, n);
  Column::Erase(c.reals, at, n);
  Column::Erase(c.times, at, n);
  Column::Erase(c.texts, at, n);
  Column::Erase(c.refs, at, n);
  Changed(*S(drv), id->KeyGet());
}

// Returns the number of refreshes of this store so far, 1 for the first, so a test can see how
// often it was called.
__attribute__((visibility("default"))) int32_t WINAPI IndRefresh(ToDriverObjectDa drv) { return ++S(drv)->refreshes; }

__attribute__((visibility("default"))) void WINAPI IndGetPersistentInstanceKey(ToDriverObjectDa drv, ToInstExIdDa* id,
                                                                                uint32_t* key, ToDriverErrorDa* err) {
  // The key in the store serves as the persistent key, so with the file build it stays valid for
  // later driver objects. For an unknown id *key is left as it was.
  if (Find(S(drv), id, err) != nullptr) *key = id->KeyGet();
}

__attribute__((visibility("default"))) void WINAPI IndGetInstanceByPersistentInstanceKey(ToDriverObjectDa drv,
                                                                                          uint32_t key,
                                                                                          ToInstExIdDa** id,
                                                                                          ToDriverErrorDa* err) {
  // The test has to come before NewId, which would add an empty instance under an unknown key.
  if (!S(drv)->instances.count(key)) {
    err->CodeSet(34);
    return;
  }
  *id = NewId(S(drv), key);
}

__attribute__((visibility("default"))) void WINAPI IndGetParameter(ToDriverObjectDa drv, int32_t value, ToDriverErrorDa*) {
  // Nothing is handed back. The value is only noted, and each of these four functions has its own
  // info key so that a test can tell them apart.
  S(drv)->info["get"] = Number(value);
}
__attribute__((visibility("default"))) void WINAPI IndSwitchLoggingOff(ToDriverObjectDa drv, int32_t value, ToDriverErrorDa*) {
  S(drv)->info["loggingoff"] = Number(value);
}
__attribute__((visibility("default"))) void WINAPI IndSetLoggingParameters(ToDriverObjectDa drv, int32_t value,
                                                                            ToDriverErrorDa*) {
  S(drv)->info["logging"] = Number(value);
}
__attribute__((visibility("default"))) void WINAPI IndSetParameter(ToDriverObjectDa drv, int32_t value, ToDriverErrorDa*) {
  S(drv)->info["set"] = Number(value);
}

// "<cachemodel" and " buildmodel=... >file" and "</cachemodel>": a
// 10-character head, the attributes, ">", the file, a 12-character tail.
__attribute__((visibility("default"))) void WINAPI IndLoadModel(ToDriverObjectDa drv, Text** text, int32_t value,
                                                                 ToDriverErrorDa*) {
  S(drv)->info["load"] = Number(value);
  // The variables are read at each load. With "a=1" and "m.stp" the text is "<cachemod
  // a=1>m.stp</cachemodl>"; without a file name the ">" is left out as well.
  std::string model = Env("CACHEDRV_MODEL");
  std::string attributes = Env("CACHEDRV_MODELATTR");
  **text = u"<cachemod " + Ascii(attributes) + (model.empty() ? u"" : u">") + Ascii(model) + u"</cachemodl>";
}

__attribute__((visibility("default"))) void WINAPI IndSaveModel(ToDriverObjectDa drv, void* root, int32_t value,
                                                                 ToDriverErrorDa*) {
  // Nothing is saved. The note tells the value and whether a root was given, for example "3,root".
  S(drv)->info["save"] = Number(value) + (root == nullptr ? u",null" : u",root");
}

__attribute__((visibility("default"))) void WINAPI IndIsInstanceIdValid(ToDriverObjectDa drv, ToInstExIdDa* id,
                                                                         ToDriverErrorDa* err) {
  // The error code is the whole answer: 34 for an unknown or null id, untouched otherwise.
  Find(S(drv), id, err);
}

// What the last driver object was handed, by key ("query", "defaults", ...).
__attribute__((visibility("default"))) void WINAPI CacheDrvInfoGet(const char* key, Text* out) {
  // Cleared first, so an unknown key and a missing driver object both give an empty text. A test
  // has to ask while the driver object still lives.
  out->clear();
  if (g_last == nullptr) return;
  auto it = g_last->info.find(key);
  if (it != g_last->info.end()) *out = it->second;
}

// Nothing is bound by ordinal: the table is empty.
DLLEXPORT const WinExportOrdinal* WinExportOrdinals(void) {
  // The entry with 0 and a null pointer ends the table.
  static const WinExportOrdinal kNone[] = {{0, nullptr}};
  return kNone;
}

#ifdef CACHEDRV_WORKSPACE
// The workspace family over the same store: shared functions take an
// operation code first, and the cache's own objects come as they are (the
// entity and instance only by their names, read through their inline
// getters).
__attribute__((visibility("default"))) void WINAPI CWSDriverInit(void* module, int32_t mode, ToDriverErrorDa* err) {
  IndDriverInit(module, mode, err);
}
__attribute__((visibility("default"))) void WINAPI CWSDriverInterface(int32_t op, void* bridge, ToDriverObjectDa* drv,
                                                                       ToDriverErrorDa* err) {
  if (op == 2) {
    IndCreateDriverObject(drv, err);
    // A refused creation does not write *drv, so the caller has to pass it in as 0 for this check
    // to keep a stale handle from being used.
    if (*drv != 0) S(*drv)->info["bridge"] = bridge != nullptr ? u"given" : u"none";
  } else if (op == 3) {
    IndDeleteDriverObject(*drv, err);
  } else if (op == 4) {
    IndInitialize(*drv, err);
  } else {
    err->CodeSet(15);
  }
}
__attribute__((visibility("default"))) void WINAPI CWSParameterSet(ToDriverObjectDa drv, int32_t value,
                                                                    ToDriverErrorDa* err) {
  // The parameter and logging functions of this family pass straight through, so their values
  // appear under the same info keys as in the other family.
  IndSetParameter(drv, value, err);
}
__attribute__((visibility("default"))) void WINAPI CWSParameterGet(ToDriverObjectDa drv, int32_t value,
                                                                    ToDriverErrorDa* err) {
  IndGetParameter(drv, value, err);
}
__attribute__((visibility("default"))) void WINAPI CWSSwitchLoggingOff(ToDriverObjectDa drv, int32_t value,
                                                                        ToDriverErrorDa* err) {
  IndSwitchLoggingOff(drv, value, err);
}
__attribute__((visibility("default"))) void WINAPI CWSSetLoggingParameters(ToDriverObjectDa drv, int32_t value,
                                                                            ToDriverErrorDa* err) {
  IndSetLoggingParameters(drv, value, err);
}
__attribute__((visibility("default"))) void WINAPI CWSModel(int32_t op, ToDriverObjectDa drv, void* root,
                                                             int32_t value, ToDriverErrorDa*) {
  // Operation 5 is noted as a load, any other as a save. Unlike IndLoadModel, this call returns no
  // model text.
  S(drv)->info[op == 5 ? "load" : "save"] = Number(value) + (root == nullptr ? u",null" : u",root");
}
__attribute__((visibility("default"))) void WINAPI CWSInstancesCount(ToDriverObjectDa drv, const Text* entityName,
                                                                      const void*, ToInstExIdDa** ids, int32_t* count,
                                                                      ToDriverErrorDa* err) {
  // The filter argument is not looked at; an empty query takes its place, because
  // IndCountInstances reads through the pointer.
  const Text none;
  IndCountInstances(drv, entityName, &none, ids, count, err);
}
__attribute__((visibility("default"))) void WINAPI CWSInstanceCreate(ToDriverObjectDa drv, ToInstDa* instance,
                                                                      ToInstExIdDa** newId, int32_t, const Text*,
                                                                      ToDriverErrorDa* err) {
  if (instance == nullptr) {
    err->CodeSet(16);
    return;
  }
  // Both names are copied into locals because IndCreateInstance takes pointers to texts. No
  // records are passed, so the new instance starts without columns.
  const Text name = instance->NameGet();
  const Text entity = instance->EntityGet()->NameGet();
  IndCreateInstance(drv, newId, &name, &entity, 0, nullptr, err);
}
__attribute__((visibility("default"))) void WINAPI CWSInstanceCopy(int32_t op, ToDriverObjectDa drv, void* target,
                                                                    ToInstExIdDa* source, int32_t, const Text*,
                                                                    ToDriverErrorDa*) {
  // No instance is copied. The note tells the operation and which of the two objects were given,
  // for example "8,target,none".
  S(drv)->info["copy"] = Number(op) + (target != nullptr ? u",target" : u",none") +
                         (source != nullptr ? u",source" : u",none");
}
__attribute__((visibility("default"))) void WINAPI CWSInstanceValidateDelete(int32_t op, ToDriverObjectDa drv,
                                                                              ToInstExIdDa* id, ToDriverErrorDa* err) {
  // Operation 9 deletes; any other code only checks the id.
  if (op == 9) IndDeleteInstance(drv, id, err);
  else IndIsInstanceIdValid(drv, id, err);
}
__attribute__((visibility("default"))) void WINAPI CWSInstancesGet(ToDriverObjectDa drv, ToEntityDa* entity,
                                                                    const void*, int32_t a, int32_t maximum, int32_t b,
                                                                    ToInstExIdDa** ids, int32_t* count,
                                                                    ToDriverErrorDa* err) {
  // A null entity becomes an empty name, so the call below has a text to compare with.
  const Text name = entity != nullptr ? entity->NameGet() : Text();
  const Text none;
  IndGetInstance(drv, &name, &none, a, maximum, b, ids, count, err);
}
__attribute__((visibility("default"))) void WINAPI CWSValuesGetSet(int32_t op, ToDriverObjectDa drv, ToInstExIdDa* id,
                                                                    ToAttrValuesDa* record, ToDriverErrorDa* err) {
  // Operation 13 reads into the record; any other code stores from it.
  if (op == 13) IndGetValues(drv, id, record, err);
  else IndSetValues(drv, id, record, err);
}
__attribute__((visibility("default"))) void WINAPI CWSValuesCountSetLength(int32_t op, ToDriverObjectDa drv,
                                                                            ToInstExIdDa* id, const Text* name,
                                                                            int32_t* value, ToDriverErrorDa* err) {
  // value goes both ways: operation 15 writes the count to it, any other reads the new length from
  // it and so needs it set.
  if (op == 15) IndCountValues(drv, id, name, value, err);
  else IndSetChannelLength(drv, id, name, *value, err);
}
__attribute__((visibility("default"))) void WINAPI CWSChannelInsertDeleteIn(int32_t op, ToDriverObjectDa drv,
                                                                             ToInstExIdDa* id, const Text* name,
                                                                             int32_t first, int32_t count,
                                                                             ToDriverErrorDa* err) {
  // Operation 17 inserts and any other deletes, so a negative count has its meaning "to the end"
  // only in the second case.
  if (op == 17) IndInsertInChannel(drv, id, name, first, count, err);
  else IndDeleteInChannel(drv, id, name, first, count, err);
}
__attribute__((visibility("default"))) void WINAPI CWSSupportedFuncFilterOpGet(int32_t op, ToDriverObjectDa drv,
                                                                                int32_t* flags, int32_t number,
                                                                                ToDriverErrorDa* err) {
  if (op == 7) {
    IndDetermineSupportedFunctions(drv, flags, number, err);
    // Has to follow the call, which sets this flag to 1 in the memory build. The check on number
    // keeps the write inside the caller's array.
    if (number > 5) flags[5] = 0;  // filters are evaluated by the cache
  } else {
    IndDetermineSupportedFilterOp(drv, flags, number, err);
  }
}
__attribute__((visibility("default"))) void WINAPI CWSSetDefaults(ToDriverObjectDa drv, ToAttrValuesDa* records,
                                                                   int32_t number, ToDriverErrorDa* err) {
  IndSetDefaults(drv, records, number, err);
}
__attribute__((visibility("default"))) int32_t WINAPI CWSRefresh(ToDriverObjectDa drv) { return IndRefresh(drv); }
__attribute__((visibility("default"))) void WINAPI CWSGetPersistentInstanceKey(ToDriverObjectDa drv, ToInstExIdDa* id,
                                                                                uint32_t* key, ToDriverErrorDa* err) {
  IndGetPersistentInstanceKey(drv, id, key, err);
}
__attribute__((visibility("default"))) void WINAPI CWSGetInstanceByPersistentInstanceKey(ToDriverObjectDa drv,
                                                                                          uint32_t key,
                                                                                          ToInstExIdDa** id,
                                                                                          ToDriverErrorDa* err) {
  // The keys are those of the shared store, so one obtained through either family of functions
  // works in the other.
  IndGetInstanceByPersistentInstanceKey(drv, key, id, err);
}
#endif

}  // extern "C"
