// Filter files: the filters of a root's entities as a STEP physical file of
// the schema "FILTER11", through a small model of their own in a
// temporary root.
#include <memory>
#include <new>
#include <vector>

#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/filter.h"
#include "datacache/inst.h"
#include "datacache/stepfile.h"

namespace {

// Returned when a condition's operand instance holds an empty value list; LoadCondition tests for
// it before it allocates a buffer.
constexpr int32_t kDcNoOperandValues = 150;

// The value entities by condition value type 1 to 8, with the element type
// their "values" keep.
struct ToValueEntityDa {
  const char16_t* name;
  // The type the list has in the model, which can differ from the condition's own: 64-bit integers
  // (type 4) are kept as text. SetVal and GetVal are given the condition's type, not this one.
  int32_t stored;
};
// Position is the value type minus 1, and ValueTypeOfEntity reads the same table backwards.
// Swapping two rows would therefore change both the entity a type is saved in and the type a
// loaded operand gets.
const ToValueEntityDa kValueEntities[8] = {
    {u"byte_values", eTcLong},     {u"short_values", eTcLong},  {u"int32_values", eTcLong},
    {u"int64_values", eTcText},    {u"float_values", eTcDouble}, {u"double_values", eTcDouble},
    {u"time_values", eTcTime},     {u"string_values", eTcText},
};
// The value entity of a value type: the table is in type order, with time
// (7) and text (8) each at their own type.
int32_t ValueTypeOfEntity(const DcText& name) {
  // "time_values" is found at t = 7, for example. The result is 0 for a name outside the table,
  // which LoadCondition turns into an error.
  for (int32_t t = 1; t <= 8; ++t) {
    if (name == kValueEntities[t - 1].name) return t;
  }
  return 0;
}

}  // namespace

// Builds the filter model in `root`. An empty path, as FiltersSave passes it, selects FILTER11;
// otherwise the schema comes from the file, so the model fits what is about to be read. Entities
// are made in order of reference: the value entities first, then filter_element, whose operand
// points to them, then filter. An error leaves `root` partly built, so a caller should drop it, as
// both callers do.
int32_t FilterModelBuild(ToDataBaseDa* root, const DcText& path) {
  DcText schema = u"FILTER11";
  if (!path.empty()) {
    if (int32_t rc = StepFileSchemaGet(DcNarrow(path).c_str(), &schema); rc != kDcOk) return rc;
  }
  root->SchemaNameSet(schema);
  // The three wildcard attributes belong to FILTER11 alone. FiltersLoad repeats this test to
  // decide whether to read them, so the two must stay in step.
  bool wildcards = DcEqualNoCase(schema, u"FILTER11");
  std::vector<ToEntityDa*> values;
  // The entity numbers 1 to 8 equal the value types; filter_element and filter follow as 9 and 10.
  for (int32_t t = 1; t <= 8; ++t) {
    ToEntityDa* e = root->EntityCreate(kValueEntities[t - 1].name, t);
    if (e == nullptr) return kDcNoMemory;
    if (int32_t rc = e->AttributeCreate(u"values", kValueEntities[t - 1].stored, 1, 1, 0); rc != kDcOk) return rc;
    values.push_back(e);
  }
  ToEntityDa* element = root->EntityCreate(u"filter_element", 9);
  if (element == nullptr) return kDcNoMemory;
  // From here the first failure is kept in rc and the remaining calls are skipped.
  int32_t rc = element->AttributeCreate(u"element_type", eTcLong, 0, 1, 1);
  if (rc == kDcOk) rc = element->AttributeCreate(u"case_sensitive", eTcLong, 0, 0, 1);
  if (rc == kDcOk) rc = element->AttributeCreate(u"attribute_name", eTcText, 0, 0, 1);
  if (rc == kDcOk) rc = element->AttributeCreate(u"operator", eTcLong, 0, 0, 1);
  // The operand may point to one of the eight value entities. The count 8 has to match what the
  // loop above pushed into `values`.
  if (rc == kDcOk) rc = element->SelectAttributeCreate(u"operand", values.data(), 8, 0, 0, 1);
  if (rc == kDcOk) rc = element->SelectSet(u"operand", u"filter_values");
  if (wildcards) {
    if (rc == kDcOk) rc = element->AttributeCreate(u"wildcard_onechar", eTcLong, 0, 0, 1);
    if (rc == kDcOk) rc = element->AttributeCreate(u"wildcard_nchar", eTcLong, 0, 0, 1);
    if (rc == kDcOk) rc = element->AttributeCreate(u"wildcard_escape", eTcLong, 0, 0, 1);
  }
  if (rc != kDcOk) return rc;
  ToEntityDa* filter = root->EntityCreate(u"filter", 10);
  if (filter == nullptr) return kDcNoMemory;
  rc = filter->AttributeCreate(u"entity_name", eTcText, 0, 1, 1);
  if (rc != kDcOk) return rc;
  return filter->ReferenceAttributeCreate(u"elements", element, 1, 1, 0);
}

