// The schema writer and the steps that complete a model after its schema
// was read: type resolution and inheritance flattening.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/stepfile.h"
#include "stepwrite_internal.h"

namespace {

// One mark per attribute passes from ExpressAttributeText, which sets it while writing the
// attribute, to TypeDeclarations, which reads it after the entity is closed and writes the TYPE
// block the text relies on. A mark of zero asks for no declaration.
enum : int32_t {
  kNeedNone = 0,
  kNeedDate = 1,
  kNeedUnknown = 2,
  kNeedEnumeration = 3,
  kNeedSelect = 4,
  kNeedTypedSelect = 5
};

// The set of finished declarations is keyed by this lower-case form, so a type spelled Colour in
// one place and COLOUR in another still counts as one.
std::string Lower(const DcText& text) { return DcLower8(DcNarrow(text)); }

int32_t TypeEntryFind(ToDataBaseDa* db, const DcText& name);
int32_t WordCount(ToDataBaseDa* db, int32_t list);
std::vector<ToAggregateLevelDa> AggregateShape(ToDataBaseDa* db, int32_t entry);

// "LIST [1:?] OF " and the like.
std::string AggregateText(const ToAggregateLevelDa& level) {
  // The position in this array is the keyword code, 0 for SET up to 3 for ARRAY. AggregateShape
  // produces the codes from its own kKinds array, so the two must keep the same order.
  static const char* const kAggr[] = {"SET [", "LIST [", "BAG [", "ARRAY ["};
  std::string t = level.keyword >= 0 && level.keyword <= 3 ? kAggr[level.keyword] : "";
  // A lower bound of zero or less is written as 0, and an upper bound of zero or less as the open
  // end. Keyword 1 with bounds 1 and 0 gives "LIST [1:?] OF ", keyword 0 with bounds 0 and 4 gives
  // "SET [0:4] OF ".
  return t + (level.lower > 0 ? std::to_string(level.lower) : "0") + ":" +
         (level.upper > 0 ? std::to_string(level.upper) : "?") + "] OF ";
}

// The declarations of a select of defined types and of the types it names
// (selects inside it, enumerations, and defined types down to their
// simple type), each once.
void TypedSelectDeclarations(ToDataBaseDa* db, int32_t list, int32_t depth, std::set<std::string>& done,
                             ToStepOutDa& out) {
  // The order of the tests matters: an entry of 0, which TypeEntryFind gives for entities and
  // simple types, ends the recursion before any word is read. The name goes into the set before
  // the inner types are visited, so types that name each other in a circle come to an end.
  if (list <= 0 || depth > 20 || !done.insert(Lower(db->TypeListWordGet(list, 1))).second) return;
  const int32_t words = WordCount(db, list);
  const int32_t kind = db->TypeListKindGet(list);
  std::string text = "\nTYPE " + Lower(db->TypeListWordGet(list, 1)) + " = ";
  std::vector<int32_t> named;
  // In a type list, word 1 is the type's own name. Kind 1 is an enumeration and kind 2 a select,
  // both with their items from word 2 on; otherwise word 2 is the base type.
  if (kind == 1 || kind == 2) {
    text += kind == 1 ? "ENUMERATION OF (" : "SELECT (";
    for (int32_t w = 2; w <= words; ++w) {
      std::string word = DcNarrow(db->TypeListWordGet(list, w));
      if (kind == 1) {
        for (char& c : word) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
      } else {
        word = DcLower8(word);
        // The member is looked up even if it is an entity. It then yields 0, and the recursive
        // call returns at once without declaring anything.
        named.push_back(TypeEntryFind(db, db->TypeListWordGet(list, w)));
      }
      text += (w > 2 ? ", " : "") + word;
    }
    text += ");";
  } else {
    // name, base, and for an aggregate its bounds and keyword
    for (const ToAggregateLevelDa& level : AggregateShape(db, list)) text += AggregateText(level);
    // The aggregate levels, if there are some, already stand in front of the base. The words vec,
    // REAL, 1, 3, LIST become "TYPE vec = LIST [1:3] OF real;".
    text += DcLower8(DcNarrow(db->TypeListWordGet(list, 2))) + ";";
    named.push_back(TypeEntryFind(db, db->TypeListWordGet(list, 2)));
  }
  // The outer type is written before the types it names. EXPRESS allows a name to be used ahead of
  // its declaration, so no sorting is needed.
  out.Put(text + "\nEND_TYPE;\n");
  for (int32_t inner : named) TypedSelectDeclarations(db, inner, depth + 1, done, out);
}


// A select that came from a schema keeps its declared name. One without a type list gets a name
// built from position and entity, such as sel_3_part for attribute 3 of PART. ExpressAttributeText
// calls this too, so the attribute and its declaration agree on the name.
std::string SelectName(ToDataBaseDa* db, ToEntityDa* entity, int32_t position) {
  int32_t list = entity->AttributePropertyGet(position, kSlotTypeList);
  if (list > 0) return Lower(db->TypeListWordGet(list, 1));
  return "sel_" + std::to_string(position) + "_" + Lower(entity->NameGet());
}

// An entity without a schema name counts as belonging to the schema being written; one that names
// a different schema is left out of the file.
bool Written(ToEntityDa* entity, const DcText& schema) {
  DcText s = entity->SchemaNameGet();
  return s.empty() || DcEqualNoCase(s, schema);
}

// The marks must have been filled by ExpressAttributeText first. Attributes that EntityText passed
// over, such as plain inherited ones, still have mark 0 and declare nothing here.
void TypeDeclarations(ToDataBaseDa* db, ToEntityDa* entity, const std::vector<int32_t>& marks, std::set<std::string>& done,
                      ToStepOutDa& out) {
  for (int32_t a = 1; a <= entity->AttributeCount(); ++a) {
    int32_t mark = marks[static_cast<size_t>(a - 1)];
    if (mark == kNeedNone) continue;
    std::string name;
    if (mark == kNeedDate) name = "t_date";
    else if (mark == kNeedUnknown) name = "t_unknown";
    else if (mark == kNeedEnumeration) name = Lower(db->TypeListWordGet(entity->AttributePropertyGet(a, kSlotTypeList), 1));
    if (mark == kNeedTypedSelect) {
      // This helper does its own bookkeeping in the same set, because one typed select can bring
      // in several further declarations. An enumeration declared through it is therefore not
      // repeated for a later attribute that uses it directly.
      TypedSelectDeclarations(db, entity->AttributePropertyGet(a, kSlotTypeList), 0, done, out);
      continue;
    }
    else name = SelectName(db, entity, a);
    if (!done.insert(name).second) continue;
    out.Put('\n');
    if (mark == kNeedDate) {
      out.Put("TYPE t_date = STRING;\nEND_TYPE;\n");
    } else if (mark == kNeedUnknown) {
      out.Put("TYPE t_unknown = SELECT (\n  t_short,\n  t_long,\n  t_float,\n  t_double,\n  t_string,\n  t_boolean );\n"
              "END_TYPE;\n");
    } else if (mark == kNeedEnumeration) {
      int32_t list = entity->AttributePropertyGet(a, kSlotTypeList);
      int32_t items = entity->AttributePropertyGet(a, kSlotItemCount);
      out.Put("TYPE " + name + " = ENUMERATION OF (");
      for (int32_t i = 1; i <= items; ++i) {
        // Word 1 is the name of the enumeration, so item i is word i + 1. With three items, words
        // 2 to 4 are written and the last one also closes the bracket.
        std::string item = DcNarrow(db->TypeListWordGet(list, i + 1));
        for (char& c : item) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        out.Put("\n  " + item + (i < items ? "," : " );"));
      }
      // The closing bracket normally comes with the last item, so an empty list has to write it
      // separately.
      if (items == 0) out.Put(" );");
      out.Put("\nEND_TYPE;\n");
    } else {
      // The select mark is set for references with more than one target, so the loop runs at least
      // twice and its last turn closes the bracket.
      int32_t members = entity->ReferencedEntityCount(a);
      out.Put("TYPE " + name + " = SELECT (");
      for (int32_t k = 1; k <= members; ++k) {
        out.Put("\n  " + Lower(entity->ReferencedEntityGet(a, k)->NameGet()) + (k < members ? "," : " );"));
      }
      out.Put("\nEND_TYPE;\n");
    }
  }
}

// The parts follow the order EXPRESS demands: supertype and subtype clauses, explicit attributes,
// DERIVE, then INVERSE. The attribute passes share one array of marks, and the types they ask for
// are written after END_ENTITY because a TYPE block can't stand inside an entity.
void EntityText(ToDataBaseDa* db, ToEntityDa* entity, std::set<std::string>& done, ToStepOutDa& out) {
  out.Put("\nENTITY " + Lower(entity->NameGet()));
  int32_t subtypes = entity->SubtypeCountFreeze();
  if (subtypes > 0) {
    static const char* const kConstraint[] = {"", "ONEOF(", "AND(", "ANDOR("};
    int32_t constraint = entity->SupertypeConstraintGet();
    // The value indexes kConstraint, so anything outside 0 to 3 falls back to 0, a plain list
    // without an operator.
    if (constraint < 0 || constraint > 3) constraint = 0;
    out.Put('\n');
    if (entity->AbstractGet() != 0) out.Put(" ABSTRACT");
    out.Put(" SUPERTYPE OF (");
    out.Put(kConstraint[constraint]);
    for (int32_t k = 1; k <= subtypes; ++k) {
      out.Put("\n   " + Lower(entity->SubtypeGet(k)->NameGet()));
      // An operator opened a second bracket, so the last subtype closes two of them; the plain
      // list closes one.
      out.Put(k < subtypes ? "," : (constraint == 0 ? ")" : ") )"));
    }
  }
  if (entity->SupertypeCount() > 0) {
    out.Put("\n SUBTYPE OF (");
    for (int32_t k = 1; k <= entity->SupertypeCount(); ++k) {
      out.Put(Lower(entity->SupertypeGet(k)->NameGet()));
      out.Put(k < entity->SupertypeCount() ? ",\n    " : ")");
    }
  }
  out.Put(";\n");
  std::vector<int32_t> marks(static_cast<size_t>(entity->AttributeCount()), 0);
  for (int32_t a = 1; a <= entity->AttributeCount(); ++a) {
    // Inherited attributes belong to the supertype's own text, and inverse ones have to wait for
    // the INVERSE clause below.
    if (entity->AttributePropertyGet(a, kSlotInherited) == 1 || entity->AttributePropertyGet(a, kSlotInverse) == 1) continue;
    out.Put(DcNarrow(ExpressAttributeText(db, entity, a, marks.data())) + ";\n");
  }
  // Supertype attributes this entity derives (and its supertypes do not).
  bool derive = true;
  for (int32_t a = 1; a <= entity->AttributeCount(); ++a) {
    if (!entity->AttributeGet(a)->DerivedGet()) continue;
    // The supertype the attribute comes through (of two supertypes'
    // attributes of one name, the one that declares this one).
    ToEntityDa* owner = nullptr;
    bool inherited = false;
    const ToAttributeDa* derived = entity->AttributeGet(a);
    for (int32_t k = 1; k <= entity->SupertypeCount(); ++k) {
      ToEntityDa* super = entity->SupertypeGet(k);
      for (int32_t there = 1; there <= super->AttributeCount(); ++there) {
        const ToAttributeDa* candidate = super->AttributeGet(there);
        if (candidate->NameGet() != derived->NameGet()) continue;
        // An attribute without an origin is one its entity declares itself. When the derived
        // attribute has an origin, a supertype's attribute of that name is accepted if it has the
        // same origin, or if it has none and the supertype is that origin. If A and B both declare
        // "size" and the origin is B, the one from A is skipped.
        if (derived->OriginGet() != nullptr && candidate->OriginGet() != derived->OriginGet() &&
            !(candidate->OriginGet() == nullptr && super == derived->OriginGet())) {
          continue;
        }
        // The first supertype that matches is kept as owner, but the search goes on, because a
        // later match may show that the attribute is derived further up.
        owner = owner != nullptr ? owner : super;
        inherited = inherited || candidate->DerivedGet();
      }
    }
    // Without an owner there is no supertype attribute to redeclare. If a matching one is already
    // derived, its DERIVE line stands in the supertype's text or above it.
    if (owner == nullptr || inherited) continue;
    if (derive) out.Put(" DERIVE\n");
    derive = false;
    std::string line = DcNarrow(ExpressAttributeText(db, entity, a, marks.data()));
    // The attribute text starts with two blanks, which substr(2) drops so that the name follows
    // the dot. "  size : REAL" with owner BOX becomes "  SELF\box.size : REAL := ?;". The question
    // mark is the EXPRESS indeterminate value, since no expression is written.
    out.Put("  SELF\\" + Lower(owner->NameGet()) + "." + line.substr(2) + " := ?;\n");
  }
  bool first = true;
  for (int32_t a = 1; a <= entity->AttributeCount(); ++a) {
    if (entity->AttributePropertyGet(a, kSlotInherited) == 1 || entity->AttributePropertyGet(a, kSlotInverse) != 1) continue;
    if (first) out.Put(" INVERSE\n");
    first = false;
    out.Put(DcNarrow(ExpressAttributeText(db, entity, a, marks.data())) + ";\n");
  }
  out.Put("END_ENTITY;\n");
  TypeDeclarations(db, entity, marks, done, out);
}

struct SchemaContext {
  ToDataBaseDa* db;
};

// StepWriteReplacingFile gets this function as a callback, so the database travels through the
// untyped context and the result is a status code.
int32_t SchemaText(void* context, FILE* f) {
  ToDataBaseDa* db = static_cast<SchemaContext*>(context)->db;
  DcText schema = db->SchemaNameGet();
  // The default name is put in before the entities are tested, so Written compares them with the
  // name that actually stands in the file.
  if (schema.empty()) schema = kStepDefaultSchema;
  ToStepOutDa out(f);
  out.Put("SCHEMA " + DcNarrow(schema) + ";\n");
  out.Put("  (* " + DcNarrow(StepTimeStampText()) + " *)\n");
  // One set serves the whole file, so an enumeration or select used by several entities is
  // declared after the first of them and skipped afterwards.
  std::set<std::string> done;
  for (int32_t e = 1; e <= db->EntityCountGet(); ++e) {
    ToEntityDa* entity = db->EntityByIndexGet(e);
    if (Written(entity, schema)) EntityText(db, entity, done, out);
  }
  out.Put("\nEND_SCHEMA;\n");
  // The flush has to come before the failure test, or an error in writing the last buffered text
  // would go unreported.
  out.Flush();
  return out.Failed() ? kDcStepWrite : kDcOk;
}

// A defined type's element type from a type name; -1 when the name is
// none of the known ones.
int32_t DefinedTypeCode(const std::string& upper, int32_t* logical) {
  *logical = 0;
  // T_DATE and T_UNKNOWN are the names TypeDeclarations writes for times and untyped values, so a
  // schema written here gets the same element types when it is read again.
  if (upper == "T_DATE") return eTcTime;
  if (upper == "T_FLOAT") return eTcFloat;
  if (upper == "T_SHORT") return eTcShort;
  if (upper == "T_UNKNOWN") return eTcNone;
  if (upper == "T_LONGLONG") return eTcInt64;
  // The comma expression stores the flag first and then returns the short type. BOOLEAN and
  // LOGICAL share that element type, and the flag is what lets ExpressAttributeText tell them
  // apart.
  if (upper == "BOOLEAN") return *logical = 1, eTcShort;
  if (upper == "LOGICAL") return *logical = 2, eTcShort;
  if (upper == "INTEGER") return eTcLong;
  if (upper == "REAL" || upper == "NUMBER") return eTcDouble;
  if (upper == "STRING" || upper == "BINARY") return eTcText;
  return -1;
}

std::string Upper(const DcText& text) {
  std::string s = DcNarrow(text);
  for (char& c : s) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  return s;
}

// Entries count from 1, which leaves 0 free to mean that no type has this name. The case is
// ignored, and of two entries with one name the first wins.
int32_t TypeEntryFind(ToDataBaseDa* db, const DcText& name) {
  for (int32_t t = 1; t <= db->TypeListCountGet(); ++t) {
    if (DcEqualNoCase(db->TypeListWordGet(t, 1), name)) return t;
  }
  return 0;
}

int32_t WordCount(ToDataBaseDa* db, int32_t list) {
  int32_t count = 0;
  db->TypeListWordCount(list, &count);
  return count;
}

// The entities a select names, selects inside it expanded.
void SelectMembers(ToDataBaseDa* db, int32_t list, int32_t depth, std::vector<ToEntityDa*>& out) {
  // The depth limit ends the walk when selects contain each other. Members nested deeper than that
  // are left out.
  if (depth > 5) return;
  for (int32_t w = 2; w <= WordCount(db, list); ++w) {
    DcText word = db->TypeListWordGet(list, w);
    int32_t inner = TypeEntryFind(db, word);
    if (inner != 0) {
      // An inner select contributes its entities in place. Other defined types contribute nothing,
      // because they are not entities; SelectHoldsDefinedTypes is what notices them.
      if (db->TypeListKindGet(inner) == 2) SelectMembers(db, inner, depth + 1, out);
      continue;
    }
    ToEntityDa* e = db->EntityGet(word);
    // An entity that can be reached through two inner selects is listed once, at its first
    // position.
    if (e != nullptr && std::find(out.begin(), out.end(), e) == out.end()) out.push_back(e);
  }
}

// The aggregate levels a defined type gives an attribute of it, outermost
// first; empty for a type that is no aggregate.
using ToShapeDa = std::vector<ToAggregateLevelDa>;

// Re-creates attribute n in place with a new type, keeping its flags; a
// shape makes it the aggregate a defined type declares, inside the
// attribute's own aggregate levels when it has any.
void Retype(ToEntityDa* entity, int32_t n, int32_t type, const std::vector<ToEntityDa*>& targets,
            const ToShapeDa& shape = {}) {
  // What has to survive is copied into locals before the attribute is created anew, since the old
  // object can't be relied on after that.
  ToAttributeDa* old = entity->AttributeGet(n);
  DcText name = DcWiden(old->NameGet());
  int32_t slots[kSlotCount];
  for (int32_t s = 0; s < kSlotCount; ++s) slots[s] = old->PropertyGet(s);
  DcText inverse = old->InverseNameGet();
  int32_t lower = 0, upper = 0;
  old->BoundsGet(&lower, &upper);
  int32_t kind = old->KindGet();
  std::vector<ToAggregateLevelDa> levels = old->LevelsGet();
  ToEntityDa* origin = old->OriginGet();
  ToEntityDa* redeclares = old->RedeclaresGet();
  if (!shape.empty() && (kind == 0 || kind == 1)) {
    // A single aggregate level is kept in the slot and the bounds, not in the level list, so it
    // must be added before the type's own levels. LIST [1:5] OF vec, with vec an ARRAY [1:3] OF
    // REAL, becomes two levels: LIST 1 to 5, then ARRAY 1 to 3.
    if (kind == 1 && levels.empty()) levels.push_back({slots[kSlotAggrType], lower, upper});
    levels.insert(levels.end(), shape.begin(), shape.end());
    kind = 1;
    slots[kSlotAggrType] = levels[0].keyword;
    const bool nested = levels.size() > 1;
    // With several levels the bounds live in the level list alone and the simple pair is zero.
    // With one level the pair holds them, as ExpressAttributeText expects.
    lower = nested ? 0 : levels[0].lower;
    upper = nested ? 0 : levels[0].upper;
  }
  // Redefinition is allowed just around the creation, which replaces an attribute whose name
  // already exists.
  entity->RedefinitionAllowedSet(1);
  if (type == eTcRef) entity->SelectAttributeCreate(name, targets.data(), static_cast<int32_t>(targets.size()), kind, lower, upper);
  else entity->AttributeCreate(name, type, kind, lower, upper);
  entity->RedefinitionAllowedSet(0);
  // The old slots are put back over whatever the creation set. Callers that want new type slots
  // must therefore set them after Retype returns, not before.
  for (int32_t s = 0; s < kSlotCount; ++s) entity->AttributePropertySet(n, s, slots[s]);
  entity->AttributeGet(n)->InverseNameSet(inverse);
  entity->AttributeGet(n)->OriginSet(origin);
  entity->AttributeGet(n)->RedeclaresSet(redeclares);
  if (levels.size() > 1) entity->AttributeGet(n)->LevelsSet(std::move(levels));
}

// The levels a defined type's entry declares (words: name, base, then per
// level lower bound, upper bound and keyword).
ToShapeDa AggregateShape(ToDataBaseDa* db, int32_t entry) {
  ToShapeDa shape;
  static const char16_t* const kKinds[] = {u"SET", u"LIST", u"BAG", u"ARRAY"};
  const int32_t words = WordCount(db, entry);
  // Each level takes three words from word 3 on, and an incomplete group at the end is ignored.
  // Five words give one level, eight words give two.
  for (int32_t w = 3; w + 2 <= words; w += 3) {
    DcText keyword = db->TypeListWordGet(entry, w + 2);
    int32_t k = 0;
    while (k < 4 && keyword != kKinds[k]) ++k;
    // The comparison is exact, in capitals. An unknown keyword ends the list, and the levels found
    // so far are kept.
    if (k == 4) break;
    // Text that is not a number, such as the question mark of an open bound, converts to 0, which
    // AggregateText writes as the open end again for an upper bound.
    shape.push_back({k, static_cast<int32_t>(std::strtol(DcNarrow(db->TypeListWordGet(entry, w)).c_str(), nullptr, 10)),
                     static_cast<int32_t>(std::strtol(DcNarrow(db->TypeListWordGet(entry, w + 1)).c_str(), nullptr, 10))});
  }
  return shape;
}

// Whether a select names a defined type (not only entities and selects).
bool SelectHoldsDefinedTypes(ToDataBaseDa* db, int32_t list, int32_t depth) {
  if (depth > 5) return false;
  for (int32_t w = 2; w <= WordCount(db, list); ++w) {
    int32_t inner = TypeEntryFind(db, db->TypeListWordGet(list, w));
    if (inner == 0) continue;
    // An inner select counts only if it holds a defined type itself; an enumeration or an alias
    // counts at once.
    if (db->TypeListKindGet(inner) != 2 || SelectHoldsDefinedTypes(db, inner, depth + 1)) return true;
  }
  return false;
}

}  // namespace

