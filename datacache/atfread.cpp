// The ATF reader: the grammar of an ATF file, its application elements
// turned into entities of the ASAM model, its instance elements into
// instances; the file name, the model file, the log and the component files
// are taken in the ATF file's folder, the working directory is not changed.
#include <windows.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <memory>

#include "atf_internal.h"
#include "atfread_internal.h"
#include "datacache/attribute.h"
#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/inst.h"
#include "dcreplace.h"
#include "ods_internal.h"

namespace atf {

// Reads an ATF text into the database by recursive descent. AtfFileRead loads the text, drops the
// CR of Windows line ends and gives it to Parser, whose File method takes the sections in fixed
// order: version, optional component files, application elements, instance elements, end mark.
// Tokens come from the scanner through a look-ahead queue, and everything learned goes into one
// ReadState that the value functions share. A syntax error ends the walk and leaves its line and
// reason there; references are resolved only after the end mark, when all instances exist.
DcText Upper(const DcText& t) {
  DcText u = t;
  for (char16_t& c : u) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  }
  return u;
}

// Like Upper, changes ASCII letters only: an umlaut keeps its code, and the result does not depend
// on the locale.
DcText Lower(const DcText& t) {
  DcText u = t;
  for (char16_t& c : u) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  }
  return u;
}

}  // namespace atf

// Replaces an old name by its present one; the mode picks the rows that apply. TSTID becomes
// "test" in mode 2 but "parent_test" in mode 3, and a name without a row comes back unchanged. The
// comparison is case-sensitive, so callers map first and lower the case afterwards.
DcText AtfLegacyNameMap(const DcText& name, int32_t mode) {
  static const struct {
    int32_t mode;
    const char16_t* from;
    const char16_t* to;
  } kNames[] = {{1, u"AoAccessKey", u"AoUser"}, {2, u"NN", u"name"},         {2, u"TSTID", u"test"},
                {2, u"Pruefling", u"units_under_test"}, {2, u"AODT", u"datatype"}, {2, u"MEAID", u"measurement"},
                {2, u"DUNID", u"unit"},           {3, u"NN", u"name"},         {3, u"TSTID", u"parent_test"}};
  for (const auto& n : kNames) {
    if (n.mode == mode && name == n.from) return n.to;
  }
  return name;
}

namespace {

using namespace atf;

// One diagnostic for the whole process, overwritten by each AtfFileRead; a caller that needs it
// longer must copy it.
ToAtfDiagDa& LastDiagnostic() {
  static ToAtfDiagDa diag;
  return diag;
}

struct DataTypeInfo {
  const char* name;
  int32_t type;
  int32_t kind;
};
// Several names share one type code. DT_SHORT and DT_BOOLEAN are both 2, and kind 1 is what lets
// AttrDef mark the second as logical.
const DataTypeInfo kAttributeTypes[] = {
    {"DT_STRING", 8, 0}, {"DT_EXTERNALREFERENCE", 8, 0}, {"DT_LONG", 3, 0},   {"DT_LONGLONG", 4, 0},
    {"DT_SHORT", 2, 0},  {"DT_BOOLEAN", 2, 1},           {"DT_DOUBLE", 6, 0}, {"DT_DCOMPLEX", 6, 0},
    {"DT_FLOAT", 5, 0},  {"DT_COMPLEX", 5, 0},           {"DT_DATE", 7, 0},   {"DT_BYTE", 1, 0},
    {"DT_BLOB", 1, 2},   {"DT_BYTESTR", 1, 3},
};

// Used for a single text: File runs once, and the state and the text must outlive the object.
// Methods return false as soon as a part does not fit, and their callers pass that up without
// trying to recover.
class Parser {
 public:
  Parser(ReadState& s, std::string_view text) : m_s(s), m_scan(text, s.log) {}

