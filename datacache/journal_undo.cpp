// Undo of the last step of the in-memory journal: its records replayed from
// the last to the first. The replays record their own inverses, so a replay
// that fails part-way is taken back and the root stays as it was.
#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "datacache/charef.h"
#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/inst.h"
#include "datacache/instabstract.h"
#include "datacache/journal.h"

namespace {

int64_t Integer(const ToJournalRecordDa& r, size_t i) {
  return i < r.params.size() && !r.params[i].integers.empty() ? r.params[i].integers[0] : 0;
}
ToInstDa* Instance(const ToJournalRecordDa& r, size_t i) {
  return i < r.params.size() && !r.params[i].instances.empty() ? r.params[i].instances[0] : nullptr;
}
DcText Text(const ToJournalRecordDa& r, size_t i) {
  return i < r.params.size() && !r.params[i].texts.empty() ? r.params[i].texts[0] : DcText();
}

// The values of an array parameter in a buffer of its element type.
bool ArrayFill(const ToJournalParamDa& p, void* buffer) {
  return TcDispatch(p.type, false, [&](auto tag) {
    using T = typename decltype(tag)::type;
    T* out = static_cast<T*>(buffer);
    for (int32_t i = 0; i < p.length; ++i) {
      if constexpr (std::is_same_v<T, DcText>) out[i] = p.texts[static_cast<size_t>(i)];
      else if constexpr (std::is_same_v<T, ToInstDa*>) out[i] = p.instances[static_cast<size_t>(i)];
      else if constexpr (std::is_same_v<T, DataCache::ToTimeDa>) out[i] = p.times[static_cast<size_t>(i)];
      else if constexpr (std::is_floating_point_v<T>) out[i] = static_cast<T>(p.reals[static_cast<size_t>(i)]);
      else out[i] = static_cast<T>(p.integers[static_cast<size_t>(i)]);
    }
    return true;
  });
}

}  // namespace

int32_t ToJournalDa::Replay(const ToJournalRecordDa& r) {
  const DcText& op = r.operation;
  if (op == u"DeleteInstance") {
    ToEntityDa* e = m_owner->EntityGet(Text(r, 0));
    return e != nullptr ? e->DeleteInstance(Instance(r, 1)) : kDcNoEntity;
  }
  if (op == u"CreateInstance") {
    // A record of the entity's name only (an external instance) brings
    // nothing back; one with the name, id and handle makes the instance
    // again, with its id, and the step's earlier records name it.
    if (r.params.size() < 4) return kDcOk;
    ToEntityDa* e = m_owner->EntityGet(Text(r, 0));
    if (e == nullptr) return kDcNoEntity;
    int32_t error = kDcOk;
    ToInstDa* made = e->InstanceRevive(Text(r, 1), static_cast<int32_t>(Integer(r, 2)), &error);
    if (made == nullptr) return error != kDcOk ? error : kDcNoMemory;
    const ToJournalParamDa& handle = r.params[3];
    if (m_undoResolve != nullptr && !handle.instances.empty()) m_undoResolve->Revived(handle.instances[0], made);
    return kDcOk;
  }
  ToInstDa* inst = Instance(r, 0);
  if (inst == nullptr) return kDcMissing;
  auto i32 = [&](size_t i) { return static_cast<int32_t>(Integer(r, i)); };
  if (op == u"SetInstanceName") {
    inst->SetInstanceName(Text(r, 1));
    return kDcOk;
  }
  if (op == u"SetChannelLength") return inst->SetChannelLength(i32(1), i32(2), 0);
  if (op == u"InsertInChannel") return inst->InsertInChannel(i32(1), i32(2), i32(3));
  if (op == u"DeleteInChannel") return inst->DeleteInChannel(i32(1), i32(2), i32(3));
  if (op == u"SetFlags") {
    // In-memory arrays keep flags for the attribute as a whole only; the
    // word of an element has nothing to go back to.
    int32_t rc = inst->SetFlags(i32(1), i32(2), static_cast<uint16_t>(Integer(r, 3)));
    return i32(2) != 0 ? kDcOk : rc;
  }
  if (op == u"SetFlag") return kDcOk;
  if (op == u"UnsetVal" && r.params.size() >= 4) {
    // Positions that held no value before the step: none again (the
    // inverse recorded first, while an undo records one).
    ToChaRefDa* values = inst->ChannelGet(inst->AttributeIndexFind(DcNarrow(Text(r, 1)).c_str()));
    if (values == nullptr) return kDcNoChannel;
    const int32_t from = i32(2), count = i32(3);
    if (Recording()) ValuesRecord(inst, *values, from, std::min(count, std::max(values->LengthGet() - from + 1, 0)), true);
    for (int32_t p = from; p < from + count && p <= values->LengthGet(); ++p) values->Unset(p);
    values->ModifiedSet();
    return kDcOk;
  }
  if (op == u"SetVal" && r.params.size() >= 6) {
    const ToJournalParamDa& values = r.params[4];
    int32_t type = i32(5);
    ToValueBufferDa buffer(type, values.length);
    if (buffer.Get() == nullptr || values.type != type || !ArrayFill(values, buffer.Get())) return kDcNoMemory;
    std::string name = DcNarrow(Text(r, 1));
    return inst->SetVal(name.c_str(), i32(2), i32(3), buffer.Get(), type);
  }
  return kDcNotImplemented;
}

