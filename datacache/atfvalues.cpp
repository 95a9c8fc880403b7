// The values of an ATF read: each value item stored by the token and the
// attribute's element type, value holders of local columns, instance
// attributes, binary components from the files of the FILES section, and
// the references resolved once every instance exists.
#include <windows.h>

#include <cstring>

#include "atf_internal.h"
#include "atfread_internal.h"
#include "datacache/attribute.h"
#include "datacache/charef.h"
#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/inst.h"
#include "ods_internal.h"

namespace atf {
namespace {

// Byte strings and blobs share element type 1 with single bytes.
const struct {
  const char* name;
  int32_t type;
} kValueTypes[] = {{"DT_STRING", 8}, {"DT_LONG", 3}, {"DT_LONGLONG", 4}, {"DT_SHORT", 2}, {"DT_DOUBLE", 6},
                   {"DT_FLOAT", 5},  {"DT_DATE", 7}, {"DT_BYTE", 1},     {"DT_BYTESTR", 1}, {"DT_BLOB", 1}};

// The type word of the holder entities by element type; null for none.
const char* TypeWord(int32_t type) {
  switch (type) {
    case 8: return "string";
    case 3: return "long";
    case 2: return "short";
    case 6: return "double";
    case 5: return "float";
    case 7: return "time";
    case 1: return "byte";
    // Type 4 has no word either, so DT_LONGLONG gets no holder entity.
    default: return nullptr;
  }
}

template <class T>
void Put(ValueState& v, T const& value) {
  // Without an accessor the value is dropped, but its position has already been counted by the
  // caller.
  if (v.accessor != nullptr) v.accessor->SetVal(v.count, value);
}

// The undefined value of the types 1 to 8 at the current position.
void PutNoValue(ReadState& s, int32_t type) {
  const ToSettingsDa& n = s.db->SettingsGet();
  ValueState& v = s.value;
  switch (type) {
    case 1: Put(v, n.bNoValueByte); break;
    case 2: Put(v, n.nNoValueShort); break;
    case 3: Put(v, n.lNoValueLong); break;
    case 4: Put(v, n.llNoValueInt64); break;
    case 5: Put(v, n.fNoValueFloat); break;
    case 6: Put(v, n.dNoValueDouble); break;
    case 7: Put(v, n.tNoValueTime); break;
    case 8: Put(v, n.strNoValueText); break;
    // References (9) and unknown types (0) have no undefined value here and stay untouched.
    default: break;
  }
}

bool IsLocalColumn(ReadState& s, ToEntityDa* e) {
  // The base entity is looked up by name. If it does not exist, the entity's own name decides; if
  // it does but the subtype test fails, the name of the last supertype still can.
  ToEntityDa* lc = s.db->EntityGet(u"aolocalcolumn");
  if (lc != nullptr) {
    if (e->IsSubtypeOf(lc)) return true;
  } else if (Upper(e->NameGet()) == u"AOLOCALCOLUMN") {
    return true;
  }
  ToEntityDa* super = e->SupertypeLastGet();
  return super != nullptr && Upper(super->NameGet()) == u"AOLOCALCOLUMN";
}

// Makes `holder`'s "values" the current array, one position long.
void HolderUse(ValueState& v, ToInstDa* holder) {
  // A null holder is allowed: the accessor becomes null too, and the values that follow are
  // counted without being stored.
  v.holder = holder;
  v.accessor = holder ? holder->ChannelGet(u"values") : nullptr;
  if (v.accessor != nullptr) v.accessor->SetLength(1);
  v.capacity = 1;
}

ToInstDa* ReferenceByName(ReadState& s, const DcText& name) {
  ToEntityDa* target = s.value.refTarget;
  // An entity named by RefTypeValue goes before the target declared for the attribute.
  if (target == nullptr) target = s.instanceEntity->ReferencedEntityGet(s.value.index, 1);
  if (target == nullptr) return nullptr;
  for (int32_t i = 1; i <= target->InstanceSlotsGet(); ++i) {
    ToInstDa* x = target->InstanceGet(i);
    // Slots run from 1 and may be empty. The first instance with the name is used, so duplicates
    // behind it are never reached.
    if (x != nullptr && ods::Text(x, "name") == name) return x;
  }
  int32_t error = 0;
  // No instance has the name yet, so one is created at once and the reference can be set without
  // deferring it.
  ToInstDa* made = target->CreateInstance(name, &error);
  if (made != nullptr) ods::TextSet(made, "name", 1, name);
  return made;
}

// The bytes of a component file, read once per read.
const std::string* ComponentBytes(ReadState& s, const DcText& component) {
  for (ComponentFile& f : s.files) {
    // Several entries may name the same component; one that cannot be used makes the loop try the
    // next.
    if (f.component != component || !f.valid) continue;
    if (!f.loaded) {
      FILE* in = _fsopen(f.path.c_str(), "rb", _SH_DENYNO);
      if (in == nullptr) continue;
      char chunk[65536];
      size_t n = 0;
      while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) f.bytes.append(chunk, n);
      bool ok = std::ferror(in) == 0;
      std::fclose(in);
      // After a read error the partial content is thrown away and the entry marked invalid, so it
      // is neither used nor read again.
      if (!ok) {
        f.valid = false;
        f.bytes.clear();
        continue;
      }
      f.loaded = true;
    }
    // Points into s.files, so it holds only until that vector changes.
    return &f.bytes;
  }
  return nullptr;
}

template <class T>
int64_t ComponentRead(ToChaRefDa* acc, const std::string& bytes, const ComponentParams& c, int64_t length,
                      int32_t& count) {
  const size_t size = bytes.size();
  std::vector<T> values;
  values.reserve(static_cast<size_t>(length));
  bool stop = false;
  // Ends only through stop, which the inner loop sets; valPerBlock must therefore be at least 1,
  // as ComponentValue checks before the call.
  for (int64_t b = 0; !stop; ++b) {
    for (int64_t k = 0; k < c.valPerBlock; ++k) {
      // Start of the file part, plus whole blocks, plus the value's offset in its block. With
      // iniOffset 16, blockSize 12 and offsets 0 and 8, the values lie at 16, 24, 28, 36 and so
      // on.
      uint64_t at = static_cast<uint64_t>(c.iniOffset) + static_cast<uint64_t>(b) * static_cast<uint64_t>(c.blockSize) +
                    static_cast<uint64_t>(c.offsets[static_cast<size_t>(k)]);
      if (at + sizeof(T) > size || static_cast<int64_t>(values.size()) >= length) {
        stop = true;
        break;
      }
      T v;
      // Copied bytewise because the position need not be aligned for T. The bytes are taken in the
      // machine's own order.
      std::memcpy(&v, bytes.data() + at, sizeof(T));
      values.push_back(v);
    }
  }
  if (values.empty()) return 0;
  if (acc->SetLength(count + static_cast<int32_t>(values.size())) != kDcOk && acc->LengthGet() < count + 1) return 0;
  // Written behind the values already there, so several components of one attribute follow each
  // other in the same array.
  acc->SetVals(TcCodeOf<T>(), count + 1, static_cast<int32_t>(values.size()), values.data());
  count += static_cast<int32_t>(values.size());
  return static_cast<int64_t>(values.size());
}

}  // namespace