  bool File() {
    if (!Header()) return false;
    if (Is(kFiles) && !Files()) return false;
    bool filesSeen = m_filesSeen;
    if (!Is(kApplElem)) return Fail("APPLELEM expected");
    while (Is(kApplElem)) {
      if (!ApplElem()) return false;
    }
    // Unmapped attributes leave the model after the last application element and before the first
    // instance is made.
    ModelEnd();
    // Only a text with a FILES section must have instances; without one, ATF_END may follow the
    // elements directly.
    if (filesSeen && !Is(kInstElem)) return Fail("INSTELEM expected after the FILES section");
    while (Is(kInstElem)) {
      if (!InstElem()) return false;
    }
    if (!Is(kAtfEnd)) return Fail("ATF_END; expected");
    Take();
    if (!Is(kEnd)) return Fail("text after ATF_END;");
    ReferencesResolve(m_s);
    return true;
  }

 private:
  // Scans just as far as asked: Peek(1) looks at the token after the next. Adding to the back of a
  // deque keeps references to its elements valid, so a returned reference holds until that token
  // is taken.
  const Token& Peek(size_t k = 0) {
    while (m_ahead.size() <= k) m_ahead.push_back(m_scan.Next());
    return m_ahead[k];
  }
  bool Is(int32_t code, size_t k = 0) { return Peek(k).code == code; }
  Token Take() {
    // Fills the queue, so that front() exists.
    Peek();
    Token t = std::move(m_ahead.front());
    m_ahead.pop_front();
    return t;
  }
  bool Fail(const std::string& why, int32_t line = 0) {
    if (m_s.diag.code == 0) {
      m_s.diag.code = kAtfParseFailed;
      m_s.diag.line = line != 0 ? line : Peek().line;
      m_s.diag.message = why;
    }
    return false;
  }
  bool Expect(int32_t code, const char* what, Token* out = nullptr) {
    // A token that does not match stays in the queue, so the failure names its line.
    if (!Is(code)) return Fail(std::string(what) + " expected");
    Token t = Take();
    if (out != nullptr) *out = std::move(t);
    return true;
  }
  bool Delim() {
    if (Is(kSeparator) || Is(kComma)) {
      Take();
      return true;
    }
    return Fail("separator or comma expected");
  }
  static DcText W(const std::string& bytes) { return FromLatin1(bytes); }

  bool Header() {
    Token version;
    if (!Expect(kAtfStart, "ATF_FILE") || !Expect(kSeparator, "blank") || !Expect(kVersion, "version", &version)) {
      return false;
    }
    m_s.version = version.text;
    // Only the first four characters count, so "V1.4.1" is read as V1.4.
    std::string v = m_s.version.substr(0, 4);
    // The version token is already taken, so its line is passed explicitly.
    if (v != "V1.3" && v != "V1.4") return Fail("unknown version " + v, version.line);
    m_s.v13 = v == "V1.3";
    const int32_t modelVersion = m_s.v13 ? 15 : 19;
    DcText modelFile = DcWiden((m_s.folder + (m_s.v13 ? "asam15.exp" : "asam19.exp")).c_str());
    // The database's read diagnostic is saved around the attempt to read a model file and put
    // back, so that attempt leaves no trace in it.
    ToStepDiagDa kept = m_s.db->ReadDiagnosticGet();
    if (GetFileAttributesA(DcNarrow(modelFile).c_str()) != INVALID_FILE_ATTRIBUTES) {
      m_s.model = std::make_unique<ToAsamModelDa>(m_s.db, modelFile, m_s.log != nullptr ? 1 : 0);
    }
    m_s.db->ReadDiagnosticSet(kept);
    // With no model file in the folder, or one that gave no usable model, the model is built from
    // the version number alone.
    if (!m_s.model || m_s.model->ModelStateGet() == 0) {
      m_s.model = std::make_unique<ToAsamModelDa>(modelVersion);
      m_s.model->ModelBuild(m_s.db);
    }
    if (m_s.model->BaseCountGet() == 0 || m_s.db->EntityGet(u"asam_base_entity") == nullptr ||
        m_s.db->EntityGet(u"name_map") == nullptr) {
      m_s.Log("\nAsam Generator not initialized.\n");
      return Fail("no ASAM base model");
    }
    // Splits the base model's entities from the application elements added later; ApplHead checks
    // new names against the first group only.
    m_s.entitiesAtStart = m_s.db->EntityCountGet();
    return true;
  }

