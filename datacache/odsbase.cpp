// The ASAM ODS base model: the table of base elements, the model built in
// code for an ODS version, the model read from a model file, and the
// environment instance "ApplMap".
#include <cstdio>

#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/inst.h"
#include "datacache/odsmodel.h"
#include "ods_internal.h"

namespace {

// One row of the table below: TableFill copies the name and the id to the same index of baseNames
// and baseIds.
struct BaseSlot {
  const char* name;
  int32_t id;
};

// Slots 0 to 65 of a code-built model; 55 and 56 stay empty.
const BaseSlot kBaseTable[] = {
    {"", 991}, {"environment", 992}, {"name_map", 993}, {"attribute_map", 994}, {"", 995},
    {"instance_attribute", 950}, {"byte_attribute", 951}, {"short_attribute", 952}, {"long_attribute", 953},
    {"float_attribute", 954}, {"double_attribute", 955}, {"string_attribute", 956}, {"time_attribute", 957},
    {"real_and_unit_attribute", 958}, {"value_with_unit", 959}, {"asam_base_entity", 100}, {"aotestabstract", 101},
    {"aotest", 36}, {"aosubtest", 2}, {"aomeasurement", 3}, {"aomeasurementquantity", 4}, {"aosubmatrix", 38},
    {"aolocalcolumn", 39}, {"byte_sequence", 210}, {"short_sequence", 220}, {"long_sequence", 230},
    {"float_sequence", 240}, {"double_sequence", 250}, {"string_sequence", 260}, {"time_sequence", 270},
    {"numeric_sequence", 280}, {"textual_sequence", 290}, {"aounitundertestabstract", 102}, {"aounitundertest", 21},
    {"aounitundertestpart", 22}, {"aotestequipmentabstract", 103}, {"aotestequipment", 23},
    {"aotestequipmentpart", 24}, {"aotestsequenceabstract", 104}, {"aotestsequence", 25}, {"aotestsequencepart", 26},
    {"aoquantity", 11}, {"aounit", 13}, {"aophysicaldimension", 15}, {"aoquantitygroup", 12}, {"aounitgroup", 14},
    {"aoany", 0}, {"value_sequence", 900}, {"complex_sequence", 901}, {"dcomplex_sequence", 902},
    {"aotestdevice", 37}, {"complex_attribute", 903}, {"dcomplex_attribute", 904}, {"bytestr_sequence", 905},
    {"blob_sequence", 906}, {"", 0}, {"", 0}, {"aouser", 34}, {"aousergroup", 35}, {"ACL", 301}, {"ACLI", 302},
    {"ACLA", 303}, {"ACLTemplate", 304}, {"SecurityLevel", 305}, {"InitialRightsAt", 306}, {"aoenvironment", 1},
};
// TableFill writes one entry per row without checking a bound, so a longer table also needs a
// larger kBaseSlots.
static_assert(sizeof kBaseTable / sizeof kBaseTable[0] == 66, "66 slots are filled");

// The items are separated by spaces, and the literals are joined as they stand: without the space
// that ends the first line, dt_date and dt_bytestr would become one item.
const char kDatatypeItems[] =
    "dt_unknown dt_string dt_short dt_float dt_boolean dt_byte dt_long dt_double dt_longlong dt_id dt_date "
    "dt_bytestr dt_blob dt_complex dt_dcomplex dt_enum inst";

// The entities of the base model in the order they are created.
const struct {
  const char* name;
  // Null for an entity without a supertype. Otherwise the supertype must stand earlier in the
  // list, because EntitiesCreate looks it up at once and makes no link when it is not there yet;
  // aotestdevice therefore comes after aotestequipmentpart.
  const char* supertype;
} kEntityOrder[] = {
    {"environment", nullptr}, {"name_map", nullptr}, {"attribute_map", nullptr}, {"instance_attribute", nullptr},
    {"byte_attribute", "instance_attribute"}, {"short_attribute", "instance_attribute"},
    {"long_attribute", "instance_attribute"}, {"float_attribute", "instance_attribute"},
    {"double_attribute", "instance_attribute"}, {"complex_attribute", "instance_attribute"},
    {"dcomplex_attribute", "instance_attribute"}, {"string_attribute", "instance_attribute"},
    {"time_attribute", "instance_attribute"}, {"real_and_unit_attribute", "instance_attribute"},
    {"value_with_unit", nullptr}, {"asam_base_entity", nullptr}, {"aotestabstract", "asam_base_entity"},
    {"aotest", "aotestabstract"}, {"aosubtest", "aotestabstract"}, {"aomeasurement", "asam_base_entity"},
    {"aomeasurementquantity", "asam_base_entity"}, {"aosubmatrix", "asam_base_entity"},
    {"aolocalcolumn", "asam_base_entity"}, {"value_sequence", nullptr}, {"numeric_sequence", "value_sequence"},
    {"textual_sequence", "value_sequence"}, {"byte_sequence", "numeric_sequence"},
    {"short_sequence", "numeric_sequence"}, {"long_sequence", "numeric_sequence"},
    {"float_sequence", "numeric_sequence"}, {"double_sequence", "numeric_sequence"},
    {"complex_sequence", "numeric_sequence"}, {"dcomplex_sequence", "numeric_sequence"},
    {"time_sequence", "numeric_sequence"}, {"string_sequence", "textual_sequence"},
    {"bytestr_sequence", "textual_sequence"}, {"blob_sequence", "textual_sequence"},
    {"aounitundertestabstract", "asam_base_entity"}, {"aounitundertest", "aounitundertestabstract"},
    {"aounitundertestpart", "aounitundertestabstract"}, {"aotestequipmentabstract", "asam_base_entity"},
    {"aotestequipment", "aotestequipmentabstract"}, {"aotestequipmentpart", "aotestequipmentabstract"},
    {"aotestdevice", "aotestequipmentpart"}, {"aotestsequenceabstract", "asam_base_entity"},
    {"aotestsequence", "aotestsequenceabstract"}, {"aotestsequencepart", "aotestsequenceabstract"},
    {"aoquantity", "asam_base_entity"}, {"aounit", "asam_base_entity"}, {"aophysicaldimension", "asam_base_entity"},
    {"aoquantitygroup", "asam_base_entity"}, {"aounitgroup", "asam_base_entity"}, {"aoany", "asam_base_entity"},
    {"aouser", "asam_base_entity"}, {"aousergroup", "asam_base_entity"}, {"ACL", nullptr}, {"ACLI", "ACL"},
    {"ACLA", "ACL"}, {"ACLTemplate", "ACL"}, {"SecurityLevel", nullptr}, {"InitialRightsAt", nullptr},
    {"aoenvironment", "asam_base_entity"},
};

// Aggregate shapes of the attribute table.
enum Shape { kOne, kOne01, kOptional, kSet, kList };

// Builds the base model into one data base: every entity first (so that
// references find their targets), then the attributes in table order, each
// derived entity taking its supertype's attributes as they stand when its
// turn comes.
class ModelBuilder {
 public:
  // Names and slots are held by reference and belong together by index: the entity called names[i]
  // goes to slots[i]. Both must outlive the builder and have the same size.
  ModelBuilder(ToDataBaseDa* db, ToAsamModelDa* context, const std::vector<DcText>& names,
               std::vector<ToEntityDa*>& slots)
      : m_db(db), m_context(context), m_names(names), m_slots(slots) {}

