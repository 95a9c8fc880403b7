// Imports a generated table of 1,000,000 records with 10 numeric fields
// through the plug-in in the stand-in host, and parses the same records in
// process with the filter's own decoding (no host calls), in one run.
#include <dbftable.h>

#include <host/hostdata.h>
#include <hostsim/testdirs.h>
#include <hostsim/host.h>
#include <hostsim/loader.h>

#include <benchutil.h>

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
  auto plugin = benchutil::LoadPlugin("dbfimport.so");
  benchutil::TimeImport(state, plugin.get(), g_table, [] {
    return hostsim::ChannelCount() == kFields && hostsim::GetChannel(1).count == kRecords &&
           hostsim::Messages().empty();
  });
  state.SetItemsProcessed(state.iterations() * kRecords);
}

// The same records parsed with the filter's own decoding into columns of
// doubles set aside untouched, as the store's channels are, so that the
// parse pays the same first-touch page faults as the import.
void BM_PlainParse(benchmark::State& state) {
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
    auto columns = std::make_unique<benchutil::Columns>(kFields, static_cast<size_t>(capacity));
    LONG row = 0;
    for (DWORD slot = 0; slot < layout.dwRecordCount; ++slot) {
      const BYTE* record = nullptr;
      const TDbfSlot kind = DbfNextSlot(reader, layout, &record);
      if (kind == TDbfSlot::EndOfData || kind == TDbfSlot::Truncated) break;
      if (kind != TDbfSlot::Data) continue;
      for (int k = 0; k < kFields; ++k) {
        const ToDbfField& f = layout.aFields[k];
        double v = 0;
        (*columns)[static_cast<size_t>(k)][row] = DbfParseNumber(record + f.dwOffset, f.nLength, &v) ? v : 9.9e34;
      }
      ++row;
    }
    benchmark::DoNotOptimize(columns.get());
    benchmark::ClobberMemory();
    if (row != kRecords) state.SkipWithError("short parse");
    state.PauseTiming();
    columns.reset();  // the store's memory, too, is given back outside the timing
    state.ResumeTiming();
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

// The peer: pgdbf (Debian package pgdbf) converting the same table to SQL
// text, written to /dev/null; skipped when it is not installed.
void BM_PeerPgdbf(benchmark::State& state) {
  if (std::system("command -v pgdbf >/dev/null 2>&1") != 0) {
    state.SkipWithError("pgdbf is not installed");
    return;
  }
  const std::string command = "pgdbf '" + g_table + "' >/dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("pgdbf failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

BENCHMARK(BM_PlainParse)->Unit(benchmark::kMillisecond)->Apply(benchutil::Repeated);
BENCHMARK(BM_PlainParseWithHostCalls)->Unit(benchmark::kMillisecond)->Apply(benchutil::Repeated);
BENCHMARK(BM_PluginImport)->Unit(benchmark::kMillisecond)->Apply(benchutil::Repeated);
BENCHMARK(BM_PeerPgdbf)->Unit(benchmark::kMillisecond)->Apply(benchutil::Repeated);

}  // namespace

int main(int argc, char** argv) {
  return benchutil::Main(argc, argv, [](const std::filesystem::path& dir) {
    g_table = (dir / "bench.dbf").string();
    WriteTable(g_table);
    return true;
  });
}
