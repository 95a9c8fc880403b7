// The root of the data cache: one model (entities, attributes, defined
// types) with its instances, the settings every lower layer reads, the
// type lists, database flags, the modified mark, the operation journal and
// the table of external drivers. Callers create and delete only roots.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "datacache/dctext.h"
#include "datacache/timeda.h"
#include "datacache/valuetype.h"

class ToEntityDa;
class ToInstDa;
class ToJournalDa;
class ToDriverTableDa;
class ToInterfaceExDa;

// Set while a root deletes all its entities or all its instances at once:
// instance deletion then skips the reference clean-up.
extern int32_t bulkDeletion;

// Sets bulkDeletion for its lifetime and restores the value it found.
class ToBulkDeletionDa {
 public:
  ToBulkDeletionDa() : m_previous(bulkDeletion) { bulkDeletion = 1; }
  ~ToBulkDeletionDa() { bulkDeletion = m_previous; }
  ToBulkDeletionDa(const ToBulkDeletionDa&) = delete;
  ToBulkDeletionDa& operator=(const ToBulkDeletionDa&) = delete;

 private:
  int32_t m_previous;
};

// What the last read into a root found wrong: its result code, the line
// of the text and the cause; code 0 after a read that succeeded.
struct ToStepDiagDa {
  int32_t code = 0;
  int32_t line = 0;
  std::string message;
};

// The settings block; numbers are those OptionSet addresses.
struct ToSettingsDa {
  DcText strDefaultVersion;          // 1
  int32_t lMaxDrivers = 0;           // 2
  int32_t lSetting3 = 0;             // 3, stored only
  int32_t lListGrowth = 0;           // 4, at least 1
  int32_t lInstancePageSize = 0;     // 5, at least 2
  int32_t lSetting6 = 0, lSetting7 = 0, lSetting8 = 0;
  DcText strReadLogName;             // 10
  uint8_t bNoValueByte = 0;          // 11
  int16_t nNoValueShort = 0;         // 12
  int32_t lNoValueLong = 0;          // 13
  int64_t llNoValueInt64 = 0;        // 14
  float fNoValueFloat = 0;           // 15
  double dNoValueDouble = 0;         // 16
  DataCache::ToTimeDa tNoValueTime;  // 17
  DcText strNoValueText;             // 18
  int32_t pNoValueRef = 0;           // 19
  DcText strNumberFormat;            // 20
  DcText strTypeFormat[8];           // 21 to 28
  int32_t lEagerChannels = 0;        // 30
  int32_t lSetting31 = 0;            // 31
  int32_t lShortNames = 0;           // 32
};

class ToDataBaseDa {
 public:
  ToDataBaseDa();
  ~ToDataBaseDa();
  ToDataBaseDa(const ToDataBaseDa&) = delete;
  ToDataBaseDa& operator=(const ToDataBaseDa&) = delete;

  // Settings. Number 0 restores every default. Returns 0; 14 when a list
  // growth below 1 or a page size below 2 is refused (the old value stays).
  int32_t OptionSet(int32_t number, int32_t intValue, double realValue, DcText textValue);
  const ToSettingsDa& SettingsGet() const { return m_settings; }
  void NumberFormatSet(int32_t type, const DcText& format);
  DcText NumberFormatGet(int32_t type) const;
  DcText VersionGet() const { return m_strVersion; }
  void SchemaNameSet(DcText name) { m_strSchemaName = std::move(name); }
  DcText SchemaNameGet() const { return m_strSchemaName; }
  int32_t CaseSensitiveGet() const { return m_lCaseSensitive; }
  int32_t CaseSensitiveSet(int32_t value) { return m_lCaseSensitive = value; }
  int32_t FilterActiveGet() const { return m_lFilterActive; }
  int32_t FilterActiveSet(int32_t value) { return m_lFilterActive = value; }
  int32_t ValidGet() const { return m_lValid; }

  // Entity registry (positions from 1).
  int32_t EntityCountGet() const { return static_cast<int32_t>(m_entities.size()); }
  ToEntityDa* EntityByIndexGet(int32_t position) const;
  int32_t EntityIndexGet(const ToEntityDa* entity) const;
  ToEntityDa* EntityByIdGet(int32_t id) const;
  ToEntityDa* EntityGet(const DcText& name) const;
  bool EntityExists(const DcText& name) const;
  // Null when it cannot be made, also for a name registered exactly so.
  ToEntityDa* EntityCreate(const DcText& name, int32_t id);
  ToEntityDa* EntityCreateDerived(const DcText& name, ToEntityDa* parent, int32_t id);
  // 0; 31 not registered; 40 while it has instances or an attribute of
  // another entity names it as a reference target.
  int32_t EntityDelete(ToEntityDa* entity);
  int32_t EntityDeleteByName(const DcText& name);
  void EntityRenamed(ToEntityDa* entity);
  int32_t EntitiesSort(int32_t mode);

  // Type lists: " word1 word2 ... " with a kind each, numbered from 1.
  int32_t TypeListAdd(int32_t kind);
  int32_t TypeListAddEmpty() { return TypeListAdd(0); }
  int32_t TypeListKindSet(int32_t list, int32_t kind);
  int32_t TypeListKindGet(int32_t list) const;
  int32_t TypeListWordAdd(int32_t list, DcText word);
  int32_t TypeListWordDelete(int32_t list, int32_t word);
  DcText TypeListWordGet(int32_t list, int32_t word) const;
  int32_t TypeListWordCount(int32_t list, int32_t* count) const;
  int32_t TypeListCountGet() const { return static_cast<int32_t>(m_typeListTexts.size()); }
  int32_t TypeListCapacityGet() const { return m_lTypeListCapacity; }
  DcText TypeListTextGet(int32_t list) const;
  void TypeListTextSet(int32_t list, const DcText& text);

