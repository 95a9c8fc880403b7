// The writer of STEP physical files and the texts it shares with the
// schema writer.
#include <windows.h>

#include <winplat/numtext.h>

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "datacache/charef.h"
#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/inst.h"
#include "datacache/stepfile.h"
#include "stepread_internal.h"
#include "stepwrite_internal.h"

// Stands in as the schema name when the database has none.
const char16_t kStepDefaultSchema[] = u"DATACACHE";

namespace {

// One row for each attribute; list tells an attribute with several texts from one with a single
// text.
struct ToHeaderAttrDa {
  const char* entity;
  const char* name;
  bool list;
};

// The header entities' attributes, all texts, in record order.
const ToHeaderAttrDa kHeaderAttributes[] = {
    {"file_description", "description", true}, {"file_description", "implementation_level", false},
    {"file_name", "name", false},               {"file_name", "time_stamp", false},
    {"file_name", "author", true},              {"file_name", "organization", true},
    {"file_name", "preprocessor_version", false}, {"file_name", "originating_system", false},
    {"file_name", "authorisation", false},      {"file_schema", "schema_identifiers", true},
};

const char* const kOrganisation[2] = {"Vorlan", "Data Cache"};

// Positions count from 1; a text outside a list goes to position 1.
bool SetText(ToInstDa* instance, const char* attribute, int32_t position, const std::string& text) {
  DcText value = DcWiden(text);
  return instance->SetVal(attribute, value, position, 1) == kDcOk;
}

// Returns the instance in the entity's last slot if there is one, with its values untouched, so
// header data already in the database is kept. Only a newly made instance gets the default texts.
ToInstDa* HeaderInstance(ToDataBaseDa* db, const char* entityName, const DcText& schema, const DcText& stamp) {
  DcText name = DcWiden(entityName);
  ToEntityDa* entity = db->EntityGet(name);
  if (entity == nullptr) {
    entity = StepHeaderEntityMake(db, name);
    // StepHeaderEntityMake has put the earlier name back, so the database's schema name is set
    // here to the one being written, also when it was empty before.
    db->SchemaNameSet(schema);
    if (entity == nullptr) return nullptr;
  }
  int32_t count = entity->InstanceSlotsGet();
  if (count > 0) return entity->InstanceGet(count);
  int32_t error = 0;
  ToInstDa* h = entity->CreateInstance(u"h", &error);
  if (h == nullptr) return nullptr;
  std::string e = entityName;
  bool ok = true;
  // The names are compared as written here, so callers pass them in lower case. The last branch
  // serves file_schema.
  if (e == "file_description") {
    ok = SetText(h, "description", 1, "STEP Export") && SetText(h, "implementation_level", 1, "2;1");
  } else if (e == "file_name") {
    ok = SetText(h, "name", 1, "STEP Physical File") && h->SetVal("time_stamp", stamp, 1, 1) == kDcOk &&
         SetText(h, "author", 1, " ") && SetText(h, "organization", 1, kOrganisation[0]) &&
         SetText(h, "organization", 2, kOrganisation[1]) && SetText(h, "preprocessor_version", 1, "2.5") &&
         SetText(h, "originating_system", 1, "DataCache") && SetText(h, "authorisation", 1, " ");
  } else {
    ok = h->SetVal("schema_identifiers", schema, 1, 1) == kDcOk;
  }
  return ok ? h : nullptr;
}

}  // namespace

// Index 0 is Sunday, as StepDayOfWeek returns it.
const char* const kStepDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kStepMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// January and February count with the year before, which puts the leap day at the end of the
// counted year. For 1 March 2024 the sum is 2024 + 506 - 20 + 5 + 2 + 1 = 2518, and 2518 % 7 = 5,
// a Friday.
int StepDayOfWeek(int y, int m, int d) {
  static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + t[(m - 1) % 12] + d) % 7;
}

// The entity is created while the database's schema name is header_schema, and the old name
// returns before the result is tested, so it is restored on failure too. Attributes follow in
// table order; a name outside the table gives an entity without any.
ToEntityDa* StepHeaderEntityMake(ToDataBaseDa* db, const DcText& name) {
  DcText keep = db->SchemaNameGet();
  db->SchemaNameSet(u"header_schema");
  ToEntityDa* entity = db->EntityCreate(name, 0);
  db->SchemaNameSet(keep);
  if (entity == nullptr) return nullptr;
  std::string lower = DcLower8(DcNarrow(name));
  for (const ToHeaderAttrDa& a : kHeaderAttributes) {
    if (lower != a.entity) continue;
    if (entity->AttributeCreate(DcWiden(a.name), eTcText, a.list ? 1 : 0, 1, a.list ? 0 : 1) != kDcOk) {
      return nullptr;
    }
  }
  return entity;
}

// All three results are cleared first, so after a failure the ones not reached are null. Entities
// and instances that are absent get created, which means that writing a file can change the
// database.
int32_t StepHeaderInstancesGet(ToDataBaseDa* db, const DcText& schemaName, ToInstDa** description,
                               ToInstDa** fileName, ToInstDa** fileSchema) {
  DcText stamp = StepTimeStampText();
  *description = *fileName = *fileSchema = nullptr;
  if ((*description = HeaderInstance(db, "file_description", schemaName, stamp)) == nullptr) return kDcStepHeader;
  if ((*fileName = HeaderInstance(db, "file_name", schemaName, stamp)) == nullptr) return kDcStepHeader;
  if ((*fileSchema = HeaderInstance(db, "file_schema", schemaName, stamp)) == nullptr) return kDcStepHeader;
  return kDcOk;
}