  // Creates the missing entities and links them to their supertypes, without any attributes. An
  // entity the data base already has is only entered in its slot: it gets no new link and is not
  // put in m_created, so Entity copies nothing into it.
  void EntitiesCreate() {
    for (const auto& e : kEntityOrder) {
      DcText wide = DcWiden(e.name);
      ToEntityDa* entity = m_db->EntityGet(wide);
      if (entity == nullptr) {
        // The id comes from the model's table, which is why ModelBuild fills that table before the
        // build starts.
        entity = m_db->EntityCreate(wide, m_context->BaseIdGet(wide));
        if (entity == nullptr) continue;
        m_created.push_back(entity);
        if (ToEntityDa* parent = e.supertype ? Get(e.supertype) : nullptr; parent != nullptr) {
          parent->SubtypeAdd(entity);
          entity->SupertypeAdd(parent);
        }
      }
      for (size_t i = 0; i < m_names.size(); ++i) {
        if (m_names[i] == wide) m_slots[i] = entity;
      }
    }
  }
  // The entity, after it took its supertype's attributes (once).
  ToEntityDa* Entity(const char* name) {
    // The first call for an entity is the moment its supertype's attributes are copied, so what
    // the supertype gains afterwards does not reach it. Only one level is copied: for aotest to
    // get "name" from asam_base_entity, aotestabstract must have gone through here before it.
    ToEntityDa* e = Get(name);
    if (e == nullptr) return nullptr;
    for (auto it = m_created.begin(); it != m_created.end(); ++it) {
      if (*it != e) continue;
      // The erase makes the iterator invalid, so the loop has to end with this entity.
      m_created.erase(it);
      if (ToEntityDa* parent = e->SupertypeLastGet(); parent != nullptr) {
        e->AttributesInherit(parent, parent->AttributeCount());
      }
      // Later calls no longer find the entity in m_created and simply return it.
      break;
    }
    return e;
  }
  // Plain lookup, used for reference targets: naming an entity as a target must not trigger the
  // copy of attributes, which would then come too early.
  ToEntityDa* Get(const char* name) const { return m_db->EntityGet(DcWiden(name)); }

