// The root: settings, entity registry, type lists, flags, modified state,
// journal and driver forwards, model copy and deletion of all instances.
#include "datacache/database.h"

#include <windows.h>

#include <algorithm>

#include "datacache/drivertable.h"
#include "datacache/entity.h"
#include "datacache/inst.h"
#include "datacache/journal.h"

int32_t bulkDeletion = 0;

// The defaults must be loaded first: the version text and the driver limit are both taken from
// m_settings. The driver table is handed the address of the limit, not its value.
ToDataBaseDa::ToDataBaseDa() {
  OptionSet(0, 0, 0.0, DcText());
  m_lValid = 1;
  m_strVersion = m_settings.strDefaultVersion;
  m_pDrivers = std::make_unique<ToDriverTableDa>(&m_settings.lMaxDrivers);
}

// Entities are destroyed first, inside the bulk deletion scope, while the type lists, journal and
// driver table still exist. The indexes hold only raw pointers, so clearing them afterwards frees
// no entity.
ToDataBaseDa::~ToDataBaseDa() {
  {
    ToBulkDeletionDa bulk;
    for (auto& entity : m_entities) entity.reset();
  }
  m_indexNoCase.clear();
  m_indexExact.clear();
  m_entities.clear();
  m_typeListTexts.clear();
  m_typeListKinds.clear();
  m_lValid = 0;
  m_pJournal.reset();
  m_pDrivers.reset();
}

// The number picks the setting, and with it which one of i, r and t is used; the others are
// ignored. Numbers without a setting are accepted and do nothing. A changed marker alters only the
// setting: values already stored under the old marker are not rewritten here.
int32_t ToDataBaseDa::OptionSet(int32_t number, int32_t i, double r, DcText t) {
  ToSettingsDa& s = m_settings;
  switch (number) {
    case 0:
      // Starting from a fresh struct also resets what is not listed below, such as the formats per
      // type.
      s = ToSettingsDa();
      s.strDefaultVersion = u"3.0";
      s.lMaxDrivers = 20;
      s.lSetting3 = 100;
      s.lListGrowth = 20;
      s.lInstancePageSize = 200;
      s.lSetting6 = 100;
      s.lSetting7 = 100000;
      s.lSetting8 = 1000;
      s.strReadLogName = u"read.log";
      s.bNoValueByte = 0;
      s.nNoValueShort = -32767;
      s.lNoValueLong = -1234567890;
      s.llNoValueInt64 = -1234567890;
      s.fNoValueFloat = 1.111111e30f;
      s.dNoValueDouble = 1.1111111e300;
      s.tNoValueTime = DataCache::ToTimeDa(0.0);
      s.strNoValueText = u";;;;;";
      s.pNoValueRef = 0;
      s.strNumberFormat = u"md.dddddddddesdd";
      s.lEagerChannels = 0;
      s.lSetting31 = 1;
      s.lShortNames = 1;
      break;
    case 1: s.strDefaultVersion = std::move(t); break;
    case 2: s.lMaxDrivers = i; break;
    case 3: s.lSetting3 = i; break;
    // A growth step below 1 or a page below 2 slots would break the lists
    // and pages they shape; such values are refused.
    case 4:
      // TypeListAdd adds this step to its capacity, so at least 1 is needed for the capacity to
      // grow.
      if (i < 1) return kDcRange;
      s.lListGrowth = i;
      break;
    case 5:
      if (i < 2) return kDcRange;
      s.lInstancePageSize = i;
      break;
    case 6: s.lSetting6 = i; break;
    case 7: s.lSetting7 = i; break;
    case 8: s.lSetting8 = i; break;
    case 10: s.strReadLogName = std::move(t); break;
    case 11: s.bNoValueByte = static_cast<uint8_t>(i & 0xFF); break;
    // Only the low 16 bits count, read as signed: 65535 becomes -1 and 40000 becomes -25536.
    case 12: s.nNoValueShort = static_cast<int16_t>(static_cast<uint16_t>(i & 0xFFFF)); break;
    case 13: s.lNoValueLong = i; break;
    case 14: s.llNoValueInt64 = i; break;
    case 15: s.fNoValueFloat = static_cast<float>(r); break;
    case 16: s.dNoValueDouble = r; break;
    case 17: s.tNoValueTime = DataCache::ToTimeDa(r); break;
    case 18: s.strNoValueText = std::move(t); break;
    case 19: s.pNoValueRef = i; break;
    case 20: s.strNumberFormat = std::move(t); break;
    case 30: s.lEagerChannels = i; break;
    case 31: s.lSetting31 = i; break;
    case 32: s.lShortNames = i; break;
    default:
      // Options 21 to 28 are the formats of types 1 to 8, so option 21 fills index 0 and option 28
      // index 7.
      if (number >= 21 && number <= 28) s.strTypeFormat[number - 21] = std::move(t);
      break;
  }
  return kDcOk;
}

