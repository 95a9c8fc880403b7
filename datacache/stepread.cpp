// The physical-file productions with their actions, and the entry points
// of the reader.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "datacache/charef.h"
#include "datacache/entity.h"
#include "datacache/inst.h"
#include "datacache/stepfile.h"
#include "stepread_internal.h"

namespace {

// Text of the code page as wide text; plain ASCII (the usual case) without
// a round through the code-page converter.
DcText Widen(const std::string& text) {
  // The iterator constructor below takes each byte as one UTF-16 unit, which is right for values
  // under 0x80 only; a single higher byte sends the whole text through DcWiden.
  for (unsigned char c : text) {
    if (c >= 0x80) return DcWiden(text);
  }
  return DcText(text.begin(), text.end());
}

// A reference is kept aside because its target may stand further down in the file. For
// #5=LINE(#7,#8) the second entry has number 8, record 5 and, as its place, the attribute and the
// value position in it.
struct ToPendingRefDa {
  ToInstDa* instance;  // null when only the syntax is checked
  int32_t attribute;
  int32_t position;
  int64_t number;
  int32_t line;
  int64_t record;  // the number of the record that holds the reference
};

// What the value of a typed parameter NAME(...) must be: the simple type
// (or enumeration) its defined type ends in, inside as many lists as the
// type's aggregates declare.
struct ToValueSpecDa {
  // kAny accepts any literal but $ and *, and is what stays when the chain of definitions ends in
  // an unknown name; kNone accepts nothing.
  enum Leaf { kAny, kInteger, kReal, kText, kLogical, kEnumeration, kBinary, kNone } leaf = kAny;
  int32_t depth = 0;
  int32_t enumeration = 0;  // type list of the items
};

// The parameters a record of an entity has: the attribute of each, 0 for
// the place a deleted attribute keeps.
struct ToRecordLayoutDa {
  // An entity with attributes 1, 2 and 3, where one attribute was deleted after 1 and 2 is
  // inverse, has {1, 0, 3}.
  std::vector<int32_t> attributes;
};

// ASCII letters only, and without the locale: 'a' (97) becomes 'A' (65), bytes from 0x80 up stay
// as they are.
std::string Upper(std::string text) {
  for (char& c : text) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  return text;
}

// The actions of the physical-file productions on a root.
class ToStepPhysicalDa {
 public:
  explicit ToStepPhysicalDa(ToStepReadDa& read) : r(read), db(read.database) {}

  bool Parse();

 private:
  bool Section(bool header);
  bool HeaderRecord();
  bool InstanceRecord();
  bool ComplexRecord(int64_t number);
  bool ParameterList(int32_t level);
  bool Parameter(int32_t level);
  bool TypedParameter(int32_t level);
  bool TypedValueKeep(int32_t level);
  bool DepthCheck(int32_t level, bool list);
  bool CapturedLeaf(int32_t level);
  const ToValueSpecDa& ValueSpecGet(const std::string& upperName);
  bool EnumerationItem(int32_t list, const std::string& item);
  bool RecordBegin(ToEntityDa* entity, const DcText& name, bool header);
  bool ParameterBegin();
  bool ParameterCountCheck();
  // The gate before a value reaches the root. It is closed in a syntax check, between records, and
  // inside a typed value, whose text is stored in one piece afterwards.
  bool Storing() const { return db != nullptr && m_instance != nullptr && !m_capture; }
  bool Keep(bool stored, const char* what);
  bool RecordFail(const std::string& what, int32_t line);
  bool StoreInteger(int64_t v);
  bool StoreReal(double v);
  bool StoreText(const std::string& text, bool enumeration);
  bool StoreLogical(int64_t v);
  bool StoreReference(int64_t number);
  // m_accessor is null in the place of a deleted attribute and beyond the last attribute; the
  // value is then refused here, and Keep decides whether that fails the read.
  template <class T>
  bool Put(const T& value) {
    return m_accessor != nullptr && m_accessor->SetVal(m_valuePos, value) == kDcOk;
  }
  const ToRecordLayoutDa& LayoutGet(ToEntityDa* entity);
  const std::vector<std::string>& SelectTypesGet(int32_t list);
  ToEntityDa* EntityFind(const std::string& name);
  ToEntityDa* EntityLookUp(const std::string& name);
  bool ReferencesResolve();
  void InverseLink(ToInstDa* source, int32_t attribute, ToInstDa* target);