void FileDeclare(ReadState& s, const DcText& component, const std::string& name, int32_t line) {
  ComponentFile f;
  f.component = component;
  // Only a file of the ATF file's own folder: a plain file name.
  bool plain = !name.empty() && name.find_first_of("/\\:") == std::string::npos && name != "." && name != "..";
  if (plain) {
    f.path = s.folder + name;
    f.valid = GetFileAttributesA(f.path.c_str()) != INVALID_FILE_ATTRIBUTES;
  } else {
    s.NonFatal("\n*** Component file outside the folder of the ATF file: " + name + " ***", line);
  }
  // Invalid entries are kept as well. Lookups skip them, and ComponentValue reports the component
  // as not found if no other entry serves.
  s.files.push_back(std::move(f));
}

void AttributeValueBegin(ReadState& s, const DcText& fileName) {
  ValueState& v = s.value;
  // Clears the type, holder, count and reference target of the previous attribute. The instance
  // and its entity must be set before this call.
  v = ValueState{};
  v.fileName = fileName;
  ToEntityDa* e = s.instanceEntity;
  DcText model = s.model->AttributeNameTranslate(e, fileName, 2);
  v.model = DcNarrow(model);
  v.index = e->AttributeIndexGet8(v.model);
  auto id = s.idAttributes.find(e);
  // The id attribute is compared by its name in the file, not by the translated model name.
  v.id = id != s.idAttributes.end() && id->second == fileName;
  if (v.model == "values") {
    v.localColumn = !s.v13 && IsLocalColumn(s, e);
  }
  v.type = e->AttributeTypeGet(v.index);
  // Type 0 means the model has no such attribute. Its values go into a holder made by
  // DataTypeValue and end up under instance_attributes.
  v.unknown = v.type == 0;
  v.accessor = v.index != 0 ? s.instance->ChannelGet(v.index) : nullptr;
  v.capacity = v.accessor ? v.accessor->LengthGet() : 0;
}

