// Listing and counting the instances a driver keeps, and the query text that
// describes a filter to a driver library.
#include <algorithm>

#include "datacache/entity.h"
#include "datacache/filter.h"
#include "datacache/inst.h"
#include "datacache/interfaceex.h"
#include "datacache/valuetype.h"

namespace {

// Without a filter every instance matches. An evaluation that reports an error counts as no match.
bool Matches(const ToFilterDa* filter, ToInstDa* instance) {
  if (filter == nullptr) return true;
  int32_t error = kDcOk;
  return filter->Evaluate(instance, &error) == 1 && error == kDcOk;
}

}  // namespace

// A filter always asks for local filtering when the driver does not
// evaluate the operation of number 13 itself.
const ToFilterDa* ToInterfaceExDa::DriverFilter(const ToFilterDa* filter, bool* local) const {
  // Without function 5 the driver gets no filter at all and everything is filtered here. With it
  // the driver gets the filter, and the results are filtered again only if the filter's flag is 1
  // and operation 13 is not supported. Without a filter neither happens.
  if (filter != nullptr && SupportedFunctionGet(5) != 1) {
    *local = true;
    return nullptr;
  }
  *local = filter != nullptr && filter->FlagGet() == 1 && m_filterOpFlags[13] == 0;
  return filter;
}

// The ids of instances held in memory with a store object. They go into the array given to the
// driver, but still belong to their instances.
std::vector<ToInstExIdDa*> ToInterfaceExDa::LinkedIds(ToEntityDa* entity) const {
  std::vector<ToInstExIdDa*> ids;
  auto entry = m_registry.find(entity);
  if (entry == m_registry.end()) return ids;
  for (const auto& k : entry->second) {
    if (k.second->StorageKindGet() == 2) ids.push_back(k.second->StorageInstanceIdGet());
  }
  return ids;
}

// The count goes both ways: on entry the number of ids already in the array, on return the number
// of results.
int32_t ToInterfaceExDa::InstancesQuery(ToEntityDa* entity, const ToFilterDa* filter, int32_t a, int32_t maximum,
                                        int32_t b, std::vector<ToInstExIdDa*>& ids, int32_t* count) {
  bool local = false;
  const ToFilterDa* given = DriverFilter(filter, &local);
  // Only ever grows the array. With 3 ids handed in, a maximum of 10 gives 10 slots and a maximum
  // of 2 still gives 3.
  ids.resize(std::max<size_t>(ids.size(), static_cast<size_t>(std::max(maximum, *count))), nullptr);
  const int32_t handedIn = *count;
  // The driver writes into the same array, so the ids handed in are remembered here. They belong
  // to instances and must not be deleted below.
  std::vector<ToInstExIdDa*> before(ids.begin(), ids.begin() + handedIn);
  if (GetInstance(entity, given, a, maximum, b, ids.data(), count, &m_lastError) != kDcOk) {
    *count = 0;
    return m_lastError.CodeGet();
  }
  // The driver reports no more ids than the array holds.
  *count = std::clamp(*count, 0, static_cast<int32_t>(ids.size()));
  if (!local || *count == 0) return m_lastError.CodeGet();
  int32_t results = 0;
  for (int32_t i = 0; i < *count; ++i) {
    ToInstExIdDa* id = ids[static_cast<size_t>(i)];
    // The matches are packed to the front of the same array. The slot is emptied first, and the
    // write position never passes the one being read. If the second and fourth of four ids match,
    // they end up in slots 0 and 1 and the rest is null.
    ids[static_cast<size_t>(i)] = nullptr;
    if (id == nullptr) continue;
    ToInstDa* instance = nullptr;
    bool handed = std::find(before.begin(), before.end(), id) != before.end();
    if (InstanceGetOrCreate(id, &instance) != kDcOk) {
      if (!handed) ToInstExIdDa::IdDelete(id);
      continue;
    }
    // The instance was already registered with its own id object for this key. The driver's
    // duplicate is deleted and the instance's id is the one returned.
    if (instance->StorageInstanceIdGet() != id && !handed) ToInstExIdDa::IdDelete(id);
    if (Matches(filter, instance)) ids[static_cast<size_t>(results++)] = instance->StorageInstanceIdGet();
  }
  *count = results;
  return m_lastError.CodeGet();
}