// The text starts with two blanks and has no semicolon, which the callers add. The order of the
// type tests matters, because a logical flag or a type list says more than the element type. The
// marks may be null if just the text is wanted.
DcText ExpressAttributeText(ToDataBaseDa* db, ToEntityDa* entity, int32_t n, int32_t* marks) {
  std::string t = "  " + DcLower8(entity->AttributeNameGet(n)) + " : ";
  if (entity->AttributePropertyGet(n, kSlotOptional) != 0) t += "OPTIONAL ";
  int32_t lower = 0, upper = 0;
  entity->AttributeBoundsGet(n, &lower, &upper);
  int32_t kind = entity->AttributeKindGet(n);
  const std::vector<ToAggregateLevelDa>& levels = entity->AttributeGet(n)->LevelsGet();
  if (kind == 1 && levels.size() > 1) {
    for (const ToAggregateLevelDa& level : levels) t += AggregateText(level);
  } else if (kind == 1) {
    t += AggregateText({entity->AttributePropertyGet(n, kSlotAggrType), lower, upper});
  } else if (kind == 2) {
    // For this kind the two bound fields hold the upper bounds of the outer and inner list, and
    // zero means open. The values 3 and 0 give "LIST [1:3] OF LIST [1:?] OF ".
    t += "LIST [1:" + (lower != 0 ? std::to_string(lower) : std::string("?")) + "] OF LIST [1:" +
         (upper != 0 ? std::to_string(upper) : std::string("?")) + "] OF ";
  }
  int32_t type = entity->AttributeTypeGet(n);
  int32_t logical = entity->AttributePropertyGet(n, kSlotLogical);
  int32_t list = entity->AttributePropertyGet(n, kSlotTypeList);
  int32_t mark = kNeedNone;
  if (logical == 1) t += "BOOLEAN";
  else if (logical == 2) t += "LOGICAL";
  else if (list != 0 && type == eTcText && entity->AttributePropertyGet(n, kSlotDefType) == kDefTypeTypedSelect) {
    t += Lower(db->TypeListWordGet(list, 1)), mark = kNeedTypedSelect;
  } else if (list != 0 && type != eTcRef) t += Lower(db->TypeListWordGet(list, 1)), mark = kNeedEnumeration;
  else if (type == eTcFloat) t += "REAL(4)";  // the widths keep the element type
  else if (type == eTcDouble) t += "REAL";
  else if (type == eTcInt64) t += "INTEGER(8)";
  else if (type == eTcByte) t += "INTEGER(1)";
  else if (type == eTcShort) t += "INTEGER(2)";
  else if (type == eTcLong) t += "INTEGER";
  else if (type == eTcText) t += "STRING";
  else if (type == eTcTime) t += "t_date", mark = kNeedDate;
  else if (type == eTcNone) t += "t_unknown", mark = kNeedUnknown;
  else if (type == eTcRef) {
    int32_t targets = entity->ReferencedEntityCount(n);
    if (targets == 0) t += "???";
    else if (targets == 1) t += Lower(entity->ReferencedEntityGet(n, 1)->NameGet());
    else t += SelectName(db, entity, n), mark = kNeedSelect;
  }
  if (marks != nullptr) marks[n - 1] = mark;
  // FOR names one attribute of one entity, so it is added only if the reference has a single
  // target.
  if (entity->AttributePropertyGet(n, kSlotInverse) == 1 && entity->ReferencedEntityCount(n) == 1) {
    DcText inverse = entity->AttributeGet(n)->InverseNameGet();
    if (!inverse.empty()) t += " FOR " + DcNarrow(inverse);
  }
  return DcWiden(t);
}

