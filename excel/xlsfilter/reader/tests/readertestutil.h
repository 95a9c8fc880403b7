// Helpers of the reader's tests: workbook streams made record by record,
// compound files around them, and a fixture with its own temporary folder
// as the host's temporary directory.
#pragma once

#include <windows.h>

#include <hostsim/host.h>
#include <hostsim/testdirs.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace readertest {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
inline void PutDouble(Bytes& b, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  Put32(b, static_cast<uint32_t>(bits));
  Put32(b, static_cast<uint32_t>(bits >> 32));
}
inline void PutText8(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

// A record: id, length, body.
inline Bytes Record(uint16_t id, const Bytes& body) {
  Bytes r;
  Put16(r, id);
  Put16(r, static_cast<uint32_t>(body.size()));
  r.insert(r.end(), body.begin(), body.end());
  return r;
}

// A BIFF8 string body with a 16-bit count, 8-bit characters.
inline Bytes String16(const std::string& s) {
  Bytes b;
  Put16(b, static_cast<uint32_t>(s.size()));
  b.push_back(0);
  PutText8(b, s);
  return b;
}

inline Bytes Bof(uint16_t type) {
  Bytes b;
  Put16(b, 0x0600);
  Put16(b, type);
  Put16(b, 0x0DBB);
  Put16(b, 0x07CC);
  Put32(b, 0);
  Put32(b, 0x06);
  return Record(0x0809, b);
}
inline Bytes Eof() { return Record(0x000A, {}); }

inline Bytes Xf(uint16_t formatIndex) {
  Bytes b(20, 0);
  b[2] = static_cast<uint8_t>(formatIndex);
  b[3] = static_cast<uint8_t>(formatIndex >> 8);
  return Record(0x00E0, b);
}
inline Bytes Format(uint16_t id, const std::string& text) {
  Bytes b;
  Put16(b, id);
  const Bytes s = String16(text);
  b.insert(b.end(), s.begin(), s.end());
  return Record(0x041E, b);
}
inline Bytes Number(uint16_t row, uint16_t column, uint16_t xf, double value) {
  Bytes b;
  Put16(b, row);
  Put16(b, column);
  Put16(b, xf);
  PutDouble(b, value);
  return Record(0x0203, b);
}
inline Bytes LabelSst(uint16_t row, uint16_t column, uint32_t index) {
  Bytes b;
  Put16(b, row);
  Put16(b, column);
  Put16(b, 0);
  Put32(b, index);
  return Record(0x00FD, b);
}
inline Bytes Rk(uint16_t row, uint16_t column, uint16_t xf, uint32_t rk) {
  Bytes b;
  Put16(b, row);
  Put16(b, column);
  Put16(b, xf);
  Put32(b, rk);
  return Record(0x027E, b);
}

// A workbook of globals and sheets: globals are the records after the
// BOF (XF, FORMAT, SST, ...); each sheet its cell records. BOUNDSHEET
// positions are filled in.
inline Bytes Workbook(const Bytes& globals, const std::vector<std::pair<std::string, Bytes>>& sheets,
                      const Bytes& afterSheetList = {}) {
  Bytes head = Bof(0x0005);
  head.insert(head.end(), globals.begin(), globals.end());
  std::vector<size_t> fixups;
  for (const auto& [name, cells] : sheets) {
    Bytes body;
    Put32(body, 0);
    Put16(body, 0);
    body.push_back(static_cast<uint8_t>(name.size()));
    body.push_back(0);
    PutText8(body, name);
    fixups.push_back(head.size() + 4);
    const Bytes r = Record(0x0085, body);
    head.insert(head.end(), r.begin(), r.end());
  }
  head.insert(head.end(), afterSheetList.begin(), afterSheetList.end());
  const Bytes eof = Eof();
  head.insert(head.end(), eof.begin(), eof.end());
  for (size_t i = 0; i < sheets.size(); ++i) {
    const uint32_t at = static_cast<uint32_t>(head.size());
    std::memcpy(head.data() + fixups[i], &at, 4);
    const Bytes bof = Bof(0x0010);
    head.insert(head.end(), bof.begin(), bof.end());
    head.insert(head.end(), sheets[i].second.begin(), sheets[i].second.end());
    head.insert(head.end(), eof.begin(), eof.end());
  }
  return head;
}

// A cell name as 0-based row and column: "B3" -> (2, 1).
inline std::pair<uint32_t, uint32_t> A1(const std::string& cell) {
  uint32_t column = 0;
  size_t i = 0;
  for (; i < cell.size() && std::isalpha(static_cast<unsigned char>(cell[i])); ++i) {
    column = column * 26 + static_cast<uint32_t>(cell[i] - 'A' + 1);
  }
  return {static_cast<uint32_t>(std::stoul(cell.substr(i))) - 1, column - 1};
}

inline std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A compound file holding the stream (of the given name).
inline void CompoundWrite(const std::string& path, const Bytes& stream, const char16_t* name = u"Workbook") {
  IStorage* stg = nullptr;
  ASSERT_EQ(StgCreateDocfile(Wide(path).c_str(), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, &stg), S_OK);
  IStream* stm = nullptr;
  ASSERT_EQ(stg->CreateStream(name, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0, &stm), S_OK);
  ULONG written = 0;
  if (!stream.empty()) {
    ASSERT_EQ(stm->Write(stream.data(), static_cast<ULONG>(stream.size()), &written), S_OK);
  }
  stm->Release();
  ASSERT_EQ(stg->Commit(STGC_DEFAULT), S_OK);
  stg->Release();
}

inline Bytes FileRead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
inline void FileWrite(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A temporary folder as the host's temporary directory and the host
// folder with the cache's schema.
class ReaderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    hostsim::Reset();
    dir_ = hostsim::testdirs::UniqueTempDir("xlsreader");
    hostsim::SetDirectory(3, dir_);
    hostsim::SetDirectory(0, std::filesystem::absolute(hostsim::testdirs::BinDir()).string());
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // Files in the temporary folder (the reader's copies among them).
  size_t FileCount() const {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) n += e.is_regular_file();
    return n;
  }
  std::string dir_;
};

}  // namespace readertest