// Types outside 1 to 8 are ignored. Setting an empty format brings back the general one, because
// NumberFormatGet treats empty as not set.
void ToDataBaseDa::NumberFormatSet(int32_t type, const DcText& format) {
  if (type >= 1 && type <= 8) m_settings.strTypeFormat[type - 1] = format;
}

DcText ToDataBaseDa::NumberFormatGet(int32_t type) const {
  if (type >= 1 && type <= 8 && !m_settings.strTypeFormat[type - 1].empty()) return m_settings.strTypeFormat[type - 1];
  return m_settings.strNumberFormat;
}

// Positions count from 1, and anything outside the list gives null. The database keeps ownership
// of the entity. A position holds only until the next EntityDelete or EntitiesSort.
ToEntityDa* ToDataBaseDa::EntityByIndexGet(int32_t position) const {
  return position >= 1 && position <= EntityCountGet() ? m_entities[static_cast<size_t>(position - 1)].get() : nullptr;
}

// Compares addresses only and never reads through the argument, so null or an entity of another
// database gives 0. Other methods use that 0 as their membership test.
int32_t ToDataBaseDa::EntityIndexGet(const ToEntityDa* entity) const {
  for (size_t i = 0; i < m_entities.size(); ++i) {
    if (m_entities[i].get() == entity) return static_cast<int32_t>(i + 1);
  }
  return 0;
}

// Ids are not checked for duplicates on creation; the first match in list order wins, so sorting
// can change which entity is found.
ToEntityDa* ToDataBaseDa::EntityByIdGet(int32_t id) const {
  for (const auto& e : m_entities) {
    if (e->IdGet() == id) return e.get();
  }
  return nullptr;
}

// The case setting picks the index at the time of the call, so both indexes are kept up to date
// whichever one is in use.
ToEntityDa* ToDataBaseDa::EntityGet(const DcText& name) const {
  if (m_lCaseSensitive != 0) {
    auto it = m_indexExact.find(name);
    return it == m_indexExact.end() ? nullptr : it->second;
  }
  // lower_bound lands on the first of several equal names, or on the next greater name if there is
  // none, hence the second comparison. With both "Wall" and "WALL" present, a lookup that ignores
  // case gives the one entered first.
  auto it = m_indexNoCase.lower_bound(name);
  return it != m_indexNoCase.end() && DcEqualNoCase(it->first, name) ? it->second : nullptr;
}

bool ToDataBaseDa::EntityExists(const DcText& name) const { return EntityGet(name) != nullptr; }

// The keys are copies of the name, so a later change of name leaves them stale until EntityRenamed
// is called.
void ToDataBaseDa::IndexInsert(ToEntityDa* entity) {
  DcText name = entity->NameGet();
  m_indexNoCase.emplace(name, entity);  // after the equal ones
  m_indexExact.emplace(name, entity);   // not entered twice
}

// Searches by pointer rather than by name, because after a rename the entries still stand under
// the old name.
void ToDataBaseDa::IndexRemove(ToEntityDa* entity) {
  std::erase_if(m_indexNoCase, [&](const auto& kv) { return kv.second == entity; });
  std::erase_if(m_indexExact, [&](const auto& kv) { return kv.second == entity; });
}

ToEntityDa* ToDataBaseDa::EntityCreate(const DcText& name, int32_t id) {
  // A second entity of exactly the same name could not be found by the
  // exact index, so it is not made.
  if (m_indexExact.count(name) != 0) return nullptr;
  auto entity = std::make_unique<ToEntityDa>(name, this);
  entity->IdSet(id);
  ToEntityDa* raw = entity.get();
  // Room is made before the indexes are filled, so push_back need not allocate; a failed
  // allocation there would leave the indexes pointing at a destroyed entity.
  m_entities.reserve(m_entities.size() + 1);
  IndexInsert(raw);
  m_entities.push_back(std::move(entity));
  return raw;
}