bool ToJournalDa::StepTake(std::vector<ToJournalRecordDa>& step) {
  step.clear();
  if (m_file != nullptr) {
    if (m_fileSteps.empty() || m_fileSteps.back().number != m_step) return false;
    const size_t n = m_fileSteps.back().offsets.size();
    step.resize(n);
    for (size_t k = 0; k < n; ++k) {
      if (!FileRecordRead(k, step[k])) return false;
    }
    return true;
  }
  // The step model shows every record before the step leaves the journal.
  if (m_model) StepModelGet();
  PendingDrop();
  size_t first = m_records.size();
  while (first > 0 && m_records[first - 1].step == m_step) --first;
  for (size_t k = first; k < m_records.size(); ++k) step.push_back(RecordAt(k));
  if (first < m_records.size()) {
    while (!m_stepStarts.empty() && m_stepStarts.back().record > first) m_stepStarts.pop_back();
    if (!m_stepStarts.empty() && m_stepStarts.back().record == first) {
      m_pending = m_stepStarts.back().marks;
      m_stepStarts.pop_back();
    }
    Truncate(m_pending);
    m_records.resize(first);
  }
  m_modelRecords = std::min(m_modelRecords, m_records.size());
  return true;
}

void ToJournalDa::StepDrop() {
  --m_step;
  if (m_file == nullptr) return;
  m_fileSteps.pop_back();
  // The next step is written over the dropped one.
  std::fseek(m_file, m_fileSteps.empty() ? 0 : m_fileSteps.back().end, SEEK_SET);
}

void ToJournalUndoResolveDa::Revived(const ToInstDa* handle, ToInstDa* made) {
  revived[handle] = made;
  live.insert(made);
}

ToInstDa* ToJournalUndoResolveDa::Resolve(ToInstDa* handle) const {
  auto it = revived.find(handle);
  if (it != revived.end()) return it->second;
  // A handle of an instance that is gone names nothing.
  return handle != nullptr && live.count(handle) != 0 ? handle : nullptr;
}

void ToJournalUndoResolveDa::Apply(ToJournalRecordDa& record) const {
  for (ToJournalParamDa& p : record.params) {
    for (ToInstDa*& x : p.instances) x = Resolve(x);
  }
}