int32_t ExpressSchemaWrite(ToDataBaseDa* db, const DcText& path) {
  if (db == nullptr) return kDcStepNoDatabase;
  SchemaContext context{db};
  return StepWriteReplacingFile(path, SchemaText, &context);
}

// While a schema is read, an unknown type name is held by an entity with the id -999. For each
// type that has such a placeholder, this follows the type to its base, retypes the attributes that
// refer to the placeholder and then deletes it.
int32_t ExpressTypesResolve(ToDataBaseDa* db) {
  for (int32_t t = 1; t <= db->TypeListCountGet(); ++t) {
    DcText name = db->TypeListWordGet(t, 1);
    ToEntityDa* placeholder = db->EntityGet(name);
    if (placeholder == nullptr || placeholder->IdGet() != -999) continue;
    int32_t entry = t;
    int32_t kind = db->TypeListKindGet(t);
    ToShapeDa shape = kind == 3 ? AggregateShape(db, t) : ToShapeDa{};
    // Aliases are followed for up to five steps, collecting the aggregate levels from the outside
    // in. If path is a LIST OF vec and vec an ARRAY OF REAL, the entry ends at vec and the shape
    // holds LIST, then ARRAY.
    for (int32_t step = 0; step < 5 && kind == 3; ++step) {
      int32_t next = TypeEntryFind(db, db->TypeListWordGet(entry, 2));
      if (next == 0 || next == entry) break;
      entry = next;
      kind = db->TypeListKindGet(next);
      if (kind == 3) {
        ToShapeDa inner = AggregateShape(db, next);
        shape.insert(shape.end(), inner.begin(), inner.end());
      }
    }
    for (int32_t e = 1; e <= db->EntityCountGet(); ++e) {
      ToEntityDa* entity = db->EntityByIndexGet(e);
      for (int32_t a = 1; a <= entity->AttributeCount(); ++a) {
        ToAttributeDa* attribute = entity->AttributeGet(a);
        if (attribute->TypeGet() != eTcRef || !attribute->TargetListed(placeholder)) continue;
        if (kind == 1) {
          // Written back as enumeration values (.ITEM.), as read.
          Retype(entity, a, eTcText, {}, shape);
          entity->AttributePropertySet(a, kSlotDefType, kDefTypeEnumeration);
          entity->AttributePropertySet(a, kSlotTypeList, entry);
          // Word 1 is the type's name and not an item, so four words make three items.
          entity->AttributePropertySet(a, kSlotItemCount, WordCount(db, entry) - 1);
        } else if (kind == 2) {
          std::vector<ToEntityDa*> members;
          SelectMembers(db, entry, 0, members);
          members.erase(std::remove(members.begin(), members.end(), placeholder), members.end());
          // A select of defined types only keeps its values as typed
          // values (the type's name with the value, as the file has them);
          // one of entities and defined types keeps the references.
          bool typed = members.empty() && SelectHoldsDefinedTypes(db, entry, 0);
          Retype(entity, a, typed ? eTcText : members.empty() ? eTcNone : eTcRef, members, shape);
          entity->AttributePropertySet(a, kSlotDefType, typed ? kDefTypeTypedSelect : members.empty() ? 0 : 2);
          entity->AttributePropertySet(a, kSlotTypeList, entry);
        } else {
          int32_t logical = 0;
          // The type's own name is tried before its base, because the name can say more. For
          // T_DATE = STRING the name gives a time; for LABEL = STRING the name is unknown and the
          // base gives text.
          int32_t code = DefinedTypeCode(Upper(db->TypeListWordGet(entry, 1)), &logical);
          if (code < 0) code = DefinedTypeCode(Upper(db->TypeListWordGet(entry, 2)), &logical);
          if (code >= 0) {
            Retype(entity, a, code, {}, shape);
            if (logical != 0) entity->AttributePropertySet(a, kSlotLogical, logical);
            continue;
          }
          ToEntityDa* target = db->EntityGet(db->TypeListWordGet(entry, 2));
          if (target != nullptr && TypeEntryFind(db, target->NameGet()) == 0) Retype(entity, a, eTcRef, {target}, shape);
          else Retype(entity, a, eTcNone, {});
        }
      }
    }
    // By now the attributes that referred to the placeholder have new types, so it can go.
    // Deleting it earlier would leave them pointing to an entity that no longer exists.
    db->EntityDelete(placeholder);
  }
  return kDcOk;
}

