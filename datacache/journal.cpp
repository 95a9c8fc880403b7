/*
 * Records operations on a database in numbered steps, in memory or in a journal file. Callers
 * first add parameters, which wait in shared pools, and OperationRecord then makes them one
 * record: in memory it moves the m_pending mark past them, while for a capture or the file it
 * copies them out and drops them. ValuesRecord is the compact route for attribute values, which in
 * memory needs no parameters for a SetVal. RecordAt turns both stored forms back into a full
 * record. Records address the pools by index, so the pools may only be cut at the end, back to
 * marks taken earlier.
 */
#include "datacache/journal.h"

#include <windows.h>

#include <cstring>
#include <new>

#include "datacache/attribute.h"
#include "datacache/charef.h"
#include "datacache/database.h"
#include "datacache/inst.h"
#include "datacache/instabstract.h"
#include "datacache/valuetype.h"

// Mode "w+b" empties a file that already exists, and _SH_DENYNO lets other handles use it while it
// is open. m_fileName is set only once the file is open.
ToJournalDa::ToJournalDa(ToDataBaseDa* owner, const DcText& fileName) : m_owner(owner) {
  if (!fileName.empty()) {
    std::string name = DcNarrow(fileName);
    m_file = _fsopen(name.c_str(), "w+b", _SH_DENYNO);
    if (m_file != nullptr) m_fileName = fileName;
  }
  // An empty name and a failed open both end here, so a journal that cannot have its file records
  // in memory instead.
  if (m_file == nullptr) ModelBuild();
}

ToJournalDa::ToJournalDa() = default;

ToJournalDa::~ToJournalDa() {
  // The step must end before the file is closed, because ending it writes the end marker and the
  // record positions.
  StepEnd();
  if (m_file != nullptr) std::fclose(m_file);
}