bool ToJournalDa::UndoRecordGet(const std::vector<ToJournalRecordDa>& step, size_t k, ToJournalRecordDa& out) {
  // Read when it replays, so that an instance an earlier replay brought
  // back is found by its id.
  if (m_file != nullptr) {
    if (!FileRecordRead(k, out)) return false;
  } else {
    out = step[k];
  }
  // The handle a deletion recorded is the key of the instance it revives.
  if (out.operation != u"CreateInstance") m_undoResolve->Apply(out);
  return true;
}

int32_t ToJournalDa::Undo() {
  StepEnd();
  m_undoError = kDcOk;
  if (m_step == 0) return 0;
  std::vector<ToJournalRecordDa> step;
  if (!StepTake(step)) {
    // A step that cannot be read back is passed over; the steps before it
    // stay undoable.
    m_undoError = kDcMissing;
    if (m_file != nullptr && !m_fileSteps.empty() && m_fileSteps.back().number == m_step) StepDrop();
    else --m_step;
    return 0;
  }
  const size_t count = m_file != nullptr ? m_fileSteps.back().offsets.size() : step.size();
  auto liveFill = [this](ToJournalUndoResolveDa& resolve) {
    for (int32_t e = 1; e <= m_owner->EntityCountGet(); ++e) {
      ToEntityDa* entity = m_owner->EntityByIndexGet(e);
      for (int32_t i = 1; i <= entity->InstanceSlotsGet(); ++i) resolve.live.insert(entity->InstanceGet(i));
    }
  };
  ToJournalUndoResolveDa resolve;
  liveFill(resolve);
  // The replays' inverses are caught, not recorded, so that a replay that
  // fails part-way can be taken back.
  const int32_t keepSuspended = m_suspended;
  std::vector<ToJournalRecordDa> inverse;
  m_capture = &inverse;
  m_undoResolve = &resolve;
  m_stepOpen = 1;
  m_suspended = 0;
  // Deletions of instances the step created come last: once everything
  // else has replayed, nothing is left that could fail and need them back.
  // Each record names its instances as they were where it stands in the
  // step, so the deletions are resolved in their place and replayed later.
  int32_t rc = kDcOk;
  std::vector<ToJournalRecordDa> deletions;
  ToJournalRecordDa record;
  for (size_t k = count; k-- > 0 && rc == kDcOk;) {
    if (!UndoRecordGet(step, k, record)) rc = kDcMissing;
    else if (record.operation == u"DeleteInstance") deletions.push_back(record);
    else rc = Replay(record);
  }
  for (size_t k = 0; k < deletions.size() && rc == kDcOk; ++k) rc = Replay(deletions[k]);
  m_stepOpen = 0;
  m_capture = nullptr;
  m_undoResolve = nullptr;
  if (rc != kDcOk) {
    // Taken back in the same way: an instance a replay deleted comes back,
    // and the inverses that name it find it.
    ToJournalUndoResolveDa back;
    liveFill(back);
    m_undoResolve = &back;
    m_suspended = 1;
    for (auto it = inverse.rbegin(); it != inverse.rend(); ++it) {
      if (it->operation != u"CreateInstance") back.Apply(*it);
      Replay(*it);
    }
    m_undoResolve = nullptr;
    m_suspended = keepSuspended;
    // The step is passed over with its error; the steps before it stay.
    m_undoError = rc;
    StepDrop();
    return 0;
  }
  m_suspended = keepSuspended;
  // The older records name a revived instance by its former handle.
  if (m_file == nullptr && !resolve.revived.empty()) {
    for (ToInstDa*& x : m_instances) {
      auto it = resolve.revived.find(x);
      if (it != resolve.revived.end()) x = it->second;
    }
    for (FlatParam& p : m_params) {
      if (p.type != eTcRef || p.length != 0) continue;
      auto it = resolve.revived.find(reinterpret_cast<ToInstDa*>(static_cast<intptr_t>(p.bits)));
      if (it != resolve.revived.end()) p.bits = static_cast<int64_t>(reinterpret_cast<intptr_t>(it->second));
    }
  }
  StepDrop();
  return 1;
}
