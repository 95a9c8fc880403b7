// The ATF writer: the application model as APPLELEM blocks and the
// instances of the ASAM model as INSTELEM blocks, with application names
// from the cache's name_map and attribute_map instances.
#include <windows.h>

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include <winplat/numtext.h>
#include <winplat/safewrite.h>

#include "atf_internal.h"
#include "datacache/atffile.h"
#include "datacache/attribute.h"
#include "datacache/charef.h"
#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/inst.h"
#include "datacache/stepfile.h"
#include "ods_internal.h"
#include "stepwrite_internal.h"

namespace atf {

// Stops at the first character above 0xFF, such as U+20AC, and returns false; out then holds the
// characters before it. A caller has to test the result before using out.
bool Latin1(std::u16string_view text, std::string* out) {
  out->clear();
  out->reserve(text.size());
  for (char16_t ch : text) {
    if (ch > 0xFF) return false;
    out->push_back(static_cast<char>(ch));
  }
  return true;
}

// The step through unsigned char keeps bytes from 0x80 up in range. Where char is signed, the byte
// 0xE4 would otherwise be sign-extended to 0xFFE4 and not become U+00E4.
DcText FromLatin1(std::string_view bytes) {
  DcText out;
  out.reserve(bytes.size());
  for (char c : bytes) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return out;
}

// The logical flag matters for eTcShort alone. References and unknown types give DT_UNKNOWN, so
// both places that write a data type test for eTcRef first.
const char* DataTypeName(int32_t type, bool logical) {
  switch (type) {
    case eTcByte: return "DT_BYTE";
    case eTcShort: return logical ? "DT_BOOLEAN" : "DT_SHORT";
    case eTcLong: return "DT_LONG";
    case eTcInt64: return "DT_LONGLONG";
    case eTcFloat: return "DT_FLOAT";
    case eTcDouble: return "DT_DOUBLE";
    case eTcTime: return "DT_DATE";
    case eTcText: return "DT_STRING";
    default: return "DT_UNKNOWN";
  }
}

// A file set with a single member: the text is staged with line feeds turned into CR LF and then
// committed. If staging fails, Commit is not called.
bool TextFileWrite(const std::string& path, const std::string& text) {
  ToAtfFileSet files;
  return files.Stage(path, text, true) && files.Commit();
}

// The separator stays in the result, so a file name can be appended directly: "out/a.atf" gives
// "out/". A path without a separator gives an empty string.
std::string PathFolder(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A dot in front of the last separator belongs to a folder name and is no extension: "v1.2/data"
// comes back whole, while "v1.2/data.atf" gives "v1.2/data".
std::string PathStem(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

std::string PathBase(const std::string& stem) {
  size_t slash = stem.find_last_of("/\\");
  return slash == std::string::npos ? stem : stem.substr(slash + 1);
}

}  // namespace atf

// Puts a backslash before each byte that is not an ASCII letter, a digit or an underscore, so
// "a-b" becomes "a\-b". Latin-1 letters with accents are escaped too, since the test is on byte
// ranges and not on the locale.
std::string AtfNameEscape(const std::string& latin1) {
  std::string out;
  out.reserve(latin1.size() + 4);
  for (char c : latin1) {
    unsigned char u = static_cast<unsigned char>(c);
    bool plain = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
    if (!plain) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// Line feed, carriage return and backslash become two-character escapes, and the byte 0xF1 becomes
// the six characters \0xF1. A quote or another control character keeps its own byte after a
// backslash. The 0xF1 test has to look at the unsigned value, as a signed char would be negative
// there.
std::string AtfStringEscape(const std::string& latin1) {
  std::string out;
  out.reserve(latin1.size() + 4);
  for (char c : latin1) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u == 0xF1) out += "\\0xF1";
    else if (u == '\n') out += "\\n";
    else if (u == '\r') out += "\\r";
    else if (u == '\\') out += "\\\\";
    else if (u < 0x20 || u == '"') {
      out.push_back('\\');
      out.push_back(c);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Precision has two steps: requests up to 7 give 7, larger ones give 14.
int32_t AtfRealFormat(double value, int32_t precision, char* buffer) {
  return StepRealText(value, precision > 7 ? 14 : 7, buffer);
}

// Raises the precision from 7 to 9 for a float, or 14 to 17 for a double, until the text parses
// back to the same value, so short numbers stay short. If no pass matches, the text of the last
// one stays in the buffer. A NaN compares unequal to itself and would run through each pass;
// Values filters it out beforehand.
int32_t AtfRealFormatExact(double value, bool isFloat, char* buffer) {
  int32_t n = 0;
  for (int32_t p = isFloat ? 7 : 14; p <= (isFloat ? 9 : 17); ++p) {
    n = StepRealText(value, p, buffer);
    double back = 0.0;
    if (NumTextParseDouble(buffer, buffer + n, &back) == nullptr) continue;
    if (isFloat ? static_cast<float>(back) == static_cast<float>(value) : back == value) break;
  }
  return n;
}

namespace {

const char kWriterId[] = "Vorlan DataCache ATF 1.4";
static_assert(sizeof kWriterId == 25, "the writer identification has 24 characters");

// "// Written by ...  on " and the ctime text of the local time with a
// blank in place of its line feed.
std::string CommentLine() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  // The month is an index into kStepMonthNames below, so a value outside 1 to 12 is replaced by 1
  // to stay inside the table.
  int month = t.wMonth >= 1 && t.wMonth <= 12 ? t.wMonth : 1;
  char text[128];
  std::snprintf(text, sizeof text, "// Written by %s  on %s %s%3d %02d:%02d:%02d %d \n", kWriterId,
                kStepDayNames[StepDayOfWeek(t.wYear, month, t.wDay)], kStepMonthNames[month - 1], t.wDay, t.wHour,
                t.wMinute, t.wSecond, t.wYear);
  return text;
}

bool StartsAo(const DcText& name) { return ods::IsAoName(name); }

// Looks at the entity and its direct supertype, no further up the chain. Case is ignored in the
// comparison.
bool IsLocalColumn(ToEntityDa* e) {
  auto is = [](ToEntityDa* x) { return x != nullptr && DcEqualNoCase(x->NameGet(), u"aolocalcolumn"); };
  return is(e) || is(e->SupertypeLastGet());
}

// Builds the ATF content in memory. The caller runs Header, the APPLELEM blocks, the INSTELEM
// blocks and Trailer in that order, because each one appends to text. The components table must be
// filled before InstElems reads it. Once failed is set it stays set, and the text must not be
// written. The name caches are keyed by entity pointer, so the entities and their name maps must
// stay unchanged while the writer lives.
class AtfWriter {
 public:
  // Collects the name_map instances once, for the lookups in NameMapOf and ApplName. Slots count
  // from 1 and can be empty, hence the null test. Without a name_map entity the list is empty and
  // model names are used.
  AtfWriter(ToDataBaseDa* db) : m_db(db) {
    if (ToEntityDa* nm = db->EntityGet(u"name_map"); nm != nullptr) {
      for (int32_t i = 1; i <= nm->InstanceSlotsGet(); ++i) {
        if (ToInstDa* m = nm->InstanceGet(i); m != nullptr) m_nameMaps.push_back(m);
      }
    }
  }

  std::string text;
  ToAtfComponentTable components;
  bool failed = false;

  void Header() {
    text += "ATF_FILE V1.4;\n";
    text += CommentLine();
  }
  void Trailer() {
    text += CommentLine();
    text += "ATF_END;\n";
  }

  // BASETYPE is the entity's own name if that is an ao name, otherwise the name of its last
  // supertype. Attributes follow in model order, under their application names.
  void ApplElem(ToEntityDa* e) {
    ToEntityDa* super = e->SupertypeLastGet();
    DcText baseType = StartsAo(e->NameGet()) ? e->NameGet() : super ? super->NameGet() : DcText();
    text += "APPLELEM " + ApplName(e) + ",BASETYPE " + Bytes(baseType) + "\n";
    const bool localColumn = IsLocalColumn(e);
    const bool aoEntity = StartsAo(e->NameGet());
    for (int32_t a = 1; a <= e->AttributeCount(); ++a) {
      const std::string model = e->AttributeNameGet(a);
      const std::string& name = AttrName(e, a);
      if (localColumn && model == "values") {
        text += "  APPLATTR " + name + ", BASEATTR values, DATATYPE DT_UNKNOWN, CARDINALITY 0,MANY;\n";
        continue;
      }
      int32_t type = e->AttributeTypeGet(a);
      ToEntityDa* target = e->ReferencedEntityGet(a, 1);
      // A reference without a target entity has nothing to name in REF_TO. References to
      // instance_attribute are left out because InstElems writes the instances behind them as
      // lines of their own.
      if (type == eTcRef && (target == nullptr || target->NameGet() == u"instance_attribute")) continue;
      std::string line = "  APPLATTR " + name;
      // BASEATTR carries the model name, and the attribute name in front of it may be an alias. An
      // attribute that is neither inherited nor part of an ao entity gets no BASEATTR.
      if (e->AttributePropertyGet(a, kSlotInherited) != 0 || aoEntity) line += ",BASEATTR " + model;
      if (type != eTcRef) line += std::string(",DATATYPE ") + atf::DataTypeName(type, Logical(e, a));
      else line += ",REF_TO " + ApplName(target);
      if (e->AttributeKindGet(a) == 1) line += ",CARDINALITY 0,MANY";
      text += line + ";\n";
    }
    text += "ENDAPPLELEM;\n\n";
  }

  // Writes one block for each occupied slot. An entity without slots adds nothing to the text.
  void InstElems(ToEntityDa* e) {
    int32_t count = e->InstanceSlotsGet();
    if (count == 0) return;
    const bool localColumn = DcEqualNoCase(e->NameGet(), u"aolocalcolumn") ||
                             (e->SupertypeLastGet() && DcEqualNoCase(e->SupertypeLastGet()->NameGet(), u"aolocalcolumn"));
    const std::string head = "INSTELEM " + ApplName(e) + "\n";
    const int32_t seqRep = e->AttributeIndexGet8("sequence_representation");
    const int32_t instAttrs = e->AttributeIndexGet8("instance_attributes");
    for (int32_t i = 1; i <= count; ++i) {
      ToInstDa* x = e->InstanceGet(i);
      if (x == nullptr) continue;
      text += head;
      DcText representation;
      // This has to come before the attribute loop: SequenceRepresentation may store a default in
      // the instance, and the loop then writes that stored value on the sequence_representation
      // line.
      if (localColumn && seqRep != 0) representation = SequenceRepresentation(x, seqRep);
      for (int32_t a = 1; a <= e->AttributeCount(); ++a) {
        const std::string& name = AttrName(e, a);
        if (name == "instance_attributes") continue;
        const std::string model = e->AttributeNameGet(a);
        if (localColumn && model == "values") {
          LocalColumnValues(x, a, name, representation);
          continue;
        }
        int32_t type = e->AttributeTypeGet(a);
        ToChaRefDa* acc = x->ChannelGet(a);
        // An attribute declared with type 0 takes its type from the instance's channel, so two
        // instances of one entity can write different types here.
        if (type == 0 && acc != nullptr) type = acc->ElementTypeGet();
        ValueLine(name, acc, type, Logical(e, a), e->ReferencedEntityGet(a, 1));
      }
      if (instAttrs != 0) {
        // Each referenced instance becomes a line in this block, with its "name" text on the left
        // and its "values" channel on the right. The type comes from the channel; without a
        // channel ValueLine writes UNDEFINED.
        for (ToInstDa* ia : ods::Refs(x, "instance_attributes")) {
          if (ia == nullptr) continue;
          ToChaRefDa* acc = ia->ChannelGet(u"values");
          std::string lineName = Bytes(ods::Text(ia, "name"));
          ValueLine(lineName, acc, acc ? acc->ElementTypeGet() : 0, false, nullptr);
        }
      }
      text += "ENDINSTELEM;\n\n";
    }
  }

 private:
  // A text outside Latin-1 does not stop the writer. It sets failed and returns the part before
  // the offending character, and AtfFileWrite later drops the whole text.
  std::string Bytes(const DcText& t) {
    std::string b;
    if (!atf::Latin1(t, &b)) failed = true;
    return b;
  }
  static bool Logical(ToEntityDa* e, int32_t a) { return e->AttributePropertyGet(a, kSlotLogical) != 0; }

  ToInstDa* NameMapOf(ToEntityDa* e) {
    for (ToInstDa* m : m_nameMaps) {
      if (ods::Text(m, "entity_name") == e->NameGet()) return m;
    }
    return nullptr;
  }

  // The last entry of alias_names wins: with three aliases the third is used. A map without
  // aliases is passed over, and with no match the model name stays. The result is escaped and
  // cached. The returned reference stays valid when later names are added, since unordered_map
  // does not move its elements on a rehash.
  const std::string& ApplName(ToEntityDa* e) {
    auto it = m_applNames.find(e);
    if (it != m_applNames.end()) return it->second;
    DcText name = e->NameGet();
    for (ToInstDa* m : m_nameMaps) {
      int32_t n = ods::Length(m, "alias_names");
      if (n > 0 && ods::Text(m, "entity_name") == e->NameGet()) {
        name = ods::Text(m, "alias_names", n);
        break;
      }
    }
    return m_applNames[e] = AtfNameEscape(Bytes(name));
  }

  // The first request for an entity resolves the names of its attributes in one go; later ones are
  // plain lookups. As in ApplName, the last alias is taken. The position a counts from 1 and must
  // not exceed AttributeCount, as it is not checked.
  const std::string& AttrName(ToEntityDa* e, int32_t a) {
    auto it = m_attrNames.find(e);
    if (it == m_attrNames.end()) {
      std::vector<std::string> names;
      ToInstDa* nameMap = NameMapOf(e);
      std::vector<ToInstDa*> maps = ods::Refs(nameMap, "attribute_mapping");
      for (int32_t k = 1; k <= e->AttributeCount(); ++k) {
        DcText model = DcWiden(e->AttributeNameGet(k));
        DcText name = model;
        for (ToInstDa* m : maps) {
          int32_t n = ods::Length(m, "alias_names");
          if (m != nullptr && n > 0 && ods::Text(m, "attribute_name") == model) {
            name = ods::Text(m, "alias_names", n);
            break;
          }
        }
        names.push_back(AtfNameEscape(Bytes(name)));
      }
      it = m_attrNames.emplace(e, std::move(names)).first;
    }
    return it->second[static_cast<size_t>(a - 1)];
  }

  // Returns the stored text, or EXPLICIT if it is unreadable, "UNDEFINED" or the no-value text. In
  // those cases EXPLICIT is also written back to the instance, so writing a file can change the
  // database.
  DcText SequenceRepresentation(ToInstDa* x, int32_t attr) {
    DcText value;
    ToChaRefDa* acc = x->ChannelGet(attr);
    bool read = acc != nullptr && acc->GetVal(1, &value) == kDcOk;
    if (!read || value == u"UNDEFINED" || value == m_db->SettingsGet().strNoValueText) {
      value = u"EXPLICIT";
      if (acc != nullptr) acc->SetVal(1, value);
    }
    return value;
  }

  // The values of a local column sit in a second instance that the attribute refers to, called
  // holder here. The two implicit representations are written as UNDEFINED without looking at it.
  void LocalColumnValues(ToInstDa* x, int32_t a, const std::string& name, const DcText& representation) {
    if (representation == u"implicit_constant" || representation == u"implicit_linear") {
      text += "  " + name + " = UNDEFINED;\n";
      return;
    }
    ToInstDa* holder = nullptr;
    // A failed read resets holder, so the checks below depend on one null test whether the channel
    // is absent or the read failed.
    if (ToChaRefDa* acc = x->ChannelGet(a); acc == nullptr || acc->GetVal(1, &holder) != kDcOk) holder = nullptr;
    ToChaRefDa* values = holder ? holder->ChannelGet(u"values") : nullptr;
    if (values == nullptr || values->LengthGet() == 0 || values->ValueCountGet() == 0) {
      text += "  " + name + " = UNDEFINED;\n";
      return;
    }
    int32_t type = values->ElementTypeGet();
    text += "  " + name + " = ";
    if (type != eTcRef) text += std::string("DATATYPE ") + atf::DataTypeName(type, false) + "\n,";
    // A result of 1 means that the component text has been appended in place of the numbers, so
    // just the semicolon is left to write. Otherwise the values follow inline, after the data
    // type.
    if (ComponentTextWrite(holder, text, components) == 1) {
      text += ";\n";
      return;
    }
    Values(values, type, false, nullptr);
    text += ";\n";
  }

  // An absent or empty channel gives a single UNDEFINED. Without this test, a channel of three
  // unset values would give three of them.
  void ValueLine(const std::string& name, ToChaRefDa* acc, int32_t type, bool logical, ToEntityDa* target) {
    text += "  " + name + " = ";
    if (acc == nullptr || acc->LengthGet() == 0 || acc->ValueCountGet() == 0) {
      text += "UNDEFINED;\n";
      return;
    }
    Values(acc, type, logical, target);
    text += ";\n";
  }

  // Values after the first start on a new line with a comma, so 1, 2, 3 becomes "1\n,2\n,3". A
  // position that is not set gives UNDEFINED and keeps its place, so the number of entries equals
  // the channel's length.
  void Values(ToChaRefDa* acc, int32_t type, bool logical, ToEntityDa* target) {
    const int32_t n = acc->LengthGet();
    if (type == eTcRef) {
      References(acc, n, target);
      return;
    }
    const ToSettingsDa& s = m_db->SettingsGet();
    char buffer[64];
    for (int32_t p = 1; p <= n; ++p) {
      if (p > 1) text += "\n,";
      if (!acc->IsSet(p)) {
        text += "UNDEFINED";
        continue;
      }
      switch (type) {
        case eTcByte: {
          uint8_t v = 0;
          acc->GetVal(p, &v);
          // The byte is read unsigned but written signed: 200 appears as -56. The cast result is
          // promoted to int, so to_string gives a number and not a character.
          text += std::to_string(static_cast<int8_t>(v));
          break;
        }
        case eTcShort: {
          int16_t v = 0;
          acc->GetVal(p, &v);
          if (!logical) text += std::to_string(v);
          else text += v == 0 ? "FALSE" : v == 1 ? "TRUE" : "UNDEFINED";
          break;
        }
        case eTcLong: {
          int32_t v = 0;
          acc->GetVal(p, &v);
          // A position can be set and still hold the no-value number from the settings. It is then
          // written as UNDEFINED, as for the other types that have such a value.
          text += v == s.lNoValueLong ? std::string("UNDEFINED") : std::to_string(v);
          break;
        }
        case eTcInt64: {
          int64_t v = 0;
          acc->GetVal(p, &v);
          text += v == s.llNoValueInt64 ? std::string("UNDEFINED") : std::to_string(v);
          break;
        }
        case eTcFloat: {
          float v = 0;
          acc->GetVal(p, &v);
          // Infinity and NaN pass the no-value comparison, so they need their own test before the
          // number is formatted.
          if (v == s.fNoValueFloat || !std::isfinite(v)) text += "UNDEFINED";
          else text.append(buffer, static_cast<size_t>(AtfRealFormatExact(v, true, buffer)));
          break;
        }
        case eTcDouble: {
          double v = 0;
          acc->GetVal(p, &v);
          if (v == s.dNoValueDouble || !std::isfinite(v)) text += "UNDEFINED";
          else text.append(buffer, static_cast<size_t>(AtfRealFormatExact(v, false, buffer)));
          break;
        }
        case eTcTime: {
          DataCache::ToTimeDa v;
          acc->GetVal(p, &v);
          if (v == s.tNoValueTime) {
            text += "UNDEFINED";
          } else {
            OdsDateText(v, 25, buffer);
            text += '"';
            text += buffer;
            text += '"';
          }
          break;
        }
        case eTcText: {
          DcText v;
          acc->GetVal(p, &v);
          if (v == s.strNoValueText) text += "UNDEFINED";
          else text += "\"" + AtfStringEscape(Bytes(v)) + "\"";
          break;
        }
        default: text += "UNDEFINED"; break;
      }
    }
  }

  // Writes the ids of the referenced instances. REF_TYPE appears when the entity differs from the
  // previous one, which starts as the attribute's declared target. With target A and references A
  // 1, A 2, B 7, B 8 the text is "1,2,REF_TYPE B 7,8". A null start makes the first resolved
  // reference name its entity.
  void References(ToChaRefDa* acc, int32_t n, ToEntityDa* previous) {
    size_t segment = text.size();
    for (int32_t p = 1; p <= n; ++p) {
      if (p > 1) text += ",";
      // Breaks the line after a comma once more than 72 characters have been added since the last
      // break. The attribute name before the first value is not counted.
      if (text.size() - segment > 72) {
        text += "\n";
        segment = text.size();
      }
      ToInstDa* r = nullptr;
      if (!acc->IsSet(p) || acc->GetVal(p, &r) != kDcOk || r == nullptr) {
        text += "UNDEFINED";
        continue;
      }
      int64_t id = 0;
      if (r->GetVal("id", &id, 1, 1) != kDcOk) {
        text += "UNDEFINED";
        continue;
      }
      if (r->EntityGet() != previous) {
        previous = r->EntityGet();
        text += "REF_TYPE " + ApplName(previous) + " ";
      }
      text += std::to_string(id);
    }
  }

  ToDataBaseDa* m_db;
  std::vector<ToInstDa*> m_nameMaps;
  std::unordered_map<ToEntityDa*, std::string> m_applNames;
  std::unordered_map<ToEntityDa*, std::vector<std::string>> m_attrNames;
};

// Accepts an entity below base whose supertype, or that one's supertype, has an ao name. Entities
// that have an ao name themselves are refused.
bool QualifiesAsApplElem(ToEntityDa* e, ToEntityDa* base) {
  if (StartsAo(e->NameGet())) return false;
  ToEntityDa* super = e->SupertypeLastGet();
  if (super == nullptr) return false;
  ToEntityDa* superSuper = super->SupertypeLastGet();
  if (!StartsAo(super->NameGet()) && !(superSuper != nullptr && StartsAo(superSuper->NameGet()))) return false;
  return e == base || e->IsSubtypeOf(base) != 0;
}

bool InAsamModel(ToEntityDa* e) {
  // The limit of 100 steps ends the walk even if the supertype chain forms a loop. The base entity
  // itself also counts as part of the model.
  for (int32_t step = 0; step < 100 && e->SupertypeLastGet() != nullptr; ++step) e = e->SupertypeLastGet();
  return e->NameGet() == u"asam_base_entity";
}

}  // namespace

// Discards whatever was staged but not committed. Commit empties the list, so nothing is left to
// do here after it.
ToAtfFileSet::~ToAtfFileSet() {
  for (void* h : staged_) SafeWriteAbandon(static_cast<HANDLE>(h));
}

// Writes the bytes to a SafeWriteFile and keeps its handle for Commit. With crlf set, each line
// feed gets a carriage return in front, so the input should hold bare line feeds; binary data
// needs crlf false.
bool ToAtfFileSet::Stage(const std::string& path, const std::string& bytes, bool crlf) {
  SafeWriteFile file(path);
  if (!file.IsOpen()) return false;
  std::string chunk;
  chunk.reserve(1u << 17);
  bool ok = true;
  for (size_t i = 0; i < bytes.size() && ok; ++i) {
    if (crlf && bytes[i] == '\n') chunk.push_back('\r');
    chunk.push_back(bytes[i]);
    // Flushes at 64 KiB. A pass adds at most two bytes, so the chunk stays well inside the 128 KiB
    // reserved and does not reallocate.
    if (chunk.size() >= (1u << 16)) {
      ok = file.Write(chunk.data(), static_cast<DWORD>(chunk.size()));
      chunk.clear();
    }
  }
  if (ok && !chunk.empty()) ok = file.Write(chunk.data(), static_cast<DWORD>(chunk.size()));
  if (!ok) return false;  // the file's temporary goes with it
  // Release hands the handle over to the set, which from here on must commit or abandon it.
  staged_.push_back(file.Release());
  return true;
}

// Commits in staging order. After the first failure the remaining handles are abandoned, so each
// handle is used up either way and the list can be cleared.
bool ToAtfFileSet::Commit() {
  bool ok = true;
  for (void* h : staged_) {
    if (ok) {
      ok = SafeWriteCommit(static_cast<HANDLE>(h)) != FALSE;
    } else {
      SafeWriteAbandon(static_cast<HANDLE>(h));
    }
  }
  staged_.clear();
  return ok;
}

// Mode 1 puts values into binary component files, mode 2 leaves out the instances, and other modes
// write the values inline. The result is 0 on success.
int32_t AtfFileWrite(ToDataBaseDa* database, const DcText& fileName, int32_t mode) {
  if (database == nullptr) return kAtfWriteFailed;
  std::string path = DcNarrow(fileName);
  AtfWriter w(database);
  w.Header();
  ToEntityDa* base = database->EntityGet(u"asam_base_entity");
  if (base == nullptr) {
    // Only the first two lines; no component file is made for such a model.
    return atf::TextFileWrite(path, w.text) ? kAtfNoAsamModel : kAtfWriteFailed;
  }
  // The ATF file and its component files are written whole or not at all.
  ToAtfFileSet files;
  // This must run before InstElems, which looks up w.components for each local column. It also
  // receives w.text while that holds just the header, ahead of the APPLELEM blocks.
  if (mode == 1) BinaryComponentsWrite(database, w.text, fileName, w.components, &files);
  for (int32_t e = 1; e <= database->EntityCountGet(); ++e) {
    ToEntityDa* entity = database->EntityByIndexGet(e);
    if (QualifiesAsApplElem(entity, base)) w.ApplElem(entity);
  }
  if (mode != 2) {
    for (int32_t e = 1; e <= database->EntityCountGet(); ++e) {
      ToEntityDa* entity = database->EntityByIndexGet(e);
      if (InAsamModel(entity)) w.InstElems(entity);
    }
  }
  w.Trailer();
  // A text the file cannot hold leaves the file as it was.
  if (w.failed) return kAtfWriteFailed;
  // The ATF file is staged last, so a component file in the set that fails to commit keeps it from
  // being replaced.
  return files.Stage(path, w.text, true) && files.Commit() ? 0 : kAtfWriteFailed;
}