// Entities are ranked by their distance from the roots and then inherit rank by rank. The result
// is the highest rank, or 0 for an empty database.
int32_t ExpressInheritanceFlatten(ToDataBaseDa* db) {
  int32_t count = db->EntityCountGet();
  std::vector<int32_t> keys(static_cast<size_t>(count));
  std::vector<int32_t> level(static_cast<size_t>(count));
  auto index = [&](ToEntityDa* e) { return db->EntityIndexGet(e) - 1; };
  for (int32_t i = 0; i < count; ++i) {
    ToEntityDa* e = db->EntityByIndexGet(i + 1);
    keys[static_cast<size_t>(i)] = e->IdGet();
    level[static_cast<size_t>(i)] = e->SupertypeCount() == 0 ? 1 : 0;
  }
  int32_t highest = count > 0 ? 1 : 0;
  // Pass L ranks the entities whose highest supertype has rank L. With B under A, and C under
  // both, A has 1, pass 1 gives B rank 2 and pass 2 gives C rank 3. Entities whose supertypes form
  // a circle stay at 0 and inherit nothing.
  for (int32_t L = 1; L < 500; ++L) {
    bool changed = false;
    for (int32_t i = 0; i < count; ++i) {
      if (level[static_cast<size_t>(i)] != 0) continue;
      ToEntityDa* e = db->EntityByIndexGet(i + 1);
      int32_t top = 0;
      bool all = true;
      for (int32_t k = 1; k <= e->SupertypeCount(); ++k) {
        int32_t s = index(e->SupertypeGet(k));
        int32_t l = s >= 0 ? level[static_cast<size_t>(s)] : 0;
        if (l == 0) all = false;
        top = std::max(top, l);
      }
      if (all && top == L) {
        level[static_cast<size_t>(i)] = L + 1;
        highest = std::max(highest, L + 1);
        changed = true;
      }
    }
    if (!changed && L >= highest) break;
  }
  DcText schema = db->SchemaNameGet();
  for (int32_t L = 2; L <= highest; ++L) {
    for (int32_t i = 0; i < count; ++i) {
      if (level[static_cast<size_t>(i)] != L) continue;
      ToEntityDa* e = db->EntityByIndexGet(i + 1);
      if (e->SchemaNameGet() != schema) continue;
      for (int32_t k = e->SupertypeCount(); k >= 1; --k) {
        ToEntityDa* super = e->SupertypeGet(k);
        // Working upwards by rank means that a supertype has normally taken in its own inherited
        // attributes before its count is read here, so one step per supertype is enough.
        e->AttributesInherit(super, super->AttributeCount());
      }
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    ToEntityDa* e = db->EntityByIndexGet(i + 1);
    // The ids noted at the start are put back after the inheritance, before the key length is
    // computed.
    e->IdSet(keys[static_cast<size_t>(i)]);
    e->AttributeKeyLengthCompute();
  }
  return highest;
}

// The attributes go from the given entity straight to its direct and indirect subtypes, not from
// one level to the next. The result is the number of subtypes reached.
int32_t ExpressAttributesPropagate(ToDataBaseDa* db, ToEntityDa* entity) {
  (void)db;
  std::vector<ToEntityDa*> todo;
  std::set<ToEntityDa*> seen;
  for (int32_t k = 1; k <= entity->SubtypeCount(); ++k) todo.push_back(entity->SubtypeGet(k));
  int32_t count = 0;
  while (!todo.empty()) {
    ToEntityDa* e = todo.back();
    todo.pop_back();
    // A subtype reachable by two ways is handled once. With B and C under A, and D under both, D
    // is queued twice but the count is 3.
    if (!seen.insert(e).second) continue;
    e->AttributesInherit(entity, entity->AttributeCount());
    ++count;
    for (int32_t k = 1; k <= e->SubtypeCount(); ++k) todo.push_back(e->SubtypeGet(k));
  }
  return count;
}
