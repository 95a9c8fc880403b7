// The Excel import of a workbook of 65,536 rows x 65 numbers (written by our
// own writer: a column of row numbers and the 64 saw teeth of the export
// benchmark) through the loaded plug-in, beside the workbook reader alone
// and a plain decode of the same stream, in one run.
//
// - BM_PluginImport: the import into 65 channels of the store through the
//   plug-in's file function (reader, cache, import engine and the host's
//   two calls per value); the store is emptied outside the timing.
// - BM_ReaderAlone: the workbook reader over the same file: the stream's
//   copy and mapping, its records read into cells and the sheet laid out
//   by position (Open, Load, SheetSelect).
// - BM_ReaderIntoCache: the reader and the workbook cache filled from it,
//   every cell readable by position (what the import reads from).
// - BM_PlainDecode: the floor: the "Workbook" stream read from the compound
//   file into memory and its NUMBER, RK and MULRK records decoded into
//   columns of doubles set aside as the store sets aside a channel.
// - BM_PlainDecodeWithHostCalls: the floor with the host's two calls per
//   value (value and statistics) into 65 channels created up front.
// - BM_HostsimProcess, BM_PythonXlrd: whole processes: the command-line host
//   importing the file, and python3-xlrd opening it and taking every value
//   (skipped when python3-xlrd is not installed).
// Run: build/x86-bench/bin/xlsimport_bench
#include <benchutil.h>
#include <xlsbench.h>

#include <host/hostdata.h>
#include <hostsim/host.h>
#include <hostsim/testdirs.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRows = 65536;
constexpr uint32_t kColumns = 65;
constexpr const char* kPython = "/usr/bin/python3";

// Never unloaded, as the host keeps the Excel filter.
hostsim::Plugin* g_plugin = nullptr;
std::filesystem::path g_dir;
std::string g_book;
std::string g_xlrdScript;

double Value(uint32_t row, uint32_t column) {
  if (column == 0) return row + 1.0;
  return static_cast<double>((row * column) % 65536) - 32768;
}


bool ImportComplete() {
  if (hostsim::ChannelCount() != static_cast<LONG>(kColumns)) return false;
  for (LONG c = 1; c <= static_cast<LONG>(kColumns); ++c) {
    if (hostsim::GetChannel(c).count != static_cast<LONG>(kRows)) return false;
  }
  return true;
}

void BM_PluginImport(benchmark::State& state) {
  benchutil::TimeImport(state, g_plugin, g_book, ImportComplete);
  state.counters["cells"] = static_cast<double>(kRows) * kColumns;
}

void BM_ReaderAlone(benchmark::State& state) {
  for (auto _ : state) {
    xls::ToBIFFReader reader;
    if (!xlsbench::ReaderLoad(state, reader, g_book)) break;
    if (!reader.SheetSelect(0) || reader.LaidOutCells().size() != static_cast<size_t>(kRows) * kColumns) {
      state.SkipWithError("the sheet is not laid out whole");
      break;
    }
  }
  state.counters["cells"] = static_cast<double>(kRows) * kColumns;
}

void BM_ReaderIntoCache(benchmark::State& state) {
  for (auto _ : state) {
    xls::ToCashDB* cache = xlsbench::CacheFill(state, g_book);
    if (cache == nullptr) break;
    if (cache->CellNumberGet(kRows, 1) != kRows) {
      state.SkipWithError("the cache lacks the last row");
      break;
    }
  }
  xls::ToCashDBSingleton::Initialize();
  state.counters["cells"] = static_cast<double>(kRows) * kColumns;
}

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

double Rk(uint32_t rk) {
  double v;
  if (rk & 0x02) {
    v = static_cast<double>(static_cast<int32_t>(rk) >> 2);
  } else {
    const uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&v, &bits, sizeof v);
  }
  return (rk & 0x01) ? v / 100.0 : v;
}

// Every NUMBER, RK and MULRK cell of the stream to put(row, column, value);
// the number of cells.
template <class Put>
size_t CellsDecode(const std::vector<uint8_t>& bytes, Put&& put) {
  size_t cells = 0;
  const size_t size = bytes.size();
  for (size_t at = 0; at + 4 <= size;) {
    const uint8_t* h = bytes.data() + at;
    const uint16_t id = U16(h), length = U16(h + 2);
    if (at + 4 + length > size) break;
    const uint8_t* b = h + 4;
    if (id == 0x0203 && length == 14) {
      double v;
      std::memcpy(&v, b + 6, sizeof v);
      put(U16(b), U16(b + 2), v);
      ++cells;
    } else if (id == 0x027E && length == 10) {
      put(U16(b), U16(b + 2), Rk(U32(b + 6)));
      ++cells;
    } else if (id == 0x00BD && length >= 6) {
      const uint32_t row = U16(b), first = U16(b + 2);
      for (uint32_t i = 0; 6 + 6 * i + 6 <= length; ++i) {
        put(row, first + i, Rk(U32(b + 6 + 6 * i)));
        ++cells;
      }
    }
    at += 4 + length;
  }
  return cells;
}