  // A value attribute (no target) or a reference: lower and upper apply to
  // the aggregates.
  void Attr(ToEntityDa* e, const char* name, int32_t type, Shape shape, int32_t lower = 0, int32_t upper = 0) {
    Add(e, name, type, nullptr, shape, lower, upper);
  }
  void Ref(ToEntityDa* e, const char* name, const char* target, Shape shape, int32_t lower = 0, int32_t upper = 0,
           const char* inverse = nullptr) {
    Add(e, name, eTcRef, target, shape, lower, upper);
    // The inverse is the name of the attribute on the target that leads back, such as
    // "submatrices" for the reference "measurement" of aosubmatrix.
    if (e != nullptr && inverse != nullptr) e->InverseSet(DcWiden(name), DcWiden(inverse));
  }
  // Turns a shape into kind, bounds and keywords. Bounds from the caller count only for kSet and
  // kList; kOne is always 1 to 1, kOne01 and kOptional are 0 to 1. A null entity is passed over,
  // so one that could not be created costs only its own attributes.
  void Add(ToEntityDa* e, const char* name, int32_t type, const char* target, Shape shape, int32_t lower,
           int32_t upper) {
    if (e == nullptr) return;
    DcText wide = DcWiden(name);
    const bool aggregate = shape == kSet || shape == kList;
    int32_t kind = aggregate ? 1 : 0;
    if (!aggregate) {
      lower = shape == kOne ? 1 : 0;
      upper = 1;
    }
    if (target != nullptr) e->ReferenceAttributeCreate(wide, Get(target), kind, lower, upper);
    else e->AttributeCreate(wide, type, kind, lower, upper);
    // The keyword is all that tells kOptional from kOne01, since both have the bounds 0 to 1.
    if (shape == kOptional) e->AttributeKeywordSet(wide, u"OPTIONAL", 1);
    if (aggregate) e->AttributeKeywordSet(wide, u"AGGRTYPE", shape == kList ? 1 : 0);
  }
  // Here "children" can refer to either of two entities, so it is a select attribute and does not
  // go through Ref. The INHERITED keyword is set for the subtypes, which also carry an attribute
  // their abstract supertype has.
  void TestChildren(ToEntityDa* e, bool inherited) {
    if (e == nullptr) return;
    ToEntityDa* targets[2] = {Get("aosubtest"), Get("aomeasurement")};
    e->SelectAttributeCreate(u"children", targets, 2, 1, 0, 0);
    if (inherited) e->AttributeKeywordSet(u"children", u"INHERITED", 1);
  }
  void Enum(ToEntityDa* e, const char* name, const char* type, const char* items, Shape shape) {
    // The attribute has to exist before the next step, as EnumAttributeSet refuses a name the
    // entity does not have.
    Attr(e, name, 8, shape);
    if (e != nullptr) m_context->EnumAttributeSet(e, DcWiden(name), DcWiden(type), DcWiden(items));
  }
  void Modifier(ToEntityDa* e, const char* name, const char16_t* keyword, uint32_t value) {
    if (e != nullptr) e->AttributeKeywordSet(DcWiden(name), keyword, value);
  }