  bool Files() {
    Take();
    if (!Expect(kSeparator, "blank")) return false;
    // The section needs at least one COMPONENT line.
    do {
      Token name, file;
      int32_t line = Peek().line;
      if (!Expect(kComponent, "COMPONENT") || !Expect(kSeparator, "blank") || !Expect(kIdentifier, "name", &name) ||
          !Expect(kEqual, "=") || !Expect(kString, "file name", &file) || !Expect(kSemi, ";")) {
        return false;
      }
      FileDeclare(m_s, W(name.text), file.text, line);
    } while (Is(kComponent));
    if (!Expect(kEndFiles, "ENDFILES") || !Expect(kSemi, ";")) return false;
    m_filesSeen = true;
    return true;
  }

  bool ApplElem() {
    Token name, base;
    Take();
    if (!Expect(kSeparator, "blank") || !Expect(kIdentifier, "element name", &name) || !Delim() ||
        !Expect(kBaseType, "BASETYPE") || !Expect(kSeparator, "blank") || !Expect(kIdentifier, "base type", &base) ||
        !Expect(kSeparator, "blank")) {
      return false;
    }
    ApplHead(W(name.text), W(base.text));
    // An element without attributes is an error.
    if (!Is(kApplAttr)) return Fail("APPLATTR expected");
    while (Is(kApplAttr)) {
      if (!AttrDef()) return false;
    }
    if (!Expect(kEndApplElem, "ENDAPPLELEM") || !Expect(kSemi, ";")) return false;
    ApplEnd();
    return true;
  }

  void ApplHead(DcText name, const DcText& base) {
    DcText baseName = Lower(AtfLegacyNameMap(base, 1));
    // An element named like a base model entity gets another name: "AoTest" becomes "TEST", and
    // any name without the AO prefix gets a 1 appended. The old name is kept in upper case,
    // because InstElem must find the new one whatever case the instances use.
    for (int32_t e = 1; e <= m_s.entitiesAtStart; ++e) {
      if (!DcEqualNoCase(m_s.db->EntityByIndexGet(e)->NameGet(), name)) continue;
      DcText upper = Upper(name);
      DcText renamed = upper.compare(0, 2, u"AO") == 0 ? upper.substr(2) : name + u"1";
      m_s.renames.emplace_back(upper, renamed);
      name = renamed;
      break;
    }
    // The base may be an element declared further down. Until then the element hangs under
    // asam_base_entity, and ApplEnd moves it once the base is there.
    if (ods::IsAoName(baseName) && baseName[0] == u'a' && m_s.db->EntityGet(baseName) == nullptr) {
      m_s.deferredBases.emplace_back(name, baseName);
      baseName = u"asam_base_entity";
    }
    m_s.elementName = name;
    m_s.elementBase = baseName;
    m_s.element = m_s.model->ApplEntityCreate(baseName, name);
  }

  // Runs after each finished element and moves those that waited for it as their base. A name that
  // leads to no entity, or to this element itself, is passed over.
  void ApplEnd() {
    ToEntityDa* current = m_s.element;
    if (current == nullptr) return;
    ToEntityDa* asamBase = m_s.db->EntityGet(u"asam_base_entity");
    for (const auto& [appl, base] : m_s.deferredBases) {
      if (!DcEqualNoCase(base, m_s.elementName)) continue;
      ToEntityDa* moved = m_s.db->EntityGet(m_s.model->EntityNameTranslate(appl, 2));
      if (moved == nullptr || moved == current) continue;
      // The new link is made before the old one is removed, so the moved entity is never without a
      // supertype. Both ends are changed each time.
      current->SubtypeAdd(moved);
      moved->SupertypeAdd(current);
      if (asamBase != nullptr) {
        moved->SupertypeRemove(asamBase);
        asamBase->SubtypeRemove(moved);
      }
    }
  }