  // Database flags 1 to 16.
  int32_t FlagSet(int32_t flag);
  int32_t FlagClear(int32_t flag);
  int32_t FlagGet(int32_t flag) const;
  uint16_t FlagMaskGet() const { return m_wFlagMask; }
  int32_t FlagMaskSet(uint16_t mask) {
    m_wFlagMask = mask;
    return 0;
  }
  int32_t FlagClearAll(int32_t flag);

  int32_t ModifiedGet();
  void ModifiedSetAll();
  void ModifiedClearAll();

  // Journal. Opening makes one journal (1 when made, 0 when one is open
  // already): in the named file when it can be created, else in memory.
  // Closing with a nonzero flag deletes the journal file. The other
  // operations answer 0 without one.
  int32_t JournalOpen(const DcText& fileName);
  void JournalClose(int32_t deleteFile);
  int32_t TransactionBegin();
  int32_t TransactionEnd();
  int32_t JournalSuspend();
  int32_t JournalResume();
  int32_t JournalRecording() const;
  // Undoes the last step (ToJournalDa::Undo); 0 without a journal.
  int32_t JournalUndo();
  ToJournalDa* JournalGet() const { return m_pJournal.get(); }
  DcText JournalFileNameGet() const;
  int32_t JournalTransactionGet() const;

  // Attached external drivers.
  int32_t DriverCountGet() const;
  ToInterfaceExDa* DriverGet(int32_t position) const;
  ToInterfaceExDa* DriverByNameGet(const DcText& name) const;
  // Loads a driver library under a name (codes of ToDriverTableDa).
  int32_t DriverAdd(const DcText& name, const DcText& path);
  int32_t DriverRemove(const DcText& name);
  int32_t DriverTypeListGet() const { return m_lDriverTypeList; }

  // Copies the model (not the instances) into a target made with new; on
  // failure the target is deleted and the code returned.
  int32_t ModelCopy(ToDataBaseDa* target);
  int32_t InstancesDeleteAll();

  // Files: STEP physical files (".stp") and EXPRESS schemas (".exp"); the
  // codes are those of stepfile.h. Every path is the caller's full path.
  int32_t StepFileRead(DcText path, int32_t logFlag, DcText logName);
  // Removes, from the entities of the root's schema, the inherited
  // attributes no ASAM ODS attribute map names; the number removed.
  int32_t AttributesPrune();
  // As StepFileRead, then instances named by digits take their "name".
  int32_t StepFileLoad(DcText path, int32_t logFlag, DcText logName);
  int32_t StepFileParse(DcText path, int32_t logFlag);
  // Reads an EXPRESS schema file into the model: 0, 62, or 65 (also for a
  // physical file, which would bring instances).
  int32_t ModelFileRead(DcText path, int32_t logFlag);
  // The ATF file operations on this root (atffile.h): the writer's and the
  // reader's codes unchanged.
  int32_t AtfFileWrite(DcText path, int32_t mode);
  int32_t AtfFileRead(DcText path, DcText logName, int32_t mode);
  int32_t StepStreamRead(FILE* stream, int32_t logFlag, DcText logName);
  int32_t StepFileWrite(DcText path, int32_t mode);
  int32_t StepStreamWrite(FILE* stream, int32_t word);
  int32_t SchemaFileWrite(DcText path, int32_t mode);
  int32_t ModelAndDataWrite(DcText base, int32_t mode);
  int32_t ModelAndDataRead(DcText base, int32_t logFlag, DcText logName);
  // Filter files (schema "FILTER11"): the filters of all entities.
  int32_t FiltersSave(const DcText& path);
  int32_t FiltersLoad(const DcText& path);
  // What the last read found wrong (code 0 after a good read).
  const ToStepDiagDa& ReadDiagnosticGet() const { return m_readDiagnostic; }
  void ReadDiagnosticSet(const ToStepDiagDa& diagnostic) { m_readDiagnostic = diagnostic; }

  // Converts count values between element types (value conversions).
  int32_t ValuesConvert(void* destination, int32_t destinationType, const void* source, int32_t sourceType,
                        int32_t count, DcText format, ToEntityDa* entity, int32_t attribute);

 private:
  struct NoCaseLess {
    bool operator()(const DcText& a, const DcText& b) const { return DcCompareNoCase(a, b) < 0; }
  };
  void IndexRemove(ToEntityDa* entity);
  void IndexInsert(ToEntityDa* entity);
  bool ValidList(int32_t list) const { return list >= 1 && list <= TypeListCountGet(); }

  int32_t m_lValid = 0;
  DcText m_strVersion;
  DcText m_strSchemaName;
  std::vector<std::unique_ptr<ToEntityDa>> m_entities;
  std::multimap<DcText, ToEntityDa*, NoCaseLess> m_indexNoCase;
  std::map<DcText, ToEntityDa*> m_indexExact;
  int32_t m_lCaseSensitive = 0;
  int32_t m_lFilterActive = 0;
  int32_t m_lTypeListCapacity = 0;
  std::vector<DcText> m_typeListTexts;
  // Where the blanks of each list text stand, so that a word is found
  // without a walk over the text.
  std::vector<std::vector<uint32_t>> m_typeListBlanks;
  std::vector<int32_t> m_typeListKinds;
  void TypeListBlanksFind(int32_t list);
  uint16_t m_wFlagMask = 0;
  std::unique_ptr<ToJournalDa> m_pJournal;
  int32_t m_lModified = 0;
  std::unique_ptr<ToDriverTableDa> m_pDrivers;
  int32_t m_lDriverTypeList = 0;
  ToSettingsDa m_settings;
  ToStepDiagDa m_readDiagnostic;
};