 private:
  ToDataBaseDa* m_db;
  ToAsamModelDa* m_context;
  const std::vector<DcText>& m_names;
  std::vector<ToEntityDa*>& m_slots;
  // Entities this builder created that have not yet taken their supertype's attributes; Entity
  // removes each one as it does so.
  std::vector<ToEntityDa*> m_created;
};

// Brings the version into the range 15 to 23 before it goes into the name: 12 gives "ASAM15", 19
// gives "ASAM19" and 30 gives "ASAM23".
DcText SchemaName(int32_t version) {
  int32_t v = version <= 15 ? 15 : version >= 23 ? 23 : version;
  return DcWiden(("ASAM" + std::to_string(v)).c_str());
}

// Entities that hold the mapping of an application model: ApplEntityCreate fills name_map and
// ApplAttributeDefine fills attribute_map, both by these attribute names, so a renamed attribute
// must be changed there too.
void MappingBuild(ModelBuilder& b) {
  ToEntityDa* environment = b.Entity("environment");
  ToEntityDa* nameMap = b.Entity("name_map");
  ToEntityDa* attributeMap = b.Entity("attribute_map");
  b.Ref(environment, "entity_mapping", "name_map", kSet);
  b.Attr(environment, "meaning_of_aliases", 8, kList, 1, 0);
  b.Attr(environment, "max_test_level", 3, kOne);
  b.Attr(nameMap, "entity_name", 8, kOne);
  b.Attr(nameMap, "alias_names", 8, kList, 1, 0);
  b.Attr(nameMap, "base_element_name", 8, kOne);
  b.Ref(nameMap, "attribute_mapping", "attribute_map", kSet);
  b.Attr(attributeMap, "attribute_name", 8, kOne);
  b.Attr(attributeMap, "alias_names", 8, kList, 1, 0);
  b.Attr(attributeMap, "attribute_type", 8, kOne);
  // The target aounit exists already but gets its attributes only in QuantitiesBuild; a reference
  // needs no more than the entity.
  b.Ref(attributeMap, "unit_instance", "aounit", kOptional);
  b.Ref(attributeMap, "quantity_instance", "aoquantity", kOptional);
}

// instance_attribute with its value kinds, and value_with_unit.
void InstanceAttributesBuild(ModelBuilder& b) {
  // Must come before the loop below, because each kind copies "name" from instance_attribute on
  // its first Entity call.
  b.Attr(b.Entity("instance_attribute"), "name", 8, kOne);
  static const struct {
    const char* name;
    int32_t type;
    // Smallest number of values. The complex kinds use the type codes of float and double, 5 and
    // 6, and start at 2, since one complex number is a pair.
    int32_t lower;
  } kKinds[] = {{"byte_attribute", 1, 1},     {"short_attribute", 2, 1},    {"long_attribute", 3, 1},
                {"float_attribute", 5, 1},    {"double_attribute", 6, 1},   {"complex_attribute", 5, 2},
                {"dcomplex_attribute", 6, 2}, {"string_attribute", 8, 1},  {"time_attribute", 7, 1}};
  for (const auto& k : kKinds) b.Attr(b.Entity(k.name), "values", k.type, kList, k.lower, 0);
  b.Ref(b.Entity("real_and_unit_attribute"), "values", "value_with_unit", kList, 1, 0);
  ToEntityDa* valueWithUnit = b.Entity("value_with_unit");
  b.Attr(valueWithUnit, "values", 6, kList, 1, 0);
  b.Ref(valueWithUnit, "unit", "aounit", kOne);
  b.Ref(valueWithUnit, "quantity", "aoquantity", kOptional);
}

// Gives asam_base_entity the attributes that the application-facing elements share. It has to run
// before the first Entity call for anything derived from it, or that element would go without
// them.
void BaseEntityBuild(ModelBuilder& b, int32_t version) {
  // From version 23 on, id and objecttype have type 4; before that they have type 3, the one
  // long_attribute uses.
  const int32_t idType = version > 22 ? 4 : 3;
  ToEntityDa* base = b.Entity("asam_base_entity");
  b.Attr(base, "name", 8, kOne);
  b.Attr(base, "id", idType, kOne);
  b.Attr(base, "version", 8, kOptional);
  b.Attr(base, "description", 8, kOptional);
  b.Attr(base, "version_date", 7, kOptional);
  b.Attr(base, "mime_type", 8, kOptional);
  b.Attr(base, "external_references", 8, kSet);
  b.Ref(base, "instance_attributes", "instance_attribute", kSet);
  b.Attr(base, "objecttype", idType, kOne01);
}

void TestsBuild(ModelBuilder& b) {
  ToEntityDa* testAbstract = b.Entity("aotestabstract");
  ToEntityDa* test = b.Entity("aotest");
  ToEntityDa* subtest = b.Entity("aosubtest");
  b.TestChildren(test, true);
  b.TestChildren(subtest, true);
  b.Ref(subtest, "parent_test", "aotestabstract", kOne);
  // Comes last on purpose: aotest and aosubtest copied the attributes of aotestabstract when they
  // were fetched above, so its "children" does not reach them as a copy beside their own.
  b.TestChildren(testAbstract, false);
}

// Builds the measurement, its quantities, its submatrices and their local columns. The references
// run both ways, and the side that points up names the list on the other side as its inverse.
void MeasurementBuild(ModelBuilder& b, int32_t version) {
  ToEntityDa* m = b.Entity("aomeasurement");
  b.Ref(m, "test", "aotestabstract", kOne);
  b.Ref(m, "measurement_quantities", "aomeasurementquantity", kSet);
  b.Ref(m, "submatrices", "aosubmatrix", kSet);
  b.Ref(m, "units_under_test", "aounitundertestabstract", kSet);
  b.Ref(m, "sequences", "aotestsequenceabstract", kSet);
  b.Ref(m, "equipments", "aotestequipmentabstract", kSet);
  b.Attr(m, "measurement_begin", 7, kOne);
  b.Attr(m, "measurement_end", 7, kOne);

  ToEntityDa* mq = b.Entity("aomeasurementquantity");
  b.Ref(mq, "measurement", "aomeasurement", kOne, 0, 0, "measurement_quantities");
  b.Ref(mq, "local_columns", "aolocalcolumn", kSet);
  b.Ref(mq, "quantity", "aoquantity", kOne);
  b.Ref(mq, "unit", "aounit", kOne);
  b.Ref(mq, "channel", "aotestequipmentabstract", kOptional);
  b.Ref(mq, "is_scaled_by", "aomeasurementquantity", kList);
  // The shape kOptional always means a single value, so a list that may be missing gets the
  // keyword separately; "flags" and "generation_parameters" below do the same.
  b.Modifier(mq, "is_scaled_by", u"OPTIONAL", 1);
  b.Enum(mq, "datatype", "datatype_enum", kDatatypeItems, kOne);
  b.Attr(mq, "rank", 3, kOne);
  // Unlike the other lists here, this one has a fixed upper bound: from 0 to 10 entries.
  b.Attr(mq, "dimension", 3, kList, 0, 10);
  b.Attr(mq, "type_size", 3, kOne01);
  b.Enum(mq, "interpolation", "interpolation_enum", "no_interpolation linear_interpolation application_specific",
         kOne01);
  for (const char* name : {"minimum", "maximum", "average", "standard_deviation"}) b.Attr(mq, name, 6, kOptional);

  ToEntityDa* sm = b.Entity("aosubmatrix");
  b.Ref(sm, "measurement", "aomeasurement", kOne, 0, 0, "submatrices");
  b.Attr(sm, "number_of_rows", 3, kOne);
  b.Ref(sm, "local_columns", "aolocalcolumn", kList);

  ToEntityDa* lc = b.Entity("aolocalcolumn");
  b.Ref(lc, "measurement_quantity", "aomeasurementquantity", kOne01, 0, 0, "local_columns");
  b.Ref(lc, "submatrix", "aosubmatrix", kOne, 0, 0, "local_columns");
  b.Attr(lc, "flags", 2, kList, 1, 0);
  b.Modifier(lc, "flags", u"OPTIONAL", 1);
  b.Attr(lc, "global_flag", 2, kOne);
  b.Attr(lc, "independent", 2, kOne);
  b.Modifier(lc, "independent", u"LOGICAL", 1);
  b.Attr(lc, "minimum", 6, kOptional);
  b.Attr(lc, "maximum", 6, kOptional);
  // From version 17 on, a column can be described by a representation and its parameters, so
  // "values" may be missing. Up to version 16 neither attribute exists and "values" is required.
  if (version >= 17) {
    b.Enum(lc, "sequence_representation", "seq_rep_enum",
           "explicit implicit_constant implicit_linear implicit_saw raw_linear raw_polynomial formula", kOne01);
    b.Attr(lc, "generation_parameters", 6, kSet, 1, 0);
    b.Modifier(lc, "generation_parameters", u"OPTIONAL", 1);
    b.Ref(lc, "values", "value_sequence", kOptional);
  } else {
    b.Ref(lc, "values", "value_sequence", kOne);
  }
}

void SequencesBuild(ModelBuilder& b, int32_t version) {
  ToEntityDa* seq = b.Entity("value_sequence");
  // Only version 15 and below have this id. It must be added before the next two calls, which copy
  // it on to the numeric and textual sequences.
  if (version <= 15) b.Attr(seq, "id", 3, kOne);
  // Called for its effect alone: numeric_sequence and textual_sequence take the attributes of
  // value_sequence now, so that the concrete sequences in the loop below can copy them in turn.
  b.Entity("numeric_sequence");
  b.Entity("textual_sequence");
  static const struct {
    const char* name;
    int32_t type;
    // As for the instance attributes, a complex sequence starts at 2 values, one pair.
    int32_t lower;
  } kSequences[] = {{"byte_sequence", 1, 1},    {"short_sequence", 2, 1},   {"long_sequence", 3, 1},
                    {"float_sequence", 5, 1},   {"double_sequence", 6, 1},  {"complex_sequence", 5, 2},
                    {"dcomplex_sequence", 6, 2}, {"time_sequence", 7, 1},  {"string_sequence", 8, 1},
                    {"bytestr_sequence", 8, 1}, {"blob_sequence", 8, 1}};
  for (const auto& s : kSequences) b.Attr(b.Entity(s.name), "values", s.type, kList, s.lower, 0);
}

// The hierarchies of units under test, equipment and sequences: the
// relation "measurement" before the subtypes take their attributes, the
// children and the parent reference after.
void HierarchiesBuild(ModelBuilder& b) {
  static const struct {
    const char* abstract;
    const char* top;
    const char* part;
    const char* parent;
    const char* inverse;
    // A further subtype of the part, or null for a tree that has none.
    const char* device;
  } kTrees[] = {{"aounitundertestabstract", "aounitundertest", "aounitundertestpart", "parent_unit_under_test",
                 "units_under_test", nullptr},
                {"aotestequipmentabstract", "aotestequipment", "aotestequipmentpart", "parent_equipment",
                 "equipments", "aotestdevice"},
                {"aotestsequenceabstract", "aotestsequence", "aotestsequencepart", "parent_sequence", "sequences",
                 nullptr}};
  for (const auto& t : kTrees) {
    ToEntityDa* abstract = b.Entity(t.abstract);
    // Added before top and part are fetched, so that both copy it. The measurement side of the
    // relation is the list named by inverse, which MeasurementBuild has created.
    b.Ref(abstract, "measurement", "aomeasurement", kSet, 0, 0, t.inverse);
    ToEntityDa* top = b.Entity(t.top);
    ToEntityDa* part = b.Entity(t.part);
    // Fetched now for its effect: the device takes the part's attributes before "children" and the
    // parent reference are added, so it gets "measurement" but neither of those two.
    if (t.device != nullptr) b.Entity(t.device);
    b.Ref(abstract, "children", t.part, kSet);
    b.Ref(top, "children", t.part, kSet);
    // The subtypes define "children" themselves and did not copy it, so the keyword has to say
    // that the abstract entity has it as well.
    b.Modifier(top, "children", u"INHERITED", 1);
    b.Ref(part, "children", t.part, kSet);
    b.Modifier(part, "children", u"INHERITED", 1);
    b.Ref(part, t.parent, t.abstract, kOne, 0, 0, "children");
  }
}

void QuantitiesBuild(ModelBuilder& b) {
  ToEntityDa* q = b.Entity("aoquantity");
  b.Enum(q, "quantity_classification", "quantity_class_enum", "measured state", kOne);
  b.Ref(q, "default_unit", "aounit", kOne);
  b.Ref(q, "successors", "aoquantity", kSet);
  b.Ref(q, "groups", "aoquantitygroup", kSet, 0, 0, "quantities");
  b.Attr(q, "default_rank", 3, kOne);
  b.Attr(q, "default_dimension", 3, kList);
  // Names the same enumeration as "datatype" of aomeasurementquantity, whose item list
  // MeasurementBuild passed earlier.
  b.Enum(q, "default_datatype", "datatype_enum", "", kOne);
  b.Attr(q, "default_type_size", 3, kOne);
  b.Attr(q, "default_mq_name", 8, kOne);
  // Declared as a set of at most one entry rather than a single value, as the inverse of the set
  // "successors" on the same entity.
  b.Ref(q, "predecessor", "aoquantity", kSet, 0, 1, "successors");
  ToEntityDa* u = b.Entity("aounit");
  b.Ref(u, "phys_dimension", "aophysicaldimension", kOne);
  b.Ref(u, "groups", "aounitgroup", kSet, 0, 0, "units");
  b.Attr(u, "factor", 6, kOne);
  b.Attr(u, "offset", 6, kOne);
  ToEntityDa* pd = b.Entity("aophysicaldimension");
  for (const char* name : {"length_exp", "mass_exp", "time_exp", "current_exp", "temperature_exp", "molar_amount_exp",
                           "luminous_intensity_exp"}) {
    b.Attr(pd, name, 3, kOne);
  }
  b.Ref(pd, "units", "aounit", kSet, 0, 0, "phys_dimension");
  b.Ref(b.Entity("aoquantitygroup"), "quantities", "aoquantity", kSet);
  b.Ref(b.Entity("aounitgroup"), "units", "aounit", kSet);
}

void SecurityBuild(ModelBuilder& b) {
  // Has no attributes of its own; the call only makes it take those of asam_base_entity. The same
  // holds for aoenvironment at the end.
  b.Entity("aoany");
  ToEntityDa* user = b.Entity("aouser");
  b.Attr(user, "password", 8, kOne01);
  b.Ref(user, "groups", "aousergroup", kSet, 0, 0, "users");
  ToEntityDa* group = b.Entity("aousergroup");
  b.Ref(group, "users", "aouser", kSet);
  b.Attr(group, "superuser_flag", 2, kOne01);
  b.Modifier(group, "superuser_flag", u"LOGICAL", 1);
  ToEntityDa* acl = b.Entity("ACL");
  b.Ref(acl, "users", "aousergroup", kOne01);
  b.Attr(acl, "appl_element_name", 8, kOne01);
  b.Attr(acl, "rights", 2, kOne01);
  // ACLI, ACLA and ACLTemplate copy the users, element name and rights of ACL when they are
  // fetched, so these calls must stay after the ACL attributes above.
  b.Attr(b.Entity("ACLI"), "instance_id", 3, kOne01);
  b.Attr(b.Entity("ACLA"), "attribute_name", 8, kOne01);
  ToEntityDa* tpl = b.Entity("ACLTemplate");
  b.Attr(tpl, "instance_id", 3, kOne01);
  b.Attr(tpl, "ref_appl_elem_name", 8, kOne01);
  ToEntityDa* level = b.Entity("SecurityLevel");
  b.Attr(level, "appl_element_name", 8, kOne01);
  b.Attr(level, "level", 3, kOne01);
  ToEntityDa* rights = b.Entity("InitialRightsAt");
  b.Attr(rights, "appl_element_name", 8, kOne01);
  b.Attr(rights, "attribute_name", 8, kOne01);
  b.Entity("aoenvironment");
}

}  // namespace

