// The schema productions of the reader: entity and type declarations build
// the model; rules, functions, procedures, constants, interface
// specifications and the derive, unique and where clauses are read and
// passed over.
#include <string>
#include <vector>

#include "datacache/entity.h"
#include "datacache/stepfile.h"
#include "stepread_internal.h"

namespace {

// The id of an entity that is mentioned before it is declared. EntityDecl replaces it with the
// declaration number; a name that is never declared keeps it.
constexpr int32_t kPlaceholder = -999;

// One aggregate level as Aggregate reads it. AggregatedType copies the three values into its list
// of levels, so a fresh object per level starts again from bounds 0 and 0.
struct ToAggregateDa {
  int32_t keyword = 0;  // 0 SET, 1 LIST, 2 BAG, 3 ARRAY
  int32_t lower = 0;
  int32_t upper = 0;
};

struct ToBaseTypeDa {
  int32_t type = 0;
  // 1 for BOOLEAN, 2 for LOGICAL, otherwise 0. Both are stored as eTcShort, so this value alone
  // tells them apart.
  int32_t logical = 0;
  // Set for a name that is neither a simple data type nor GENERIC. AttributeBuild then makes a
  // reference to an entity of that name.
  bool reference = false;
  // Set when parentheses followed a simple type, as in STRING(22). TypeDecl then writes a pair of
  // bounds even without an aggregate.
  bool width = false;
  std::string name;  // the identifier or the data type's name
};

// A recursive descent reader that looks at one token at a time. A production starts at its first
// token and, on success, leaves the current token just after its last one, so the callers must not
// advance again. False stops the whole parse. With a null db the same text is read and checked,
// but no model is built; code that touches db or m_entity has to keep to that.
class ToExpressReaderDa {
 public:
  explicit ToExpressReaderDa(ToStepReadDa& read) : r(read), db(read.database) {}
  bool Parse();

 private:
  bool Declaration();
  bool EntityDecl();
  bool EntityHead();
  bool SupertypeExpression(std::vector<std::string>& names, int32_t& constraint, int32_t depth);
  bool NameList(std::vector<std::string>& names);
  bool AttributeDecl(bool inverse);
  bool Aggregate(ToAggregateDa& aggregate, bool& found);
  bool BaseType(ToBaseTypeDa& base);
  // Nested aggregates, outermost first, bounded in depth, then the base type.
  bool AggregatedType(std::vector<ToAggregateLevelDa>& levels, ToBaseTypeDa& base);
  bool TypeDecl();
  bool SkipStatement();
  bool SkipTo(const char* endKeyword, const char* const* nested);
  void AttributeBuild(const std::string& name, const std::string& qualifier, bool optional,
                      const std::vector<ToAggregateLevelDa>& levels,
                      const ToBaseTypeDa& base, bool inverse, const std::string& inverseFor);
  ToEntityDa* EntityNamed(const std::string& name);
  bool Word() const { return r.Is(StepTok::Word); }

  ToStepReadDa& r;
  ToDataBaseDa* db;
  bool DerivedRedeclaration();
  void DerivedMark();