  ToStepReadDa& r;
  ToDataBaseDa* db;
  std::unordered_map<std::string, ToEntityDa*> m_entityCache;
  std::string m_lastName;
  ToEntityDa* m_lastEntity = nullptr;
  // m_layout points into this map and m_captureSpec into m_valueSpecs. An unordered_map keeps its
  // elements in place when it grows, so both pointers survive later insertions.
  std::unordered_map<const ToEntityDa*, ToRecordLayoutDa> m_layouts;
  std::unordered_map<int32_t, std::vector<std::string>> m_selectTypes;
  std::unordered_map<std::string, ToValueSpecDa> m_valueSpecs;
  std::unordered_map<int32_t, std::vector<std::string>> m_enumerations;
  std::unordered_map<const ToAttributeDa*, std::unordered_map<const ToEntityDa*, bool>> m_targetsAllowed;
  // Holds each record number seen, with a null instance in a syntax check, so that duplicates and
  // missing targets are found there too.
  std::unordered_map<int64_t, ToInstDa*> m_instances;
  std::vector<ToPendingRefDa> m_pending;
  ToInstDa* m_instance = nullptr;
  ToEntityDa* m_entity = nullptr;
  const ToRecordLayoutDa* m_layout = nullptr;
  const ToAttributeDa* m_attribute = nullptr;
  int64_t m_number = 0;
  int32_t m_recordLine = 0;
  bool m_header = false;
  bool m_headerCounted = false;  // a header record of the three the format defines
  bool m_inRecord = false;  // in the parameters of a data record
  bool m_capture = false;   // in a typed value kept as its text
  int32_t m_captureLevel = 0;  // the list level outside the typed value's list
  int32_t m_captureCount = 0;  // parameters of the typed value's list
  const ToValueSpecDa* m_captureSpec = nullptr;
  std::string m_captureName;
  int32_t m_nesting = 0;        // lists the current parameter nests (its attribute's)
  std::vector<int32_t> m_shape;  // list lengths of a parameter of nested lists
  std::vector<size_t> m_shapeOpen;
  size_t m_parameter = 0;   // parameters begun in the record
  int32_t m_attributePos = 0;
  // Counts from 1 through the innermost values of one parameter and runs on over nested lists: in
  // ((1,2),(3)) the 3 has position 3.
  int32_t m_valuePos = 1;
  ToChaRefDa* m_accessor = nullptr;
  int32_t m_type = 0;
};

// References are resolved last, once every record of every data section has made its instance. The
// instances and their plain values are already in the root by then, so a failure at that point
// comes after them.
bool ToStepPhysicalDa::Parse() {
  // At the token after the start line.
  if (!r.IsSection("HEADER")) return r.Fail("expected HEADER;");
  if (!Section(true)) return false;
  while (r.IsSection("DATA")) {
    if (!Section(false)) return false;
  }
  if (!r.Is(StepTok::EndPhys)) return r.Fail("expected DATA; or END-ISO-10303-21;");
  r.Advance();
  // A scan error behind the end line must surface as itself and not as surplus text, so the code
  // is tested before the token kind.
  if (r.diagnostic.code != 0) return false;
  if (!r.Is(StepTok::End)) return r.Fail("text after END-ISO-10303-21;");
  if (!ReferencesResolve()) return false;
  r.Log("\nSTEP-File read successfully.\n");
  return true;
}

bool ToStepPhysicalDa::Section(bool header) {
  r.Advance();
  // An edition-3 data section may name itself: DATA('name', ('schema'));
  if (!header && r.Is(StepTok::Open)) {
    // The section's own parameters belong to no attribute. With db null Storing() is false and
    // only their syntax is checked, and level 1 keeps ParameterBegin from being called. db is
    // restored before the result is tested, so a failure restores it too.
    ToDataBaseDa* keep = db;
    db = nullptr;
    bool ok = ParameterList(1);
    db = keep;
    if (!ok) return false;
  }
  if (!r.Expect(StepTok::Semi, "';' after the section keyword")) return false;
  for (;;) {
    if (r.IsSection("ENDSEC")) {
      r.Advance();
      return r.Expect(StepTok::Semi, "';' after ENDSEC");
    }
    if (header ? !HeaderRecord() : !InstanceRecord()) return false;
  }
}

ToEntityDa* ToStepPhysicalDa::EntityFind(const std::string& name) {
  // Records of one entity tend to follow each other.
  if (m_lastEntity != nullptr && name == m_lastName) return m_lastEntity;
  ToEntityDa* found = EntityLookUp(name);
  m_lastName = name;
  m_lastEntity = found;
  return found;
}

ToEntityDa* ToStepPhysicalDa::EntityLookUp(const std::string& name) {
  auto it = m_entityCache.find(name);
  if (it != m_entityCache.end()) return it->second;
  DcText wide = DcWiden(name);
  ToEntityDa* entity = db->EntityGet(wide);
  // A root that compares names exactly still reads the upper-case names
  // its own writer wrote.
  if (entity == nullptr && db->CaseSensitiveGet() != 0) {
    for (int32_t i = 1; i <= db->EntityCountGet() && entity == nullptr; ++i) {
      if (DcEqualNoCase(db->EntityByIndexGet(i)->NameGet(), wide)) entity = db->EntityByIndexGet(i);
    }
  }
  m_entityCache.emplace(name, entity);
  return entity;
}

const ToRecordLayoutDa& ToStepPhysicalDa::LayoutGet(ToEntityDa* entity) {
  auto it = m_layouts.find(entity);
  if (it != m_layouts.end()) return it->second;
  ToRecordLayoutDa layout;
  for (int32_t a = 1; a <= entity->AttributeCount(); ++a) {
    // Inverse attributes have no parameter of their own.
    const ToAttributeDa* attribute = entity->AttributeGet(a);
    if (attribute->PropertyGet(kSlotInverse) == 1) continue;
    layout.attributes.push_back(a);
    for (int32_t k = attribute->PropertyGet(kSlotDeletedAfter); k > 0; --k) layout.attributes.push_back(0);
  }
  return m_layouts.emplace(entity, std::move(layout)).first->second;
}

const std::vector<std::string>& ToStepPhysicalDa::SelectTypesGet(int32_t list) {
  // The upper-case names of the defined types a select names, selects
  // inside it expanded.
  auto it = m_selectTypes.find(list);
  if (it != m_selectTypes.end()) return it->second;
  std::vector<std::string> names;
  std::vector<int32_t> todo{list};
  for (size_t i = 0; i < todo.size() && i < 1000; ++i) {
    int32_t words = 0;
    db->TypeListWordCount(todo[i], &words);
    for (int32_t w = 2; w <= words; ++w) {
      DcText word = db->TypeListWordGet(todo[i], w);
      int32_t inner = 0;
      // The word is looked up as the first word of each type list. A word that no list defines
      // adds no name.
      for (int32_t t = 1; t <= db->TypeListCountGet() && inner == 0; ++t) {
        if (DcEqualNoCase(db->TypeListWordGet(t, 1), word)) inner = t;
      }
      if (inner != 0 && db->TypeListKindGet(inner) == 2) {
        if (std::find(todo.begin(), todo.end(), inner) == todo.end()) todo.push_back(inner);
      } else if (inner != 0) {
        names.push_back(Upper(DcNarrow(word)));
      }
    }
  }
  return m_selectTypes.emplace(list, std::move(names)).first->second;
}

bool ToStepPhysicalDa::HeaderRecord() {
  if (!r.Is(StepTok::Word)) return r.Fail("expected a header record");
  if (db != nullptr) {
    ToEntityDa* entity = EntityFind(r.token.text);
    if (entity == nullptr) {
      // An unknown header record is given an entity on the spot. The cache still holds null for
      // the name from the failed search; that entry must go, or the next record of the same name
      // would be taken as unknown again.
      entity = StepHeaderEntityMake(db, DcWiden(r.token.text));
      m_entityCache.erase(r.token.text);
      m_lastEntity = nullptr;
      if (entity == nullptr) return r.Fail("header entity cannot be made", kDcStepHeader);
    }
    if (!RecordBegin(entity, u"h", true)) return false;
    m_lastName = r.token.text;
    m_recordLine = r.token.line;
  }
  r.Advance();
  if (!ParameterList(0) || (db != nullptr && !ParameterCountCheck())) return false;
  m_accessor = nullptr;
  m_instance = nullptr;
  return r.Expect(StepTok::Semi, "';' after a header record");
}

// Sets up what ParameterBegin works from: the instance, its layout and a count of 0. The parameter
// count is enforced for data records and for the three header records named below; other header
// records may have any number.
bool ToStepPhysicalDa::RecordBegin(ToEntityDa* entity, const DcText& name, bool header) {
  int32_t error = 0;
  ToInstDa* instance = entity->CreateInstance(name, &error);
  if (instance == nullptr) return r.Fail("instance cannot be made", error != 0 ? error : kDcNoMemory);
  m_instance = instance;
  m_entity = entity;
  m_header = header;
  const std::string lower = DcLower8(DcNarrow(entity->NameGet()));
  m_headerCounted = header && (lower == "file_description" || lower == "file_name" || lower == "file_schema");
  m_layout = &LayoutGet(entity);
  m_parameter = 0;
  m_accessor = nullptr;
  return true;
}

// Fail is given no line, so the line is put on the current token first. A message reads like
// #12=POINT: 2 parameters where the entity has 3; a header record goes without the number.
bool ToStepPhysicalDa::RecordFail(const std::string& what, int32_t line) {
  r.token.line = line;
  return r.Fail((m_header ? std::string() : "#" + std::to_string(m_number) + "=") + m_lastName + ": " + what);
}

bool ToStepPhysicalDa::ParameterBegin() {
  // The next parameter of the record: its attribute, or the place of a
  // deleted one.
  m_valuePos = 1;
  m_accessor = nullptr;
  m_attribute = nullptr;
  m_attributePos = 0;
  m_type = 0;
  m_nesting = 0;
  m_shape.clear();
  const size_t expected = m_layout->attributes.size();
  // A surplus parameter is an error in a data record. In a header record outside the three it
  // passes with m_accessor null, and Keep then lets its value drop.
  if (m_parameter >= expected) {
    ++m_parameter;
    if (m_header && !m_headerCounted) return true;  // a header value no header entity keeps
    return RecordFail("more parameters than the entity's " + std::to_string(expected), m_recordLine);
  }
  m_attributePos = m_layout->attributes[m_parameter++];
  if (m_attributePos == 0) return true;
  m_attribute = m_entity->AttributeGet(m_attributePos);
  m_nesting = m_attribute->NestingGet();
  m_accessor = m_instance->ChannelGet(m_attributePos);
  m_type = m_accessor != nullptr ? m_accessor->ElementTypeGet() : 0;
  return true;
}

bool ToStepPhysicalDa::ParameterCountCheck() {
  const size_t expected = m_layout->attributes.size();
  if ((m_header && !m_headerCounted) || m_parameter >= expected) return true;
  return RecordFail(std::to_string(m_parameter) + " parameters where the entity has " + std::to_string(expected),
                    m_recordLine);
}

bool ToStepPhysicalDa::InstanceRecord() {
  if (!r.Is(StepTok::Instance)) return r.Fail("expected an instance record (#number = ...)");
  int64_t number = r.token.integer;
  m_number = number;
  m_recordLine = r.token.line;
  r.Advance();
  if (!r.Expect(StepTok::Equal, "'=' after the instance number")) return false;
  if (r.Is(StepTok::Open)) return ComplexRecord(number);
  if (!r.Is(StepTok::Word)) return r.Fail("expected an entity name");
  if (db != nullptr) {
    ToEntityDa* entity = EntityFind(r.token.text);
    if (entity == nullptr) {
      r.Log("\nEntity not found:" + r.token.text + "\n");
      return r.Fail("Entity not found: " + r.token.text);
    }
    // The record number becomes the instance name: #42 makes an instance named 42.
    // StepInstanceNamesApply later recognises such names by their digits.
    char digits[24];
    int n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(number));
    if (!RecordBegin(entity, DcText(digits, digits + n), false)) return false;
  } else {
    m_lastName = r.token.text;
  }
  // emplace inserts nothing when the number is taken, which is how a duplicate shows. In a syntax
  // check m_instance is null and only the number is registered.
  if (!m_instances.emplace(number, m_instance).second) {
    return r.Fail("instance #" + std::to_string(number) + " is defined twice");
  }
  r.Advance();
  // The flag lets a syntax check collect the references of data records without those of the
  // header or of a section's name.
  m_inRecord = true;
  bool ok = ParameterList(0) && (db == nullptr || ParameterCountCheck());
  m_inRecord = false;
  m_accessor = nullptr;
  m_instance = nullptr;
  return ok && r.Expect(StepTok::Semi, "';' after an instance record");
}