// Prepares the table for a model to be built in code; version 0 stands for 19. There is no data
// base yet: ModelBuild supplies it and creates the entities.
ToAsamModelDa::ToAsamModelDa(int32_t version)
    : modelState(version == 0 ? 19 : version),
      baseEntities(kBaseSlots, nullptr),
      baseNames(kBaseSlots),
      baseIds(kBaseSlots, 0) {
  TableFill();
}

// Takes the model from a file instead of the table. When the data base is null or the read fails,
// the constructor ends early without an error code: the entities are not looked up, no environment
// is made and modelState is not set to 1.
ToAsamModelDa::ToAsamModelDa(ToDataBaseDa* database, const DcText& modelFile, int32_t readLog)
    : dataBase(database) {
  if (database == nullptr || database->ModelFileRead(modelFile, readLog) != kDcOk) return;
  FieldsScan();
  EnvironmentCreate();
  modelState = 1;
}

// Writes by index, so baseNames and baseIds must already have an entry for every row of the table.
void ToAsamModelDa::TableFill() {
  for (size_t i = 0; i < sizeof kBaseTable / sizeof kBaseTable[0]; ++i) {
    baseNames[i] = DcWiden(kBaseTable[i].name);
    baseIds[i] = kBaseTable[i].id;
  }
}

