// The step model of the in-memory journal: a root of its own in which each
// step is a "ustep" instance, each record a "ufunc" instance and each of
// its parameters a "upara" instance holding its values; the instances a
// reference parameter names are listed in "vInst" as "uinst" instances of
// the model, each with the entity name and id the instance had, so that
// the model holds no pointer into the journalled root. The journal keeps
// its records for undo; the model shows them and is brought up to date
// when it is asked for, so that recording costs no more than keeping the
// record.
#include <cstdio>
#include <vector>

#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/inst.h"
#include "datacache/journal.h"
#include "datacache/valuetype.h"

namespace {

struct ValueAttribute {
  const char16_t* name;
  int32_t type;
};

// The value attribute of each type code 1 to 9.
constexpr ValueAttribute kValueAttributes[] = {
    {u"vByte", eTcByte}, {u"vI16", eTcShort}, {u"vI32", eTcLong},     {u"vI64", eTcInt64}, {u"vR32", eTcFloat},
    {u"vR64", eTcDouble}, {u"vTime", eTcTime}, {u"vString", eTcText}, {u"vInst", eTcRef}};

DcText Numbered(const char* format, int32_t n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, format, static_cast<long>(n));
  return DcT(buf);
}

}  // namespace

void ToJournalDa::ModelBuild() {
  auto model = std::make_unique<ToDataBaseDa>();
  ToEntityDa* step = model->EntityCreate(u"ustep", 1);
  ToEntityDa* function = model->EntityCreate(u"ufunc", 2);
  ToEntityDa* parameter = model->EntityCreate(u"upara", 3);
  ToEntityDa* instance = model->EntityCreate(u"uinst", 4);
  if (step == nullptr || function == nullptr || parameter == nullptr || instance == nullptr) return;
  // The lists have an open upper bound: a record's array parameter keeps
  // every element.
  int32_t rc = step->AttributeCreate(u"nFun", eTcLong, 0, 1, 1);
  rc |= step->ReferenceAttributeCreate(u"functions", function, 1, 0, 0);
  rc |= function->AttributeCreate(u"name", eTcText, 0, 1, 1);
  rc |= function->AttributeCreate(u"nPar", eTcLong, 0, 1, 1);
  rc |= function->ReferenceAttributeCreate(u"parameters", parameter, 1, 0, 0);
  rc |= parameter->AttributeCreate(u"vLen", eTcLong, 0, 1, 1);
  rc |= parameter->AttributeCreate(u"vTyp", eTcLong, 0, 1, 1);
  for (const ValueAttribute& v : kValueAttributes) {
    rc |= v.type == eTcRef ? parameter->ReferenceAttributeCreate(v.name, instance, 1, 0, 0)
                           : parameter->AttributeCreate(v.name, v.type, 1, 0, 0);
  }
  rc |= instance->AttributeCreate(u"entity", eTcText, 0, 1, 1);
  rc |= instance->AttributeCreate(u"id", eTcLong, 0, 1, 1);
  if (rc != kDcOk) return;
  m_model = std::move(model);
  m_stepEntity = step;
  m_functionEntity = function;
  m_parameterEntity = parameter;
  m_instanceEntity = instance;
}

ToInstDa* ToJournalDa::ModelInstanceGet(const ToJournalInstKeyDa& key) {
  // One "uinst" per instance of the journalled root, named by its entity
  // as the owner has it (empty once the entity is gone) and its id.
  if (key.entity == nullptr) return nullptr;
  const int32_t number = m_owner != nullptr ? m_owner->EntityIndexGet(key.entity) : 0;
  const int64_t at = (static_cast<int64_t>(number) << 32) | static_cast<uint32_t>(key.id);
  auto it = m_modelInstances.find(at);
  if (it != m_modelInstances.end()) return it->second;
  int32_t error = kDcOk;
  ToInstDa* made = m_instanceEntity->CreateInstance(
      Numbered("i%8.8ld", static_cast<int32_t>(m_modelInstances.size() + 1)), &error);
  if (made == nullptr) return nullptr;
  made->SetVal("entity", number != 0 ? key.entity->NameGet() : DcText(), 1, 1);
  made->SetVal("id", key.id, 1, 1);
  m_modelInstances.emplace(at, made);
  return made;
}

