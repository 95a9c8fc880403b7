// Builds small dBase III tables byte by byte for the tests, with knobs for
// the faults a table can have.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace dbftest {

struct FieldDef {
  std::string name;  // up to 11 bytes are written
  char type;
  int length;
};

struct TableDef {
  std::vector<FieldDef> fields;
  // Each slot as it stands in the file: the flag byte followed by the
  // field bytes (see Record/Deleted), or any bytes at all.
  std::vector<std::string> slots;
  int version = 3;
  long long recordCount = -1;   // -1: the number of slots
  long long headerLength = -1;  // -1: 32 + 32 x fields + 1
  std::string afterTerminator;  // bytes between the 0x0D and the records
  bool endMarker = true;        // 0x1A after the slots
};

inline TableDef Table(std::vector<FieldDef> fields, std::vector<std::string> slots) {
  TableDef t;
  t.fields = std::move(fields);
  t.slots = std::move(slots);
  return t;
}

// One record slot: the flag and each value padded with blanks (or cut) to
// its field's length; numbers right-aligned as writers do.
inline std::string Slot(char flag, const std::vector<FieldDef>& fields, const std::vector<std::string>& values) {
  std::string s(1, flag);
  for (size_t i = 0; i < fields.size(); ++i) {
    std::string v = i < values.size() ? values[i] : "";
    const size_t len = static_cast<size_t>(fields[i].length);
    if (v.size() > len) v.resize(len);
    const std::string pad(len - v.size(), ' ');
    s += (fields[i].type == 'N' || fields[i].type == 'F') ? pad + v : v + pad;
  }
  return s;
}
inline std::string Record(const std::vector<FieldDef>& fields, const std::vector<std::string>& values) {
  return Slot(' ', fields, values);
}
inline std::string Deleted(const std::vector<FieldDef>& fields, const std::vector<std::string>& values) {
  return Slot('*', fields, values);
}

inline std::string Build(const TableDef& t) {
  std::string out(32, '\0');
  out[0] = static_cast<char>(t.version);
  out[1] = 124;  // last change 2024-05-06
  out[2] = 5;
  out[3] = 6;
  const uint32_t count = static_cast<uint32_t>(t.recordCount >= 0 ? t.recordCount : static_cast<long long>(t.slots.size()));
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
  const long long header = t.headerLength >= 0 ? t.headerLength : 32 + 32 * static_cast<long long>(t.fields.size()) + 1;
  out[8] = static_cast<char>(header & 0xFF);
  out[9] = static_cast<char>((header >> 8) & 0xFF);
  int recordLength = 1;
  for (const FieldDef& f : t.fields) recordLength += f.length;
  out[10] = static_cast<char>(recordLength & 0xFF);
  out[11] = static_cast<char>((recordLength >> 8) & 0xFF);
  for (const FieldDef& f : t.fields) {
    std::string d(32, '\0');
    std::memcpy(&d[0], f.name.data(), f.name.size() < 11 ? f.name.size() : 11);
    d[11] = f.type;
    d[16] = static_cast<char>(f.length);
    out += d;
  }
  out += '\x0D';
  out += t.afterTerminator;
  for (const std::string& s : t.slots) out += s;
  if (t.endMarker) out += '\x1A';
  return out;
}

// A scratch folder of the test process, removed at exit.
inline std::filesystem::path ScratchDir() {
  static const std::filesystem::path dir = [] {
    std::random_device random;
    std::filesystem::path p;
    do {
      p = std::filesystem::temp_directory_path() / ("dbftest-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(p));
    static struct Cleanup {
      std::filesystem::path p;
      ~Cleanup() {
        std::error_code ec;
        std::filesystem::remove_all(p, ec);
      }
    } cleanup{p};
    return p;
  }();
  return dir;
}

inline std::string WriteFile(const std::string& name, const std::string& bytes) {
  const std::filesystem::path p = ScratchDir() / name;
  FILE* f = std::fopen(p.c_str(), "wb");
  if (f != nullptr) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return p.string();
}

}  // namespace dbftest