// Replaces the table's contents by what the data base holds: one entry for each entity whose name
// begins with "ao", in the data base's order. The positions then no longer match the slots of
// kBaseTable, so entries have to be found by name or id.
void ToAsamModelDa::FieldsScan() {
  baseCount = 0;
  baseEntities.clear();
  baseNames.clear();
  baseIds.clear();
  for (int32_t e = 1; e <= dataBase->EntityCountGet(); ++e) {
    ToEntityDa* entity = dataBase->EntityByIndexGet(e);
    DcText name = entity->NameGet();
    if (name == u"asam_base_entity") baseEntity = entity;
    if (name == u"name_map") nameMapEntity = entity;
    if (name == u"attribute_map") attributeMapEntity = entity;
    if (name == u"instance_attribute") instanceAttributeEntity = entity;
    if (ods::IsAoName(name)) {
      baseEntities.push_back(entity);
      baseNames.push_back(name);
      baseIds.push_back(entity->IdGet());
      ++baseCount;
    }
  }
  applEntity = dataBase->EntityGet(u"asam_appl_entity");
  // Supertype for the placeholders of ApplEntityForwardGet, which returns null for an unknown name
  // without it; a model that lacks it gets it here.
  if (applEntity == nullptr) applEntity = dataBase->EntityCreate(u"asam_appl_entity", 1);
}