DcText StepTimeStampText() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  // A month outside 1 to 12 becomes 1, as it indexes the name table. A result looks like "Fri,  1.
  // Mar 2024 / 09:05:07".
  int month = t.wMonth >= 1 && t.wMonth <= 12 ? t.wMonth : 1;
  char text[64];
  std::snprintf(text, sizeof text, "%s, %2d. %s %04d / %02d:%02d:%02d",
                kStepDayNames[StepDayOfWeek(t.wYear, month, t.wDay)], t.wDay, kStepMonthNames[month - 1], t.wYear,
                t.wHour, t.wMinute, t.wSecond);
  return DcWiden(text);
}

// The buffer needs room for up to 64 bytes. A length of 0 with an empty text reports that
// formatting failed.
int32_t StepRealText(double value, int32_t precision, char* buffer) {
  char raw[64];
  int n = NumTextFormatG(raw, sizeof raw, value, precision, 1);
  if (n <= 0) {
    buffer[0] = '\0';
    return 0;
  }
  char* e = std::strchr(raw, 'E');
  size_t out = 0;
  if (e != nullptr) {
    size_t m = static_cast<size_t>(e - raw);
    std::memcpy(buffer, raw, m);
    out = m;
    buffer[out++] = 'E';
    const char* p = e + 1;
    if (*p == '-') buffer[out++] = *p++;
    // The plus sign and leading zeros of the exponent go, but its last digit stays even if zero:
    // 1.5E+07 becomes 1.5E7.
    if (*p == '+') ++p;
    while (*p == '0' && p[1] != '\0') ++p;
    while (*p != '\0') buffer[out++] = *p++;
  } else {
    out = static_cast<size_t>(n);
    std::memcpy(buffer, raw, out);
    // Zeros are cut only behind a point, so 100 stays whole. The point itself stays, and "2.000"
    // becomes "2.", which the scanner reads as a real.
    if (std::memchr(buffer, '.', out) != nullptr) {
      while (out > 0 && buffer[out - 1] == '0') --out;
    }
  }
  buffer[out] = '\0';
  return static_cast<int32_t>(out);
}

// Tries 14 digits first, which gives 0.1 as a short text, and goes up to 17, enough for any double
// to read back unchanged. The signs are compared apart because -0.0 equals 0.0.
int32_t StepRealTextExact(double value, char* buffer) {
  if (!std::isfinite(value)) {
    buffer[0] = '\0';
    return 0;
  }
  int32_t n = 0;
  for (int32_t p = 14; p <= 17; ++p) {
    n = StepRealText(value, p, buffer);
    double back = 0.0;
    if (NumTextParseDouble(buffer, buffer + n, &back) != nullptr && back == value &&
        std::signbit(back) == std::signbit(value)) {
      break;
    }
  }
  return n;
}

// A float as "%f" when that reads back as the same float, else with the
// fewest significant digits that do.
int32_t StepFloatText(float value, char* buffer) {
  if (!std::isfinite(value)) {
    buffer[0] = '\0';
    return 0;
  }
  auto same = [&](int32_t n) {
    double back = 0.0;
    return NumTextParseDouble(buffer, buffer + n, &back) != nullptr && static_cast<float>(back) == value;
  };
  // A tiny value such as 1e-10 shows only zeros with six decimals, reads back as 0 and so goes on
  // to the loop. Nine significant digits are enough for any float.
  int32_t n = NumTextFormatF(buffer, 64, value, 6);
  if (n > 0 && same(n)) return n;
  for (int32_t p = 6; p <= 9; ++p) {
    n = StepRealText(value, p, buffer);
    if (same(n)) break;
  }
  return n;
}

// The buffer must hold width + 1 bytes. Parts of the date are written whole or not at all: width 9
// gives the eight digits of year, month and day and one blank.
void OdsDateText(const DataCache::ToTimeDa& time, int32_t width, char* buffer) {
  if (width < 0) width = 0;
  std::memset(buffer, ' ', static_cast<size_t>(width));
  buffer[width] = '\0';
  DataCache::ToTimePartsDa p = time.PartsGet();
  char all[96];
  std::snprintf(all, sizeof all, "%04d%02d%02d%02d%02d%02d%03d%03d%03d", p.year, p.month, p.day, p.hour, p.minute,
                p.second, p.millisecond, p.microsecond, p.nanosecond);
  // Ends of the groups from year to nanosecond: four digits, five times two, then three times
  // three.
  static const int32_t kGroupEnds[] = {4, 6, 8, 10, 12, 14, 17, 20, 23};
  int32_t start = 0;
  for (int32_t end : kGroupEnds) {
    if (width < end) break;
    std::memcpy(buffer + start, all + start, static_cast<size_t>(end - start));
    start = end;
  }
}

std::string StepDateText(const DataCache::ToTimeDa& time) {
  char text[32];
  OdsDateText(time, 23, text);
  size_t n = 23;
  while (n > 14 && std::memcmp(text + n - 3, "000", 3) == 0) n -= 3;
  return std::string(text, n);
}