bool ToStepPhysicalDa::ComplexRecord(int64_t number) {
  // #n = (A(...) B(...)); a record of several partial entities, which a
  // root cannot hold: its syntax is checked, loading refuses it.
  if (db != nullptr) {
    return r.Fail("complex instance #" + std::to_string(number) + " (several entities in one record) not supported");
  }
  if (!m_instances.emplace(number, nullptr).second) {
    return r.Fail("instance #" + std::to_string(number) + " is defined twice");
  }
  r.Advance();
  int32_t parts = 0;
  m_inRecord = true;
  while (r.Is(StepTok::Word)) {
    r.Advance();
    if (!ParameterList(0)) return false;
    ++parts;
  }
  m_inRecord = false;
  if (parts == 0) return r.Fail("expected the entities of a complex instance");
  if (!r.Expect(StepTok::Close, "')' after a complex instance")) return false;
  return r.Expect(StepTok::Semi, "';' after an instance record");
}

// Parameter and ParameterList call each other, one level per parenthesis, and kMaxDepth bounds
// that recursion. The record's own list is level 0, so its parameters are read at level 1 and the
// values of a list at level 2. On success the closing parenthesis has been consumed.
bool ToStepPhysicalDa::ParameterList(int32_t level) {
  // At the opening parenthesis; `level` is the list level outside it, so
  // a list that is a record's parameter has level 1.
  if (level >= ToStepReadDa::kMaxDepth) return r.Fail("lists nested too deeply");
  if (!r.Is(StepTok::Open)) return r.Fail("expected '('");
  const bool data = Storing() && !m_header && level >= 1;
  if (data && !DepthCheck(level, true)) return false;
  // The lengths are noted in the order the lists open: for ((1,2),(3)) the shape becomes 2, 2, 1,
  // the outer list first. A flat list needs none.
  const bool shaping = data && m_nesting >= 2;
  // An index and not a reference, as inner lists append to the vector and may move its elements.
  const size_t counted = m_shape.size();
  if (shaping) m_shape.push_back(0);
  // An empty list stores no value, so this mark is what tells () from $.
  if (data && level == 1 && m_accessor != nullptr) m_accessor->GivenSet(ToChaRefDa::kGivenList);
  const bool typedList = m_capture && level == m_captureLevel;
  // The typed value's own parentheses are at m_captureLevel and do not count as a list. For a type
  // of depth 1, NAME((1,2)) passes and NAME(((1))) is refused.
  if (m_capture && level > m_captureLevel && level - m_captureLevel > m_captureSpec->depth) {
    return RecordFail("a typed value " + m_captureName + " nested deeper than its type", r.token.line);
  }
  r.Advance();
  const int32_t inner = level + 1;
  bool ok = true;
  // An empty list is settled here, because the loop expects a value before each ',' or ')'; (1,)
  // therefore fails.
  if (r.Is(StepTok::Close)) {
    r.Advance();
    ok = r.diagnostic.code == 0;
  } else {
    for (;;) {
      if (inner == 1 && Storing() && !ParameterBegin()) return false;
      if (shaping) ++m_shape[counted];
      if (typedList) ++m_captureCount;
      if (!Parameter(inner)) return false;
      if (r.Is(StepTok::Close)) {
        r.Advance();
        ok = r.diagnostic.code == 0;
        break;
      }
      if (!r.Is(StepTok::Comma)) {
        return r.Fail(r.Is(StepTok::End) ? "text ends inside a list" : "expected ',' or ')' in a list");
      }
      r.Advance();
    }
  }
  if (ok && shaping && level == 1 && m_accessor != nullptr) {
    m_accessor->ListShapeSet(std::move(m_shape));
    m_shape.clear();
  }
  return ok;
}

