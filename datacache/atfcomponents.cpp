// Binary ATF components: the values of the float, double, long and short
// sequences in one raw file per type beside the ATF file, a header file in
// the host's data-file format describing every column as a channel, the
// FILES section and each column's COMPONENT description.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "atf_internal.h"
#include "datacache/atffile.h"
#include "datacache/charef.h"
#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/inst.h"
#include "ods_internal.h"

namespace {

// Moves numeric sequences out of the ATF text into raw files. BinaryComponentsWrite collects the
// values per type, describes each array as a channel in a common header and keeps the text that
// stands for the array in a table; it then stages the files and takes back whatever could not be
// written. ComponentTextWrite is called afterwards with the same table: it writes an instance's
// description and removes the entry, or returns 0 and leaves the text alone when there is none.
struct ComponentType {
  const char* entity;
  const char* suffix;
  const char* headerType;
  const char* atfType;
  int32_t bytes;
  int32_t code;
};

// The order here is the order of the files and of their lines in the FILES section. Each suffix
// must have three characters, because the clean-up after a failed file cuts it from the path and
// compares it by length.
const ComponentType kComponentTypes[] = {
    {"float_sequence", "R32", "REAL32", "IEEEFLOAT4", 4, eTcFloat},
    {"double_sequence", "R64", "REAL64", "IEEEFLOAT8", 8, eTcDouble},
    {"long_sequence", "I32", "INT32", "DT_LONG", 4, eTcLong},
    {"short_sequence", "I16", "INT16", "DT_SHORT", 2, eTcShort},
};

// The values of one array as raw bytes; an unset position gets the
// no-value of the type.
template <class T>
void ValuesAppend(ToChaRefDa* acc, int32_t length, T noValue, std::string& out) {
  std::vector<T> values(static_cast<size_t>(length));
  // The whole array is tried in one call; only if that fails are the positions, counted from 1,
  // read singly.
  if (acc->GetVals(1, length, values.data()) != kDcOk) {
    for (int32_t p = 1; p <= length; ++p) {
      if (acc->GetVal(p, &values[static_cast<size_t>(p - 1)]) != kDcOk) values[static_cast<size_t>(p - 1)] = noValue;
    }
  }
  // Exactly length values are appended, set or not, so the offsets computed by the caller stay
  // right.
  out.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
}

void RawValues(ToChaRefDa* acc, int32_t code, int32_t length, const ToSettingsDa& s, std::string& out) {
  switch (code) {
    case eTcFloat: ValuesAppend<float>(acc, length, s.fNoValueFloat, out); break;
    case eTcDouble: ValuesAppend<double>(acc, length, s.dNoValueDouble, out); break;
    case eTcLong: ValuesAppend<int32_t>(acc, length, s.lNoValueLong, out); break;
    default: ValuesAppend<int16_t>(acc, length, s.nNoValueShort, out); break;
  }
}

// The local-column entity: aolocalcolumn, or its first subtype when only
// that one has instances.
ToEntityDa* LocalColumnEntity(ToDataBaseDa* db) {
  ToEntityDa* lc = db->EntityGet(u"aolocalcolumn");
  if (lc != nullptr && lc->InstancesCount(3) == 0) {
    ToEntityDa* sub = lc->SubtypeGet(1);
    if (sub != nullptr && sub->InstancesCount(3) > 0) lc = sub;
  }
  return lc;
}

// Each value holder's first local column.
std::unordered_map<ToInstDa*, ToInstDa*> ColumnsByHolder(ToEntityDa* lc) {
  std::unordered_map<ToInstDa*, ToInstDa*> out;
  // A null entity gives an empty map. As emplace keeps an existing entry, the column in the lowest
  // slot wins when several share a holder.
  for (int32_t j = 1; lc != nullptr && j <= lc->InstanceSlotsGet(); ++j) {
    ToInstDa* column = lc->InstanceGet(j);
    if (ToInstDa* holder = ods::Ref(column, "values"); holder != nullptr) out.emplace(holder, column);
  }
  return out;
}

void ChannelHeader(ToDataBaseDa* db, ToInstDa* column, int32_t number, const ComponentType& t,
                   const std::string& fileName, int32_t count, int32_t first, std::string& header) {
  DcText name, description, unit;
  bool hasUnit = false;
  if (ToInstDa* quantity = ods::Ref(column, "measurement_quantity"); quantity != nullptr) {
    name = ods::Text(quantity, "name");
    description = ods::Text(quantity, "description");
    if (ToInstDa* u = ods::Ref(quantity, "unit"); u != nullptr) {
      hasUnit = true;
      unit = ods::Text(u, "name");
    }
  }
  const std::string generic = std::to_string(number) + "-" + t.suffix + " channel";
  header += "\n#BEGINCHANNELHEADER\n";
  if (name.empty()) {
    header += "200," + generic + "\n";
  } else {
    header += "200," + DcNarrow(name) + "\n";
    if (!description.empty() && description != db->SettingsGet().strNoValueText) {
      header += "201," + DcNarrow(description) + "\n";
    } else {
      header += "201," + generic + "\n";
    }
  }
  if (hasUnit) header += "202," + DcNarrow(unit) + "\n";
  header += "210,EXPLICIT\n211," + fileName + "\n213,CHANNEL\n214," + t.headerType + "\n";
  header += "220," + std::to_string(count) + "\n221," + std::to_string(first) + "\n#ENDCHANNELHEADER\n";
}

}  // namespace

