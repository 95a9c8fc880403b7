// The workbook reader on a workbook of 65,536 rows x 20 numeric columns
// (written by our own writer): opened, loaded and filled into the workbook
// cache, in the same run as its floor (the compound file's stream read and
// its NUMBER records walked into columns of doubles) and as python3-xlrd
// reading the same file and every value of it (when it is installed).
// The batch import of the same workbook into 20 channels runs beside them.
// Run: build/x86-bench/bin/xlsreader_bench
#include <benchmark/benchmark.h>

#include <benchutil.h>
#include <xlsbench.h>
#include <hostsim/host.h>
#include <hostsim/testdirs.h>

#include "xlscommands.h"
#include "xlsvars.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRows = 65536;
constexpr uint32_t kColumns = 20;

std::filesystem::path g_dir;
std::string g_book;

double Value(uint32_t row, uint32_t column) { return row * 0.25 + column * 1000.0 + 0.125; }

// Open, Load and Fill: the workbook in the cache, every cell readable.
void BM_ReaderIntoCache(benchmark::State& state) {
  for (auto _ : state) {
    xls::ToCashDB* cache = xlsbench::CacheFill(state, g_book);
    if (cache == nullptr) break;
    benchmark::DoNotOptimize(cache->CellNumberGet(kRows, kColumns));
  }
  state.counters["cells"] = static_cast<double>(kRows) * kColumns;
}

// The batch import of the same workbook into 20 numeric channels of the
// store (reader, cache and import engine), the store emptied before each
// run outside the timing.
void BM_ImportIntoChannels(benchmark::State& state) {
  xls::KelVariablesInit();
  for (auto _ : state) {
    state.PauseTiming();
    hostsim::Reset();
    hostsim::SetDirectory(3, g_dir.string());
    hostsim::SetDirectory(0, hostsim::testdirs::ProgramDir());
    state.ResumeTiming();
    xls::ExcelLoadImpl(g_book.c_str(), "", 0);
    LONG status = -1;
    xls::VariableGet("EXCELStat", &status);
    if (status != 0 || hostsim::ChannelCount() != static_cast<LONG>(kColumns)) {
      state.SkipWithError("the import failed");
      break;
    }
  }
  xls::KelVariablesExit();
  state.counters["cells"] = static_cast<double>(kRows) * kColumns;
}

// The reader alone: Open, Load and the sheet laid out by position.
void BM_ReaderAlone(benchmark::State& state) {
  for (auto _ : state) {
    xls::ToBIFFReader reader;
    if (!xlsbench::ReaderLoad(state, reader, g_book)) break;
    if (!reader.SheetSelect(0)) {
      state.SkipWithError("the sheet cannot be laid out");
      break;
    }
    uint32_t format = 0;
    benchmark::DoNotOptimize(reader.CellNumberGet(kRows - 1, kColumns - 1, &format));
  }
  state.counters["cells"] = static_cast<double>(kRows) * kColumns;
}

// The floor: the stream read from the compound file and its NUMBER
// records walked into columns of doubles.
void BM_PlainRecordWalk(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<uint8_t> bytes;
    if (!xlsbench::WorkbookStreamRead(g_book, bytes)) {
      state.SkipWithError("the workbook does not open");
      break;
    }
    const size_t got = bytes.size();
    benchutil::Columns columns(kColumns, kRows);
    size_t cells = 0;
    for (size_t at = 0; at + 4 <= got;) {
      const uint16_t id = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
      const uint16_t length = static_cast<uint16_t>(bytes[at + 2] | bytes[at + 3] << 8);
      if (id == 0x0203 && length >= 14 && at + 4 + length <= got) {
        const uint8_t* b = bytes.data() + at + 4;
        const uint32_t row = static_cast<uint32_t>(b[0] | b[1] << 8), column = static_cast<uint32_t>(b[2] | b[3] << 8);
        if (row < kRows && column < kColumns) {
          std::memcpy(&columns[column][row], b + 6, 8);
          ++cells;
        }
      }
      at += 4 + length;
    }
    benchmark::DoNotOptimize(cells);
  }
  state.counters["cells"] = static_cast<double>(kRows) * kColumns;
}

// The peer: python3-xlrd opening the file and taking every value.
void BM_PythonXlrd(benchmark::State& state) {
  const std::string script = xlsbench::XlrdScriptWrite(g_dir, kRows, kColumns);
  if (std::system("/usr/bin/python3 -c 'import xlrd' 2>/dev/null") != 0) {
    state.SkipWithError("python3-xlrd is not installed (scripts/setup-xls-world)");
    for (auto _ : state) {
    }
    return;
  }
  const std::string run = "/usr/bin/python3 '" + script + "' '" + g_book + "'";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(run.c_str()) != 0) {
      state.SkipWithError("python3-xlrd failed");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

}  // namespace

BENCHMARK(BM_ReaderIntoCache)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportIntoChannels)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReaderAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainRecordWalk)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PythonXlrd)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

int main(int argc, char** argv) {
  return benchutil::Main(argc, argv, [](const std::filesystem::path& dir) {
    g_dir = dir;
    // The reader's copies go to the temporary folder; the cache's schema
    // lies beside the benchmark.
    hostsim::SetDirectory(3, dir.string());
    hostsim::SetDirectory(0, hostsim::testdirs::ProgramDir());
    g_book = (dir / "bench.xls").string();
    return xlsbench::NumbersWorkbookWrite(g_book, "Data", kRows, kColumns, Value);
  });
}