// Makes the instance that ApplEntityCreate appends its name maps to. Without the entity
// "environment" it does nothing, and name maps are then created without being listed anywhere.
void ToAsamModelDa::EnvironmentCreate() {
  ToEntityDa* environment = dataBase->EntityGet(u"environment");
  if (environment == nullptr) return;
  int32_t error = 0;
  environmentInstance = environment->CreateInstance(u"ApplMap", &error);
  if (environmentInstance == nullptr) return;
  // Position in every alias_names list at which application names are written; the entry of
  // meaning_of_aliases at the same position describes them.
  aliasIndex = 1;
  maxTestLevel = 2;
  ods::TextSet(environmentInstance, "meaning_of_aliases", aliasIndex, u"Test fuer Asam12");
  environmentInstance->SetVal("max_test_level", maxTestLevel, 1, 1);
}

// Attaches the model to a data base. A usable base model already there is scanned and kept;
// otherwise the model is built from the table for the version in modelState. Either way the
// environment instance is made last, as it needs the entity "environment".
void ToAsamModelDa::ModelBuild(ToDataBaseDa* database) {
  MapsDrop();
  if (database == nullptr) return;
  dataBase = database;
  if (database->EntityGet(u"asam_base_entity") != nullptr) {
    int32_t version = modelState;
    FieldsScan();
    // A scan that lacks base elements, asam_base_entity or name_map is not enough, since
    // ApplEntityCreate cannot work without them.
    if (baseCount > 0 && baseEntity != nullptr && nameMapEntity != nullptr) {
      EnvironmentCreate();
      return;
    }
    // An incomplete model is built up again from the table.
    baseEntities.assign(kBaseSlots, nullptr);
    baseNames.assign(kBaseSlots, DcText());
    baseIds.assign(kBaseSlots, 0);
    modelState = version;
    // FieldsScan emptied the vectors, so the three assigns above must restore their full size
    // before this fills them by index.
    TableFill();
  }
  database->SchemaNameSet(SchemaName(modelState));
  // The table answers the ids while the model is built.
  baseCount = kBaseSlots;
  BaseModelCreate();
  EnvironmentCreate();
}