// Leads from a persistent key to the instance, creating an external one if none is registered. A
// driver error is returned as it is; a missing id or an instance that cannot be made gives 65.
int32_t ToInterfaceExDa::InstanceByKeyGet(uint32_t key, ToInstDa** instance) {
  *instance = nullptr;
  m_lastError.Reset();
  ToInstExIdDa* id = nullptr;
  if (GetInstanceByPersistentInstanceKey(key, &id, &m_lastError) != kDcOk) return m_lastError.CodeGet();
  if (id == nullptr || InstanceGetOrCreate(id, instance) != kDcOk) {
    ToInstExIdDa::IdDelete(id);
    *instance = nullptr;
    m_lastError.CodeSet(65);
    return 65;
  }
  // A registered instance keeps its own id, so the one fetched for the lookup goes.
  if ((*instance)->StorageInstanceIdGet() != id) ToInstExIdDa::IdDelete(id);
  return m_lastError.CodeGet();
}

// Takes the instances held in memory first, judged by their values in memory, and asks the driver
// only for the remainder. Ids in the result can belong to registered instances, so a caller must
// not delete them without checking.
int32_t ToInterfaceExDa::InstancesGet(ToEntityDa* entity, const ToFilterDa* filter, int32_t a, int32_t maximum,
                                      int32_t b, std::vector<ToInstExIdDa*>& out, int32_t* count) {
  if (entity == nullptr) {
    m_lastError.CodeSet(kDcNoEntity);
    return kDcNoEntity;
  }
  m_lastError.Reset();
  *count = 0;
  out.clear();
  auto entry = m_registry.find(entity);
  if (entry != m_registry.end()) {
    for (const auto& k : entry->second) {
      if (*count >= maximum) break;
      if (k.second->StorageKindGet() == 2 && Matches(filter, k.second)) {
        out.push_back(k.second->StorageInstanceIdGet());
        ++*count;
      }
    }
  }
  if (*count >= maximum) return kDcOk;
  std::vector<ToInstExIdDa*> work = LinkedIds(entity);
  int32_t n = static_cast<int32_t>(work.size());
  int32_t next = maximum - *count;
  // A driver that cannot filter might spend the remaining places on ids that do not match. So it
  // is first asked for its total without a filter, and that many are fetched: with 6 places left
  // and 200 instances stored, all 200 are read and filtered here.
  if (filter != nullptr && SupportedFunctionGet(5) != 1) {
    int32_t driverCount = n;
    work.resize(std::max(work.size(), static_cast<size_t>(std::max(next, n))), nullptr);
    if (CountInstances(entity->NameGet(), nullptr, work.data(), &driverCount, &m_lastError) != kDcOk) {
      return m_lastError.CodeGet();
    }
    next = std::max(driverCount, 0);
  }
  if (InstancesQuery(entity, filter, a, next, b, work, &n) != kDcOk) return m_lastError.CodeGet();
  for (int32_t i = 0; i < n; ++i) {
    ToInstExIdDa* id = work[static_cast<size_t>(i)];
    // Ids already taken from the registry are not listed twice. Those beyond the maximum are
    // deleted unless a registered instance exists for their key.
    bool linked = std::find(out.begin(), out.end(), id) != out.end();
    if (*count < maximum && !linked) {
      out.push_back(id);
      ++*count;
    } else if (id != nullptr && !linked && InstanceFind(id) == nullptr) {
      // An id nobody keeps is released at once.
      ToInstExIdDa::IdDelete(id);
    }
  }
  return m_lastError.CodeGet();
}

// Mode 0 counts registered instances held in memory, mode 1 the external ones, mode 3 both and any
// other kind. Mode 2 asks the driver what the store holds.
int32_t ToInterfaceExDa::InstancesCount(int32_t mode, ToEntityDa* entity, const ToFilterDa* filter, int32_t* count) {
  m_lastError.Reset();
  *count = 0;
  if (mode < 0 || mode > 3) {
    m_lastError.CodeSet(kDcBadMode);
    return kDcBadMode;
  }
  auto entry = m_registry.find(entity);
  if (mode != 2) {
    if (entry == m_registry.end()) return kDcOk;
    for (const auto& k : entry->second) {
      int32_t state = k.second->StorageKindGet();
      bool counted = mode == 3 || (mode == 0 && state == 2) || (mode == 1 && state == 1);
      if (counted && Matches(filter, k.second)) ++*count;
    }
    return kDcOk;
  }
  if (entity == nullptr) return kDcOk;
  std::vector<ToInstExIdDa*> work = LinkedIds(entity);
  int32_t n = static_cast<int32_t>(work.size());
  bool local = false;
  const ToFilterDa* given = DriverFilter(filter, &local);
  *count = n;
  // At least one slot, so the driver gets a real array even if no id is handed in.
  work.resize(std::max<size_t>(work.size(), 1), nullptr);
  if (CountInstances(entity->NameGet(), given, work.data(), count, &m_lastError) != kDcOk) {
    *count = 0;
    return m_lastError.CodeGet();
  }
  // The driver's count does not yet reflect the local filter and serves only as the upper limit of
  // a query. If it reports 50 and 12 of them match, the result is 12.
  if (*count != 0 && local) {
    work.resize(static_cast<size_t>(std::max(*count, n)), nullptr);
    int32_t m = n;
    // After local filtering the ids in the array belong to instances, so the vector can go without
    // deleting them.
    int32_t rc = InstancesQuery(entity, filter, 0, *count, 0, work, &m);
    *count = rc == kDcOk ? m : 0;
    return rc;
  }
  return m_lastError.CodeGet();
}

