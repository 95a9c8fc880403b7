// The ASAM ODS base model built in code, the name maps and the
// application elements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datacache/attribute.h"
#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/inst.h"
#include "datacache/odsmodel.h"

namespace {

// One line per entity: name, id, supertype, attribute count, then the
// attributes the supertype does not have: name:type:kind:lower:upper with
// the first target (>), optional (?), logical (L), inverse (!) and the
// enumeration type (~).
std::string EntityLine(ToEntityDa* e) {
  std::string s = DcNarrow(e->NameGet()) + " " + std::to_string(e->IdGet());
  ToEntityDa* super = e->SupertypeLastGet();
  s += " " + (super ? DcNarrow(super->NameGet()) : std::string("-"));
  s += " " + std::to_string(e->AttributeCount()) + ":";
  for (int32_t a = 1; a <= e->AttributeCount(); ++a) {
    std::string name = e->AttributeNameGet(a);
    if (super != nullptr && super->AttributeIndexGet8(name) != 0) continue;
    int32_t lo = 0, up = 0;
    e->AttributeBoundsGet(a, &lo, &up);
    s += " " + name + ":" + std::to_string(e->AttributeTypeGet(a)) + ":" + std::to_string(e->AttributeKindGet(a)) +
         ":" + std::to_string(lo) + ":" + std::to_string(up);
    if (ToEntityDa* t = e->ReferencedEntityGet(a, 1); t != nullptr) s += ">" + DcNarrow(t->NameGet());
    if (e->ReferencedEntityCount(a) > 1) s += "+" + DcNarrow(e->ReferencedEntityGet(a, 2)->NameGet());
    if (e->AttributePropertyGet(a, kSlotOptional) == 1) s += "?";
    if (e->AttributePropertyGet(a, kSlotLogical) == 1) s += "L";
    if (e->AttributePropertyGet(a, kSlotInherited) == 1) s += "^";
    if (e->AttributePropertyGet(a, kSlotAggrType) == 1) s += "#";
    DcText inverse = e->InverseGet(DcWiden(name));
    if (!inverse.empty()) s += "!" + DcNarrow(inverse);
    if (e->IsEnumeration(a)) {
      DcText type, items;
      int32_t count = 0;
      e->EnumerationItemsGet(a, &type, &count, &items);
      s += "~" + DcNarrow(type) + "/" + std::to_string(count);
    }
  }
  return s;
}

TEST(OdsModelDump, Print) {
  for (int32_t v : {19}) {
    ToDataBaseDa db;
    ToAsamModelDa model(v);
    model.ModelBuild(&db);
    for (int32_t e = 1; e <= db.EntityCountGet(); ++e) std::printf("%s\n", EntityLine(db.EntityByIndexGet(e)).c_str());
  }
}

}  // namespace
