// The Excel export through the loaded plug-in, beside the workbook writer
// alone on the same cells, in one run.
//
// Store: 64 channels of 1,048,576 values each, the saw teeth of the RPC III
// benchmark file (channel c counts in steps of c + 1 modulo 65,536). The
// export selects all 64 without header rows, so the workbook holds the
// first 65,536 values of each, under a label column of row numbers: one
// sheet of 65,536 x 65 number cells. The floor writes those cells straight
// into the writer from memory; the difference is what the export engine
// and its one host call per cell cost.
#include <benchutil.h>

#include <biff8/writer.h>
#include <hostsim/host.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kChannels = 64;
constexpr int64_t kValues = 1048576;
constexpr uint32_t kRows = 65536;

// Never unloaded, as the host keeps the Excel filter: the dialog layer's
// registrations stay with the module.
hostsim::Plugin* g_plugin = nullptr;
std::string g_out;
std::vector<std::vector<double>> g_cells;  // the exported values, by channel

void FillStore() {
  std::vector<double> values(static_cast<size_t>(kValues));
  for (int c = 0; c < kChannels; ++c) {
    for (int64_t k = 0; k < kValues; ++k) values[static_cast<size_t>(k)] = static_cast<double>((k * (c + 1)) % 65536 - 32768);
    hostsim::AddChannel("Kanal" + std::to_string(c + 1), "V", values);
    g_cells.emplace_back(values.begin(), values.begin() + kRows);
  }
}

int64_t FileBytes() {
  std::error_code e;
  return static_cast<int64_t>(std::filesystem::file_size(g_out, e));
}

void BM_PluginExport(benchmark::State& state) {
  for (auto _ : state) {
    if (g_plugin->FileFct(eKelFILESAVE, g_out) != 0 || g_plugin->VariableGet("EXCELStat") != "0")
      state.SkipWithError("export failed");
  }
  state.counters["cells"] = static_cast<double>(kRows) * (kChannels + 1);
  state.counters["file_MiB"] = FileBytes() / 1048576.0;
  state.SetBytesProcessed(state.iterations() * FileBytes());
}

void BM_WriterAlone(benchmark::State& state) {
  const std::string file = g_out + ".floor.xls";
  BIFF::ToSheetDescription sheet;
  sheet.NameSet("Daten");
  sheet.FirstRowSet(0);
  sheet.RowEndSet(kRows);
  for (auto _ : state) {
    BIFF::ToExcelWriter w(file.c_str(), {sheet});
    for (uint32_t r = 0; r < kRows; ++r) {
      const double label = r + 1.0;
      w.NumberWrite(0, r, 0, &label);
      for (uint32_t c = 0; c < kChannels; ++c) w.NumberWrite(0, r, c + 1, &g_cells[c][r]);
    }
    w.Finish();
  }
  state.counters["cells"] = static_cast<double>(kRows) * (kChannels + 1);
  std::error_code e;
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(file, e)));
}

BENCHMARK(BM_PluginExport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriterAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return benchutil::Main(
      argc, argv,
      [](const std::filesystem::path& dir) {
        g_plugin = benchutil::LoadPlugin("xlsfilter.so").release();
        if (g_plugin == nullptr) return false;
        g_out = (dir / "out.xls").string();
        FillStore();
        g_plugin->VariableSet("EXCELChnCount", std::to_string(kChannels));
        for (int i = 1; i <= kChannels; ++i) g_plugin->VariableSet("EXCELExpChn", i, 1, std::to_string(i));
        g_plugin->VariableSet("EXCELExpSheetChn", "Daten");
        return true;
      });
}
