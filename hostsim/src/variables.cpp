// hostplug: host variables (plain names and "CN(n)"), the dynamic-variable
// registry and element access through a plug-in's variable accessor.
#include "internal.h"

#include <charconv>
#include <cstring>

namespace hostsim {

namespace {

// Blanks and tabs only; text of nothing else gives an empty string. Unlike the Trim of the text
// file parser, it keeps a carriage return.
std::string Trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// "CN(n)" (any case, blanks allowed): the channel number; 0 when the
// target is not that expression.
LONG ChannelExpression(const std::string& target) {
  std::string t = Trimmed(target);
  // The shortest form, "CN(1)", has five characters.
  if (t.size() < 5 || !EqualNoCase(t.substr(0, 2), "CN")) return 0;
  std::string rest = Trimmed(t.substr(2));
  // Without the parentheses it is a plain name that happens to begin with CN, such as "CNTOTAL",
  // and the result is 0.
  if (rest.size() < 3 || rest.front() != '(' || rest.back() != ')') return 0;
  std::string number = Trimmed(rest.substr(1, rest.size() - 2));
  LONG n = 0;
  auto r = std::from_chars(number.data(), number.data() + number.size(), n);
  // "CN(0)" and "CN(x)" have the form but no usable number. They give -1 so that callers can
  // refuse them instead of treating them as variable names.
  if (r.ec != std::errc() || r.ptr != number.data() + number.size() || n < 1) return -1;
  return n;
}

// Only the blanks outside the quotes go: a value of blank, quote, blank, a, quote becomes blank,
// a. A single quote character is left alone.
std::string Unquoted(const std::string& value) {
  std::string v = Trimmed(value);
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
  return v;
}

// The pointer leads into the vector of registered variables, so registering or unregistering a
// variable may invalidate it.
DynamicVariable* FindDynamic(const std::string& name) {
  for (auto& d : S().dynamicVariables) {
    if (EqualNoCase(d.name, name)) return &d;
  }
  return nullptr;
}

// The text may fill the field to its last byte without a NUL; strnlen keeps the read within the
// field.
std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

}  // namespace

// ---------------------------------------------------------------------------
// Accessor calls

std::string AccessorGet(TKelVarFct accessor, HANDLE instance, LONG_PTR id, SHORT type, LONG row, LONG column) {
  if (accessor == nullptr) throw HostError("no accessor");
  // The type decides what kind of object the untyped last argument points to. Each case must pass
  // exactly the object the accessor writes for that type, or memory beside it would be
  // overwritten.
  switch (type) {
    case eKelVARTYPEDOUBLE: {
      double v = 0;
      if (accessor(instance, id, eKelVARGET, row, column, &v) == 0) throw HostError("accessor refused get");
      return FormatNumber(v);
    }
    case eKelVARTYPELONG: {
      LONG v = 0;
      if (accessor(instance, id, eKelVARGET, row, column, &v) == 0) throw HostError("accessor refused get");
      return std::to_string(v);
    }
    case eKelVARTYPESTRING: {
      // The maximum length comes back in one byte, so it is at most 255. The buffer gets one more
      // byte for the NUL and starts zero-filled.
      BYTE length = 0;
      if (accessor(instance, id, eKelVARGETSTRLEN, row, column, &length) == 0) {
        throw HostError("accessor gave no maximum length");
      }
      std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
      if (accessor(instance, id, eKelVARGET, row, column, buffer.data()) == 0) throw HostError("accessor refused get");
      return AnsiToUtf8(FieldText(buffer.data(), buffer.size()));
    }
    case eKelVARTYPEENUM: {
      // The accessor hands out a pointer to its own list, which is only read here and not
      // released. The items stand one behind the other, each closed by a NUL, and an empty item
      // ends the list.
      void* list = nullptr;
      if (accessor(instance, id, eKelVARGETENUMLIST, row, column, &list) == 0 || list == nullptr) {
        throw HostError("accessor gave no item list");
      }
      BYTE index = 0;
      if (accessor(instance, id, eKelVARGET, row, column, &index) == 0) throw HostError("accessor refused get");
      const char* item = static_cast<const char*>(list);
      // With the items "Off", "On" and index 1, the first round steps over 4 bytes and the second
      // returns "On". An index of 2 meets the empty item and ends in the error below.
      for (int i = 0; *item != '\0'; ++i) {
        if (i == index) return AnsiToUtf8(item);
        item += std::strlen(item) + 1;
      }
      throw HostError("enum index " + std::to_string(index) + " beyond the item list");
    }
    case eKelVARTYPEBOOL: {
      BYTE v = 0;
      if (accessor(instance, id, eKelVARGET, row, column, &v) == 0) throw HostError("accessor refused get");
      return v != 0 ? "1" : "0";
    }
    default:
      throw HostError("variable type " + std::to_string(type) + " not readable");
  }
}

void AccessorSet(TKelVarFct accessor, HANDLE instance, LONG_PTR id, SHORT type, LONG row, LONG column,
                 const std::string& value) {
  if (accessor == nullptr) throw HostError("no accessor");
  // Numbers, items and truth values are read from the trimmed text. The string case uses the
  // untrimmed value, because blanks may be part of the text.
  std::string text = Trimmed(value);
  // An accessor result of 0 counts as a refusal, for every type alike.
  auto call = [&](void* p) {
    if (accessor(instance, id, eKelVARSET, row, column, p) == 0) throw HostError("accessor refused set");
  };
  switch (type) {
    case eKelVARTYPEDOUBLE: {
      double v = 0;
      // from_chars ignores the locale, so the decimal sign is a point. For "1,5" it stops at the
      // comma, and the pointer check then refuses the value.
      auto r = std::from_chars(text.data(), text.data() + text.size(), v);
      if (r.ec != std::errc() || r.ptr != text.data() + text.size()) throw HostError("not a number: " + value);
      call(&v);
      return;
    }
    case eKelVARTYPELONG: {
      LONG v = 0;
      auto r = std::from_chars(text.data(), text.data() + text.size(), v);
      if (r.ec != std::errc() || r.ptr != text.data() + text.size()) throw HostError("not a whole number: " + value);
      call(&v);
      return;
    }
    case eKelVARTYPESTRING: {
      BYTE length = 0;
      if (accessor(instance, id, eKelVARGETSTRLEN, row, column, &length) == 0) {
        throw HostError("accessor gave no maximum length");
      }
      std::string ansi = Utf8ToAnsi(value);
      // Text that is too long is refused, not cut. The count is taken after the conversion, as the
      // accessor's limit applies to the ANSI bytes it receives.
      if (ansi.size() > length) {
        throw HostError("text of " + std::to_string(ansi.size()) + " characters, at most " + std::to_string(length));
      }
      // The buffer has the full size the accessor announced plus NUL, however short the text is,
      // and the zero fill terminates it.
      std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
      std::memcpy(buffer.data(), ansi.data(), ansi.size());
      call(buffer.data());
      return;
    }
    case eKelVARTYPEENUM: {
      void* list = nullptr;
      if (accessor(instance, id, eKelVARGETENUMLIST, row, column, &list) == 0 || list == nullptr) {
        throw HostError("accessor gave no item list");
      }
      // The item list holds the plug-in's ANSI text, so the wanted item is converted before the
      // comparison.
      std::string ansi = Utf8ToAnsi(text);
      const char* item = static_cast<const char*>(list);
      // The index is passed in one byte, so the search ends after item 255.
      for (int i = 0; *item != '\0' && i < 256; ++i) {
        if (EqualNoCase(item, ansi)) {
          BYTE index = static_cast<BYTE>(i);
          call(&index);
          return;
        }
        item += std::strlen(item) + 1;
      }
      throw HostError("no item \"" + value + "\"");
    }
    case eKelVARTYPEBOOL: {
      BYTE v;
      // Accepts the "1" and "0" that AccessorGet returns, besides the words in any case.
      if (text == "1" || EqualNoCase(text, "true")) {
        v = 1;
      } else if (text == "0" || EqualNoCase(text, "false")) {
        v = 0;
      } else {
        throw HostError("not a truth value: " + value);
      }
      call(&v);
      return;
    }
    default:
      throw HostError("variable type " + std::to_string(type) + " not writable");
  }
}

// ---------------------------------------------------------------------------
// Dynamic variables

std::vector<DynamicVariable> DynamicVariables() { return S().dynamicVariables; }

std::string DynVariableGet(const std::string& name, LONG row, LONG column) {
  DynamicVariable* d = FindDynamic(name);
  if (d == nullptr) throw HostError("no dynamic variable " + name);
  HMODULE module = d->module;
  std::string dll = FieldText(d->descr.szDllName, sizeof d->descr.szDllName);
  // The module found at registration comes first; the DLL name in the description is a fallback
  // and helps only if that library is already loaded.
  if (module == nullptr && !dll.empty()) module = GetModuleHandleA(dll.c_str());
  if (module == nullptr) throw HostError("dynamic variable " + name + ": module unknown");
  std::string function = FieldText(d->descr.szFunction, sizeof d->descr.szFunction);
  // The step through void (*)() keeps GCC's -Wcast-function-type from warning about the cast
  // between unlike function types.
  auto accessor = reinterpret_cast<TKelVarFct>(reinterpret_cast<void (*)()>(GetProcAddress(module, function.c_str())));
  if (accessor == nullptr) throw HostError("dynamic variable " + name + ": no export " + function);
  // The handle given at registration is passed on as the accessor's instance argument.
  return AccessorGet(accessor, d->host, d->id, d->descr.nType, row, column);
}

namespace impl {

SHORT DynVarRegister(HANDLE host, const char* name, LONG id, const TVarDescr* descr) {
  // As in the other functions of this group, 1 means refused and 0 means done.
  if (name == nullptr || *name == '\0' || descr == nullptr) return 1;
  DynamicVariable v;
  v.name = AnsiToUtf8(name);
  v.host = host;
  v.id = id;
  v.descr = *descr;
  // The handle may be a module's token or a plug-in instance. An instance match runs second and
  // overrides a token match; if neither fits, DynVariableGet depends on the DLL name in the
  // description.
  for (const auto& [module, token] : S().tokens) {
    if (token.get() == host) v.module = module;
  }
  for (const auto& [module, instance] : S().instances) {
    // Without the null check, a null handle would match a module whose instance is null.
    if (instance == host && host != nullptr) v.module = module;
  }
  // Registering a name again, in any case, replaces the entry in its place, so a name occurs once
  // in the list.
  if (DynamicVariable* existing = FindDynamic(v.name)) {
    *existing = v;
  } else {
    S().dynamicVariables.push_back(v);
  }
  return 0;
}

SHORT DynVarUnRegister(const char* name) {
  if (name == nullptr) return 1;
  auto& list = S().dynamicVariables;
  std::string n = AnsiToUtf8(name);
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (EqualNoCase(it->name, n)) {
      // The erase invalidates the iterator, so the function has to return at once.
      list.erase(it);
      return 0;
    }
  }
  return 1;
}

// The buffer carries the name in and the value out, which is why the name is copied out of it
// first.
SHORT VarValueGet(char* buffer, LONG size) {
  if (buffer == nullptr || size < 1) return 1;
  std::string name = AnsiToUtf8(std::string(buffer, strnlen(buffer, static_cast<size_t>(size))));
  LONG channel = ChannelExpression(name);
  std::string value;
  bool found = false;
  if (channel > 0) {
    if (StoredChannel* c = FindChannel(channel)) {
      value = c->view.name;
      found = true;
    }
  } else if (channel == 0) {
    // Reached for plain names only: a malformed channel number (-1) takes neither branch and
    // counts as not found.
    if (auto v = HostVariable(Trimmed(name))) {
      value = *v;
      found = true;
    }
  }
  // Runs on failure too: the empty value then overwrites the name, so the caller does not mistake
  // it for a result.
  CopyBounded(Utf8ToAnsi(value), buffer, size);
  return found ? 0 : 1;
}

SHORT VarValueSet(const char* target, LONG targetSize, const char* value) {
  if (target == nullptr || targetSize < 1) return 1;
  std::string name = AnsiToUtf8(std::string(target, strnlen(target, static_cast<size_t>(targetSize))));
  // A null value is stored as empty text; it does not remove the variable.
  std::string text = value != nullptr ? Unquoted(AnsiToUtf8(value)) : std::string();
  LONG channel = ChannelExpression(name);
  if (channel > 0) {
    StoredChannel* c = FindChannel(channel);
    if (c == nullptr) {
      Refuse("nKelVarValueSet", channel, 0, "no such channel for " + name);
      return 1;
    }
    // The view keeps the full UTF-8 text, which VarValueGet reads back. The header gets the ANSI
    // form, cut to the size of szName.
    c->view.name = text;
    std::string ansi = Utf8ToAnsi(text);
    CopyBounded(ansi, c->view.header.szName, sizeof c->view.header.szName);
    return 0;
  }
  if (channel < 0) return 1;
  // The upper-case key makes names that differ only in case share one variable.
  std::string key = Upper(Trimmed(name));
  if (key.empty()) return 1;
  S().hostVariables[key] = text;
  return 0;
}

}  // namespace impl
}  // namespace hostsim