namespace {

int32_t SetLong(ToInstDa* i, const char* name, int32_t v) { return i->SetVal(name, v, 1, 1); }

// Fills the filter_element `e` from one condition and puts the operand values into an instance of
// their own, created in the entity for their type and then linked as "operand".
int32_t SaveCondition(ToDataBaseDa& t, ToInstDa* e, const ToFilterConditionDa* c) {
  char one = 0, many = 0, escape = 0;
  c->WildcardsGet(&one, &many, &escape);
  DcText path;
  int32_t op = 0, type = 0, count = 0;
  const void* data = nullptr;
  c->ConditionGet(&path, &op, &type, &data, &count);
  int32_t rc = SetLong(e, "case_sensitivity", c->CaseSensitiveGet());
  // Going through signed char gives one number on platforms with signed and unsigned char alike:
  // byte 0xE4 is stored as -28, and the cast to char in LoadCondition brings the same byte back.
  if (rc == kDcOk) rc = SetLong(e, "wildcard_onechar", static_cast<signed char>(one));
  if (rc == kDcOk) rc = SetLong(e, "wildcard_nchar", static_cast<signed char>(many));
  if (rc == kDcOk) rc = SetLong(e, "wildcard_escape", static_cast<signed char>(escape));
  if (rc == kDcOk) rc = e->SetVal("attribute_name", path, 1, 1);
  if (rc == kDcOk) rc = SetLong(e, "operator", op);
  if (rc != kDcOk) return rc;
  // The type is checked before it indexes the table, which has entries for 1 to 8 only.
  if (type < 1 || type > 8) return kDcBadType;
  ToEntityDa* ve = t.EntityGet(kValueEntities[type - 1].name);
  if (ve == nullptr) return kDcNoEntity;
  ToInstDa* v = ve->CreateInstance(u"", &rc);
  if (v == nullptr) return rc != kDcOk ? rc : kDcNoMemory;
  // With no values the list stays unset, but the operand instance is still created and linked.
  if (count > 0 && (rc = v->SetVal("values", 1, count, data, type)) != kDcOk) return rc;
  return e->SetVal("operand", v, 1, 1);
}

// Writes one filter instance carrying the owner's name and one filter_element per token. `t` must
// already hold the model from FilterModelBuild, since both entities are used without a null test.
int32_t SaveFilter(ToDataBaseDa& t, ToEntityDa* owner, const ToFilterDa& filter) {
  ToEntityDa* f = t.EntityGet(u"filter");
  ToEntityDa* fe = t.EntityGet(u"filter_element");
  int32_t rc = kDcOk;
  ToInstDa* fi = f->CreateInstance(u"", &rc);
  if (fi == nullptr) return rc != kDcOk ? rc : kDcNoMemory;
  if ((rc = fi->SetVal("entity_name", owner->NameGet(), 1, 1)) != kDcOk) return rc;
  for (int32_t n = 1; n <= filter.TokenCount(); ++n) {
    int32_t kind = 0;
    const ToFilterConditionDa* c = nullptr;
    filter.TokenGet(n, &kind, &c);
    ToInstDa* e = fe->CreateInstance(u"", &rc);
    if (e == nullptr) return rc != kDcOk ? rc : kDcNoMemory;
    if ((rc = SetLong(e, "element_type", kind)) != kDcOk) return rc;
    // Only a condition token has further data; for other kinds the element_type is all that is
    // stored.
    if (kind == kFilterCondition && (rc = SaveCondition(t, e, c)) != kDcOk) return rc;
    // Position n keeps the elements in token order, which FiltersLoad relies on to rebuild the
    // expression.
    if ((rc = fi->SetVal("elements", e, n, 1)) != kDcOk) return rc;
  }
  return kDcOk;
}

int32_t LoadCondition(ToInstDa* e, bool wildcards, ToFilterConditionDa* c) {
  int32_t cs = 0, op = 0;
  int32_t rc = e->GetVal("case_sensitivity", &cs, 1, 1);
  c->CaseSensitiveSet(cs);
  if (wildcards) {
    // The results of these three reads are ignored, so an absent wildcard does not fail the load.
    // For a schema other than FILTER11 the condition keeps the wildcards it was constructed with.
    int32_t one = '?', many = '*', escape = '\\';
    e->GetVal("wildcard_onechar", &one, 1, 1);
    e->GetVal("wildcard_nchar", &many, 1, 1);
    e->GetVal("wildcard_escape", &escape, 1, 1);
    c->WildcardsSet(static_cast<char>(one), static_cast<char>(many), static_cast<char>(escape));
  }
  DcText name;
  if ((rc = e->GetVal("attribute_name", &name, 1, 1)) != kDcOk) return rc;
  if ((rc = e->GetVal("operator", &op, 1, 1)) != kDcOk) return rc;
  ToInstDa* v = nullptr;
  if ((rc = e->GetVal("operand", &v, 1, 1)) != kDcOk) return rc;
  // An operand without an instance is refused here, before `v` is used.
  if (v == nullptr) return kDcMissing;
  int32_t count = v->ChannelLengthGet(u"values");
  if (count == 0) return kDcNoOperandValues;
  int32_t type = ValueTypeOfEntity(v->EntityGet()->NameGet());
  if (type == 0) return kDcNoMemory;
  // The type is known only at run time; the dispatch calls the lambda with a tag for the matching
  // C++ type, so the buffer's elements agree with the type code given to GetVal and ConditionSet.
  return TcDispatch(type, kDcNoMemory, [&](auto tag) -> int32_t {
    using T = typename decltype(tag)::type;
    std::vector<T> buffer;
    try {
      // The count comes from the file and may be very large; a failed allocation becomes a return
      // code instead of an exception leaving the load.
      buffer.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
      return kDcNoMemory;
    }
    if (int32_t r = v->GetVal("values", 1, count, buffer.data(), type); r != kDcOk) return r;
    return c->ConditionSet(name, op, type, buffer.data(), count);
  });
}

}  // namespace