void BM_PlainDecode(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<uint8_t> bytes;
    if (!xlsbench::WorkbookStreamRead(g_book, bytes)) {
      state.SkipWithError("the workbook does not open");
      break;
    }
    auto columns = std::make_unique<benchutil::Columns>(kColumns, kRows);
    const size_t cells = CellsDecode(bytes, [&](uint32_t row, uint32_t column, double v) {
      if (row < kRows && column < kColumns) (*columns)[column][row] = v;
    });
    benchmark::DoNotOptimize(columns.get());
    benchmark::ClobberMemory();
    if (cells != static_cast<size_t>(kRows) * kColumns) state.SkipWithError("short decode");
    state.PauseTiming();
    columns.reset();
    state.ResumeTiming();
  }
  state.counters["cells"] = static_cast<double>(kRows) * kColumns;
}

void BM_PlainDecodeWithHostCalls(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    hostsim::Reset();
    state.ResumeTiming();
    std::vector<uint8_t> bytes;
    if (!xlsbench::WorkbookStreamRead(g_book, bytes)) {
      state.SkipWithError("the workbook does not open");
      break;
    }
    LONG channels[kColumns];
    TStatistics stats[kColumns];
    for (uint32_t c = 0; c < kColumns; ++c) {
      channels[c] = lChnCreate("", kRows, 1, 1);
      stats[c].lSize = kStatisticsSize;
      StatisticsInit(&stats[c]);
    }
    const size_t cells = CellsDecode(bytes, [&](uint32_t row, uint32_t column, double v) {
      if (row >= kRows || column >= kColumns) return;
      ChnValueSet(channels[column], static_cast<LONG>(row) + 1, v);
      StatisticsAdd(v, &stats[column]);
    });
    for (uint32_t c = 0; c < kColumns; ++c) ChnStatisticsSet(channels[c], &stats[c]);
    if (cells != static_cast<size_t>(kRows) * kColumns) state.SkipWithError("short decode");
  }
  hostsim::Reset();
  state.counters["cells"] = static_cast<double>(kRows) * kColumns;
}

void RunProcess(benchmark::State& state, const std::string& command) {
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("the process failed");
      break;
    }
  }
  state.counters["cells"] = static_cast<double>(kRows) * kColumns;
}

void BM_HostsimProcess(benchmark::State& state) {
  const std::string bin = hostsim::testdirs::ProgramDir();
  RunProcess(state, "'" + bin + "/hostsim' --no-options import '" + bin + "/xlsfilter.so' '" + g_book +
                        "' --rows 1 >/dev/null");
}

void BM_PythonXlrd(benchmark::State& state) {
  if (std::system((std::string(kPython) + " -c 'import xlrd' 2>/dev/null").c_str()) != 0) {
    state.SkipWithError("python3-xlrd is not installed (scripts/setup-xls-world)");
    return;
  }
  RunProcess(state, std::string(kPython) + " '" + g_xlrdScript + "' '" + g_book + "'");
}

BENCHMARK(BM_PluginImport)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply(benchutil::Repeated);
BENCHMARK(BM_ReaderAlone)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply(benchutil::Repeated);
BENCHMARK(BM_ReaderIntoCache)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply(benchutil::Repeated);
BENCHMARK(BM_PlainDecode)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply(benchutil::Repeated);
BENCHMARK(BM_PlainDecodeWithHostCalls)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply(benchutil::Repeated);
BENCHMARK(BM_HostsimProcess)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply(benchutil::Repeated);
BENCHMARK(BM_PythonXlrd)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply(benchutil::Repeated);

}  // namespace

int main(int argc, char** argv) {
  return benchutil::Main(argc, argv, [](const std::filesystem::path& dir) {
    g_plugin = benchutil::LoadPlugin("xlsfilter.so").release();
    if (g_plugin == nullptr) return false;
    g_dir = dir;
    // The reader's copies go to the temporary folder; the cache's schema
    // lies beside the benchmark.
    hostsim::SetDirectory(3, dir.string());
    hostsim::SetDirectory(0, hostsim::testdirs::ProgramDir());
    g_xlrdScript = xlsbench::XlrdScriptWrite(dir, kRows, kColumns);
    g_book = (dir / "bench.xls").string();
    return xlsbench::NumbersWorkbookWrite(g_book, "Daten", kRows, kColumns, Value);
  });
}
