// The operation journal: every change of a value, a channel length, a flag,
// an instance name or the instance set records, before it is made and only
// while a step is open and recording is not suspended, the operation that
// undoes it, with its parameters. A journal made with a file name that can
// be created keeps its steps in that text file and reads them back for
// undo; otherwise it keeps them in memory, and its step model (a root of
// its own with the entities "ustep", "ufunc" and "upara") shows them as
// instances.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "datacache/dctext.h"
#include "datacache/timeda.h"
#include "datacache/valuetype.h"

class ToChaRefDa;
class ToDataBaseDa;
class ToEntityDa;
class ToInstDa;

// An instance as it was when a record named it: its entity and id.
struct ToJournalInstKeyDa {
  const ToEntityDa* entity = nullptr;
  int32_t id = 0;
};

// One recorded parameter: a single value (length 0) or an array, copied.
struct ToJournalParamDa {
  int32_t type = 0;
  int32_t length = 0;
  std::vector<int64_t> integers;  // types 1 to 4
  std::vector<double> reals;      // types 5 and 6
  std::vector<DataCache::ToTimeDa> times;
  std::vector<DcText> texts;
  std::vector<ToInstDa*> instances;
  std::vector<ToJournalInstKeyDa> keys;  // of the instances, in memory mode
};

struct ToJournalRecordDa {
  int32_t step = 0;
  DcText operation;
  std::vector<ToJournalParamDa> params;
};

// How an undo names instances: the handles of instances it brought back
// map to the new ones; a handle of an instance that is gone names none.
struct ToJournalUndoResolveDa {
  std::unordered_map<const ToInstDa*, ToInstDa*> revived;
  std::unordered_set<const ToInstDa*> live;
  void Revived(const ToInstDa* handle, ToInstDa* made);
  ToInstDa* Resolve(ToInstDa* handle) const;
  void Apply(ToJournalRecordDa& record) const;
};

class ToJournalDa {
 public:
  // A file name that cannot be created (or none) gives the in-memory mode.
  ToJournalDa(ToDataBaseDa* owner, const DcText& fileName);
  // No owner, no file and no step model: records go nowhere.
  ToJournalDa();
  ~ToJournalDa();
  ToJournalDa(const ToJournalDa&) = delete;
  ToJournalDa& operator=(const ToJournalDa&) = delete;

  int32_t StepBegin();
  int32_t StepEnd();
  int32_t RecordingSuspend(int32_t flag);
  int32_t StepOpenGet() const { return m_stepOpen; }
  int32_t StepNumberGet() const { return m_step; }
  DcText FileNameGet() const { return m_fileName; }
  // True while a step is open and recording is not suspended.
  bool Recording() const { return m_stepOpen != 0 && m_suspended == 0; }

  void ParamAdd(uint8_t value);
  void ParamAdd(int16_t value);
  void ParamAdd(int32_t value);
  void ParamAdd(int64_t value);
  void ParamAdd(float value);
  void ParamAdd(double value);
  void ParamAdd(const DataCache::ToTimeDa* value);
  void ParamAdd(const DcText* value);
  void ParamAdd(ToInstDa* const* value);
  // An array of `length` elements of type 1 to 9, copied at once, so the
  // caller may free its buffer; other types add nothing. An array of no
  // elements reads back as one zero, empty text or null, as a single value
  // of its type.
  void ParamArrayAdd(const void* values, int32_t type, int32_t length);
  // Records "SetVal" for positions `start` to `start + count - 1` of the
  // array `values` of `instance`: the instance, the attribute's name, the
  // first index and the count (64-bit integers, or 32-bit ones when
  // `wideIndices` is false), the values the positions hold now and the
  // element type. Runs of positions that hold no value are recorded as
  // "UnsetVal" (instance, name, first index, count), so that undo leaves
  // them without a value.
  // Pending parameters are dropped first. In memory the record keeps the
  // values as they are stored and the name as the model spells it; both
  // take their recorded form when the record is read back. 0, or 81 when
  // memory runs out (then nothing is recorded).
  int32_t ValuesRecord(ToInstDa* instance, const ToChaRefDa& values, int32_t start, int32_t count,
                       bool wideIndices);
  // Records the pending parameters under the operation name while
  // recording; clears them in every case.
  void OperationRecord(const DcText& operation);
  void ParamsReset() { PendingDrop(); }