// With a nesting of 1, (1,2) passes: the list has depth 1, and so have its values, read at level
// 2. A single 5 at level 1 has depth 0 and fails, and so does ((1)), whose inner list has depth 2.
bool ToStepPhysicalDa::DepthCheck(int32_t level, bool list) {
  // A parameter nests exactly as many lists as its attribute declares:
  // values only in the innermost lists, no list deeper than those.
  if (m_attribute == nullptr) return true;
  const int32_t depth = list ? level : level - 1;
  if (list ? depth <= m_nesting : depth == m_nesting) return true;
  std::string want = m_nesting == 0 ? "one value" : m_nesting == 1 ? "a list of values"
                                                                   : std::to_string(m_nesting) + " levels of lists";
  std::string got = list ? "a list nested " + std::to_string(depth) + " deep"
                         : depth == 0 ? "a single value" : "a value at list depth " + std::to_string(depth);
  return RecordFail(got + " where attribute '" + m_attribute->NameGet() + "' takes " + want, r.token.line);
}

// In a header record a value that cannot be stored is dropped and the read goes on. The last
// branch may use m_attribute, since a position other than 0 means ParameterBegin has set it.
bool ToStepPhysicalDa::Keep(bool stored, const char* what) {
  // A value the root cannot keep fails the read: nothing goes missing.
  if (stored || m_header) return true;
  if (m_attributePos == 0) return r.Fail(std::string("#") + std::to_string(m_number) + "=" + m_lastName + ": " + what +
                                         " in the place of a deleted attribute");
  return r.Fail("#" + std::to_string(m_number) + "=" + m_lastName + ": " + what + " that attribute '" +
                m_attribute->NameGet() + "' cannot keep");
}