// The parent must belong to this database. The subtype link is set on both sides, then the
// parent's attributes are inherited up to their present count.
ToEntityDa* ToDataBaseDa::EntityCreateDerived(const DcText& name, ToEntityDa* parent, int32_t id) {
  if (parent == nullptr || EntityIndexGet(parent) == 0) return nullptr;
  ToEntityDa* entity = EntityCreate(name, id);
  if (entity == nullptr) return nullptr;
  parent->SubtypeAdd(entity);
  entity->SupertypeAdd(parent);
  entity->AttributesInherit(parent, parent->AttributeCount());
  return entity;
}

// Refuses while the entity still has instance slots or another entity names it as a target. All
// checks come before the first change, so a refusal leaves everything as it was.
int32_t ToDataBaseDa::EntityDelete(ToEntityDa* entity) {
  int32_t position = EntityIndexGet(entity);
  if (m_entities.empty() || position == 0) return kDcNoEntity;
  if (entity->InstanceSlotsGet() > 0) return kDcInUse;
  // An attribute that names it as its target would come to admit every
  // entity once the name were gone.
  for (const auto& other : m_entities) {
    if (other.get() != entity && other->NamesTarget(entity)) return kDcInUse;
  }
  // Index entries and type links have to go while the entity is still alive, since the erase below
  // destroys it. Callers must drop their pointer after success, and positions behind it move down
  // by one.
  IndexRemove(entity);
  for (const auto& other : m_entities) other->TypeLinksRemove(entity);
  m_entities.erase(m_entities.begin() + (position - 1));
  // With the last entity gone the type lists are dropped too. List numbers handed out earlier
  // become invalid, and counting starts again at 1.
  if (m_entities.empty()) {
    m_typeListTexts.clear();
    m_typeListBlanks.clear();
    m_typeListKinds.clear();
    m_lTypeListCapacity = 0;
    m_lDriverTypeList = 0;
  }
  return kDcOk;
}

int32_t ToDataBaseDa::EntityDeleteByName(const DcText& name) {
  ToEntityDa* entity = EntityGet(name);
  return entity == nullptr ? kDcNoEntity : EntityDelete(entity);
}

// To be called after the name has changed, since the new key is read from the entity. Entities not
// in this database are ignored. The entry moves behind others of equal name.
void ToDataBaseDa::EntityRenamed(ToEntityDa* entity) {
  if (EntityIndexGet(entity) == 0) return;
  IndexRemove(entity);
  IndexInsert(entity);
}

// Mode 0 orders by name under the current case setting, mode 1 by id; other modes leave the order
// alone and also return 0. The name indexes need no update because they hold pointers, not
// positions.
int32_t ToDataBaseDa::EntitiesSort(int32_t mode) {
  if (m_entities.size() < 2 || (mode != 0 && mode != 1)) return 0;
  auto less = [&](const ToEntityDa* a, const ToEntityDa* b) {
    if (mode == 1) return a->IdGet() < b->IdGet();
    DcText x = a->NameGet(), y = b->NameGet();
    if (m_lCaseSensitive == 0) {
      x = DcLower(x);
      y = DcLower(y);
    }
    return x < y;
  };
  // Selection sort by swapping, so entities with equal keys may change their relative order: ids
  // 2a, 2b, 1 end as 1, 2b, 2a.
  for (size_t p = 0; p + 1 < m_entities.size(); ++p) {
    size_t best = p;
    for (size_t q = p + 1; q < m_entities.size(); ++q) {
      if (less(m_entities[q].get(), m_entities[best].get())) best = q;
    }
    std::swap(m_entities[p], m_entities[best]);
  }
  return 0;
}