  // The records kept in memory, in the order they were made.
  std::vector<ToJournalRecordDa> RecordsGet() const;
  bool FileModeGet() const { return m_file != nullptr; }
  // The step model of the in-memory mode, brought up to date with every
  // record made so far (null in file mode or when it could not be built).
  ToDataBaseDa* StepModelGet();
  // Record k (from 0) of the last closed step of the file, read back; false
  // when there is no such record.
  bool FileRecordRead(size_t k, ToJournalRecordDa& out);

  // Ends an open step and replays the records of the last step from the
  // last to the first, then drops it: 1. An instance the step deleted comes
  // back with its id, name and values. 0 when there is no step, and when
  // the step cannot be undone (a record names an instance that is gone, or
  // a replay failed); then the root is as it was before the call,
  // UndoErrorGet says why, and the step is passed over, so that the next
  // undo takes the step before it.
  int32_t Undo();
  int32_t UndoErrorGet() const { return m_undoError; }

 private:
  int32_t ValuesRunRecord(ToInstDa* instance, const ToChaRefDa& values, int32_t start, int32_t count,
                          bool wideIndices);
  // Records in memory are kept flat: a header per record, a fixed-size
  // entry per parameter, and the arrays and texts in shared pools, so that
  // recording allocates nothing but the pools' growth.
  struct FlatParam {
    int32_t type = 0;
    int32_t length = 0;
    int64_t bits = 0;  // a single integer, double (bit pattern) or reference
    uint32_t at = 0;   // first element in the type's pool
  };
  // A "SetVal" record of ValuesRecord: one entry instead of six
  // parameters. One value of a type 1 to 6 is kept as its bytes in `bits`,
  // more of them as their bytes in m_words from `at`, values of the other
  // types in their type's pool from `at`; the instance is an index into
  // m_instances (consecutive records of one instance share it), the name
  // one into m_names.
  struct FlatValues {
    uint32_t instance = 0;
    uint32_t name = 0;
    int32_t start = 0;
    int32_t count = 0;
    int16_t type = 0;
    int16_t indexType = 0;
    union {
      uint64_t bits = 0;
      uint32_t at;
    };
    bool Inline() const { return count <= 1 && type <= eTcDouble; }
  };
  struct Marks {
    uint32_t params = 0, integers = 0, reals = 0, times = 0, texts = 0, instances = 0, values = 0, words = 0;
  };
  // A record: its step, its operation (an index into m_operations), and
  // either its parameters from `params` up to the next record's, or its
  // entry in m_values.
  struct FlatRecord {
    int32_t step = 0;
    uint32_t operation = 0;
    uint32_t params = 0;
    uint32_t values = UINT32_MAX;
  };
  // The pools' sizes where a step's first record begins: undo cuts them
  // back there.
  struct StepStart {
    size_t record = 0;
    Marks marks;
  };
  FlatParam& Next(int32_t type, int32_t length);
  uint32_t OperationIndex(const DcText& operation);
  uint32_t NameIndex(const std::string& name);
  uint32_t InstanceIndex(ToInstDa* instance);
  // The elements of one value array in the pool of their type.
  uint32_t ValuesStore(const ToChaRefDa& values, int32_t type, int32_t start, int32_t count);
  static uint64_t ValueBits(const ToChaRefDa& values, int32_t type, int32_t start, int32_t count);
  void ValuesMaterialize(const FlatValues& v, bool withKeys, ToJournalRecordDa& out) const;
  Marks MarksNow() const;
  void Truncate(const Marks& to);
  void PendingDrop();
  ToJournalRecordDa Materialized(int32_t step, uint32_t operation, uint32_t from, uint32_t to) const;
  // Appends a record made from the pools' marks `from` on.
  void RecordPush(FlatRecord record, const Marks& from);
  ToJournalRecordDa RecordAt(size_t k) const;
  int32_t Replay(const ToJournalRecordDa& record);
  // Record k of the step being undone, its instances resolved.
  bool UndoRecordGet(const std::vector<ToJournalRecordDa>& step, size_t k, ToJournalRecordDa& out);
  // The records of the last step, taken out of the journal (memory) or
  // read back from the file; false when the step cannot be located.
  bool StepTake(std::vector<ToJournalRecordDa>& step);
  void StepDrop();
  void FileRecordWrite(const ToJournalRecordDa& record);
  void FileStepBegin();
  void FileStepEnd();
  void ModelBuild();
  void ModelStepStore(int32_t step);
  void ModelRecordStore(const ToJournalRecordDa& record);
  ToInstDa* ModelInstanceGet(const ToJournalInstKeyDa& key);
  int32_t m_undoError = 0;
  ToJournalUndoResolveDa* m_undoResolve = nullptr;