int32_t ToJournalDa::StepBegin() {
  StepEnd();
  // The number is raised only after StepEnd, which lowers it again for a file step that was not
  // kept. If step 5 had no records, m_step falls to 4 and the new step is 5 again.
  ++m_step;
  if (m_file != nullptr) FileStepBegin();
  else if (m_model) {
    m_stepsBegun.push_back(m_step);
    // The record count at this moment tells StepModelGet where the step starts: with 3 records
    // present, records 0 to 2 go to earlier steps and record 3 is the first of this one.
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
  // Read after FileStepEnd, so for a file step that was dropped this is the number of the step
  // before it. 0 means that no step was open.
  return m_step;
}

int32_t ToJournalDa::RecordingSuspend(int32_t flag) {
  m_suspended = flag;
  return m_step;
}

// A mark is the set of pool sizes at one moment. m_instanceKeys has no mark of its own because it
// runs parallel to m_instances.
ToJournalDa::Marks ToJournalDa::MarksNow() const {
  Marks m;
  m.params = static_cast<uint32_t>(m_params.size());
  m.integers = static_cast<uint32_t>(m_integers.size());
  m.reals = static_cast<uint32_t>(m_reals.size());
  m.times = static_cast<uint32_t>(m_times.size());
  m.texts = static_cast<uint32_t>(m_texts.size());
  m.instances = static_cast<uint32_t>(m_instances.size());
  m.values = static_cast<uint32_t>(m_values.size());
  m.words = static_cast<uint32_t>(m_words.size());
  return m;
}

// Cuts the pools back to an earlier mark; a mark above the present size would add empty elements
// instead. m_names and m_operations are left alone, so indexes cached for them stay valid.
void ToJournalDa::Truncate(const Marks& to) {
  m_params.resize(to.params);
  m_integers.resize(to.integers);
  m_reals.resize(to.reals);
  m_times.resize(to.times);
  m_texts.resize(to.texts);
  m_instances.resize(to.instances);
  m_instanceKeys.resize(to.instances);
  m_values.resize(to.values);
  m_words.resize(to.words);
}

// Every pool grows only with a parameter or a record, so parameters are
// pending exactly when there are parameters beyond the pending mark.
void ToJournalDa::PendingDrop() {
  if (m_params.size() != m_pending.params) Truncate(m_pending);
}

// The first record of a step also stores its index and the pool marks from before it in
// m_stepStarts. The test has to come before the push, since afterwards back() is the new record
// itself.
void ToJournalDa::RecordPush(FlatRecord record, const Marks& from) {
  const bool first = m_records.empty() || m_records.back().step != record.step;
  m_records.push_back(record);
  if (!first) return;
  try {
    m_stepStarts.push_back({m_records.size() - 1, from});
  } catch (const std::bad_alloc&) {
    // Takes the record out again so that no step has records without an entry in m_stepStarts.
    m_records.pop_back();
    throw;
  }
}

// Length 0 means a single value, which differs from an array of length 1. The reference holds only
// until the next parameter is added, since m_params may then move.
ToJournalDa::FlatParam& ToJournalDa::Next(int32_t type, int32_t length) {
  FlatParam& p = m_params.emplace_back();
  p.type = type;
  p.length = length;
  return p;
}

// Single integers live in the parameter itself and use no pool.
void ToJournalDa::ParamAdd(uint8_t value) { Next(eTcByte, 0).bits = value; }
void ToJournalDa::ParamAdd(int16_t value) { Next(eTcShort, 0).bits = value; }
void ToJournalDa::ParamAdd(int32_t value) { Next(eTcLong, 0).bits = value; }
void ToJournalDa::ParamAdd(int64_t value) { Next(eTcInt64, 0).bits = value; }
void ToJournalDa::ParamAdd(float value) {
  // Widened to double without loss, so that Materialized can read single values of both real types
  // with the same 8-byte copy.
  double d = value;
  std::memcpy(&Next(eTcFloat, 0).bits, &d, 8);
}
void ToJournalDa::ParamAdd(double value) { std::memcpy(&Next(eTcDouble, 0).bits, &value, 8); }
void ToJournalDa::ParamAdd(const DataCache::ToTimeDa* value) {
  // The index is taken before the push and so names the element about to be added. A null pointer
  // is recorded as a default time.
  Next(eTcTime, 0).at = static_cast<uint32_t>(m_times.size());
  m_times.push_back(value ? *value : DataCache::ToTimeDa());
}
void ToJournalDa::ParamAdd(const DcText* value) {
  Next(eTcText, 0).at = static_cast<uint32_t>(m_texts.size());
  m_texts.push_back(value ? *value : DcText());
}
namespace {
// Entity and id are read when the instance is recorded, so they show what it was at that time. A
// null instance gets an empty key.
ToJournalInstKeyDa KeyOf(const ToInstDa* x) {
  return x != nullptr ? ToJournalInstKeyDa{x->EntityGet(), x->IdGet()} : ToJournalInstKeyDa{};
}
}  // namespace

void ToJournalDa::ParamAdd(ToInstDa* const* value) {
  ToInstDa* x = value ? *value : nullptr;
  FlatParam& p = Next(eTcRef, 0);
  // The pointer is kept twice: Materialized takes a single reference from bits, and uses the pool
  // position to find its key.
  p.bits = static_cast<int64_t>(reinterpret_cast<intptr_t>(x));
  p.at = static_cast<uint32_t>(m_instances.size());
  m_instances.push_back(x);
  m_instanceKeys.push_back(KeyOf(x));
}

void ToJournalDa::ParamArrayAdd(const void* values, int32_t type, int32_t length) {
  // Unusable input adds no parameter at all. A null array is accepted only with length 0.
  if (type < eTcByte || type > eTcRef || length < 0 || (values == nullptr && length > 0)) return;
  FlatParam& p = Next(type, length);
  const size_t n = static_cast<size_t>(length);
  auto append = [&](auto& pool, const auto* from) {
    // The array starts where the pool ends now: with 5 elements in the pool, an array of 3 gets at
    // = 5 and fills 5 to 7.
    p.at = static_cast<uint32_t>(pool.size());
    // No elements read back as the one element of a single value.
    if (n == 0) pool.emplace_back();
    else pool.insert(pool.end(), from, from + n);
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
      // Each element pushed to m_instances needs its key at the same index, including the
      // placeholder of an empty array, or later keys would belong to the wrong instances.
      for (size_t i = 0; i < n; ++i) m_instanceKeys.push_back(KeyOf(static_cast<ToInstDa* const*>(values)[i]));
      if (n == 0) m_instanceKeys.emplace_back();
      break;
  }
}

void ToJournalDa::OperationRecord(const DcText& operation) {
  if (Recording() && m_capture == nullptr && m_file == nullptr && m_owner != nullptr) {
    FlatRecord r;
    r.step = m_step;
    r.operation = OperationIndex(operation);
    // Only the first parameter is stored; the end follows from the next record or the pending
    // mark. With the mark at 4 and two parameters added, the record starts at 4 and the mark moves
    // to 6, so RecordAt reads 4 and 5.
    r.params = m_pending.params;
    RecordPush(r, m_pending);
    ++m_stepRecords;
    // Moving the mark is what makes the parameters part of the record; until then PendingDrop
    // would remove them.
    m_pending = MarksNow();
    return;
  }
  if (Recording()) {
    ToJournalRecordDa record =
        Materialized(m_step, UINT32_MAX, m_pending.params, static_cast<uint32_t>(m_params.size()));
    record.operation = operation;
    if (m_capture != nullptr) m_capture->push_back(std::move(record));
    else if (m_file != nullptr) FileRecordWrite(record);
  }
  // Reached after a capture or a file write, which hold their own copy, and also when nothing is
  // recorded, so that these parameters cannot slip into the next operation.
  PendingDrop();
}

uint32_t ToJournalDa::OperationIndex(const DcText& operation) {
  uint32_t op = 0;
  while (op < m_operations.size() && m_operations[op] != operation) ++op;
  if (op == m_operations.size()) m_operations.push_back(operation);
  return op;
}

// Copies parameters from up to, but not including, to out of the pools, so the result stays valid
// when the pools are cut later.
ToJournalRecordDa ToJournalDa::Materialized(int32_t step, uint32_t operation, uint32_t from, uint32_t to) const {
  ToJournalRecordDa r;
  r.step = step;
  if (operation < m_operations.size()) r.operation = m_operations[operation];
  r.params.reserve(to - from);
  for (uint32_t i = from; i < to; ++i) {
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

// The index is not checked, so k must be below m_records.size(). A record whose values index is
// set is rebuilt from its FlatValues entry, any other from its range of parameters.
ToJournalRecordDa ToJournalDa::RecordAt(size_t k) const {
  const FlatRecord& r = m_records[k];
  if (r.values != UINT32_MAX) {
    ToJournalRecordDa out;
    out.step = r.step;
    out.operation = m_operations[r.operation];
    ValuesMaterialize(m_values[r.values], true, out);
    return out;
  }
  // A values record takes no parameters, so the next record's mark ends
  // this one's.
  const uint32_t to = k + 1 < m_records.size() ? m_records[k + 1].params : m_pending.params;
  return Materialized(r.step, r.operation, r.params, to);
}

std::vector<ToJournalRecordDa> ToJournalDa::RecordsGet() const {
  std::vector<ToJournalRecordDa> out;
  for (size_t k = 0; k < m_records.size(); ++k) out.push_back(RecordAt(k));
  return out;
}



uint32_t ToJournalDa::InstanceIndex(ToInstDa* instance) {
  // An entry below the pending mark stays as long as every record that
  // names it; one made again after an undo cut it is a new entry.
  const ToJournalInstKeyDa key = KeyOf(instance);
  // Only the last entry is tried, which lets consecutive writes to one instance share it. The
  // index may lie beyond the pool after a cut, hence the bounds test, and the key is compared
  // because one address can come to hold a different instance.
  const uint32_t last = m_lastInstance;
  if (last < m_instances.size() && m_instances[last] == instance && m_instanceKeys[last].entity == key.entity &&
      m_instanceKeys[last].id == key.id) {
    return last;
  }
  m_instances.push_back(instance);
  m_instanceKeys.push_back(key);
  m_lastInstance = static_cast<uint32_t>(m_instances.size() - 1);
  return m_lastInstance;
}

uint32_t ToJournalDa::NameIndex(const std::string& name) {
  auto it = m_nameIndex.find(name);
  if (it == m_nameIndex.end()) {
    m_names.push_back(name);
    it = m_nameIndex.emplace(name, static_cast<uint32_t>(m_names.size() - 1)).first;
  }
  m_lastName = it->second;
  return m_lastName;
}

namespace {

// Value i of a run of `count` from `start`; the type's zero where there is
// none.
template <class T>
T ValueRead(const ToChaRefDa& values, int32_t start, int32_t count, int32_t i) {
  // With count 0, element 0 fails the test below and stays zero, which gives the single
  // placeholder value.
  T x{};
  if (i < count && values.HasChannel()) values.Typed<T>()->GetVal(start + i, &x);
  return x;
}

}  // namespace

uint64_t ToJournalDa::ValueBits(const ToChaRefDa& values, int32_t type, int32_t start, int32_t count) {
  uint64_t bits = 0;
  TcDispatch(type, 0, [&](auto tag) {
    using T = typename decltype(tag)::type;
    if constexpr (std::is_arithmetic_v<T>) {
      const T x = ValueRead<T>(values, start, count, 0);
      // The value fills the first sizeof(T) bytes and the rest stay zero; ValuesMaterialize reads
      // the same bytes back.
      std::memcpy(&bits, &x, sizeof(T));
    }
    return 0;
  });
  return bits;
}

uint32_t ToJournalDa::ValuesStore(const ToChaRefDa& values, int32_t type, int32_t start, int32_t count) {
  // No values are kept as the one element of a single value.
  const int32_t n = count == 0 ? 1 : count;
  return TcDispatch(type, 0u, [&](auto tag) -> uint32_t {
    using T = typename decltype(tag)::type;
    auto read = [&](int32_t i) { return ValueRead<T>(values, start, count, i); };
    if constexpr (std::is_arithmetic_v<T>) {
      const auto at = static_cast<uint32_t>(m_words.size());
      // Values are packed at their own width and rounded up to whole 8-byte words: three 4-byte
      // values take 12 bytes, (12 + 7) / 8 = 2 words. The byte pointer is taken after the resize,
      // which may move the storage.
      m_words.resize(at + (static_cast<size_t>(n) * sizeof(T) + 7) / 8);
      auto* bytes = reinterpret_cast<unsigned char*>(m_words.data() + at);
      for (int32_t i = 0; i < n; ++i) {
        const T x = read(i);
        std::memcpy(bytes + static_cast<size_t>(i) * sizeof(T), &x, sizeof(T));
      }
      return at;
    } else if constexpr (std::is_same_v<T, DcText>) {
      const auto at = static_cast<uint32_t>(m_texts.size());
      for (int32_t i = 0; i < n; ++i) m_texts.push_back(read(i));
      return at;
    } else if constexpr (std::is_same_v<T, DataCache::ToTimeDa>) {
      const auto at = static_cast<uint32_t>(m_times.size());
      for (int32_t i = 0; i < n; ++i) m_times.push_back(read(i));
      return at;
    } else {
      const auto at = static_cast<uint32_t>(m_instances.size());
      for (int32_t i = 0; i < n; ++i) {
        ToInstDa* x = read(i);
        m_instances.push_back(x);
        m_instanceKeys.push_back(KeyOf(x));
      }
      return at;
    }
  });
}

int32_t ToJournalDa::ValuesRecord(ToInstDa* instance, const ToChaRefDa& values, int32_t start, int32_t count,
                                  bool wideIndices) {
  // Parameters left over from an unfinished operation must go first, or they would become part of
  // the record made here.
  PendingDrop();
  const int32_t type = values.ElementTypeGet();
  if (!Recording() || type < eTcByte || type > eTcRef || count < 0) return kDcOk;
  // One record when every position holds a value, else one per run of
  // set and of unset positions.
  int32_t p = start;
  while (p < start + count && values.IsSet(p)) ++p;
  if (p == start + count) return ValuesRunRecord(instance, values, start, count, wideIndices);
  // Splits the range where set and unset change: for positions 1 to 5 with only 3 unset, the
  // records are SetVal for 1 to 2, UnsetVal for 3 and SetVal for 4 to 5.
  for (p = start; p < start + count;) {
    const bool set = values.IsSet(p);
    int32_t end = p + 1;
    while (end < start + count && values.IsSet(end) == set) ++end;
    if (set) {
      if (int32_t rc = ValuesRunRecord(instance, values, p, end - p, wideIndices); rc != kDcOk) return rc;
    } else {
      DcText name = values.AttributeNameGet();
      ParamAdd(&instance);
      ParamAdd(&name);
      ParamAdd(static_cast<int64_t>(p));
      ParamAdd(static_cast<int64_t>(end - p));
      OperationRecord(u"UnsetVal");
    }
    p = end;
  }
  return kDcOk;
}

int32_t ToJournalDa::ValuesRunRecord(ToInstDa* instance, const ToChaRefDa& values, int32_t start, int32_t count,
                                     bool wideIndices) {
  const int32_t type = values.ElementTypeGet();
  if (!Recording() || type < eTcByte || type > eTcRef || count < 0) return kDcOk;
  if (m_capture != nullptr || m_file != nullptr || m_owner == nullptr) {
    // The file and an undo's inverses take the record as parameters.
    ToValueBufferDa old(type, count);
    if (old.Get() == nullptr) return kDcNoMemory;
    TcDispatch(type, 0, [&](auto tag) {
      using T = typename decltype(tag)::type;
      for (int32_t i = 0; i < count; ++i) values.GetVal(start + i, static_cast<T*>(old.Get()) + i);
      return 0;
    });
    DcText name = values.AttributeNameGet();
    // The order instance, name, start, count, values, type is the one ValuesMaterialize rebuilds,
    // so both forms of SetVal look alike to a reader. A change here must be made there too.
    ParamAdd(&instance);
    ParamAdd(&name);
    if (wideIndices) {
      ParamAdd(static_cast<int64_t>(start));
      ParamAdd(static_cast<int64_t>(count));
    } else {
      ParamAdd(start);
      ParamAdd(count);
    }
    ParamArrayAdd(old.Get(), type, count);
    ParamAdd(type);
    OperationRecord(u"SetVal");
    return kDcOk;
  }
  const Marks before = m_pending;
  try {
    if (m_setValOperation == UINT32_MAX) m_setValOperation = OperationIndex(u"SetVal");
    FlatValues v;
    v.instance = InstanceIndex(instance);
    const std::string& name = values.AttributeGet()->NameGet();
    // The last name used is compared first, which saves the map lookup when one attribute is
    // written repeatedly.
    v.name = m_lastName < m_names.size() && m_names[m_lastName] == name ? m_lastName : NameIndex(name);
    v.start = start;
    v.count = count;
    v.type = static_cast<int16_t>(type);
    v.indexType = static_cast<int16_t>(wideIndices ? eTcInt64 : eTcLong);
    if (v.Inline()) v.bits = ValueBits(values, type, start, count);
    else v.at = ValuesStore(values, type, start, count);
    FlatRecord r;
    r.step = m_step;
    r.operation = m_setValOperation;
    // This record has no parameters, yet it must carry the mark, because RecordAt ends the
    // previous record at the next record's params.
    r.params = before.params;
    r.values = static_cast<uint32_t>(m_values.size());
    m_values.push_back(v);
    RecordPush(r, before);
  } catch (const std::bad_alloc&) {
    // RecordPush is the last step that can fail and takes back its own record, so cutting the
    // pools to the earlier marks undoes the whole attempt.
    Truncate(before);
    return kDcNoMemory;
  }
  ++m_stepRecords;
  // An inline value can have grown only these two pools, so two marks are enough; a value kept in
  // a pool needs all marks renewed.
  m_pending.values = static_cast<uint32_t>(m_values.size());
  m_pending.instances = static_cast<uint32_t>(m_instances.size());
  if (!m_values.back().Inline()) m_pending = MarksNow();
  return kDcOk;
}

void ToJournalDa::ValuesMaterialize(const FlatValues& v, bool withKeys, ToJournalRecordDa& out) const {
  // Sized once at the start, so the references returned by single stay valid while the six
  // parameters are filled in any order.
  out.params.resize(6);
  auto single = [&](size_t i, int32_t type) -> ToJournalParamDa& {
    out.params[i].type = type;
    return out.params[i];
  };
  ToJournalParamDa& self = single(0, eTcRef);
  self.instances.push_back(m_instances[v.instance]);
  if (withKeys) self.keys.push_back(m_instanceKeys[v.instance]);
  single(1, eTcText).texts.push_back(DcWiden(m_names[v.name]));
  single(2, v.indexType).integers.push_back(v.start);
  single(3, v.indexType).integers.push_back(v.count);
  single(5, eTcLong).integers.push_back(v.type);
  ToJournalParamDa& p = single(4, v.type);
  p.length = v.count;
  const size_t n = v.count == 0 ? 1 : static_cast<size_t>(v.count);
  TcDispatch(v.type, 0, [&](auto tag) {
    using T = typename decltype(tag)::type;
    if constexpr (std::is_arithmetic_v<T>) {
      // v.at counts words, not bytes. Three 2-byte values stored at word 7 are read at byte
      // offsets 0, 2 and 4 from the start of that word, then widened to the types a full record
      // uses.
      const auto* bytes = v.Inline() ? reinterpret_cast<const unsigned char*>(&v.bits)
                                     : reinterpret_cast<const unsigned char*>(m_words.data() + v.at);
      for (size_t i = 0; i < n; ++i) {
        T x{};
        std::memcpy(&x, bytes + i * sizeof(T), sizeof(T));
        if constexpr (std::is_floating_point_v<T>) p.reals.push_back(x);
        else p.integers.push_back(x);
      }
    } else if constexpr (std::is_same_v<T, DcText>) {
      p.texts.assign(m_texts.begin() + v.at, m_texts.begin() + v.at + n);
    } else if constexpr (std::is_same_v<T, DataCache::ToTimeDa>) {
      p.times.assign(m_times.begin() + v.at, m_times.begin() + v.at + n);
    } else {
      p.instances.assign(m_instances.begin() + v.at, m_instances.begin() + v.at + n);
      if (withKeys) p.keys.assign(m_instanceKeys.begin() + v.at, m_instanceKeys.begin() + v.at + n);
    }
    return 0;
  });
}