void ValueStore(ReadState& s, const Token& t) {
  ValueState& v = s.value;
  // Raised for each item, even one whose type does not fit below, so later values keep their
  // positions.
  ++v.count;
  if (v.count > v.capacity) {
    // Grows by about half plus a reserve to avoid resizing for each value: 0 becomes 7, then 18.
    // AttributeValueEnd cuts the surplus.
    v.capacity = (3 * v.capacity + 15) / 2;
    if (v.accessor != nullptr && v.accessor->Resizable()) v.accessor->SetLength(v.capacity);
  }
  const int32_t type = v.type;
  switch (t.code) {
    case kReal:
      // Reals are stored in float and double attributes only; with other types the position is
      // passed over.
      if (type == 6) Put(v, t.real);
      else if (type == 5) Put(v, static_cast<float>(t.real));
      break;
    case kInteger:
      switch (type) {
        // The narrower integer types take the low bits of the 64-bit value without a range check.
        case 3: Put(v, static_cast<int32_t>(t.integer)); break;
        case 2: Put(v, static_cast<int16_t>(t.integer)); break;
        case 1: Put(v, static_cast<uint8_t>(t.integer)); break;
        case 4: Put(v, t.integer); break;
        case 5: Put(v, static_cast<float>(t.integer)); break;
        case 6: Put(v, static_cast<double>(t.integer)); break;
        case 8: {
          DcText item;
          // In an enumeration the number selects the item text. For plain text attributes and
          // unknown items an empty text is stored.
          if (v.index != 0 && s.instanceEntity->IsEnumeration(v.index)) {
            int32_t error = 0;
            item = s.instanceEntity->EnumerationItemTextGet(v.index, static_cast<int32_t>(t.integer), &error);
            if (error != kDcOk) item.clear();
          }
          Put(v, item);
          break;
        }
        case 9: {
          ToEntityDa* target = v.refTarget ? v.refTarget : s.instanceEntity->ReferencedEntityGet(v.index, 1);
          // The target instance may stand later in the file, so only its entity, the id and the
          // place to fill are noted for ReferencesResolve.
          s.deferred.push_back({s.instance, v.index, v.count, s.db->EntityIndexGet(target), t.integer, t.line});
          break;
        }
        default: break;
      }
      if ((type == 3 || type == 4) && v.id) {
        // Makes this instance findable by id. The id is cut to 32 bits in the same way as in
        // ReferencesResolve, so both sides form equal keys.
        s.ids[{s.instancePosition, static_cast<int32_t>(t.integer)}] = s.instance;
      }
      break;
    case kCharacter:
      if (type == 3) Put(v, static_cast<int32_t>(t.integer));
      else if (type == 2) Put(v, static_cast<int16_t>(t.integer));
      else if (type == 4) Put(v, t.integer);
      else if (type == 1) Put(v, static_cast<uint8_t>(t.integer));
      else if (type == 8) Put(v, DcText(1, static_cast<char16_t>(t.integer & 0xFF)));
      break;
    case kString: {
      DcText text = FromLatin1(t.text);
      if (type == 8) {
        Put(v, text);
        // The name attribute also names the instance itself, which keeps the two in step.
        if (v.model == "name") s.instance->SetInstanceName(text);
      } else if (type == 7) {
        Put(v, DataCache::ToTimeDa(DcTrim(text)));
      } else if (type == 9) {
        // A reference by name is set immediately, unlike one by number.
        if (ToInstDa* r = ReferenceByName(s, text); r != nullptr) Put(v, r);
      }
      break;
    }
    case kBool:
      if (type == 2) Put(v, static_cast<int16_t>(t.integer));
      else if (type == 3) Put(v, static_cast<int32_t>(t.integer));
      else if (type == 1) Put(v, static_cast<uint8_t>(t.integer));
      break;
    case kSpecialReal:
    case kUndefined:
      // Only float and double take the undefined value here; for other types the position is
      // merely counted.
      if (type == 5 || type == 6) PutNoValue(s, type);
      break;
    default: break;
  }
}

