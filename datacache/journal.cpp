#include "datacache/journal.h"

#include <windows.h>

#include <cstring>

#include "datacache/database.h"
#include "datacache/inst.h"
#include "datacache/valuetype.h"

ToJournalDa::ToJournalDa(ToDataBaseDa* owner, const DcText& fileName) : m_owner(owner) {
  if (!fileName.empty()) {
    std::string name = DcNarrow(fileName);
    m_file = _fsopen(name.c_str(), "w+b", _SH_DENYNO);
    if (m_file != nullptr) m_fileName = fileName;
  }
  if (m_file == nullptr) ModelBuild();
}

ToJournalDa::ToJournalDa() = default;

ToJournalDa::~ToJournalDa() {
  StepEnd();
  if (m_file != nullptr) std::fclose(m_file);
}

int32_t ToJournalDa::StepBegin() {
  StepEnd();
  ++m_step;
  if (m_file != nullptr) FileStepBegin();
  else if (m_model) {
    m_stepsBegun.push_back(m_step);
    m_stepsBegunAt.push_back(m_records.size());
  }
  m_stepOpen = 1;
  m_stepRecords = 0;
  return m_step;
}

int32_t ToJournalDa::StepEnd() {
  if (!m_stepOpen) return 0;
  if (m_file != nullptr) FileStepEnd();
  m_stepOpen = 0;
  return m_step;
}

int32_t ToJournalDa::RecordingSuspend(int32_t flag) {
  m_suspended = flag;
  return m_step;
}

ToJournalDa::Marks ToJournalDa::MarksNow() const {
  Marks m;
  m.params = static_cast<uint32_t>(m_params.size());
  m.integers = static_cast<uint32_t>(m_integers.size());
  m.reals = static_cast<uint32_t>(m_reals.size());
  m.times = static_cast<uint32_t>(m_times.size());
  m.texts = static_cast<uint32_t>(m_texts.size());
  m.instances = static_cast<uint32_t>(m_instances.size());
  return m;
}

void ToJournalDa::Truncate(const Marks& to) {
  m_params.resize(to.params);
  m_integers.resize(to.integers);
  m_reals.resize(to.reals);
  m_times.resize(to.times);
  m_texts.resize(to.texts);
  m_instances.resize(to.instances);
  m_instanceKeys.resize(to.instances);
}

void ToJournalDa::PendingDrop() { Truncate(m_pending); }

ToJournalDa::FlatParam& ToJournalDa::Next(int32_t type, int32_t length) {
  FlatParam& p = m_params.emplace_back();
  p.type = type;
  p.length = length;
  return p;
}

void ToJournalDa::ParamAdd(uint8_t value) { Next(eTcByte, 0).bits = value; }
void ToJournalDa::ParamAdd(int16_t value) { Next(eTcShort, 0).bits = value; }
void ToJournalDa::ParamAdd(int32_t value) { Next(eTcLong, 0).bits = value; }
void ToJournalDa::ParamAdd(int64_t value) { Next(eTcInt64, 0).bits = value; }
void ToJournalDa::ParamAdd(float value) {
  double d = value;
  std::memcpy(&Next(eTcFloat, 0).bits, &d, 8);
}
void ToJournalDa::ParamAdd(double value) { std::memcpy(&Next(eTcDouble, 0).bits, &value, 8); }
void ToJournalDa::ParamAdd(const DataCache::ToTimeDa* value) {
  Next(eTcTime, 0).at = static_cast<uint32_t>(m_times.size());
  m_times.push_back(value ? *value : DataCache::ToTimeDa());
}
void ToJournalDa::ParamAdd(const DcText* value) {
  Next(eTcText, 0).at = static_cast<uint32_t>(m_texts.size());
  m_texts.push_back(value ? *value : DcText());
}
namespace {
ToJournalInstKeyDa KeyOf(const ToInstDa* x) {
  return x != nullptr ? ToJournalInstKeyDa{x->EntityGet(), x->IdGet()} : ToJournalInstKeyDa{};
}
}  // namespace

void ToJournalDa::ParamAdd(ToInstDa* const* value) {
  ToInstDa* x = value ? *value : nullptr;
  FlatParam& p = Next(eTcRef, 0);
  p.bits = static_cast<int64_t>(reinterpret_cast<intptr_t>(x));
  p.at = static_cast<uint32_t>(m_instances.size());
  m_instances.push_back(x);
  m_instanceKeys.push_back(KeyOf(x));
}