// Works character by character, so an ampersand it writes is never escaped again. The apostrophe
// stays as it is, which is why attribute values have to stand in double quotes.
DcText ToInterfaceExDa::XmlEscaped(const DcText& text) {
  DcText out;
  for (char16_t c : text) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Content and attributes go in as given, so callers escape them beforehand. Spaces around the tag
// are cut off, and a tag of nothing but spaces appends nothing, not even the content.
void ToInterfaceExDa::XmlElementAppend(DcText& text, const DcText& tag, const DcText& content,
                                       const DcText& attributes) {
  size_t b = tag.find_first_not_of(u' ');
  if (b == DcText::npos) return;
  size_t e = tag.find_last_not_of(u' ');
  DcText t = tag.substr(b, e - b + 1);
  text += u"<" + t;
  if (!attributes.empty()) text += u" " + attributes;
  text += u">" + content + u"</" + t + u">";
}

DcText ToInterfaceExDa::XmlElementText(const DcText& tag, const DcText& content, const DcText& attributes) {
  DcText text;
  XmlElementAppend(text, tag, content, attributes);
  return text;
}

// Codes 10 and 11 read like 0 and 1. A code not listed gives an empty text and so an empty name in
// the query.
DcText ToInterfaceExDa::FilterOperatorText(int32_t code) {
  switch (code) {
    case 0: case 10: return u"=";
    case 1: case 11: return u"NOT";
    case 2: return u"<";
    case 3: return u"<=";
    case 4: return u">";
    case 5: return u">=";
    default: return u"";
  }
}

// Names and constants are escaped, so that a value can never end an
// element or open another.
DcText ToInterfaceExDa::FilterElementQueryText(const ToFilterConditionDa& condition) {
  DcText path = condition.AttributeNameGet();
  const ToFilterConditionDa* inner = &condition;
  // Follows the chain of conditions to its end and joins the names with dots, so three conditions
  // on a, b and c give a.b.c. The constant comes from the last one, the operator from the first.
  while (inner->NextGet() != nullptr) {
    inner = inner->NextGet();
    path += u"." + inner->AttributeNameGet();
  }
  DcText constant;
  if (const ToValueListDa* v = inner->OwnValuesGet()) {
    ToValueBlockDa block;
    // Only the first value is used: three values give one, none gives none. References are left
    // out, so the block stays empty for them.
    if (v->TypeGet() != eTcRef) block.SetTyped(v->TypeGet(), v->DataGet(), std::min(v->CountGet(), 1));
    constant = block.ValueText();
  }
  DcText content = u"\n\t\t" + XmlElementText(u"q:identifier", XmlEscaped(path), u"") + u"\n\t\t" +
                   XmlElementText(u"q:constant", XmlEscaped(constant), u"") + u"\n\t";
  return u"\t" +
         XmlElementText(u"q:function", content, u"name=\"" + XmlEscaped(FilterOperatorText(condition.OperatorGet())) +
                                                    u"\"");
}

// Puts the conditions side by side below one AND. Tokens of another kind, or ones that cannot be
// read, add nothing.
DcText ToInterfaceExDa::FilterQueryText(const ToFilterDa& filter) {
  DcText content;
  for (int32_t n = 1; n <= filter.TokenCount(); ++n) {
    int32_t kind = -1;
    const ToFilterConditionDa* c = nullptr;
    if (filter.TokenGet(n, &kind, &c) == kDcOk && kind == kFilterCondition && c != nullptr) {
      content += u"\n" + FilterElementQueryText(*c);
    }
  }
  content += u"\n";
  return XmlElementText(u"q:function", content, u"name=\"AND\"");
}

DcText ToInterfaceExDa::QueryTextOf(const ToFilterDa* filter) {
  // No filter gives an empty text rather than an AND without conditions.
  return filter == nullptr ? DcText() : FilterQueryText(*filter);
}