  bool AttrDef() {
    Token name;
    Take();
    if (!Expect(kSeparator, "blank") || !Expect(kIdentifier, "attribute name", &name) || !Delim()) return false;
    DcText baseAttr;
    if (Is(kBaseAttr)) {
      Take();
      if (!Expect(kSeparator, "blank")) return false;
      // The word for the base attribute "datatype" arrives as a keyword token, not as an
      // identifier, and is turned back into a name here.
      if (Is(kDataType)) {
        Take();
        baseAttr = u"datatype";
      } else {
        Token b;
        if (!Expect(kIdentifier, "base attribute", &b)) return false;
        baseAttr = W(b.text);
      }
      if (!Delim()) return false;
      // In tests and subtests TSTID refers to the parent test, in other elements to the test;
      // elementBase is already in lower case.
      int32_t legacy = (m_s.elementBase == u"aotest" || m_s.elementBase == u"aosubtest") ? 3 : 2;
      baseAttr = Lower(AtfLegacyNameMap(baseAttr, legacy));
    }
    int32_t type = 0, kind = 0;
    DcText target;
    if (Is(kDataType)) {
      Token dt;
      Take();
      if (!Expect(kSeparator, "blank") || !Expect(kDtName, "data type", &dt)) return false;
      for (const DataTypeInfo& info : kAttributeTypes) {
        if (dt.text == info.name) {
          type = info.type;
          kind = info.kind;
        }
      }
    } else if (Is(kRefTo)) {
      Token t;
      Take();
      if (!Expect(kSeparator, "blank") || !Expect(kIdentifier, "reference target", &t)) return false;
      target = W(t.text);
      m_s.model->ApplEntityForwardGet(target);
      type = eTcRef;
    } else {
      return Fail("DATATYPE or REF_TO expected");
    }
    DcText attrName = W(name.text);
    // Noted so that InstElem can report instances of elements that have no ID attribute.
    if (baseAttr == u"id" && m_s.element != nullptr) m_s.idAttributes[m_s.element] = attrName;
    // Without a CARDINALITY part an attribute is optional and single, 0 to 1. An unlimited maximum
    // is passed on as 0.
    int32_t lower = 0, upper = 1;
    if (!Is(kSemi)) {
      Token lo, up;
      if (!Delim() || !Expect(kCardinality, "CARDINALITY") || !Expect(kSeparator, "blank") ||
          !Expect(kInteger, "minimum", &lo) || !Delim()) {
        return false;
      }
      lower = static_cast<int32_t>(lo.integer);
      if (Is(kMany)) {
        Take();
        upper = 0;
      } else if (Expect(kInteger, "maximum", &up)) {
        upper = static_cast<int32_t>(up.integer);
      } else {
        return false;
      }
    }
    if (!Expect(kSemi, ";")) return false;
    // The definition is read to its semicolon even when the element could not be created, so that
    // the next one starts at the right token.
    if (m_s.element == nullptr) return true;
    m_s.model->ApplAttributeDefine(m_s.element, attrName, baseAttr, type, lower, upper, target);
    if (kind == 1) {
      // The keyword is set under the attribute's name in the model, which can differ from the name
      // in the ATF text.
      DcText model = m_s.model->AttributeNameByAliasGet(m_s.element, attrName);
      m_s.element->AttributeKeywordSet(model, u"LOGICAL", 1);
    }
    return true;
  }

  void ModelEnd() {
    if (m_s.modelDone) return;
    m_s.modelDone = true;
    m_s.model->UnmappedAttributesRemove();
  }