bool ToStepPhysicalDa::CapturedLeaf(int32_t level) {
  // A token inside a typed value: the one value its defined type takes, at
  // the depth of the type's lists.
  const ToValueSpecDa& spec = *m_captureSpec;
  bool fits = false;
  switch (r.token.kind) {
    // An integer literal is also a value of a REAL type, but not the reverse: a REAL type takes 3
    // and 3.0, an INTEGER type only 3.
    case StepTok::Integer: fits = spec.leaf == ToValueSpecDa::kInteger || spec.leaf == ToValueSpecDa::kReal; break;
    case StepTok::Real: fits = spec.leaf == ToValueSpecDa::kReal; break;
    case StepTok::String: fits = spec.leaf == ToValueSpecDa::kText; break;
    case StepTok::Logical: fits = spec.leaf == ToValueSpecDa::kLogical; break;
    case StepTok::Binary: fits = spec.leaf == ToValueSpecDa::kBinary; break;
    case StepTok::Enum:
      fits = spec.leaf == ToValueSpecDa::kEnumeration && EnumerationItem(spec.enumeration, r.token.text);
      break;
    case StepTok::Instance: return RecordFail("a reference inside the typed value " + m_captureName, r.token.line);
    default: break;
  }
  if (spec.leaf == ToValueSpecDa::kAny && r.token.kind != StepTok::Dollar && r.token.kind != StepTok::Star) fits = true;
  // The value in NAME(5) is one level inside the typed value's list and gets depth 0; in NAME((5))
  // it gets 1.
  const int32_t depth = level - m_captureLevel - 1;
  if (fits && depth == spec.depth) return true;
  // The token is written back in the file's notation for the message; %.17g has enough digits to
  // tell any two finite doubles apart.
  std::string token = r.token.kind == StepTok::Dollar ? "$" : r.token.kind == StepTok::Star ? "*" : r.token.text;
  if (r.token.kind == StepTok::Integer) token = std::to_string(r.token.integer);
  if (r.token.kind == StepTok::Real) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", r.token.real);
    token = text;
  }
  if (r.token.kind == StepTok::String) token = "'" + token + "'";
  if (r.token.kind == StepTok::Enum) token = "." + token + ".";
  return RecordFail("the typed value " + m_captureName + "(" + token + ") is not a value of its type", r.token.line);
}

// Goes over the token kind twice: first for nesting and for whether the place may hold such a
// token, then to store the value. On success the token has been consumed, by the list that was
// called or by the Advance at the end.
bool ToStepPhysicalDa::Parameter(int32_t level) {
  const bool store = Storing();
  const bool data = store && !m_header;
  // In a typed value each literal must pass CapturedLeaf. Lists and nested type names are judged
  // in ParameterList and TypedParameter, and the end of the text or a scan error by the switch
  // below.
  if (m_capture && r.token.kind != StepTok::Open && r.token.kind != StepTok::Word && r.token.kind != StepTok::End &&
      r.token.kind != StepTok::Error && !CapturedLeaf(level)) {
    return false;
  }
  bool kept = true;
  const char* what = "a value";
  switch (r.token.kind) {
    case StepTok::Open:
      return ParameterList(level);
    case StepTok::Word:
      return TypedParameter(level);
    case StepTok::End: return r.Fail("text ends inside a record");
    case StepTok::Error: return false;
    case StepTok::Dollar:
      // Unset: the whole parameter, or a hole inside a list.
      if (data && level == 1 && m_accessor != nullptr) m_accessor->GivenSet(ToChaRefDa::kGivenUnset);
      else if (data && !DepthCheck(level, false)) return false;
      break;
    case StepTok::Star:
      // "*": the value is derived by the schema, so only a derived
      // attribute takes it.
      if (data && (level != 1 || m_attribute == nullptr || !m_attribute->DerivedGet())) {
        return Keep(false, "'*' (a derived value)");
      }
      break;
    default:
      if (data && !DepthCheck(level, false)) return false;
      break;
  }
  switch (r.token.kind) {
    case StepTok::Integer:
      // The comma operator joins two assignments: kept gets the result of the store, then what
      // gets the wording for Keep.
      if (store) kept = StoreInteger(r.token.integer), what = "an integer";
      break;
    case StepTok::Real:
      if (store) kept = StoreReal(r.token.real), what = "a real";
      break;
    case StepTok::String:
      if (store) kept = StoreText(r.token.text, false), what = "a text";
      break;
    case StepTok::Enum:
      if (store) kept = StoreText(r.token.text, true), what = "an enumeration";
      break;
    case StepTok::Logical:
      if (store) kept = StoreLogical(r.token.integer), what = "a logical";
      break;
    case StepTok::Instance:
      if (store) kept = StoreReference(r.token.integer), what = "a reference";
      else if (db == nullptr && m_inRecord) m_pending.push_back({nullptr, 0, 0, r.token.integer, r.token.line, m_number});
      break;
    case StepTok::Binary:
      if (store) kept = false, what = "a binary value";
      break;
    case StepTok::Dollar:
    case StepTok::Star:
      break;
    default: return r.Fail("unexpected '" + r.token.text + "' in a parameter list");
  }
  if (!Keep(kept, what)) return false;
  // A $ in a list moves the position on as well and so leaves a hole: (1,$,3) stores at 1 and 3.
  if (store && level > 1) ++m_valuePos;
  r.Advance();
  return r.diagnostic.code == 0;
}

bool ToStepPhysicalDa::TypedParameter(int32_t level) {
  // NAME(value): only a select of defined types keeps it, with its type's
  // name; elsewhere in a data record it has no place.
  if (m_capture) return RecordFail("a typed value inside the typed value " + m_captureName, r.token.line);
  if (Storing() && !m_header) {
    if (!DepthCheck(level, false)) return false;
    if (m_attribute != nullptr && m_type == eTcText &&
        m_attribute->PropertyGet(kSlotDefType) == kDefTypeTypedSelect) {
      return TypedValueKeep(level);
    }
    return Keep(false, ("a typed value " + r.token.text).c_str());
  }
  // In a header record or a syntax check the type name is skipped, and what its parentheses hold
  // is read like a plain list.
  r.Advance();
  if (!r.Is(StepTok::Open)) return r.Fail("expected '(' after the type name of a typed parameter");
  return ParameterList(level);
}

