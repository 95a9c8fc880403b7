// The export of a large store under a bound on the address space: the
// workbook's bytes go to disk as they are written, so the export needs
// what the writer holds for a row block, not the size of the workbook.
#include "export_test_util.h"

#include <kel_memory_limit.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

// Freed memory goes back at once instead of waiting in the address
// sanitizer's quarantine, so the bound measures what the export holds.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=1:thread_local_quarantine_size_kb=64"; }

namespace {

using exporttest::ExportTest;

constexpr int kChannels = 765;
constexpr size_t kRows = 65536;
// What the export may map beyond what the process has mapped before it:
// room for the writer's blocks, the stream windows and the allocator's own
// regions, far below the workbook (about 900 MB).
constexpr size_t kExportBudget = 160u << 20;

uint32_t U32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

using XlsExportMemory = ExportTest;

TEST_F(XlsExportMemory, SevenHundredSixtyFiveFullChannelsFitInABoundedAddressSpace) {
  std::vector<double> values(kRows);
  for (int c = 0; c < kChannels; ++c) {
    for (size_t r = 0; r < kRows; ++r) values[r] = static_cast<double>((r * (c + 1)) % 65536);
    hostsim::AddChannel("k" + std::to_string(c + 1), "V", values);
  }
  std::vector<LONG> all;
  for (LONG i = 1; i <= kChannels; ++i) all.push_back(i);
  Select(all, "Messung");

  const int rc = kel::RunWithMemoryLimit(kExportBudget, [&] { return Run() == 0 ? 0 : 91; });
  ASSERT_EQ(rc, 0) << "91: the export failed, above 127: the child died of signal " << rc - 128;

  // A compound file whose one stream holds 768 x 65536 NUMBER records of
  // 18 bytes (the label column of three sheets and 765 channels) and ends
  // with the last sheet's EOF.
  std::ifstream in(Out(), std::ios::binary);
  ASSERT_TRUE(in);
  unsigned char header[512];
  ASSERT_TRUE(in.read(reinterpret_cast<char*>(header), sizeof header));
  ASSERT_EQ(std::memcmp(header, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), 0);
  unsigned char dir[512];
  in.seekg((static_cast<std::streamoff>(U32(header + 48)) + 1) * 512);
  ASSERT_TRUE(in.read(reinterpret_cast<char*>(dir), sizeof dir));
  const unsigned char* book = dir + 128;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(book), 16), std::string("W\0o\0r\0k\0b\0o\0o\0k\0", 16));
  const uint32_t size = U32(book + 120);
  EXPECT_GT(size, 768u * 65536u * 18u);
  unsigned char tail[4];
  in.seekg((static_cast<std::streamoff>(U32(book + 116)) + 1) * 512 + size - 4);
  ASSERT_TRUE(in.read(reinterpret_cast<char*>(tail), sizeof tail));
  EXPECT_EQ(std::memcmp(tail, "\x0A\x00\x00\x00", 4), 0);
  EXPECT_EQ(std::memcmp(dir + 256 + 66, "\x00", 1), 0);  // no second stream
}

}  // namespace