  bool InstElem() {
    Token name;
    // Taken before the keyword is consumed, so that later messages point to the start of the
    // instance.
    int32_t line = Peek().line;
    Take();
    if (!Expect(kSeparator, "blank") || !Expect(kIdentifier, "element name", &name) || !Expect(kSeparator, "blank")) {
      return false;
    }
    DcText alias = W(name.text);
    DcText upper = Upper(alias);
    // Instances carry the name from the text; an element that ApplHead renamed is found through
    // its upper-case form.
    for (const auto& [from, to] : m_s.renames) {
      if (from == upper) {
        alias = to;
        break;
      }
    }
    // The element of an alias, found once: the mapping does not change
    // while instances are read.
    auto known = m_s.entityByAlias.find(alias);
    if (known != m_s.entityByAlias.end()) {
      int32_t error = 0;
      m_s.instance = known->second->CreateInstance(DcText(), &error);
    } else {
      m_s.instance = m_s.model->InstanceCreateByAlias(alias, DcText());
      if (m_s.instance != nullptr) m_s.entityByAlias.emplace(alias, m_s.instance->EntityGet());
    }
    if (m_s.instance == nullptr) {
      m_s.Log("\nError found on ATF-File.\n");
      m_s.diag.code = kAtfParseFailed;
      m_s.diag.line = line;
      m_s.diag.message = "no element " + name.text;
      return false;
    }
    m_s.instanceEntity = m_s.instance->EntityGet();
    m_s.instancePosition = m_s.db->EntityIndexGet(m_s.instanceEntity);
    if (m_s.idAttributes.count(m_s.instanceEntity) == 0) {
      // A missing ID attribute does not stop the reading.
      m_s.NonFatal("\nInstance of entity without ID attribute.", line);
    }
    if (!Is(kIdentifier)) return Fail("attribute name expected");
    while (Is(kIdentifier)) {
      if (!AttrValue()) return false;
    }
    return Expect(kEndInstElem, "ENDINSTELEM") && Expect(kSemi, ";");
  }

  // Brackets the values between AttributeValueBegin and AttributeValueEnd, whose flag tells
  // whether the attribute is unset.
  bool AttrValue() {
    Token name = Take();
    if (!Expect(kEqual, "=")) return false;
    AttributeValueBegin(m_s, W(name.text));
    // Unset means nothing at all or a single UNDEFINED before the semicolon, hence the look at the
    // second token. In "UNDEFINED, 5;" the first entry goes through Value and keeps its place in
    // the list.
    if (Is(kSemi) || (Is(kUndefined) && Is(kSemi, 1))) {
      if (Is(kUndefined)) Take();
      Take();
      AttributeValueEnd(m_s, true);
      return true;
    }
    for (;;) {
      if (!Value()) return false;
      if (Is(kSemi)) break;
      if (!Delim()) return false;
    }
    Take();
    AttributeValueEnd(m_s, false);
    return true;
  }

  bool Value() {
    const Token& t = Peek();
    switch (t.code) {
      case kBracket: Take(); return true;
      case kDataType: {
        Token dt;
        Take();
        if (!Expect(kSeparator, "blank") || !Expect(kDtName, "data type", &dt)) return false;
        DataTypeValue(m_s, dt.text);
        return true;
      }
      case kRefType: {
        Token id;
        Take();
        if (!Expect(kSeparator, "blank") || !Expect(kIdentifier, "element name", &id)) return false;
        RefTypeValue(m_s, id.text);
        return true;
      }
      case kComponent: return Component();
      case kUndefined: case kSpecialReal: case kReal: case kBool: case kCharacter: case kInteger: case kString:
        ValueStore(m_s, Take());
        return true;
      default: return Fail("value expected");
    }
  }