bool ToStepPhysicalDa::TypedValueKeep(int32_t level) {
  const std::string name = Upper(r.token.text);
  const std::vector<std::string>& types = SelectTypesGet(m_attribute->PropertyGet(kSlotTypeList));
  if (std::find(types.begin(), types.end(), name) == types.end()) {
    return Keep(false, ("a typed value of " + r.token.text + ", none of the select's types,").c_str());
  }
  // The scanner stands right behind the current token, so stepping back by the name's length gives
  // the offset of its first character. This must be taken before the Advance below.
  const size_t start = r.scanner.PosGet() - r.token.text.size();
  m_captureName = r.token.text;
  m_captureSpec = &ValueSpecGet(name);
  r.Advance();
  if (!r.Is(StepTok::Open)) return r.Fail("expected '(' after the type name of a typed parameter");
  // While the flag is set Storing() is false: the values are checked against m_captureSpec and
  // none is stored singly.
  m_capture = true;
  m_captureLevel = level;
  m_captureCount = 0;
  bool ok = ParameterList(level);
  m_capture = false;
  if (!ok) return false;
  // Only the items directly in the typed value's own parentheses were counted: NAME(1,2) gives 2
  // and fails, NAME((1,2)) gives 1.
  if (m_captureCount != 1) {
    return RecordFail("the typed value " + m_captureName + " holds " + std::to_string(m_captureCount) +
                      " values where its type takes one", r.token.line);
  }
  // ParameterList has consumed the closing parenthesis, so previousEnd is its end, and the text
  // runs from the name up to it with its spacing unchanged.
  std::string text(r.scanner.DataGet() + start, r.previousEnd - start);
  if (!Keep(Put(Widen(text)), "a typed value")) return false;
  if (level > 1) ++m_valuePos;
  return true;
}

const ToValueSpecDa& ToStepPhysicalDa::ValueSpecGet(const std::string& upperName) {
  auto it = m_valueSpecs.find(upperName);
  if (it != m_valueSpecs.end()) return it->second;
  auto entry = [&](const std::string& word) {
    for (int32_t t = 1; t <= db->TypeListCountGet(); ++t) {
      if (Upper(DcNarrow(db->TypeListWordGet(t, 1))) == word) return t;
    }
    return 0;
  };
  ToValueSpecDa spec;
  std::string word = upperName;
  // Each step follows one definition to its base. The limit ends a chain of types that lead back
  // to each other; leaf then stays kAny.
  for (int32_t step = 0; step < 20; ++step) {
    int32_t t = entry(word);
    if (t == 0) break;
    int32_t kind = db->TypeListKindGet(t);
    if (kind == 1) {
      spec.leaf = ToValueSpecDa::kEnumeration;
      spec.enumeration = t;
      break;
    }
    if (kind != 3) {
      spec.leaf = ToValueSpecDa::kNone;  // a select is no value of its own
      break;
    }
    // name, base, then per aggregate level its bounds and keyword
    int32_t words = 0;
    db->TypeListWordCount(t, &words);
    // The first keyword is word 5, the next word 8. Levels add up over the chain: a LIST of a type
    // that is itself a LIST of REAL gives depth 2.
    for (int32_t w = 5; w <= words; w += 3) {
      DcText k = db->TypeListWordGet(t, w);
      if (k == u"SET" || k == u"LIST" || k == u"BAG" || k == u"ARRAY") ++spec.depth;
    }
    word = Upper(DcNarrow(db->TypeListWordGet(t, 2)));
    if (word == "INTEGER") spec.leaf = ToValueSpecDa::kInteger;
    else if (word == "REAL" || word == "NUMBER") spec.leaf = ToValueSpecDa::kReal;
    else if (word == "STRING") spec.leaf = ToValueSpecDa::kText;
    else if (word == "BOOLEAN" || word == "LOGICAL") spec.leaf = ToValueSpecDa::kLogical;
    else if (word == "BINARY") spec.leaf = ToValueSpecDa::kBinary;
    else continue;
    break;
  }
  return m_valueSpecs.emplace(upperName, spec).first->second;
}

// The items are sorted once per list, in upper case, and the item asked for is raised to upper
// case too: binary_search needs the same spelling and order on both sides.
bool ToStepPhysicalDa::EnumerationItem(int32_t list, const std::string& item) {
  auto it = m_enumerations.find(list);
  if (it == m_enumerations.end()) {
    int32_t words = 0;
    db->TypeListWordCount(list, &words);
    std::vector<std::string> items;
    for (int32_t w = 2; w <= words; ++w) items.push_back(Upper(DcNarrow(db->TypeListWordGet(list, w))));
    std::sort(items.begin(), items.end());
    it = m_enumerations.emplace(list, std::move(items)).first;
  }
  return std::binary_search(it->second.begin(), it->second.end(), Upper(item));
}

// A value outside an integer type's range is refused before the cast, which would wrap it: 300 in
// a byte would become 44. Float and double take any integer, rounded where they lack the digits.
bool ToStepPhysicalDa::StoreInteger(int64_t v) {
  auto within = [v](int64_t low, int64_t high) { return v >= low && v <= high; };
  switch (m_type) {
    case eTcByte: return within(0, 255) && Put(static_cast<uint8_t>(v));
    case eTcShort: return within(INT16_MIN, INT16_MAX) && Put(static_cast<int16_t>(v));
    case eTcLong: return within(INT32_MIN, INT32_MAX) && Put(static_cast<int32_t>(v));
    case eTcInt64: return Put(v);
    case eTcFloat: return Put(static_cast<float>(v));
    case eTcDouble: return Put(static_cast<double>(v));
    default: return false;
  }
}

bool ToStepPhysicalDa::StoreReal(double v) {
  if (m_type == eTcFloat) {
    float f = static_cast<float>(v);
    // A double too large for a float, such as 1e39, turns to infinity and is refused; a mere loss
    // of digits is accepted.
    return std::isfinite(f) && Put(f);
  }
  return m_type == eTcDouble && Put(v);
}