  // A closed step of the file: where it begins and ends, and the position
  // of each of its records.
  struct FileStep {
    int32_t number = 0;
    long begin = 0;
    long end = 0;
    std::vector<long> offsets;
  };

  ToDataBaseDa* m_owner = nullptr;
  DcText m_fileName;
  int32_t m_step = 0;
  int32_t m_stepOpen = 0;
  int32_t m_suspended = 0;
  int32_t m_stepRecords = 0;
  std::vector<FlatParam> m_params;
  std::vector<int64_t> m_integers;
  std::vector<double> m_reals;
  std::vector<DataCache::ToTimeDa> m_times;
  std::vector<DcText> m_texts;
  std::vector<ToInstDa*> m_instances;  // single references and arrays
  std::vector<ToJournalInstKeyDa> m_instanceKeys;  // beside m_instances
  std::vector<DcText> m_operations;
  uint32_t m_setValOperation = UINT32_MAX;
  std::vector<FlatValues> m_values;
  std::vector<uint64_t> m_words;  // the bytes of the values of types 1 to 6
  std::vector<std::string> m_names;  // attribute names, as the model spells them
  std::unordered_map<std::string, uint32_t> m_nameIndex;
  uint32_t m_lastName = 0;
  uint32_t m_lastInstance = UINT32_MAX;
  std::vector<FlatRecord> m_records;
  std::vector<StepStart> m_stepStarts;
  Marks m_pending;  // where the parameters under construction begin
  // While an undo replays, the inverses of the replayed operations are
  // caught here instead of being recorded.
  std::vector<ToJournalRecordDa>* m_capture = nullptr;

  std::FILE* m_file = nullptr;
  long m_stepBegin = 0;
  std::vector<long> m_offsets;  // the open step's records
  std::vector<FileStep> m_fileSteps;

  // The step model and what of the journal it shows: the steps begun (as
  // their numbers, in order) and the records, up to these counts.
  std::unique_ptr<ToDataBaseDa> m_model;
  ToEntityDa* m_stepEntity = nullptr;
  ToEntityDa* m_functionEntity = nullptr;
  ToEntityDa* m_parameterEntity = nullptr;
  ToEntityDa* m_instanceEntity = nullptr;
  std::unordered_map<int64_t, ToInstDa*> m_modelInstances;  // by entity number and id
  ToInstDa* m_currentStep = nullptr;
  std::vector<int32_t> m_stepsBegun;
  std::vector<size_t> m_stepsBegunAt;  // record count when each step began
  size_t m_modelSteps = 0;
  size_t m_modelRecords = 0;
};
