// The Excel export through the loaded plug-in, beside its peer and floors,
// in one run.
//
// Input: a CSV file of 64 channels x 65,536 rows, the saw teeth of the
// RPC III benchmark file (channel c counts in steps of c + 1 modulo 65,536),
// loaded into the store as the command-line host's --from-csv loads it. The
// export selects all 64 without header rows: one sheet of 65,536 x 65
// number cells (a label column of row numbers, then the channels).
//
// - BM_CsvLoadAndExport: the CSV load into the store and the export of it
//   through the plug-in, both timed: what a user waits for from the CSV
//   file to the workbook, to set beside the peer's whole process.
// - BM_ExportOfLoadedStore: the export alone through the plug-in; the CSV
//   load before it is outside the timing.
// - BM_XlwtPeer: python3-xlwt writing the same 65 x 65,536 numbers into a
//   workbook, a process of its own (the interpreter's start and the numbers'
//   making included; skipped when python3-xlwt is not installed).
// - BM_CsvLoad: the CSV load alone.
// - BM_WriterAlone: the same cells straight into the workbook writer from
//   memory; the difference to BM_ExportOfLoadedStore is what the engine and
//   its host calls cost.
// Counters "peak_above_start_MiB": the peak resident memory above what the
// process held before the CSV load, of the load alone and of the load with
// the export; the export should add at most a tenth.
#include <benchutil.h>

#include <biff8/writer.h>
#include <hostsim/host.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kChannels = 64;
constexpr uint32_t kRows = 65536;
constexpr const char* kPython = "/usr/bin/python3";

// Never unloaded, as the host keeps the Excel filter: the dialog layer's
// registrations stay with the module.
hostsim::Plugin* g_plugin = nullptr;
std::filesystem::path g_dir;
std::string g_csv;
std::string g_out;
std::string g_peer;

double Value(uint32_t row, int channel) { return static_cast<double>((row * (channel + 1)) % 65536) - 32768; }

// The peer's program: the same cells, row by row, then the workbook saved.
const char kPeerScript[] = R"(import sys
import xlwt
rows, channels = 65536, 64
book = xlwt.Workbook()
sheet = book.add_sheet("Daten")
for r in range(rows):
    row = sheet.row(r)
    row.set_cell_number(0, r + 1)
    for c in range(channels):
        row.set_cell_number(c + 1, (r * (c + 1)) % 65536 - 32768)
book.save(sys.argv[1])
)";

void MakeInput() {
  std::ofstream out(g_csv);
  for (int c = 0; c < kChannels; ++c) out << (c ? "," : "") << "Kanal" << c + 1;
  out << '\n';
  for (int c = 0; c < kChannels; ++c) out << (c ? "," : "") << "V";
  out << '\n';
  char number[32];
  for (uint32_t r = 0; r < kRows; ++r) {
    for (int c = 0; c < kChannels; ++c) {
      std::snprintf(number, sizeof number, "%s%.17g", c ? "," : "", Value(r, c));
      out << number;
    }
    out << '\n';
  }
  std::ofstream(g_peer) << kPeerScript;
}

// Empties the store and loads the CSV file; the resident memory before the
// load in *base (KiB).
bool LoadCsv(long* base) {
  hostsim::Reset();
  *base = benchutil::StatusKiB("VmRSS:");
  benchutil::ResetPeak();
  std::ifstream in(g_csv);
  std::string error;
  return hostsim::ReadCsv(in, &error) && hostsim::ChannelCount() == kChannels;
}

int64_t FileBytes(const std::string& file) {
  std::error_code e;
  return static_cast<int64_t>(std::filesystem::file_size(file, e));
}

void BM_CsvLoad(benchmark::State& state) {
  double peakMiB = 0;
  for (auto _ : state) {
    long base = 0;
    if (!LoadCsv(&base)) state.SkipWithError("CSV load failed");
    state.PauseTiming();
    peakMiB = (benchutil::StatusKiB("VmHWM:") - base) / 1024.0;
    state.ResumeTiming();
  }
  state.counters["peak_above_start_MiB"] = peakMiB;
  state.counters["store_MiB"] = kChannels * static_cast<double>(kRows) * 8 / 1048576.0;
}