void ToJournalDa::ModelStepStore(int32_t number) {
  int32_t error = kDcOk;
  m_currentStep = m_stepEntity->CreateInstance(Numbered("s%8.8ld", number), &error);
  if (m_currentStep != nullptr) m_currentStep->SetVal("nFun", int32_t{0}, 1, 1);
}

void ToJournalDa::ModelRecordStore(const ToJournalRecordDa& record) {
  if (m_currentStep == nullptr) return;
  int32_t n = 0;
  m_currentStep->GetVal("nFun", &n, 1, 1);
  ++n;
  int32_t error = kDcOk;
  ToInstDa* function = m_functionEntity->CreateInstance(Numbered("f%8.8ld", n), &error);
  m_currentStep->SetVal("nFun", n, 1, 1);
  if (function == nullptr) return;
  function->SetVal("nPar", static_cast<int32_t>(record.params.size()), 1, 1);
  function->SetVal("name", record.operation, 1, 1);
  int32_t number = 0;
  for (const ToJournalParamDa& p : record.params) {
    ToInstDa* parameter = m_parameterEntity->CreateInstance(Numbered("p%3.3ld", ++number), &error);
    if (parameter == nullptr) continue;
    parameter->SetVal("vLen", p.length, 1, 1);
    parameter->SetVal("vTyp", p.type, 1, 1);
    if (p.type < eTcByte || p.type > eTcRef) continue;
    const int32_t count = p.length == 0 ? 1 : p.length;
    if (p.type == eTcRef) {
      std::vector<ToInstDa*> listed;
      for (const ToJournalInstKeyDa& key : p.keys) listed.push_back(ModelInstanceGet(key));
      if (!listed.empty()) parameter->SetVal("vInst", 1, static_cast<int32_t>(listed.size()), listed.data(), eTcRef);
      continue;
    }
    ToValueBufferDa buffer(p.type, count);
    if (buffer.Get() == nullptr) continue;
    TcDispatch(p.type, 0, [&](auto tag) {
      using T = typename decltype(tag)::type;
      T* out = static_cast<T*>(buffer.Get());
      for (int32_t i = 0; i < count; ++i) {
        size_t k = static_cast<size_t>(i);
        if constexpr (std::is_same_v<T, DcText>) out[i] = p.texts[k];
        else if constexpr (std::is_same_v<T, DataCache::ToTimeDa>) out[i] = p.times[k];
        else if constexpr (std::is_same_v<T, ToInstDa*>) out[i] = nullptr;
        else if constexpr (std::is_floating_point_v<T>) out[i] = static_cast<T>(p.reals[k]);
        else out[i] = static_cast<T>(p.integers[k]);
      }
      return 0;
    });
    std::string name = DcNarrow(kValueAttributes[p.type - 1].name);
    parameter->SetVal(name.c_str(), 1, count, buffer.Get(), p.type);
  }
}

ToDataBaseDa* ToJournalDa::StepModelGet() {
  if (!m_model) return nullptr;
  for (; m_modelSteps < m_stepsBegun.size(); ++m_modelSteps) {
    for (; m_modelRecords < m_stepsBegunAt[m_modelSteps] && m_modelRecords < m_records.size(); ++m_modelRecords) {
      ModelRecordStore(RecordAt(m_modelRecords));
    }
    m_modelRecords = std::max(m_modelRecords, std::min(m_stepsBegunAt[m_modelSteps], m_records.size()));
    ModelStepStore(m_stepsBegun[m_modelSteps]);
  }
  for (; m_modelRecords < m_records.size(); ++m_modelRecords) ModelRecordStore(RecordAt(m_modelRecords));
  return m_model.get();
}