void DataTypeValue(ReadState& s, const std::string& name) {
  ValueState& v = s.value;
  for (const auto& k : kValueTypes) {
    // The type name in the file replaces the model's type and thus selects the conversion in
    // ValueStore, also for known attributes. A name not in the table leaves the type as it was.
    // This must run before the first value, since the branches below may switch to another array.
    if (name == k.name) v.type = k.type;
  }
  const char* word = TypeWord(v.type);
  if (v.localColumn) {
    if (word == nullptr) {
      // Without an accessor the following values are counted and dropped.
      v.accessor = nullptr;
      s.NonFatal("\n*** No value sequence for " + name + " ***", 0);
      return;
    }
    // The entity follows from the type word: DT_FLOAT leads to float_sequence.
    ToEntityDa* seq = s.db->EntityGet(DcWiden((std::string(word) + "_sequence").c_str()));
    int32_t error = 0;
    ToInstDa* holder =
        seq ? seq->CreateInstance(DcWiden(("s" + std::to_string(++s.holderCounter)).c_str()), &error) : nullptr;
    HolderUse(v, holder);
  } else if (v.unknown) {
    // An attribute missing from the model is kept in an instance of, for example, float_attribute,
    // which carries the attribute's name.
    ToEntityDa* kind = word ? s.db->EntityGet(DcWiden((std::string(word) + "_attribute").c_str())) : nullptr;
    int32_t error = 0;
    DcText attrName = DcWiden(v.model);
    ToInstDa* holder = kind ? kind->CreateInstance(attrName, &error) : nullptr;
    if (holder != nullptr) ods::TextSet(holder, "name", 1, attrName);
    HolderUse(v, holder);
  }
}

void RefTypeValue(ReadState& s, const std::string& name) {
  s.value.refTarget = s.model->ApplEntityForwardGet(FromLatin1(name));
  // Type 9 makes ValueStore treat numbers as ids and texts as instance names.
  s.value.type = 9;
}