  // The entity whose declaration is being read, null without a database. The head and attribute
  // productions add to it, so EntityDecl must set it before calling them.
  ToEntityDa* m_entity = nullptr;
  // Counts entity declarations from 1. The count becomes the entity's id and so records the order
  // of declaration, however early the name was first mentioned.
  int32_t m_declarations = 0;
  // Supertype attributes an entity derives: the entity, the supertype the
  // redeclaration names, the attribute name.
  struct ToDerivedDa {
    ToEntityDa* entity;
    std::string supertype;
    std::string name;
  };
  // Filled while entities are read and used by DerivedMark at the end, because the inherited
  // attributes can be found on an entity only once inheritance is flattened.
  std::vector<ToDerivedDa> m_derived;
};

// The simple data types of EXPRESS, whose names, as every keyword of the
// language, are written in any letter case; the upper-case name or empty.
std::string DataTypeName(const std::string& word) {
  std::string w = word;
  // Only ASCII letters are changed, whatever the locale: 'r' is 114 and becomes 82, 'R'.
  for (char& c : w) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  bool known = w == "BOOLEAN" || w == "INTEGER" || w == "LOGICAL" || w == "NUMBER" || w == "REAL" || w == "STRING" ||
               w == "BINARY";
  return known ? w : std::string();
}

bool ToExpressReaderDa::Parse() {
  // At the schema name.
  if (!Word()) return r.Fail("expected the schema name");
  std::string schema = r.token.text;
  if (db != nullptr) db->SchemaNameSet(DcWiden(schema));
  r.Advance();
  if (r.Is(StepTok::String)) r.Advance();  // the schema's version text
  if (!r.Expect(StepTok::Semi, "';' after the schema name")) return false;
  while (!r.IsWord("END_SCHEMA")) {
    if (r.Is(StepTok::End)) return r.Fail("text ends before END_SCHEMA");
    if (!Declaration()) return false;
  }
  r.Advance();
  // Tested with Is and not with Expect, which would already scan the next token before the skip
  // mode is set below.
  if (!r.Is(StepTok::Semi)) return r.Fail("expected ';' after END_SCHEMA");
  // After the schema the scanner passes over everything again.
  r.scanner.SkipModeSet();
  r.Advance();
  if (!r.Is(StepTok::End)) return r.Fail("a second schema or file follows the schema");
  r.Log("\nExpress-File read successfully.\n");
  if (db != nullptr) {
    // The order matters from here: DerivedMark looks for inherited attributes by name and origin,
    // so it must come after the flattening, which in turn works on the resolved and sorted
    // entities.
    ExpressTypesResolve(db);
    // The first two letters of the schema name choose the sort mode: "geometry" gives 0, "design"
    // gives 1.
    bool byName = schema.size() >= 2 && (schema.compare(0, 2, "GE") == 0 || schema.compare(0, 2, "Ge") == 0 ||
                                         schema.compare(0, 2, "ge") == 0);
    db->EntitiesSort(byName ? 0 : 1);
    ExpressInheritanceFlatten(db);
    DerivedMark();
  }
  return true;
}

bool ToExpressReaderDa::Declaration() {
  // Functions, procedures and rules may hold further ones in their bodies, so each of the three
  // skips watches for all three opening words.
  static const char* const kAlgorithms[] = {"FUNCTION", "PROCEDURE", "RULE", nullptr};
  static const char* const kNone[] = {nullptr};
  if (r.IsWord("ENTITY")) return EntityDecl();
  if (r.IsWord("TYPE")) return TypeDecl();
  if (r.IsWord("FUNCTION")) return SkipTo("END_FUNCTION", kAlgorithms);
  if (r.IsWord("PROCEDURE")) return SkipTo("END_PROCEDURE", kAlgorithms);
  if (r.IsWord("RULE")) return SkipTo("END_RULE", kAlgorithms);
  if (r.IsWord("CONSTANT")) return SkipTo("END_CONSTANT", kNone);
  if (r.IsWord("SUBTYPE_CONSTRAINT")) return SkipTo("END_SUBTYPE_CONSTRAINT", kNone);
  // USE FROM, REFERENCE FROM and anything else up to its semicolon.
  return SkipStatement();
}

// Passes over everything up to and including the next semicolon outside parentheses. In "f(a; b);"
// the first semicolon is met at depth 1 and does not end the statement. It may also be called at
// the semicolon itself and then takes just that.
bool ToExpressReaderDa::SkipStatement() {
  int32_t depth = 0;
  while (!(depth == 0 && r.Is(StepTok::Semi))) {
    if (r.Is(StepTok::End)) return r.Fail("text ends inside a statement");
    if (r.Is(StepTok::Error)) return false;
    if (r.Is(StepTok::Open)) ++depth;
    if (r.Is(StepTok::Close)) --depth;
    r.Advance();
  }
  r.Advance();
  // The last Advance has already scanned a token of the next statement; an error recorded there
  // must stop the parse too.
  return r.diagnostic.code == 0;
}

bool ToExpressReaderDa::SkipTo(const char* endKeyword, const char* const* nested) {
  // At the keyword that opens the block; nested blocks of the listed
  // kinds close with their own END_ words.
  std::vector<std::string> open;
  // The stack holds the end words still awaited, innermost last. For a function f that contains a
  // function g it grows to two END_FUNCTION entries, the first end word closes g, and the second
  // closes f. Without it, the end of g would be taken for the end of f.
  open.emplace_back(endKeyword);
  r.Advance();
  while (!open.empty()) {
    if (r.Is(StepTok::End)) return r.Fail(std::string("text ends before ") + open.back());
    if (r.Is(StepTok::Error)) return false;
    if (Word()) {
      // Only the innermost end word is compared, so another kind's end word inside a block is
      // passed over like any other word.
      if (r.IsWord(open.back().c_str())) {
        open.pop_back();
      } else {
        for (const char* const* k = nested; *k != nullptr; ++k) {
          if (r.IsWord(*k)) {
            if (open.size() >= static_cast<size_t>(ToStepReadDa::kMaxDepth)) return r.Fail("blocks nested too deeply");
            open.push_back(std::string("END_") + *k);
          }
        }
      }
    }
    // This also steps over the last end word, so the loop ends at the semicolon that Expect then
    // takes.
    r.Advance();
  }
  return r.Expect(StepTok::Semi, "';' after the end of a block");
}

// Finds the entity or makes one with the placeholder id, so that a schema may refer to entities it
// declares further down. It needs a database, which the callers check, and the result can be null
// when the entity cannot be made.
ToEntityDa* ToExpressReaderDa::EntityNamed(const std::string& name) {
  DcText wide = DcWiden(name);
  ToEntityDa* e = db->EntityGet(wide);
  return e != nullptr ? e : db->EntityCreate(wide, kPlaceholder);
}

// Appends to the names already there, which lets TypeDecl gather two lists into one. An empty pair
// of parentheses is accepted and adds nothing.
bool ToExpressReaderDa::NameList(std::vector<std::string>& names) {
  // At the opening parenthesis: names separated by commas.
  if (!r.Expect(StepTok::Open, "'('")) return false;
  while (!r.Is(StepTok::Close)) {
    if (!Word()) return r.Fail("expected a name in a list");
    names.push_back(r.token.text);
    r.Advance();
    if (r.Is(StepTok::Comma)) r.Advance();
    else if (!r.Is(StepTok::Close)) return r.Fail("expected ',' or ')' in a name list");
  }
  r.Advance();
  return r.diagnostic.code == 0;
}

// Names from all depths go into one flat list, and each operator overwrites the constraint, inner
// ones included. ONEOF(a, b) ANDOR c gives the names a, b, c and the constraint 3, since ANDOR is
// read after ONEOF.
bool ToExpressReaderDa::SupertypeExpression(std::vector<std::string>& names, int32_t& constraint, int32_t depth) {
  // ONEOF(...), AND, ANDOR, names and parentheses; the constraint is the
  // operator of the expression's last term.
  if (depth >= ToStepReadDa::kMaxDepth) return r.Fail("supertype expression nested too deeply");
  if (!r.Expect(StepTok::Open, "'(' after SUPERTYPE OF")) return false;
  while (!r.Is(StepTok::Close)) {
    if (r.Is(StepTok::Open)) {
      if (!SupertypeExpression(names, constraint, depth + 1)) return false;
      // The inner call has already passed its closing parenthesis; an Advance here would lose the
      // token after it.
      continue;
    }
    if (r.IsWord("ONEOF")) constraint = 1;
    else if (r.IsWord("AND")) constraint = 2;
    else if (r.IsWord("ANDOR")) constraint = 3;
    else if (Word()) names.push_back(r.token.text);
    else if (!r.Is(StepTok::Comma)) return r.Fail("unexpected token in a supertype expression");
    r.Advance();
    if (r.Is(StepTok::End) || r.Is(StepTok::Error)) return r.Fail("text ends inside a supertype expression");
  }
  r.Advance();
  return r.diagnostic.code == 0;
}

bool ToExpressReaderDa::EntityHead() {
  // Takes the clauses in whatever order they come until the semicolon. Each branch leaves the
  // current token after its clause and goes round again.
  for (;;) {
    if (r.Is(StepTok::Semi)) {
      r.Advance();
      return r.diagnostic.code == 0;
    }
    bool abstract = r.IsWord("ABSTRACT");
    if (abstract) {
      if (m_entity != nullptr) m_entity->AbstractSet(1);
      r.Advance();
      if (!r.IsWord("SUPERTYPE")) continue;
    }
    if (r.IsWord("SUPERTYPE")) {
      r.Advance();
      // SUPERTYPE may stand without a list of subtypes, as in ABSTRACT SUPERTYPE; the loop then
      // looks at the token that follows it.
      if (!r.IsWord("OF")) continue;
      r.Advance();
      std::vector<std::string> names;
      int32_t constraint = 0;
      if (!SupertypeExpression(names, constraint, 0)) return false;
      if (m_entity != nullptr) {
        m_entity->SupertypeConstraintSet(constraint);
        m_entity->SubtypesAtFrontSet(1);
        // Each subtype goes to the front, so adding them backwards keeps the written order: for
        // (a, b), b is added first and a is then put before it. They also come ahead of subtypes
        // that linked themselves earlier through their own SUBTYPE OF clause.
        for (auto it = names.rbegin(); it != names.rend(); ++it) {
          if (ToEntityDa* sub = EntityNamed(*it)) m_entity->SubtypeAdd(sub);
        }
        m_entity->SubtypesAtFrontSet(0);
      }
      continue;
    }
    if (r.IsWord("SUBTYPE")) {
      r.Advance();
      if (!r.IsWord("OF")) return r.Fail("expected OF after SUBTYPE");
      r.Advance();
      std::vector<std::string> names;
      if (!NameList(names)) return false;
      if (m_entity != nullptr) {
        for (const std::string& n : names) {
          ToEntityDa* super = EntityNamed(n);
          if (super == nullptr) continue;
          // The link is made on both sides, because a supertype need not list its subtypes in its
          // own head.
          m_entity->SupertypeAdd(super);
          super->SubtypeAdd(m_entity);
        }
      }
      continue;
    }
    return r.Fail("unexpected '" + r.token.text + "' in an entity head");
  }
}

bool ToExpressReaderDa::EntityDecl() {
  r.Advance();
  if (!Word()) return r.Fail("expected the entity name");
  m_entity = nullptr;
  if (db != nullptr) {
    ++m_declarations;
    DcText name = DcWiden(r.token.text);
    // An earlier mention may already have made the entity. It is kept, with the links made to it
    // so far, and only its id changes.
    m_entity = db->EntityGet(name);
    if (m_entity != nullptr) m_entity->IdSet(m_declarations);
    else m_entity = db->EntityCreate(name, m_declarations);
    if (m_entity == nullptr) return r.Fail("entity cannot be made", kDcNoMemory);
  }
  r.Advance();
  if (!EntityHead()) return false;
  // The attributes before any section word are the explicit ones. A section word only switches the
  // state; each following statement is then handled by the section it stands in until END_ENTITY.
  enum class Section { Explicit, Derive, Inverse, Skipped } section = Section::Explicit;
  while (!r.IsWord("END_ENTITY")) {
    if (r.Is(StepTok::End)) return r.Fail("text ends before END_ENTITY");
    if (r.Is(StepTok::Error)) return false;
    if (r.IsWord("DERIVE")) {
      section = Section::Derive;
      r.Advance();
    } else if (r.IsWord("INVERSE")) {
      section = Section::Inverse;
      r.Advance();
    } else if (r.IsWord("UNIQUE") || r.IsWord("WHERE")) {
      section = Section::Skipped;
      r.Advance();
    } else if (section == Section::Explicit || section == Section::Inverse) {
      if (!AttributeDecl(section == Section::Inverse)) return false;
    } else if (section == Section::Derive && r.IsWord("SELF")) {
      if (!DerivedRedeclaration()) return false;
    } else if (!SkipStatement()) {
      return false;
    }
  }
  r.Advance();
  return r.Expect(StepTok::Semi, "';' after END_ENTITY");
}

bool ToExpressReaderDa::DerivedRedeclaration() {
  // SELF\supertype.attribute : type := expression; the attribute, which
  // the entity inherits, has no value of its own in a physical file.
  r.Advance();
  if (r.Is(StepTok::Other) && r.token.text == "\\") {
    r.Advance();
    std::string supertype = Word() ? r.token.text : std::string();
    if (Word()) r.Advance();
    if (r.Is(StepTok::Point)) {
      r.Advance();
      // Only noted here: the supertype may not even have been declared yet. The current token
      // stays on the attribute name, and SkipStatement takes the rest, type and expression
      // included.
      if (Word() && m_entity != nullptr) m_derived.push_back({m_entity, supertype, r.token.text});
    }
  }
  return SkipStatement();
}

void ToExpressReaderDa::DerivedMark() {
  // After the inheritance is flattened: the entity and its subtypes.
  for (int32_t e = 1; e <= db->EntityCountGet(); ++e) {
    ToEntityDa* entity = db->EntityByIndexGet(e);
    for (const ToDerivedDa& d : m_derived) {
      // A derivation also holds for the subtypes of the entity that states it, since they inherit
      // the attribute from it.
      if (entity != d.entity && entity->IsSubtypeOf(d.entity) == 0) continue;
      // The attribute of that name the named supertype has: of two
      // supertypes' attributes of one name, the right one.
      ToEntityDa* through = db->EntityGet(DcWiden(d.supertype));
      int32_t n = 0;
      for (int32_t a = 1; a <= entity->AttributeCount() && n == 0; ++a) {
        const ToAttributeDa* attribute = entity->AttributeGet(a);
        if (!DcEqual8(attribute->NameGet(), d.name, 0)) continue;
        ToEntityDa* origin = attribute->OriginGet();
        // Takes the first attribute of the name whose origin lies above the named supertype. With
        // SELF\b.x, where b inherits x from p, the x that came from p is marked and not an x from
        // another supertype. An unknown supertype or origin cannot tell them apart, so the name
        // alone decides.
        if (through == nullptr || origin == nullptr || through->IsSubtypeOf(origin) != 0) n = a;
      }
      // No origin matched, so the entity's attribute of that name is used, if it has one.
      if (n == 0) n = entity->AttributeIndexGet(DcWiden(d.name));
      if (n != 0) entity->AttributeGet(n)->DerivedSet(true);
    }
  }
}

// When the current token is no aggregate keyword, it returns true with found unchanged and takes
// nothing, so the caller must set found to false beforehand.
bool ToExpressReaderDa::Aggregate(ToAggregateDa& aggregate, bool& found) {
  static const char* const kKinds[] = {"SET", "LIST", "BAG", "ARRAY"};
  int32_t keyword = -1;
  // The index in kKinds is the stored keyword value. TypeDecl turns it back into a word with its
  // own table, so the two must keep the same order.
  for (int32_t k = 0; k < 4; ++k) {
    if (r.IsWord(kKinds[k])) keyword = k;
  }
  if (keyword < 0) return true;
  found = true;
  aggregate.keyword = keyword;
  r.Advance();
  if (r.Is(StepTok::Other) && r.token.text == "[") {
    // [lower : upper]; a bound that is not a plain number counts as 0,
    // "?" as unbounded (0).
    int32_t* bound = &aggregate.lower;
    aggregate.lower = aggregate.upper = 0;
    // Counts the tokens of the current bound, so that a bound counts only if a single integer
    // makes it up. For [1 : n - 1] the lower bound is 1; in the upper one the closing 1 is the
    // third token, and the result is 0. Without the count, that 1 would be taken as the bound.
    int32_t tokens = 0;
    r.Advance();
    while (!(r.Is(StepTok::Other) && r.token.text == "]")) {
      if (r.Is(StepTok::End) || r.Is(StepTok::Error)) return r.Fail("text ends inside aggregate bounds");
      if (r.Is(StepTok::Colon)) {
        bound = &aggregate.upper;
        tokens = 0;
      } else {
        ++tokens;
        *bound = (tokens == 1 && r.Is(StepTok::Integer) && r.token.integer >= 0 && r.token.integer < 0x7FFFFFFF)
                     ? static_cast<int32_t>(r.token.integer)
                     : 0;
      }
      r.Advance();
    }
    r.Advance();
  }
  if (!r.IsWord("OF")) return r.Fail("expected OF after an aggregate");
  r.Advance();
  if (r.IsWord("OPTIONAL")) r.Advance();
  if (r.IsWord("UNIQUE")) r.Advance();
  return r.diagnostic.code == 0;
}

bool ToExpressReaderDa::BaseType(ToBaseTypeDa& base) {
  if (!Word()) return r.Fail("expected a type");
  base.name = r.token.text;
  const std::string w = DataTypeName(r.token.text);
  if (!w.empty()) {
    // The upper-case form replaces the written one, so "Real" and "REAL" are stored alike.
    base.name = w;
    if (w == "BOOLEAN") base.type = eTcShort, base.logical = 1;
    else if (w == "LOGICAL") base.type = eTcShort, base.logical = 2;
    else if (w == "INTEGER") base.type = eTcLong;
    else if (w == "REAL" || w == "NUMBER") base.type = eTcDouble;
    else base.type = eTcText;
    r.Advance();
    if (r.Is(StepTok::Open)) {
      r.Advance();
      // Only a number directly after the parenthesis counts as the width; with anything else it is
      // 0 and the default type of the word is used.
      int64_t width = r.Is(StepTok::Integer) ? r.token.integer : 0;
      while (!r.Is(StepTok::Close)) {
        if (r.Is(StepTok::End) || r.Is(StepTok::Error) || r.Is(StepTok::Semi)) return r.Fail("expected ')' after a width");
        r.Advance();
      }
      r.Advance();
      base.width = true;
      // INTEGER(2) becomes eTcShort and INTEGER(8) eTcInt64, while other widths, 4 among them,
      // stay eTcLong.
      if (w == "INTEGER") base.type = width == 1 ? eTcByte : width == 2 ? eTcShort : width == 8 ? eTcInt64 : eTcLong;
      if (w == "REAL" || w == "NUMBER") base.type = width == 4 ? eTcFloat : eTcDouble;
    }
    if (r.IsWord("FIXED")) r.Advance();
    return r.diagnostic.code == 0;
  }
  if (r.IsWord("GENERIC") || r.IsWord("GENERIC_ENTITY")) {
    base.type = eTcNone;
    r.Advance();
    if (r.Is(StepTok::Colon)) {
      // Passes the colon and then the label after it, as in GENERIC:t.
      r.Advance();
      r.Advance();
    }
    return r.diagnostic.code == 0;
  }
  base.type = eTcRef;
  base.reference = true;
  r.Advance();
  return r.diagnostic.code == 0;
}

// Several names may share one type, as in "x, y : REAL". All names are gathered first, then the
// type is read once, and AttributeBuild runs for each name.
bool ToExpressReaderDa::AttributeDecl(bool inverse) {
  std::vector<std::string> names;
  std::vector<std::string> qualifiers;  // the supertype a redeclaration names, or empty
  for (;;) {
    if (r.IsWord("SELF")) {
      // SELF\supertype.attribute [RENAMED name]: a redeclaration.
      r.Advance();
      if (!(r.Is(StepTok::Other) && r.token.text == "\\")) return r.Fail("expected '\\' after SELF");
      r.Advance();
      if (!Word()) return r.Fail("expected the supertype of a redeclaration");
      // Pads with empty entries so that qualifiers and names keep the same index. For "a,
      // SELF\s.b" one empty entry is added for a, and "s" lands at index 1 beside b. This must
      // happen before the new name is pushed.
      qualifiers.resize(names.size());
      qualifiers.push_back(r.token.text);
      r.Advance();
      if (!r.Is(StepTok::Point)) return r.Fail("expected '.' in a redeclaration");
      r.Advance();
      if (!Word()) return r.Fail("expected the attribute of a redeclaration");
      names.push_back(r.token.text);
      r.Advance();
      if (r.IsWord("RENAMED")) {
        r.Advance();
        if (!Word()) return r.Fail("expected a name after RENAMED");
        // The new name takes the place of the old one, so the attribute is built under the name
        // after RENAMED.
        names.back() = r.token.text;
        r.Advance();
      }
    } else if (Word()) {
      names.push_back(r.token.text);
      r.Advance();
    } else {
      return r.Fail("expected an attribute");
    }
    if (r.Is(StepTok::Comma)) {
      r.Advance();
      continue;
    }
    break;
  }
  if (!r.Expect(StepTok::Colon, "':' after the attribute name")) return false;
  bool optional = false;
  if (r.IsWord("OPTIONAL")) {
    optional = true;
    r.Advance();
  }
  std::vector<ToAggregateLevelDa> levels;
  ToBaseTypeDa base;
  if (!AggregatedType(levels, base)) return false;
  std::string inverseFor;
  if (r.IsWord("FOR")) {
    r.Advance();
    if (Word()) {
      inverseFor = r.token.text;
      r.Advance();
      // FOR entity.attribute in later editions: the attribute counts.
      if (r.Is(StepTok::Point)) {
        r.Advance();
        if (Word()) {
          inverseFor = r.token.text;
          r.Advance();
        }
      }
    }
  }
  // SkipStatement takes the semicolon as well; the next line takes it when nothing was left to
  // skip.
  if (!r.Is(StepTok::Semi) && !SkipStatement()) return false;
  if (r.Is(StepTok::Semi)) r.Advance();
  if (db != nullptr && m_entity != nullptr) {
    qualifiers.resize(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
      AttributeBuild(names[i], qualifiers[i], optional, levels, base, inverse, inverseFor);
    }
  }
  return r.diagnostic.code == 0;
}

bool ToExpressReaderDa::AggregatedType(std::vector<ToAggregateLevelDa>& levels, ToBaseTypeDa& base) {
  // Reads level after level until no aggregate keyword follows. LIST [1:3] OF SET OF REAL gives
  // the levels (1, 1, 3) and (0, 0, 0) and the base type REAL.
  for (;;) {
    ToAggregateDa aggregate;
    bool found = false;
    if (!Aggregate(aggregate, found)) return false;
    if (!found) break;
    // Deeper nesting than a parameter may hold cannot be read from a file.
    if (levels.size() + 1 >= static_cast<size_t>(ToStepReadDa::kMaxDepth)) {
      return r.Fail("aggregates nested deeper than " + std::to_string(ToStepReadDa::kMaxDepth - 2) + " levels");
    }
    levels.push_back({aggregate.keyword, aggregate.lower, aggregate.upper});
  }
  return BaseType(base);
}

void ToExpressReaderDa::AttributeBuild(const std::string& name8, const std::string& qualifier, bool optional,
                                       const std::vector<ToAggregateLevelDa>& levels, const ToBaseTypeDa& base,
                                       bool inverse, const std::string& inverseFor) {
  DcText name = DcWiden(name8);
  // An attribute of this name is redeclared and not new. Redefinition is allowed just for the
  // create call below and switched off again after it, whatever that call returns.
  bool existed = m_entity->AttributeIndexGet(name) != 0;
  if (existed) m_entity->RedefinitionAllowedSet(1);
  const bool hasAggregate = !levels.empty();
  const bool nested = levels.size() > 1;
  // The values of a list of lists follow each other in one array, which
  // no bound of one level limits.
  int32_t kind = hasAggregate ? 1 : 0;
  // A single REAL gets kind 0 with bounds 0 and 1, LIST [2:5] gets kind 1 with 2 and 5, and a
  // nested aggregate gets kind 1 with 0 and 0, where an upper bound of 0 means unbounded.
  int32_t lower = hasAggregate && !nested ? levels[0].lower : 0;
  int32_t upper = !hasAggregate ? 1 : nested ? 0 : levels[0].upper;
  int32_t rc = 0;
  if (base.reference) {
    // The name of a defined type takes this path as well and so gets an entity with the
    // placeholder id if none exists.
    ToEntityDa* target = EntityNamed(base.name);
    rc = target != nullptr ? m_entity->ReferenceAttributeCreate(name, target, kind, lower, upper) : kDcNoMemory;
  } else {
    rc = m_entity->AttributeCreate(name, base.type, kind, lower, upper);
  }
  m_entity->RedefinitionAllowedSet(0);
  // Looked up again because a new attribute has an index only after its creation.
  int32_t n = m_entity->AttributeIndexGet(name);
  if (rc != kDcOk || n == 0) return;
  if (existed) m_entity->AttributePropertySet(n, kSlotInherited, 2);
  // DerivedMark compares this origin with the named supertype to tell attributes of the same name
  // apart.
  m_entity->AttributeGet(n)->OriginSet(m_entity);
  if (!qualifier.empty()) m_entity->AttributeGet(n)->RedeclaresSet(EntityNamed(qualifier));
  if (optional) {
    m_entity->AttributePropertySet(n, kSlotOptional, 1);
    if (kind == 0) m_entity->AttributeGet(n)->BoundsSet(0, 1);
  }
  if (inverse) {
    m_entity->AttributePropertySet(n, kSlotInverse, 1);
    m_entity->InverseSet(name, DcWiden(inverseFor));
  }
  // The slot holds the outermost level's keyword only; a nested aggregate keeps the complete list
  // of levels beside it.
  if (hasAggregate) m_entity->AttributePropertySet(n, kSlotAggrType, levels[0].keyword);
  if (nested) m_entity->AttributeGet(n)->LevelsSet(levels);
  if (base.logical != 0) m_entity->AttributePropertySet(n, kSlotLogical, base.logical);
}

bool ToExpressReaderDa::TypeDecl() {
  r.Advance();
  if (!Word()) return r.Fail("expected the type name");
  std::string name = r.token.text;
  r.Advance();
  if (!r.Expect(StepTok::Equal, "'=' after the type name")) return false;
  if (r.IsWord("EXTENSIBLE")) r.Advance();
  if (r.IsWord("GENERIC_ENTITY")) r.Advance();
  // The list a type goes into: 1 for an enumeration, 2 for a select, 3 for any other defined type.
  int32_t kind = 3;
  std::vector<std::string> words;
  if (r.IsWord("ENUMERATION") || r.IsWord("SELECT")) {
    kind = r.IsWord("ENUMERATION") ? 1 : 2;
    r.Advance();
    if (r.IsWord("OF")) r.Advance();
    // The list may be missing, as in an extensible type without items of its own. Names after WITH
    // are appended to the same words.
    if (r.Is(StepTok::Open) && !NameList(words)) return false;
    if (r.IsWord("BASED_ON")) {
      r.Advance();
      if (Word()) r.Advance();
      if (r.IsWord("WITH")) {
        r.Advance();
        if (!NameList(words)) return false;
      }
    }
  } else {
    std::vector<ToAggregateLevelDa> levels;
    ToBaseTypeDa base;
    if (!AggregatedType(levels, base)) return false;
    words.push_back(base.name);
    if (base.width || !levels.empty()) {
      words.push_back(!levels.empty() ? std::to_string(levels[0].lower) : "0");
      words.push_back(!levels.empty() ? std::to_string(levels[0].upper) : "0");
    }
    // A defined aggregate type: its values are a list of the base type;
    // each further level follows as bounds and keyword.
    static const char* const kKinds[] = {"SET", "LIST", "BAG", "ARRAY"};
    // The first level's bounds were written above, so only later levels add theirs. LIST [1:3] OF
    // SET [0:2] OF REAL gives REAL, 1, 3, LIST, 0, 2, SET. STRING(22) gives STRING, 0, 0, and a
    // plain REAL gives one word.
    for (size_t l = 0; l < levels.size(); ++l) {
      if (l > 0) {
        words.push_back(std::to_string(levels[l].lower));
        words.push_back(std::to_string(levels[l].upper));
      }
      words.push_back(kKinds[levels[l].keyword]);
    }
  }
  if (!r.Is(StepTok::Semi) && !SkipStatement()) return false;
  if (r.Is(StepTok::Semi)) r.Advance();
  // WHERE rules up to END_TYPE.
  while (!r.IsWord("END_TYPE")) {
    if (r.Is(StepTok::End)) return r.Fail("text ends before END_TYPE");
    if (r.Is(StepTok::Error)) return false;
    r.Advance();
  }
  r.Advance();
  if (!r.Expect(StepTok::Semi, "';' after END_TYPE")) return false;
  // The type enters the database only after its closing semicolon, so a declaration that fails
  // leaves no partial list. The type's name is the first word, followed by its items or its
  // description.
  if (db != nullptr) {
    int32_t list = db->TypeListAdd(kind);
    if (list > 0) {
      db->TypeListWordAdd(list, DcWiden(name));
      for (const std::string& w : words) db->TypeListWordAdd(list, DcWiden(w));
    }
  }
  return true;
}

}  // namespace

// The current token must already be the schema name. The reader lives for this one call, so its
// declaration count and noted derivations start afresh for each schema.
bool ExpressParse(ToStepReadDa& read) { return ToExpressReaderDa(read).Parse(); }