// A type list is spread over three vectors that must stay equally long: text, positions of its
// blanks, and kind. The result is the number of the new list, counted from 1.
int32_t ToDataBaseDa::TypeListAdd(int32_t kind) {
  if (TypeListCountGet() >= m_lTypeListCapacity) {
    // Capacity grows in fixed steps: with a growth of 20, the first list reserves 20 places and
    // the 21st reserves 40.
    size_t capacity = static_cast<size_t>(m_lTypeListCapacity) + static_cast<size_t>(m_settings.lListGrowth);
    m_typeListTexts.reserve(capacity);
    m_typeListBlanks.reserve(capacity);
    m_typeListKinds.reserve(capacity);
    m_lTypeListCapacity = static_cast<int32_t>(capacity);
  }
  // A new text is a single blank, recorded at position 0. That leading blank is what makes the
  // first added word number 1.
  m_typeListTexts.push_back(u" ");
  m_typeListBlanks.push_back({0});
  m_typeListKinds.push_back(kind);
  return TypeListCountGet();
}

// Returns the list number it was given, even if no such list exists and nothing was set.
int32_t ToDataBaseDa::TypeListKindSet(int32_t list, int32_t kind) {
  if (ValidList(list)) m_typeListKinds[static_cast<size_t>(list - 1)] = kind;
  return list;
}

int32_t ToDataBaseDa::TypeListKindGet(int32_t list) const {
  return ValidList(list) ? m_typeListKinds[static_cast<size_t>(list - 1)] : 0;
}

// Rebuilds the blank positions in ascending order. The caller must have checked the list number.
// Whatever changes a text other than by appending has to call this, since word lookups trust these
// positions.
void ToDataBaseDa::TypeListBlanksFind(int32_t list) {
  const DcText& text = m_typeListTexts[static_cast<size_t>(list - 1)];
  std::vector<uint32_t>& blanks = m_typeListBlanks[static_cast<size_t>(list - 1)];
  blanks.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u' ') blanks.push_back(static_cast<uint32_t>(i));
  }
}

// Returns the number of blanks before the addition, which is the number of the new word. Adding
// "AB" to " " gives " AB " with blanks at 0 and 3 and returns 1; adding "C" then gives " AB C "
// and returns 2.
int32_t ToDataBaseDa::TypeListWordAdd(int32_t list, DcText word) {
  if (!ValidList(list)) return 0;
  DcText& text = m_typeListTexts[static_cast<size_t>(list - 1)];
  std::vector<uint32_t>& blanks = m_typeListBlanks[static_cast<size_t>(list - 1)];
  const int32_t spaces = static_cast<int32_t>(blanks.size());
  text += word;
  text += u' ';
  // A word that itself contains blanks counts as several words, so the whole text is scanned
  // again; otherwise the one new blank is simply appended.
  if (word.find(u' ') != DcText::npos) TypeListBlanksFind(list);
  else blanks.push_back(static_cast<uint32_t>(text.size() - 1));
  return spaces;
}

// Word w (from 1) of a list text is the text after its w-th blank up to
// the next one.
int32_t ToDataBaseDa::TypeListWordDelete(int32_t list, int32_t word) {
  // Returns the number of words left, unchanged if the word does not exist, and 0 for an unknown
  // list.
  if (!ValidList(list)) return 0;
  DcText& text = m_typeListTexts[static_cast<size_t>(list - 1)];
  const std::vector<uint32_t>& blanks = m_typeListBlanks[static_cast<size_t>(list - 1)];
  int32_t before = 0;
  TypeListWordCount(list, &before);
  // A word needs a blank on both sides, so its number must be below the number of blanks.
  if (word < 1 || static_cast<size_t>(word) >= blanks.size()) return before;
  const size_t b = blanks[static_cast<size_t>(word - 1)] + 1, e = blanks[static_cast<size_t>(word)];
  // Removes the word with the blank before it and keeps the one after it as separator. For word 1
  // of " AB C ", b is 1 and e is 3; three characters go from position 0, leaving " C ".
  text.erase(b - 1, e - b + 1);
  TypeListBlanksFind(list);
  return before - 1;
}