bool ToStepPhysicalDa::StoreText(const std::string& text, bool enumeration) {
  // An enumeration value only in an enumeration of its items, and only
  // there: a text would lose its kind on the way back.
  if (m_type == eTcText && m_attribute != nullptr && !m_header) {
    const bool items = m_attribute->PropertyGet(kSlotDefType) == kDefTypeEnumeration;
    if (items != enumeration) return false;
    if (items && !EnumerationItem(m_attribute->PropertyGet(kSlotTypeList), text)) return false;
  }
  if (m_type == eTcText) return Put(Widen(text));
  return m_type == eTcTime && !enumeration && Put(DataCache::ToTimeDa(Widen(text)));
}

bool ToStepPhysicalDa::StoreLogical(int64_t v) {
  if (m_type == eTcByte) return Put(static_cast<uint8_t>(v));
  if (m_type == eTcShort) return Put(static_cast<int16_t>(v));
  if (m_type == eTcLong) return Put(static_cast<int32_t>(v));
  return false;
}

bool ToStepPhysicalDa::StoreReference(int64_t number) {
  if (m_type != eTcRef || m_accessor == nullptr) return false;
  // The position is taken now, as m_valuePos moves on with the next value. Nothing is written yet,
  // so success here says only that the attribute takes references.
  m_pending.push_back({m_instance, m_attributePos, m_valuePos, number, r.token.line, m_number});
  return true;
}

// Enters the source in the target's inverse attribute that mirrors the reference: one whose
// InverseNameGet is the source attribute's name and whose first target entity is the source's
// entity. The first match takes it, behind the highest value set; no match is no error.
void ToStepPhysicalDa::InverseLink(ToInstDa* source, int32_t attribute, ToInstDa* target) {
  ToEntityDa* te = target->EntityGet();
  DcText name;
  for (int32_t a = 1; a <= te->AttributeCount(); ++a) {
    if (te->AttributePropertyGet(a, kSlotInverse) != 1) continue;
    ToAttributeDa* d = te->AttributeGet(a);
    if (name.empty()) name = DcWiden(source->EntityGet()->AttributeNameGet(attribute));
    if (!DcEqualNoCase(d->InverseNameGet(), name)) continue;
    if (d->TargetEntityCount() < 1 || d->TargetEntityGet(1) != source->EntityGet()) continue;
    ToChaRefDa* acc = target->ChannelGet(a);
    if (acc != nullptr) {
      acc->SetVal(acc->HighestSetGet() + 1, source);
      acc->ModifiedSet();
    }
    return;
  }
}

bool ToStepPhysicalDa::ReferencesResolve() {
  const ToPendingRefDa* missing = nullptr;
  for (const ToPendingRefDa& p : m_pending) {
    auto it = m_instances.find(p.number);
    if (it == m_instances.end()) {
      // Only the first missing target is remembered and the loop goes on, so a reference to an
      // entity that is not allowed is reported before it, even from further down.
      if (missing == nullptr) missing = &p;
      continue;
    }
    if (p.instance == nullptr) continue;
    // The target must be of an entity the attribute names (or a subtype).
    ToEntityDa* from = p.instance->EntityGet();
    const ToAttributeDa* attribute = from->AttributeGet(p.attribute);
    // The check runs once for each pair of attribute and target entity; allowed is the iterator to
    // the remembered answer, added says that the pair is new.
    auto [allowed, added] = m_targetsAllowed[attribute].emplace(it->second->EntityGet(), false);
    if (added) allowed->second = from->ReferenceTargetAllowed(p.attribute, it->second->EntityGet()) != 0;
    if (!allowed->second) {
      r.token.line = p.line;
      return r.Fail("#" + std::to_string(p.record) + "=" + Upper(DcNarrow(from->NameGet())) + ": the reference to #" +
                    std::to_string(p.number) + ", an instance of " + Upper(DcNarrow(it->second->EntityGet()->NameGet())) +
                    ", which attribute '" + attribute->NameGet() + "' cannot keep");
    }
    ToChaRefDa* acc = p.instance->ChannelGet(p.attribute);
    if (acc == nullptr || acc->SetVal(p.position, it->second) != kDcOk) {
      r.token.line = p.line;
      return r.Fail("the reference to #" + std::to_string(p.number) + " cannot be kept");
    }
    acc->ModifiedSet();
    InverseLink(p.instance, p.attribute, it->second);
  }
  if (missing != nullptr) {
    r.token.line = missing->line;
    return r.Fail("reference to #" + std::to_string(missing->number) + ", which the file does not hold",
                  kDcStepUnresolved);
  }
  return true;
}

// The whole of a file or stream in memory: the reader's memory follows
// the bytes it has seen.
bool ReadAll(FILE* f, std::string& out) {
  char chunk[65536];
  for (;;) {
    size_t n = std::fread(chunk, 1, sizeof chunk, f);
    if (n > 0) out.append(chunk, n);
    if (n < sizeof chunk) return std::ferror(f) == 0;
  }
}

// Null means no log, which covers a flag of 0, an empty name and a file that cannot be opened; the
// read goes on without it. Mode w replaces an earlier log.
FILE* LogOpen(ToDataBaseDa* database, int32_t logFlag) {
  if (logFlag == 0) return nullptr;
  std::string name = DcNarrow(database->SettingsGet().strReadLogName);
  return name.empty() ? nullptr : _fsopen(name.c_str(), "w", _SH_DENYNO);
}