void ToJournalDa::ParamArrayAdd(const void* values, int32_t type, int32_t length) {
  if (type < eTcByte || type > eTcRef || length < 0 || (values == nullptr && length > 0)) return;
  FlatParam& p = Next(type, length);
  const size_t n = static_cast<size_t>(length);
  auto append = [&](auto& pool, const auto* from) {
    p.at = static_cast<uint32_t>(pool.size());
    pool.insert(pool.end(), from, from + n);
  };
  switch (type) {
    case eTcByte: append(m_integers, static_cast<const uint8_t*>(values)); break;
    case eTcShort: append(m_integers, static_cast<const int16_t*>(values)); break;
    case eTcLong: append(m_integers, static_cast<const int32_t*>(values)); break;
    case eTcInt64: append(m_integers, static_cast<const int64_t*>(values)); break;
    case eTcFloat: append(m_reals, static_cast<const float*>(values)); break;
    case eTcDouble: append(m_reals, static_cast<const double*>(values)); break;
    case eTcTime: append(m_times, static_cast<const DataCache::ToTimeDa*>(values)); break;
    case eTcText: append(m_texts, static_cast<const DcText*>(values)); break;
    default:
      append(m_instances, static_cast<ToInstDa* const*>(values));
      for (size_t i = 0; i < n; ++i) m_instanceKeys.push_back(KeyOf(static_cast<ToInstDa* const*>(values)[i]));
      break;
  }
}

void ToJournalDa::OperationRecord(const DcText& operation) {
  if (Recording() && m_capture == nullptr && m_file == nullptr && m_owner != nullptr) {
    FlatRecord r;
    r.step = m_step;
    uint32_t op = 0;
    while (op < m_operations.size() && m_operations[op] != operation) ++op;
    if (op == m_operations.size()) m_operations.push_back(operation);
    r.operation = op;
    r.from = m_pending;
    m_records.push_back(r);
    ++m_stepRecords;
    m_pending = MarksNow();
    return;
  }
  if (Recording()) {
    ToJournalRecordDa record = Materialized(m_step, UINT32_MAX, m_pending, MarksNow());
    record.operation = operation;
    if (m_capture != nullptr) m_capture->push_back(std::move(record));
    else if (m_file != nullptr) FileRecordWrite(record);
  }
  PendingDrop();
}

ToJournalRecordDa ToJournalDa::Materialized(int32_t step, uint32_t operation, const Marks& from,
                                             const Marks& to) const {
  ToJournalRecordDa r;
  r.step = step;
  if (operation < m_operations.size()) r.operation = m_operations[operation];
  r.params.reserve(to.params - from.params);
  for (uint32_t i = from.params; i < to.params; ++i) {
    const FlatParam& f = m_params[i];
    ToJournalParamDa& p = r.params.emplace_back();
    p.type = f.type;
    p.length = f.length;
    const size_t n = f.length == 0 ? 1 : static_cast<size_t>(f.length);
    const bool single = f.length == 0;
    switch (f.type) {
      case eTcByte: case eTcShort: case eTcLong: case eTcInt64:
        if (single) p.integers.push_back(f.bits);
        else p.integers.assign(m_integers.begin() + f.at, m_integers.begin() + f.at + n);
        break;
      case eTcFloat: case eTcDouble:
        if (single) {
          double d = 0;
          std::memcpy(&d, &f.bits, 8);
          p.reals.push_back(d);
        } else {
          p.reals.assign(m_reals.begin() + f.at, m_reals.begin() + f.at + n);
        }
        break;
      case eTcTime: p.times.assign(m_times.begin() + f.at, m_times.begin() + f.at + n); break;
      case eTcText: p.texts.assign(m_texts.begin() + f.at, m_texts.begin() + f.at + n); break;
      default:
        if (single) p.instances.push_back(reinterpret_cast<ToInstDa*>(static_cast<intptr_t>(f.bits)));
        else p.instances.assign(m_instances.begin() + f.at, m_instances.begin() + f.at + n);
        if (operation != UINT32_MAX) p.keys.assign(m_instanceKeys.begin() + f.at, m_instanceKeys.begin() + f.at + n);
        break;
    }
  }
  return r;
}

ToJournalRecordDa ToJournalDa::RecordAt(size_t k) const {
  const FlatRecord& r = m_records[k];
  Marks to = k + 1 < m_records.size() ? m_records[k + 1].from : m_pending;
  return Materialized(r.step, r.operation, r.from, to);
}

std::vector<ToJournalRecordDa> ToJournalDa::RecordsGet() const {
  std::vector<ToJournalRecordDa> out;
  for (size_t k = 0; k < m_records.size(); ++k) out.push_back(RecordAt(k));
  return out;
}