// Word 2 of " AB C ", with blanks at 0, 3 and 5, starts at 4 and ends before 5, which gives "C".
// An unknown list or word gives an empty text.
DcText ToDataBaseDa::TypeListWordGet(int32_t list, int32_t word) const {
  if (!ValidList(list)) return DcText();
  const std::vector<uint32_t>& blanks = m_typeListBlanks[static_cast<size_t>(list - 1)];
  if (word < 1 || static_cast<size_t>(word) >= blanks.size()) return DcText();
  const size_t b = blanks[static_cast<size_t>(word - 1)] + 1, e = blanks[static_cast<size_t>(word)];
  return m_typeListTexts[static_cast<size_t>(list - 1)].substr(b, e - b);
}

// The word count goes out through the pointer, which may be null; the return value is the number
// of lists. For an unknown list the count is 0.
int32_t ToDataBaseDa::TypeListWordCount(int32_t list, int32_t* count) const {
  int32_t n = 0;
  if (ValidList(list)) {
    const DcText& text = m_typeListTexts[static_cast<size_t>(list - 1)];
    const size_t blanks = m_typeListBlanks[static_cast<size_t>(list - 1)].size();
    // Each word is closed by a blank and a leading blank closes none: " AB C " has three blanks
    // and two words, a new list " " has one blank and no words.
    if (!text.empty()) n = static_cast<int32_t>(blanks) - (text[0] == u' ' ? 1 : 0);
  }
  if (count) *count = n;
  return TypeListCountGet();
}

DcText ToDataBaseDa::TypeListTextGet(int32_t list) const {
  return ValidList(list) ? m_typeListTexts[static_cast<size_t>(list - 1)] : DcText();
}

void ToDataBaseDa::TypeListTextSet(int32_t list, const DcText& text) {
  if (!ValidList(list)) return;
  m_typeListTexts[static_cast<size_t>(list - 1)] = text;
  // The stored blank positions still belong to the old text and must be found again.
  TypeListBlanksFind(list);
}

// Changes only the database's own mask; flags on instances are untouched.
int32_t ToDataBaseDa::FlagSet(int32_t flag) {
  m_wFlagMask = static_cast<uint16_t>(m_wFlagMask | DcFlagBit(flag));
  return 0;
}

int32_t ToDataBaseDa::FlagClear(int32_t flag) {
  m_wFlagMask = static_cast<uint16_t>(m_wFlagMask & ~DcFlagBit(flag));
  return 0;
}

int32_t ToDataBaseDa::FlagGet(int32_t flag) const { return (m_wFlagMask & DcFlagBit(flag)) != 0 ? 1 : 0; }

// Goes through every attribute of the instances of all entities, then clears the bit in the
// database's own mask and returns that result.
int32_t ToDataBaseDa::FlagClearAll(int32_t flag) {
  for (const auto& entity : m_entities) {
    for (int32_t n = 1; n <= entity->InstanceSlotsGet(); ++n) {
      ToInstDa* instance = entity->InstanceGet(n);
      // In-memory accessors keep flags for the attribute as a whole only.
      for (int32_t attr = 1; attr <= instance->AttributeCountGet(); ++attr) instance->ResetFlag(attr, 0, flag);
    }
  }
  return FlagClear(flag);
}

// With entities present their state decides: the stored value is overwritten by each one asked,
// and the search stops at the first that is modified. Only a database without entities answers
// from the stored value.
int32_t ToDataBaseDa::ModifiedGet() {
  if (m_entities.empty()) return m_lModified;
  for (const auto& entity : m_entities) {
    m_lModified = entity->ModifiedGet();
    if (m_lModified != 0) return m_lModified;
  }
  return 0;
}

void ToDataBaseDa::ModifiedSetAll() {
  for (const auto& entity : m_entities) entity->ModifiedSet();
  // Stored as well, so that a database without entities also reports itself as modified.
  m_lModified = 1;
}

void ToDataBaseDa::ModifiedClearAll() {
  for (const auto& entity : m_entities) entity->ModifiedReset();
  m_lModified = 0;
}

// Returns 1 if a journal was opened. If one is already open it stays in use, the new file name is
// ignored and the result is 0.
int32_t ToDataBaseDa::JournalOpen(const DcText& fileName) {
  if (m_pJournal) return 0;
  m_pJournal = std::make_unique<ToJournalDa>(this, fileName);
  return 1;
}