void ComponentValue(ReadState& s, const ComponentParams& c, const DcText& component, int32_t line) {
  ValueState& v = s.value;
  ToInstDa* x = s.instance;
  ToEntityDa* lc = s.db->EntityGet(u"aolocalcolumn");
  if (lc == nullptr || x->EntityGet()->IsSubtypeOf(lc) == 0) return;  // nothing to fill
  const std::string* bytes = ComponentBytes(s, component);
  if (bytes == nullptr) {
    s.NonFatal("\n*** Component file of " + DcNarrow(component) + " not found. ***", line);
    return;
  }
  // Bytes per value; 0 for a type that cannot be read from a component, which fails the check
  // below.
  const int32_t size = c.type == 2 ? 2 : (c.type == 3 || c.type == 5) ? 4 : c.type == 6 ? 8 : 0;
  const int64_t fileSize = static_cast<int64_t>(bytes->size());
  // Parameters the file cannot satisfy read nothing.
  bool sound = size > 0 && c.blockSize >= size && c.valPerBlock >= 1 && c.iniOffset >= 0 &&
               c.iniOffset <= fileSize && c.length >= 0 && static_cast<int64_t>(c.offsets.size()) == c.valPerBlock;
  // Each value must end inside its block: with 4 bytes and a blockSize of 12, the largest offset
  // is 8.
  for (int64_t o : c.offsets) sound = sound && o >= 0 && o + size <= c.blockSize;
  if (!sound) {
    s.NonFatal("\n*** Component parameters do not fit the file " + DcNarrow(component) + ". ***", line);
    return;
  }
  int64_t length = c.length;
  // A length of 0 means it is not given, so the column's value_count is used if it can be read.
  if (length == 0 && x->EntityGet()->AttributeIndexGet8("value_count") != 0) {
    int64_t n = 0;
    if (x->GetVal("value_count", &n, 1, 1) == kDcOk) length = n;
  }
  // Only whole blocks count. With 100 bytes, iniOffset 4, blockSize 12 and two values per block,
  // 96 / 12 = 8 blocks hold 16 values.
  const int64_t blocks = (fileSize - c.iniOffset) / c.blockSize;
  const int64_t available = blocks * c.valPerBlock;
  if (length <= 0 || length > available) length = available;
  // Keeps the count after appending within 32 bits.
  if (length > INT32_MAX - v.count) length = INT32_MAX - v.count;
  ToInstDa* holder = v.holder;
  // A holder made by DataTypeValue or an earlier component is used again, so its values are
  // extended and not replaced.
  if (holder == nullptr) {
    const char* name = c.type == 2 ? "short_sequence" : c.type == 3 ? "long_sequence" : c.type == 5 ? "float_sequence"
                                                                                                    : "double_sequence";
    ToEntityDa* seq = s.db->EntityGet(DcWiden(name));
    int32_t error = 0;
    holder = seq ? seq->CreateInstance(DcText(), &error) : nullptr;
    if (holder == nullptr) return;
    HolderUse(v, holder);
  }
  x->SetVal("values", holder, 1, 1);
  ToChaRefDa* acc = holder->ChannelGet(u"values");
  // A holder made for another type is refused, as the raw bytes would be written as the wrong
  // element type.
  if (acc == nullptr || acc->ElementTypeGet() != c.type) {
    s.NonFatal("\n*** Component type differs from its value sequence. ***", line);
    return;
  }
  switch (c.type) {
    case 2: ComponentRead<int16_t>(acc, *bytes, c, length, v.count); break;
    case 3: ComponentRead<int32_t>(acc, *bytes, c, length, v.count); break;
    case 5: ComponentRead<float>(acc, *bytes, c, length, v.count); break;
    default: ComponentRead<double>(acc, *bytes, c, length, v.count); break;
  }
  // Values or components that follow continue behind the ones just read, and AttributeValueEnd
  // sees the right count.
  v.accessor = acc;
  v.capacity = acc->LengthGet();
}

void AttributeValueEnd(ReadState& s, bool empty) {
  ValueState& v = s.value;
  if (empty) {
    // An attribute without values gets a single undefined one at position 1.
    v.count = 1;
    PutNoValue(s, v.type);
  }
  auto cut = [](ToChaRefDa* acc, int32_t n) {
    // Removes the growth reserve of ValueStore. With no values the array is left alone.
    if (acc != nullptr && acc->Resizable() && n >= 1) acc->SetLength(n);
  };
  if (v.localColumn && v.holder != nullptr) {
    cut(v.holder->ChannelGet(u"values"), v.count);
    // The column refers to its holder through a single value, so its own array is cut to one
    // position.
    s.instance->SetVal("values", v.holder, 1, 1);
    cut(s.instance->ChannelGet(v.index), 1);
  } else if (v.unknown) {
    if (v.holder != nullptr) {
      cut(v.holder->ChannelGet(u"values"), v.count);
      ods::RefAppend(s.instance, "instance_attributes", v.holder);
    } else {
      // No holder was made, so there is nothing to attach and the attribute is reported by its
      // name in the file.
      s.NonFatal(DcNarrow(v.fileName) + "*** Wrong Attribute ***\n", 0);
    }
  } else {
    cut(v.accessor, v.count);
  }
}

// Call it after the last instance was read, or later ids are missing from the map. Returns how
// many references were set.
int32_t ReferencesResolve(ReadState& s) {
  int32_t set = 0;
  for (const DeferredRef& d : s.deferred) {
    auto it = s.ids.find({d.entityPosition, static_cast<int32_t>(d.id)});
    // A reference without a target is reported with its line and left unset; the remaining ones
    // are still handled.
    if (it == s.ids.end()) {
      s.NonFatal("\n*** Attribute instance not found. ***", d.line);
      continue;
    }
    ToChaRefDa* acc = d.instance->ChannelGet(d.attribute);
    if (acc == nullptr || acc->SetVal(d.position, it->second) != kDcOk) {
      s.NonFatal("\n*** Reference attribute could not be set. ***", d.line);
      continue;
    }
    ++set;
  }
  return set;
}

}  // namespace atf