// The export through the plug-in after a CSV load; the load is timed when
// loadTimed says so.
void TimeExport(benchmark::State& state, bool loadTimed) {
  double peakMiB = 0;
  for (auto _ : state) {
    if (!loadTimed) state.PauseTiming();
    long base = 0;
    if (!LoadCsv(&base)) state.SkipWithError("CSV load failed");
    if (!loadTimed) state.ResumeTiming();
    if (g_plugin->FileFct(eKelFILESAVE, g_out) != 0 || g_plugin->VariableGet("EXCELStat") != "0")
      state.SkipWithError("export failed");
    state.PauseTiming();
    peakMiB = (benchutil::StatusKiB("VmHWM:") - base) / 1024.0;
    state.ResumeTiming();
  }
  state.counters["cells"] = static_cast<double>(kRows) * (kChannels + 1);
  state.counters["file_MiB"] = FileBytes(g_out) / 1048576.0;
  state.counters["peak_above_start_MiB"] = peakMiB;
  state.SetBytesProcessed(state.iterations() * FileBytes(g_out));
}

void BM_CsvLoadAndExport(benchmark::State& state) { TimeExport(state, true); }
void BM_ExportOfLoadedStore(benchmark::State& state) { TimeExport(state, false); }

void BM_XlwtPeer(benchmark::State& state) {
  const std::string check = std::string(kPython) + " -c 'import xlwt' 2>/dev/null";
  if (std::system(check.c_str()) != 0) {
    state.SkipWithError("python3-xlwt is not installed");
    return;
  }
  const std::string file = (g_dir / "peer.xls").string();
  const std::string command = std::string(kPython) + " '" + g_peer + "' '" + file + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("the peer failed");
  }
  state.counters["cells"] = static_cast<double>(kRows) * (kChannels + 1);
  state.counters["file_MiB"] = FileBytes(file) / 1048576.0;
  state.SetBytesProcessed(state.iterations() * FileBytes(file));
}

void BM_WriterAlone(benchmark::State& state) {
  const std::string file = g_out + ".floor.xls";
  std::vector<std::vector<double>> cells(kChannels, std::vector<double>(kRows));
  for (int c = 0; c < kChannels; ++c)
    for (uint32_t r = 0; r < kRows; ++r) cells[c][r] = Value(r, c);
  BIFF::ToSheetDescription sheet;
  sheet.NameSet("Daten");
  sheet.FirstRowSet(0);
  sheet.RowEndSet(kRows);
  for (auto _ : state) {
    BIFF::ToExcelWriter w(file.c_str(), {sheet});
    for (uint32_t r = 0; r < kRows; ++r) {
      const double label = r + 1.0;
      w.NumberWrite(0, r, 0, &label);
      for (uint32_t c = 0; c < kChannels; ++c) w.NumberWrite(0, r, c + 1, &cells[c][r]);
    }
    w.Finish();
  }
  state.counters["cells"] = static_cast<double>(kRows) * (kChannels + 1);
  state.SetBytesProcessed(state.iterations() * FileBytes(file));
}

BENCHMARK(BM_CsvLoadAndExport)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply(benchutil::Repeated);
BENCHMARK(BM_ExportOfLoadedStore)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply(benchutil::Repeated);
BENCHMARK(BM_XlwtPeer)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply(benchutil::Repeated);
BENCHMARK(BM_CsvLoad)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply(benchutil::Repeated);
BENCHMARK(BM_WriterAlone)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply(benchutil::Repeated);

}  // namespace

int main(int argc, char** argv) {
  return benchutil::Main(
      argc, argv,
      [](const std::filesystem::path& dir) {
        g_plugin = benchutil::LoadPlugin("xlsfilter.so").release();
        if (g_plugin == nullptr) return false;
        g_dir = dir;
        g_csv = (dir / "input.csv").string();
        g_out = (dir / "out.xls").string();
        g_peer = (dir / "peer.py").string();
        MakeInput();
        g_plugin->VariableSet("EXCELChnCount", std::to_string(kChannels));
        for (int i = 1; i <= kChannels; ++i) g_plugin->VariableSet("EXCELExpChn", i, 1, std::to_string(i));
        g_plugin->VariableSet("EXCELExpSheetChn", "Daten");
        return true;
      });
}