// A journal in file mode closes its file; the caller decides whether the
// file goes too.
void ToDataBaseDa::JournalClose(int32_t deleteFile) {
  if (!m_pJournal) return;
  // The name has to be fetched before the journal object goes, and the journal must have closed
  // its file before Windows is asked to delete it.
  std::string name = DcNarrow(m_pJournal->FileNameGet());
  m_pJournal.reset();
  if (deleteFile != 0 && !name.empty()) DeleteFileA(name.c_str());
}

// The journal calls from here on may be made without an open journal; they then do nothing and
// return 0 or an empty text.
int32_t ToDataBaseDa::TransactionBegin() { return m_pJournal ? m_pJournal->StepBegin() : 0; }
int32_t ToDataBaseDa::TransactionEnd() { return m_pJournal ? m_pJournal->StepEnd() : 0; }
int32_t ToDataBaseDa::JournalSuspend() { return m_pJournal ? m_pJournal->RecordingSuspend(1) : 0; }
int32_t ToDataBaseDa::JournalResume() { return m_pJournal ? m_pJournal->RecordingSuspend(0) : 0; }
int32_t ToDataBaseDa::JournalUndo() { return m_pJournal ? m_pJournal->Undo() : 0; }
int32_t ToDataBaseDa::JournalRecording() const { return m_pJournal && m_pJournal->Recording() ? 1 : 0; }
DcText ToDataBaseDa::JournalFileNameGet() const { return m_pJournal ? m_pJournal->FileNameGet() : DcText(); }
int32_t ToDataBaseDa::JournalTransactionGet() const { return m_pJournal ? m_pJournal->StepNumberGet() : 0; }

int32_t ToDataBaseDa::DriverCountGet() const { return m_pDrivers ? m_pDrivers->DriverCountGet() : 0; }
ToInterfaceExDa* ToDataBaseDa::DriverGet(int32_t position) const {
  return m_pDrivers ? m_pDrivers->DriverGet(position) : nullptr;
}
// Driver names follow the same case setting as entity names, here and when drivers are added or
// removed.
ToInterfaceExDa* ToDataBaseDa::DriverByNameGet(const DcText& name) const {
  return m_pDrivers ? m_pDrivers->DriverFind(name, m_lCaseSensitive) : nullptr;
}
int32_t ToDataBaseDa::DriverAdd(const DcText& name, const DcText& path) {
  return m_pDrivers ? m_pDrivers->DriverAdd(this, name, path, m_lCaseSensitive) : 102;
}
int32_t ToDataBaseDa::DriverRemove(const DcText& name) {
  return m_pDrivers ? m_pDrivers->DriverRemove(name, m_lCaseSensitive) : kDcNoInterface;
}

// On a failed entity copy the target is deleted, so it must have been created with new and the
// caller must not use it after such an error. On success it stays with the caller. The settings
// are not copied here.
int32_t ToDataBaseDa::ModelCopy(ToDataBaseDa* target) {
  if (target == nullptr) return kDcNoTarget;
  target->m_wFlagMask = m_wFlagMask;
  target->m_strSchemaName = m_strSchemaName;
  // Set before the entities are copied, so that name lookups in the target already follow the
  // source's case rule.
  target->m_lCaseSensitive = m_lCaseSensitive;
  target->m_lFilterActive = m_lFilterActive;
  for (const auto& entity : m_entities) {
    int32_t rc = kDcOk;
    entity->CopyTo(target, &rc);
    // The code kDcListed does not count as a failure, and copying goes on.
    if (rc != kDcOk && rc != kDcListed) {
      delete target;
      return rc;
    }
  }
  for (int32_t n = 1; n <= TypeListCountGet(); ++n) {
    // Lists are appended behind those the target already has. List numbers therefore stay the same
    // only if it had none; with two present, list 1 becomes list 3.
    int32_t m = target->TypeListAdd(TypeListKindGet(n));
    if (m != 0) target->TypeListTextSet(m, TypeListTextGet(n));
  }
  return kDcOk;
}

// Stops at the first entity that fails and returns its code; entities handled before it have
// already lost their instances. The bulk deletion scope lasts until the return.
int32_t ToDataBaseDa::InstancesDeleteAll() {
  ToBulkDeletionDa bulk;
  for (const auto& entity : m_entities) {
    if (int32_t rc = entity->InstancesDelete(3); rc != kDcOk) return rc;
  }
  return kDcOk;
}
