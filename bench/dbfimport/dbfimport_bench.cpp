// Imports a generated table of 1,000,000 records with 10 numeric fields
// through the plug-in in the stand-in host, and parses the same records in
// process with the filter's own decoding (no host calls), in one run.
#include <dbftable.h>

#include <host/hostdata.h>
#include <hostsim/testdirs.h>
#include <hostsim/host.h>
#include <hostsim/loader.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRecords = 1000000;
constexpr int kFields = 10;
constexpr int kFieldLength = 10;

std::filesystem::path g_dir;
std::string g_table;

// A dBase III table: fields V0..V9 of type N, values with three decimals.
void WriteTable(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  unsigned char header[32] = {3, 124, 5, 6};
  const unsigned records = kRecords;
  for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<unsigned char>(records >> (8 * i));
  const int headerLength = 32 + 32 * kFields + 1;
  const int recordLength = 1 + kFields * kFieldLength;
  header[8] = headerLength & 0xFF;
  header[9] = headerLength >> 8;
  header[10] = recordLength & 0xFF;
  header[11] = recordLength >> 8;
  std::fwrite(header, 1, 32, f);
  for (int k = 0; k < kFields; ++k) {
    unsigned char d[32] = {};
    std::snprintf(reinterpret_cast<char*>(d), 11, "V%d", k);
    d[11] = 'N';
    d[16] = kFieldLength;
    d[17] = 3;
    std::fwrite(d, 1, 32, f);
  }
  std::fputc(0x0D, f);
  std::string record;
  char value[32];
  for (int r = 0; r < kRecords; ++r) {
    record.assign(1, ' ');
    for (int k = 0; k < kFields; ++k) {
      std::snprintf(value, sizeof value, "%*.3f", kFieldLength, ((r * 37 + k * 101) % 200000) / 7.0 - 10000.0);
      record.append(value, kFieldLength);
    }
    std::fwrite(record.data(), 1, record.size(), f);
  }
  std::fputc(0x1A, f);
  std::fclose(f);
}

void BM_PluginImport(benchmark::State& state) {
  hostsim::Reset();
  std::string error;
  // the plug-in lies beside the benchmark, in the build's bin folder
  const std::filesystem::path bin = hostsim::testdirs::ProgramDir();
  std::unique_ptr<hostsim::Plugin> plugin = hostsim::Plugin::Load((bin / "dbfimport.so").string(), &error);
  if (!plugin) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    hostsim::Reset();
    state.ResumeTiming();
    plugin->FileFct(eKelFILELOAD, g_table);
  }
  if (hostsim::ChannelCount() != kFields || hostsim::GetChannel(1).count != kRecords || !hostsim::Messages().empty())
    state.SkipWithError("the import did not load the table");
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_PlainParse(benchmark::State& state) {
  std::vector<std::vector<double>> columns(kFields);
  for (auto _ : state) {
    ToMemMappedFileRead reader;
    if (!reader.Open(g_table.c_str())) {
      state.SkipWithError("cannot open");
      return;
    }
    ToDbfLayout layout;
    if (DbfReadHeader(reader, layout) != eDbfOk) {
      state.SkipWithError("bad table");
      return;
    }
    const LONG capacity = DbfRecordCapacity(layout, reader.Size());
    for (auto& c : columns) c.assign(capacity, 0.0);
    LONG row = 0;
    for (DWORD slot = 0; slot < layout.dwRecordCount; ++slot) {
      const BYTE* record = nullptr;
      const TDbfSlot kind = DbfNextSlot(reader, layout, &record);
      if (kind == TDbfSlot::EndOfData || kind == TDbfSlot::Truncated) break;
      if (kind != TDbfSlot::Data) continue;
      for (int k = 0; k < kFields; ++k) {
        const ToDbfField& f = layout.aFields[k];
        double v = 0;
        columns[k][row] = DbfParseNumber(record + f.dwOffset, f.nLength, &v) ? v : 9.9e34;
      }
      ++row;
    }
    benchmark::DoNotOptimize(columns.data());
    if (row != kRecords) state.SkipWithError("short parse");
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

// The floor of any import through the host: the plain parse plus the two
// host calls per value that an import makes (value and statistics), on
// channels created up front.
void BM_PlainParseWithHostCalls(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    hostsim::Reset();
    state.ResumeTiming();
    ToMemMappedFileRead reader;
    ToDbfLayout layout;
    if (!reader.Open(g_table.c_str()) || DbfReadHeader(reader, layout) != eDbfOk) {
      state.SkipWithError("bad table");
      return;
    }
    const LONG capacity = DbfRecordCapacity(layout, reader.Size());
    LONG channels[kFields];
    TStatistics stats[kFields];
    LONG last = 0;
    for (int k = 0; k < kFields; ++k) {
      channels[k] = last = lChnCreate(layout.aFields[k].szName, capacity, 1, last);
      stats[k].lSize = kStatisticsSize;
      StatisticsInit(&stats[k]);
    }
    LONG row = 1;
    for (DWORD slot = 0; slot < layout.dwRecordCount; ++slot) {
      const BYTE* record = nullptr;
      const TDbfSlot kind = DbfNextSlot(reader, layout, &record);
      if (kind == TDbfSlot::EndOfData || kind == TDbfSlot::Truncated) break;
      if (kind != TDbfSlot::Data) continue;
      for (int k = 0; k < kFields; ++k) {
        const ToDbfField& f = layout.aFields[k];
        double v = 0;
        if (!DbfParseNumber(record + f.dwOffset, f.nLength, &v)) v = 9.9e34;
        ChnValueSet(channels[k], row, v);
        StatisticsAdd(v, &stats[k]);
      }
      ++row;
    }
    if (row - 1 != kRecords) state.SkipWithError("short parse");
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

BENCHMARK(BM_PlainParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainParseWithHostCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PluginImport)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::random_device random;
  do {
    g_dir = std::filesystem::temp_directory_path() / ("dbfbench-" + std::to_string(random()));
  } while (!std::filesystem::create_directory(g_dir));
  g_table = (g_dir / "bench.dbf").string();
  WriteTable(g_table);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(g_dir, ec);
  return 0;
}