  // Takes the delimiter after the number too, so the next call starts at its own keyword. out is
  // written only on success.
  bool Number(int32_t keyword, const char* what, int64_t* out) {
    Token n;
    if (!Expect(keyword, what) || !Expect(kSeparator, "blank") || !Expect(kInteger, "number", &n) || !Delim()) {
      return false;
    }
    *out = n.integer;
    return true;
  }

  bool Component() {
    int32_t line = Peek().line;
    Token name, type, length;
    Take();
    if (!Expect(kSeparator, "blank") || !Expect(kIdentifier, "component name", &name) || !Delim() ||
        !Expect(kDtName, "data type", &type) || !Expect(kSeparator, "blank") ||
        !Expect(kInteger, "length", &length) || !Delim()) {
      return false;
    }
    ComponentParams c;
    static const struct {
      const char* name;
      int32_t type;
    } kTypes[] = {{"DT_BYTE", 1}, {"DT_SHORT", 2}, {"DT_LONG", 3}, {"IEEEFLOAT4", 5}, {"IEEEFLOAT8", 6}};
    // A type name outside this table leaves c.type at its initial value.
    for (const auto& k : kTypes) {
      if (type.text == k.name) c.type = k.type;
    }
    c.length = length.integer;
    if (!Number(kIniOffset, "INIOFFSET", &c.iniOffset) || !Number(kBlockSize, "BLOCKSIZE", &c.blockSize) ||
        !Number(kValPerBlock, "VALPERBLOCK", &c.valPerBlock) || !Expect(kValOffsets, "VALOFFSETS") ||
        !Expect(kSeparator, "blank")) {
      return false;
    }
    for (;;) {
      Token offset;
      if (!Expect(kInteger, "offset", &offset)) return false;
      // With VALPERBLOCK 1 and the offsets 0 and 4, only 0 is kept; the surplus is still read,
      // because the list ends at ENDCOMPONENT and not at a count.
      if (static_cast<int64_t>(c.offsets.size()) < c.valPerBlock) c.offsets.push_back(offset.integer);
      // A blank also separates offsets, so only the token behind it shows that the list is over.
      // The two calls after the loop take this pair.
      if (Is(kSeparator) && Is(kEndComponent, 1)) break;
      if (!Delim()) return false;
    }
    Take();
    Take();
    ComponentValue(m_s, c, W(name.text), line);
    return true;
  }

  ReadState& m_s;
  Scanner m_scan;
  // Tokens scanned but not yet taken, oldest first.
  std::deque<Token> m_ahead;
  bool m_filesSeen = false;
};

// fread returns 0 at the end and on an error alike; ferror tells them apart. On an error the text
// read so far is still returned.
std::string ReadAll(FILE* f, bool* ok) {
  std::string out;
  char chunk[65536];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.append(chunk, n);
  *ok = std::ferror(f) == 0;
  return out;
}

// The text as a text stream reads it: a CR before a LF dropped.
void TextModeApply(std::string& text) {
  // Works in place: out never passes i, so no character is overwritten before it is read. A CR not
  // directly before a LF stays, so CR CR LF becomes CR LF.
  size_t out = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    text[out++] = text[i];
  }
  text.resize(out);
}

}  // namespace

const ToAtfDiagDa& AtfLastDiagnosticGet() { return LastDiagnostic(); }

int32_t AtfRelationsComplete(ToDataBaseDa* database) {
  // Each row names an entity, its list attribute, the entity whose instances belong in that list,
  // and their attribute that points back.
  static const char16_t* const kRelations[][4] = {
      {u"aotestabstract", u"children", u"aosubtest", u"parent_test"},
      {u"aotestabstract", u"children", u"aomeasurement", u"test"},
      {u"aomeasurement", u"measurement_quantities", u"aomeasurementquantity", u"measurement"},
      {u"aomeasurement", u"submatrices", u"aosubmatrix", u"measurement"},
      {u"aomeasurementquantity", u"local_columns", u"aolocalcolumn", u"measurement_quantity"},
      {u"aosubmatrix", u"local_columns", u"aolocalcolumn", u"submatrix"},
      {u"aounitundertestabstract", u"children", u"aounitundertestpart", u"parent_unit_under_test"},
      {u"aotestequipmentabstract", u"children", u"aotestequipmentpart", u"parent_equipment"},
      {u"aotestsequenceabstract", u"children", u"aotestsequencepart", u"parent_sequence"}};
  if (database == nullptr) return 0;
  ToAsamModelDa model(database);
  for (const auto& r : kRelations) model.InverseReferencesFill(r[0], r[1], r[2], r[3]);
  return 0;
}