int32_t BinaryComponentsWrite(ToDataBaseDa* database, std::string& text, const DcText& atfPath,
                              ToAtfComponentTable& table, ToAtfFileSet* staged) {
  ToAtfFileSet own;
  // With a caller's set the files are only staged here and the commit is left to the caller;
  // otherwise the local set is committed below.
  ToAtfFileSet& set = staged != nullptr ? *staged : own;
  const std::string stem = atf::PathStem(DcNarrow(atfPath));
  const std::string base = atf::PathBase(stem);
  ToEntityDa* lc = LocalColumnEntity(database);
  std::unordered_map<ToInstDa*, ToInstDa*> columns = ColumnsByHolder(lc);
  // Each way back out cuts the text to this length, so what the caller had written before stays
  // untouched.
  const size_t textStart = text.size();
  std::string header;
  bool any = false;
  std::vector<std::pair<std::string, std::string>> files;
  for (const ComponentType& t : kComponentTypes) {
    ToEntityDa* seq = database->EntityGet(DcWiden(t.entity));
    int32_t n = seq ? seq->InstancesCount(3) : 0;
    if (n == 0) continue;
    // The section and the header start with the first type that has instances, so a database
    // without any leaves the text unchanged.
    if (!any) {
      any = true;
      text += "\nFILES\n";
      header = "VRLEXTENDED {@:ENGLISH\n\n#BEGINGLOBALHEADER\n  1,WINDOWS\n  2,{@R:300\n101," + base +
               ".DAT\n102,Binary Components for ATF-File\n#ENDGLOBALHEADER\n";
    }
    const std::string fileName = base + "." + t.suffix;
    std::string raw;
    int64_t position = 0;
    for (int32_t i = 1; i <= n; ++i) {
      ToInstDa* inst = seq->InstanceGet(i);
      ToChaRefDa* acc = inst ? inst->ChannelGet(u"values") : nullptr;
      int32_t len = acc ? acc->LengthGet() : 0;
      // An empty array gets no channel and no table entry.
      if (len == 0) continue;
      // True only for the first array with values, so each raw file is declared once.
      if (raw.empty() && position == 0) text += " COMPONENT CO_" + std::string(t.suffix) + " = \"" + fileName + "\";\n";
      auto column = columns.find(inst);
      ChannelHeader(database, column == columns.end() ? nullptr : column->second, i, t, fileName, len,
                    static_cast<int32_t>(position + 1), header);
      RawValues(acc, t.code, len, database->SettingsGet(), raw);
      // INIOFFSET counts bytes while the channel header counts values from 1. A float array that
      // follows one of 100 values gets INIOFFSET 400 here and 101 as its first position in the
      // header.
      table[inst] = " COMPONENT CO_" + std::string(t.suffix) + ", " + t.atfType + " " + std::to_string(len) +
                    ", INIOFFSET " + std::to_string(position * t.bytes) + ", BLOCKSIZE " + std::to_string(t.bytes) +
                    ", VALPERBLOCK 1, VALOFFSETS 0\n ENDCOMPONENT";
      position += len;
    }
    // A type whose arrays are all empty makes no file.
    if (position > 0) files.emplace_back(stem + "." + t.suffix, std::move(raw));
  }
  if (!any) return 0;
  // Without its header file nothing is written as a component: the values
  // then stay in the ATF text.
  if (!set.Stage(stem + ".DAT", header, true)) {
    text.resize(textStart);
    table.clear();
    return kAtfHeaderFailed;
  }
  for (const auto& [path, bytes] : files) {
    if (!set.Stage(path, bytes, false)) {
      // Columns of a file that could not be written keep their values inline.
      const std::string suffix = path.substr(path.size() - 3);
      for (auto it = table.begin(); it != table.end();) {
        // Position 14 is the first character after " COMPONENT CO_", where the suffix stands.
        // erase returns the next entry, so the loop does not advance twice.
        it = it->second.compare(14, 3, suffix) == 0 ? table.erase(it) : std::next(it);
      }
      const std::string line = " COMPONENT CO_" + suffix + " = ";
      size_t at = text.find(line, textStart);
      // Removes the declaration with its line feed; the search begins at textStart so that earlier
      // text cannot match.
      if (at != std::string::npos) text.erase(at, text.find('\n', at) + 1 - at);
    }
  }
  if (staged == nullptr && !own.Commit()) {
    text.resize(textStart);
    table.clear();
    return kAtfHeaderFailed;
  }
  // The descriptions are still in the table, so a match can only be a file declaration. With none
  // left the FILES heading goes too, since the reader demands at least one COMPONENT there.
  if (text.find(" COMPONENT ", textStart) == std::string::npos) {
    text.resize(textStart);
    return 0;
  }
  text += "ENDFILES;\n\n";
  return 0;
}

int32_t ComponentTextWrite(const ToInstDa* instance, std::string& text, ToAtfComponentTable& table) {
  auto it = table.find(instance);
  if (it == table.end()) return 0;
  const std::string& d = it->second;
  // Fields between commas, trimmed, up to the first empty one.
  size_t start = 0;
  int32_t field = 0;
  // Splits the description at its commas and puts each field on a line of its own, giving
  // "COMPONENT CO_R32", then "  ,IEEEFLOAT4 100" and so on. ENDCOMPONENT follows no comma and
  // stays in the last field with its line feed.
  while (start <= d.size() && field < 10000) {
    size_t end = d.find(',', start);
    if (end == std::string::npos) end = d.size();
    size_t a = start, b = end;
    while (a < b && std::strchr(" \t\r\n\v\f", d[a]) != nullptr) ++a;
    while (b > a && std::strchr(" \t\r\n\v\f", d[b - 1]) != nullptr) --b;
    if (a == b) break;
    if (field > 0) text += "\n  ,";
    text.append(d, a, b - a);
    ++field;
    // After the last field this is one past the size, which ends the loop.
    start = end + 1;
  }
  // Must follow the last use of d, which refers into this entry. A second call for the same
  // instance returns 0.
  table.erase(it);
  return 1;
}