// All filters are first converted into the temporary root, and the file is written only after the
// last one succeeded.
int32_t ToDataBaseDa::FiltersSave(const DcText& path) {
  ToDataBaseDa t;
  if (int32_t rc = FilterModelBuild(&t, DcText()); rc != kDcOk) return rc;
  for (int32_t e = 1; e <= EntityCountGet(); ++e) {
    ToEntityDa* entity = EntityByIndexGet(e);
    // The unique_ptr takes ownership of the filter FilterGet returns and frees it at the end of
    // each pass; entities without a filter are skipped.
    std::unique_ptr<ToFilterDa> filter(entity->FilterGet());
    if (!filter) continue;
    if (int32_t rc = SaveFilter(t, entity, *filter); rc != kDcOk) return rc;
  }
  return t.StepFileWrite(path, 0);
}

// Reads the file into a temporary root, then rebuilds each filter token by token and sets it on
// the entity of that name here. Filters set before an error stay set, and entities the file does
// not name are not touched.
int32_t ToDataBaseDa::FiltersLoad(const DcText& path) {
  ToDataBaseDa t;
  if (int32_t rc = FilterModelBuild(&t, path); rc != kDcOk) return rc;
  if (int32_t rc = t.StepFileLoad(path, 0, DcText()); rc != kDcOk) return rc;
  bool wildcards = DcEqualNoCase(t.SchemaNameGet(), u"FILTER11");
  ToEntityDa* f = t.EntityGet(u"filter");
  for (int32_t i = 1; i <= f->InstanceSlotsGet(); ++i) {
    ToInstDa* fi = f->InstanceGet(i);
    if (fi == nullptr) return kDcMissing;
    DcText name;
    if (int32_t rc = fi->GetVal("entity_name", &name, 1, 1); rc != kDcOk) return rc;
    ToEntityDa* target = EntityGet(name);
    if (target == nullptr) return kDcNoEntity;
    // A fresh filter for each file entry, so tokens of one entity never run into the next.
    ToFilterDa filter;
    int32_t n = fi->ChannelLengthGet(u"elements");
    for (int32_t k = 1; k <= n; ++k) {
      ToInstDa* e = nullptr;
      if (int32_t rc = fi->GetVal("elements", &e, k, 1); rc != kDcOk) return rc;
      if (e == nullptr) return kDcMissing;
      int32_t kind = 0;
      if (int32_t rc = e->GetVal("element_type", &kind, 1, 1); rc != kDcOk) return rc;
      int32_t rc = kDcOk;
      if (kind != kFilterCondition) {
        rc = filter.AddToken(kind);
      } else {
        ToFilterConditionDa c;
        rc = LoadCondition(e, wildcards, &c);
        if (rc == kDcOk) rc = filter.AddCondition(c);
      }
      if (rc != kDcOk) return rc;
    }
    if (int32_t rc = target->FilterSet(&filter); rc != kDcOk) return rc;
  }
  return kDcOk;
}
