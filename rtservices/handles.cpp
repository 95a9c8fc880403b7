// The handle manager: per class and type one table of fixed-size slots in
// an address range reserved once, so that records never move. Pages are
// committed as slots are first touched; slots are always taken lowest
// first, so the committed slots are a prefix of the table.
#include <cstring>
#include <set>

#include "osal.h"

namespace rts {

namespace {

// Stores fixed-size records in slots and names each by a handle of class, type and slot number
// plus one. The first hOpenHandle for a class and type reserves the table's range and fixes its
// slot size; later records must have the same length. A slot is an in-use word followed by the
// record, and pages are committed from the start of the range upwards. Lookups therefore test that
// a slot is committed before they read its word. fSeHandleInit must come first, and
// fSeHandleDeInit gives the ranges back.
constexpr uint32_t kClasses = 4;
constexpr uint32_t kTypes = 255;
constexpr uint64_t kTableBytes = 10485760;
constexpr uint64_t kPage = 4096;

struct Table {
  // Null until the first record is opened, which is how the other functions tell an unused table.
  char* base = nullptr;
  uint64_t slotSize = 0;
  int32_t capacity = 0;
  int32_t nextFree = 0;
  int32_t openCount = 0;
  uint64_t committedBytes = 0;  // page-rounded prefix of the range
  // Slots below the high-water mark whose in-use word is 0: the lowest of
  // them (or the mark) is what a search from slot 0 finds.
  std::set<int32_t> freeBelow;
  // One past the highest slot ever used. Slots from here on have never been handed out, so their
  // in-use word is still the zero of a fresh page.
  int32_t highWater = 0;
};

Table gTables[kClasses][kTypes];
bool gInitialised = false;

bool Committed(const Table& t, int32_t slot) {
  // The whole slot must fit, as it may cross a page: with 36-byte slots, slot 112 ends at 4068 but
  // slot 113 at 4104, which needs the second page.
  return (static_cast<uint64_t>(slot) + 1) * t.slotSize <= t.committedBytes;
}

// Commits the memory of a slot (and the slots before it).
bool Commit(Table& t, int32_t slot) {
  uint64_t end = (static_cast<uint64_t>(slot) + 1) * t.slotSize;
  if (end <= t.committedBytes) return true;
  // Rounds up to a full page, so an end of 4104 commits up to 8192.
  uint64_t to = (end + kPage - 1) & ~(kPage - 1);
  if (VirtualAlloc(t.base + t.committedBytes, to - t.committedBytes, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
    return false;
  }
  t.committedBytes = to;
  return true;
}

uint32_t* InUse(Table& t, int32_t slot) {
  // Reading the word of an uncommitted slot would fault, so callers check or commit the slot
  // first.
  return reinterpret_cast<uint32_t*>(t.base + static_cast<uint64_t>(slot) * t.slotSize);
}

Table* TableOf(uint32_t cls, uint32_t type) {
  if (cls >= kClasses || type >= kTypes) return nullptr;
  return &gTables[cls][type];
}

}  // namespace

int32_t fSeHandleInit() {
  if (gInitialised) return 1;
  for (auto& row : gTables) {
    for (auto& t : row) t = Table{};
  }
  gInitialised = true;
  return 1;
}

int32_t fSeHandleDeInit() {
  if (!gInitialised) return 1;
  for (auto& row : gTables) {
    for (auto& t : row) {
      if (t.base == nullptr) continue;
      // Decommitting takes the length of the range, releasing takes 0. Only table memory is given
      // back: what a record points to, such as a pool block, must be freed before.
      if (!VirtualFree(t.base, static_cast<SIZE_T>(t.capacity) * t.slotSize, MEM_DECOMMIT) ||
          !VirtualFree(t.base, 0, MEM_RELEASE)) {
        OsalSetError("fSeHandleDeInit", 59);
        return 0;
      }
      t = Table{};
    }
  }
  gInitialised = false;
  return 1;
}

uint64_t hValueToHandle(uint32_t cls, uint32_t type, uint32_t value) {
  // Value 0 is kept free to mean failure. Class 1, type 4 and value 1 give 0x01040001.
  if (cls == 0 || type == 0 || value == 0 || cls > 255 || type > 255 || value >= 65535) {
    OsalSetError("hValueToHandle", 20008);
    return 0;
  }
  return static_cast<uint64_t>(cls) << 24 | static_cast<uint64_t>(type) << 16 | value;
}

uint32_t ulHandleToValue(uint64_t handle, uint32_t expectedClass, uint32_t* classOut, uint32_t expectedType,
                         uint32_t* typeOut) {
  if (handle == 0) {
    OsalSetError("ulHandleToValue", 20011);
    return 0;
  }
  // Handles use the low 32 bits only: one with upper bits names no record
  // (and must not be taken for the one its low bits name).
  if ((handle >> 32) != 0) {
    OsalSetError("ulHandleToValue", 20009);
    return 0;
  }
  uint32_t cls = static_cast<uint32_t>(handle >> 24) & 0xFF;
  uint32_t type = static_cast<uint32_t>(handle >> 16) & 0xFF;
  // An expected class or type of 0 accepts any, which fCloseHandle uses to learn both from the
  // handle.
  if (expectedClass != 0 && cls != expectedClass) {
    OsalSetError("ulHandleToValue", 20009);
    return 0;
  }
  if (expectedType != 0 && type != expectedType) {
    OsalSetError("ulHandleToValue", 20010);
    return 0;
  }
  if (classOut) *classOut = cls;
  if (typeOut) *typeOut = type;
  // Low bits of 0 give 0 as well, so callers treat that as a failure although no error is set
  // here.
  return static_cast<uint32_t>(handle & 0xFFFF);
}

uint64_t hOpenHandle(uint32_t cls, uint32_t type, const void* record, uint32_t length) {
  if (!gInitialised) {
    OsalSetError("hOpenHandle", 20000);
    return 0;
  }
  Table* t = TableOf(cls, type);
  if (t == nullptr || cls == 0 || type == 0) {
    OsalSetError("hOpenHandle", 20008);
    return 0;
  }
  if (t->base == nullptr) {
    uint64_t slotSize = static_cast<uint64_t>(length) + 4;
    // 36-byte slots would allow 291271 in the range, but the slot number has only 16 bits in a
    // handle, hence the cap of 65535.
    uint64_t capacity = kTableBytes / slotSize < 65535 ? kTableBytes / slotSize : 65535;
    void* base = VirtualAlloc(nullptr, static_cast<SIZE_T>(capacity * slotSize), MEM_RESERVE, PAGE_READWRITE);
    if (base == nullptr) {
      OsalSetError("hOpenHandle", 58);
      return 0;
    }
    *t = Table{};
    t->base = static_cast<char*>(base);
    t->slotSize = slotSize;
    t->capacity = static_cast<int32_t>(capacity);
  } else if (static_cast<uint64_t>(length) + 4 != t->slotSize) {
    OsalSetError("hOpenHandle", 20001);
    return 0;
  }
  // The last slot is never handed out, so a full table still has a slot for the search to stop at,
  // and values stay below 65535 as in hValueToHandle.
  if (t->nextFree >= t->capacity - 1) {
    OsalSetError("hOpenHandle", 20002);
    return 0;
  }
  int32_t slot = t->nextFree;
  if (!Commit(*t, slot)) {
    OsalSetError("hOpenHandle", 20003);
    return 0;
  }
  std::memcpy(t->base + static_cast<uint64_t>(slot) * t->slotSize + 4, record, length);
  *InUse(*t, slot) = 1;
  uint64_t handle = static_cast<uint64_t>(cls) << 24 | static_cast<uint64_t>(type) << 16 | (slot + 1);
  t->freeBelow.erase(slot);
  if (slot >= t->highWater) t->highWater = slot + 1;
  // Example: with slots 0 to 4 open, closing 1 and then 3 makes 3 next. Opening takes 3, then 1
  // from the set, then 5, the high-water mark.
  int32_t next = t->freeBelow.empty() ? t->highWater : *t->freeBelow.begin();
  if (next < t->capacity && !Commit(*t, next)) {  // the search touches the slot it stops at
    OsalSetError("hOpenHandle", 20003);
    return 0;
  }
  t->nextFree = next;
  ++t->openCount;
  return handle;
}

int32_t fCloseHandle(uint64_t handle) {
  if (!gInitialised) {
    OsalSetError("fCloseHandle", 20000);
    return 0;
  }
  uint32_t cls = 0, type = 0;
  uint32_t value = ulHandleToValue(handle, 0, &cls, 0, &type);
  if (value == 0) return 0;
  Table* t = TableOf(cls, type);
  int32_t slot = static_cast<int32_t>(value) - 1;
  if (t == nullptr || t->base == nullptr || slot >= t->capacity || !Committed(*t, slot)) {
    OsalSetError("fCloseHandle", 20005);
    return 0;
  }
  if (*InUse(*t, slot) == 0) {
    OsalSetError("fCloseHandle", 20004);
    return 0;
  }
  *InUse(*t, slot) = 0;
  t->freeBelow.insert(slot);
  // The slot just closed is the next one handed out, so an old handle soon names a new record:
  // handles carry no generation to tell them apart.
  t->nextFree = slot;
  --t->openCount;
  return 1;
}

void* pGetHandleData(uint32_t cls, uint32_t type, uint64_t handle) {
  if (!gInitialised) {
    OsalSetError("pGetHandleData", 20000);
    return nullptr;
  }
  uint32_t value = ulHandleToValue(handle, cls, nullptr, type, nullptr);
  if (value == 0) return nullptr;
  Table* t = TableOf(cls, type);
  int32_t slot = static_cast<int32_t>(value) - 1;
  if (t == nullptr || t->base == nullptr || slot >= t->capacity || !Committed(*t, slot)) {
    OsalSetError("pGetHandleData", 20005);
    return nullptr;
  }
  if (*InUse(*t, slot) == 0) {
    OsalSetError("pGetHandleData", 20004);
    return nullptr;
  }
  // The pointer stays valid while the handle is open, because tables never move; after closing,
  // the slot may hold another record.
  return t->base + static_cast<uint64_t>(slot) * t->slotSize + 4;
}

int32_t fHandleAction(uint32_t cls, uint32_t type, THandleRoutine handleRoutine, TRecordRoutine recordRoutine) {
  if (!gInitialised) {
    OsalSetError("fHandleAction", 20000);
    return 0;
  }
  Table* t = TableOf(cls, type);
  if (t == nullptr || t->base == nullptr) return 1;
  for (int32_t i = 0; i < t->capacity; ++i) {
    // Committed slots form a prefix, so the first uncommitted one ends the walk.
    if (!Committed(*t, i)) return 1;
    if (*InUse(*t, i) == 0) continue;
    uint64_t handle = static_cast<uint64_t>(cls) << 24 | static_cast<uint64_t>(type) << 16 | (i + 1);
    void* record = t->base + static_cast<uint64_t>(i) * t->slotSize + 4;
    // The handle routine may close the handle. With both routines given, the second then still
    // gets the slot's memory, which closing leaves in place.
    if (handleRoutine && handleRoutine(handle) == 0) {
      OsalSetError("fHandleAction", 20006);
      return 0;
    }
    if (recordRoutine && recordRoutine(record) == 0) {
      OsalSetError("fHandleAction", 20007);
      return 0;
    }
  }
  return 1;
}

}  // namespace rts