// Mode 1 writes a log, mode 2 completes the relations, mode 3 does both, and other values do
// neither. The result is 0 or an error code; line and reason are then found through
// AtfLastDiagnosticGet.
int32_t AtfFileRead(ToDataBaseDa* database, const DcText& fileName, int32_t mode, const DcText& logName) {
  ToAtfDiagDa& last = LastDiagnostic();
  // Cleared first, so that an earlier read's failure does not linger.
  last = ToAtfDiagDa{};
  if (database == nullptr) return kAtfOpenFailed;
  const std::string path = DcNarrow(fileName);
  // Other programs may keep the file open for reading and writing. Binary mode leaves the line
  // ends to TextModeApply.
  FILE* f = _fsopen(path.c_str(), "rb", _SH_DENYNO);
  if (f == nullptr) {
    last = {kAtfOpenFailed, 0, "cannot open " + path, 0};
    return kAtfOpenFailed;
  }
  bool readOk = false;
  std::string text = ReadAll(f, &readOk);
  std::fclose(f);
  if (!readOk) {
    last = {kAtfOpenFailed, 0, "cannot read " + path, 0};
    return kAtfOpenFailed;
  }
  TextModeApply(text);
  ReadState s;
  s.db = database;
  s.folder = PathFolder(path);
  std::unique_ptr<ToReplacingStreamDa> logFile;  // the log replaces the old one whole
  if (mode == 1 || mode == 3) {
    std::string log = logName.empty() ? s.folder + "atf.log" : DcNarrow(logName);
    // A bare log name is placed beside the ATF file; a name with a folder is used as given.
    if (!logName.empty() && PathFolder(log).empty()) log = s.folder + log;
    logFile = std::make_unique<ToReplacingStreamDa>(log, "w");
    s.log = logFile->Stream();
  }
  const auto start = std::chrono::steady_clock::now();
  bool ok = Parser(s, text).File();
  if (ok) {
    s.Log(s.diag.nonFatal == 0 ? "\nATF-File read successfully.\n" : "\nNon-fatal errors found, check logfile.\n");
  } else {
    s.Log("\nError found on ATF-File.\n");
    s.Log("Line " + std::to_string(s.diag.line) + ": " + s.diag.message + "\n");
  }
  if (s.log != nullptr) {
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char elapsed[64];
    std::snprintf(elapsed, sizeof elapsed, "%f", seconds);
    std::fprintf(s.log, " %.7s %s\n", elapsed, "Ganzer File ");
  }
  // Released before AtfRelationsComplete sets up a model of its own on the same database.
  s.model.reset();
  if (mode == 2 || mode == 3) AtfRelationsComplete(database);
  if (s.log != nullptr) {
    std::fprintf(s.log, "Status=%ld\n", ok ? 0L : 1L);
    logFile->Commit();  // a log the disk cannot take leaves the old one
    s.log = nullptr;
  }
  // A failure without a recorded code must not look like a success to whoever reads the
  // diagnostic.
  if (!ok && s.diag.code == 0) s.diag.code = kAtfParseFailed;
  last = s.diag;
  // Only the code is cleared on success; the count of non-fatal errors stays readable.
  if (ok) last.code = 0;
  return ok ? 0 : kAtfParseFailed;
}