// The first token decides between a physical file and an EXPRESS schema, and each parser starts at
// the token behind it. The diagnostic is handed out on success too.
int32_t ReadText(ToDataBaseDa* database, const char* data, size_t size, FILE* trace, ToStepDiagDa* out) {
  ToStepReadDa read(database, data, size, trace);
  read.Advance();
  bool ok = false;
  if (read.Is(StepTok::StartPhys)) {
    read.Advance();
    ok = read.diagnostic.code == 0 && ToStepPhysicalDa(read).Parse();
  } else if (read.Is(StepTok::StartSchema)) {
    read.Advance();
    ok = read.diagnostic.code == 0 && ExpressParse(read);
  } else {
    read.Fail("neither \"ISO-10303-21;\" nor SCHEMA found");
  }
  if (!ok) {
    read.Fail("rejected");
    read.Log("\nError found on STEP/EXPRESS-File.\n");
    read.Log("Line " + std::to_string(read.diagnostic.line) + ": " + read.diagnostic.message + "\n");
  }
  if (trace != nullptr) {
    std::fprintf(trace, "Status=%ld\n", ok ? 0L : 1L);
    std::fflush(trace);
  }
  if (out != nullptr) *out = read.diagnostic;
  return ok ? kDcOk : read.diagnostic.code;
}

int32_t ReadBytes(ToDataBaseDa* database, const std::string& bytes, int32_t logFlag) {
  FILE* log = database != nullptr ? LogOpen(database, logFlag) : nullptr;
  ToStepDiagDa diag;
  int32_t rc = ReadText(database, bytes.data(), bytes.size(), log, &diag);
  if (log != nullptr) std::fclose(log);
  // Set after success as well, so the data base is handed the outcome of this read and not only
  // its failures.
  if (database != nullptr) database->ReadDiagnosticSet(diag);
  return rc;
}

}  // namespace

// The caller must have moved past the start line, since Parse begins at HEADER.
bool StepPhysicalParse(ToStepReadDa& read) { return ToStepPhysicalDa(read).Parse(); }

int32_t StepReadText(ToDataBaseDa* database, const char* data, size_t size, FILE* trace) {
  if (database == nullptr) return kDcStepNoDatabase;
  ToStepDiagDa diag;
  int32_t rc = ReadText(database, data, size, trace, &diag);
  database->ReadDiagnosticSet(diag);
  return rc;
}

int32_t StepReadFile(ToDataBaseDa* database, const DcText& path, int32_t logFlag) {
  if (database == nullptr) return kDcStepNoDatabase;
  // Binary mode keeps the C runtime from changing line ends or stopping at Ctrl-Z. _SH_DENYNO lets
  // others open the file for reading and writing meanwhile.
  FILE* f = _fsopen(DcNarrow(path).c_str(), "rb", _SH_DENYNO);
  if (f == nullptr) {
    database->ReadDiagnosticSet({kDcStepOpen, 0, "cannot open " + DcNarrow(path)});
    return kDcStepOpen;
  }
  std::string bytes;
  bool ok = ReadAll(f, bytes);
  std::fclose(f);
  if (!ok) {
    database->ReadDiagnosticSet({kDcStepOpen, 0, "cannot read " + DcNarrow(path)});
    return kDcStepOpen;
  }
  return ReadBytes(database, bytes, logFlag);
}

// The stream is left behind the end line, so further data in it stays for the caller. Without an
// end line the reading goes on to EOF, and the parser judges what has arrived.
int32_t StepReadStream(ToDataBaseDa* database, FILE* stream, int32_t logFlag) {
  if (database == nullptr) return kDcStepNoDatabase;
  if (stream == nullptr) return kDcStepNotStep;
  // Whole lines of any length, up to and including the end line.
  std::string bytes, line;
  int c = 0;
  while (c != EOF) {
    line.clear();
    while ((c = std::fgetc(stream)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
    // The carriage return goes before the comparison below, which wants the end line exactly; a
    // trailing blank would make the reading go on.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    bytes += line;
    bytes += '\n';
    if (line == "END-ISO-10303-21;" || line == "END-SCHEMA;" || line == "END_SCHEMA;") break;
  }
  return ReadBytes(database, bytes, logFlag);
}

int32_t StepCheckFile(const DcText& path, ToStepDiagDa* diagnostic) {
  FILE* f = _fsopen(DcNarrow(path).c_str(), "rb", _SH_DENYNO);
  if (f == nullptr) {
    if (diagnostic != nullptr) *diagnostic = {kDcStepOpen, 0, "cannot open"};
    return kDcStepOpen;
  }
  std::string bytes;
  bool ok = ReadAll(f, bytes);
  std::fclose(f);
  if (!ok) return kDcStepOpen;
  // The null database makes this a check only: for a physical file the records are parsed and the
  // reference numbers matched, but no instance is made.
  return ReadText(nullptr, bytes.data(), bytes.size(), nullptr, diagnostic);
}

// Replaces the record numbers that InstanceRecord used as instance names by the text of the
// entity's name attribute, where that is a text attribute. An instance named 42 with the text Pump
// becomes Pump; one with a non-digit in its name, or with an empty text, keeps its name.
void StepInstanceNamesApply(ToDataBaseDa* database) {
  for (int32_t e = 1; e <= database->EntityCountGet(); ++e) {
    ToEntityDa* entity = database->EntityByIndexGet(e);
    int32_t attr = 0;
    for (int32_t a = 1; a <= entity->AttributeCount() && attr == 0; ++a) {
      if (DcEqual8(entity->AttributeNameGet(a), "name", 0)) attr = a;
    }
    if (attr == 0 || entity->AttributeTypeGet(attr) != eTcText) continue;
    for (int32_t i = 1; i <= entity->InstanceSlotsGet(); ++i) {
      ToInstDa* instance = entity->InstanceGet(i);
      if (instance == nullptr) continue;
      DcText name = instance->NameGet();
      bool digits = true;
      for (char16_t ch : name) digits = digits && ch >= u'0' && ch <= u'9';
      if (!digits) continue;
      DcText value;
      ToChaRefDa* acc = instance->ChannelGet(attr);
      if (acc != nullptr && acc->GetVal(1, &value) == kDcOk && !value.empty()) instance->SetInstanceName(value);
    }
  }
}
