#include "datacache/journal.h"

#include <windows.h>

#include "datacache/database.h"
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

ToJournalParamDa& ToJournalDa::Next(int32_t type, int32_t length) {
  ToJournalParamDa& p = m_pending.emplace_back();
  p.type = type;
  p.length = length;
  return p;
}

void ToJournalDa::ParamAdd(uint8_t value) { Next(eTcByte, 0).integers.push_back(value); }
void ToJournalDa::ParamAdd(int16_t value) { Next(eTcShort, 0).integers.push_back(value); }
void ToJournalDa::ParamAdd(int32_t value) { Next(eTcLong, 0).integers.push_back(value); }
void ToJournalDa::ParamAdd(int64_t value) { Next(eTcInt64, 0).integers.push_back(value); }
void ToJournalDa::ParamAdd(float value) { Next(eTcFloat, 0).reals.push_back(value); }
void ToJournalDa::ParamAdd(double value) { Next(eTcDouble, 0).reals.push_back(value); }
void ToJournalDa::ParamAdd(const DataCache::ToTimeDa* value) {
  Next(eTcTime, 0).times.push_back(value ? *value : DataCache::ToTimeDa());
}
void ToJournalDa::ParamAdd(const DcText* value) { Next(eTcText, 0).texts.push_back(value ? *value : DcText()); }
void ToJournalDa::ParamAdd(ToInstDa* const* value) { Next(eTcRef, 0).instances.push_back(value ? *value : nullptr); }

void ToJournalDa::ParamArrayAdd(const void* values, int32_t type, int32_t length) {
  if (type < eTcByte || type > eTcRef || length < 0 || (values == nullptr && length > 0)) return;
  ToJournalParamDa& p = Next(type, length);
  for (int32_t i = 0; i < length; ++i) {
    switch (type) {
      case eTcByte: p.integers.push_back(static_cast<const uint8_t*>(values)[i]); break;
      case eTcShort: p.integers.push_back(static_cast<const int16_t*>(values)[i]); break;
      case eTcLong: p.integers.push_back(static_cast<const int32_t*>(values)[i]); break;
      case eTcInt64: p.integers.push_back(static_cast<const int64_t*>(values)[i]); break;
      case eTcFloat: p.reals.push_back(static_cast<const float*>(values)[i]); break;
      case eTcDouble: p.reals.push_back(static_cast<const double*>(values)[i]); break;
      case eTcTime: p.times.push_back(static_cast<const DataCache::ToTimeDa*>(values)[i]); break;
      case eTcText: p.texts.push_back(static_cast<const DcText*>(values)[i]); break;
      default: p.instances.push_back(static_cast<ToInstDa* const*>(values)[i]); break;
    }
  }
}

void ToJournalDa::OperationRecord(const DcText& operation) {
  if (Recording()) {
    ToJournalRecordDa record;
    record.step = m_step;
    record.operation = operation;
    record.params = std::move(m_pending);
    if (m_capture != nullptr) {
      m_capture->push_back(std::move(record));
    } else if (m_file != nullptr) {
      FileRecordWrite(record);
    } else if (m_owner != nullptr) {
      m_records.push_back(std::move(record));
      ++m_stepRecords;
    }
  }
  m_pending.clear();
}