// Runs the build steps in an order that matters: entities first, then BaseEntityBuild before any
// step that fetches an element derived from asam_base_entity, and MeasurementBuild before the
// hierarchies and quantities that refer back to it.
void ToAsamModelDa::BaseModelCreate() {
  ModelBuilder b(dataBase, this, baseNames, baseEntities);
  b.EntitiesCreate();
  MappingBuild(b);
  InstanceAttributesBuild(b);
  BaseEntityBuild(b, modelState);
  TestsBuild(b);
  MeasurementBuild(b, modelState);
  SequencesBuild(b, modelState);
  HierarchiesBuild(b);
  QuantitiesBuild(b);
  SecurityBuild(b);
  applEntity = dataBase->EntityGet(u"asam_appl_entity");
  if (applEntity == nullptr) applEntity = dataBase->EntityCreate(u"asam_appl_entity", 1);
  // Looked up by name after the build, so entities that were in the data base beforehand are found
  // as well as new ones.
  baseEntity = dataBase->EntityGet(u"asam_base_entity");
  nameMapEntity = dataBase->EntityGet(u"name_map");
  attributeMapEntity = dataBase->EntityGet(u"attribute_map");
  instanceAttributeEntity = dataBase->EntityGet(u"instance_attribute");
}

// Makes an existing attribute an enumeration with the given type name and items. A null entity is
// answered like a missing attribute, with kDcNoAttribute.
int32_t ToAsamModelDa::EnumAttributeSet(ToEntityDa* entity, const DcText& attributeName, const DcText& typeName,
                                        const DcText& items) {
  if (entity == nullptr || entity->AttributeIndexGet(attributeName) == 0) return kDcNoAttribute;
  return entity->EnumerationSet(attributeName, typeName, items);
}
