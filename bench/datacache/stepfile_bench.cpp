// Writing and reading back a STEP physical file of n instances by ten
// attributes (about 400 bytes each, one reference per instance), beside a
// raw fwrite and fread of the same bytes and the read beside the scanner's
// pass over the same bytes alone, at 1/4, 1/2 and all of 100,000
// instances, so that the rate shows whether the reader stays linear.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/inst.h"
#include "datacache/stepfile.h"
#include "datacache/stepscan.h"

namespace {

std::filesystem::path FilePath(int64_t n) {
  return std::filesystem::temp_directory_path() /
         ("dcstep_bench_" + std::to_string(::getpid()) + "_" + std::to_string(n) + ".stp");
}

void ModelBuild(ToDataBaseDa& db) {
  db.SchemaNameSet(u"BENCH");
  ToEntityDa* e = db.EntityCreate(u"sample", 1);
  e->AttributeCreate(u"label", eTcText, 0, 1, 1);
  e->AttributeCreate(u"comment", eTcText, 0, 1, 1);
  e->AttributeCreate(u"unit", eTcText, 0, 1, 1);
  e->AttributeCreate(u"x", eTcDouble, 0, 1, 1);
  e->AttributeCreate(u"y", eTcDouble, 0, 1, 1);
  e->AttributeCreate(u"z", eTcDouble, 0, 1, 1);
  e->AttributeCreate(u"count", eTcLong, 0, 1, 1);
  e->AttributeCreate(u"serial", eTcInt64, 0, 1, 1);
  e->AttributeCreate(u"values", eTcDouble, 1, 1, 0);
  e->ReferenceAttributeCreate(u"previous", e, 0, 1, 1);
}

std::unique_ptr<ToDataBaseDa> RootBuild(int64_t n) {
  auto db = std::make_unique<ToDataBaseDa>();
  ModelBuild(*db);
  ToEntityDa* e = db->EntityGet(u"sample");
  ToInstDa* previous = nullptr;
  const DcText comment = u"a measurement channel of the test rig, kept for the record";
  for (int64_t i = 0; i < n; ++i) {
    int32_t error = 0;
    ToInstDa* x = e->CreateInstance(u"", &error);
    x->SetVal("label", DcWiden("channel " + std::to_string(i)), 1, 1);
    x->SetVal("comment", comment, 1, 1);
    x->SetVal("unit", DcText(u"N/mm^2"), 1, 1);
    x->SetVal("x", 0.1 * static_cast<double>(i) + 1.0 / 3.0, 1, 1);
    x->SetVal("y", -2.5e-7 * static_cast<double>(i), 1, 1);
    x->SetVal("z", 12345.678901234 + static_cast<double>(i), 1, 1);
    x->SetVal("count", static_cast<int32_t>(i), 1, 1);
    x->SetVal("serial", static_cast<int64_t>(9000000000000LL + i), 1, 1);
    const double values[4] = {1.0 / 7.0, 2.0 / 7.0, 3.0 / 7.0, static_cast<double>(i)};
    x->SetVal("values", values, 1, 4);
    if (previous != nullptr) x->SetVal("previous", previous, 1, 1);
    previous = x;
  }
  return db;
}

void BM_StepWrite(benchmark::State& state) {
  auto db = RootBuild(state.range(0));
  std::filesystem::path path = FilePath(state.range(0));
  for (auto _ : state) {
    if (db->StepFileWrite(DcWiden(path.string()), 0) != 0) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(path)));
}

void BM_StepRead(benchmark::State& state) {
  std::filesystem::path path = FilePath(state.range(0));
  if (!std::filesystem::exists(path)) RootBuild(state.range(0))->StepFileWrite(DcWiden(path.string()), 0);
  for (auto _ : state) {
    state.PauseTiming();
    auto db = std::make_unique<ToDataBaseDa>();
    ModelBuild(*db);
    state.ResumeTiming();
    if (db->StepFileRead(DcWiden(path.string()), 0, DcText()) != 0) state.SkipWithError("read failed");
    state.PauseTiming();
    if (db->EntityGet(u"sample")->InstancesCount(3) != state.range(0)) state.SkipWithError("instances lost");
    db.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(path)));
}

// The floor of the read: the same bytes read into memory, as the reader
// reads them, and passed through the scanner alone (every token made, no
// parsing, no instances).
void BM_StepScan(benchmark::State& state) {
  std::filesystem::path path = FilePath(state.range(0));
  if (!std::filesystem::exists(path)) RootBuild(state.range(0))->StepFileWrite(DcWiden(path.string()), 0);
  int64_t tokens = 0;
  for (auto _ : state) {
    std::string bytes;
    FILE* f = std::fopen(path.string().c_str(), "rb");
    char chunk[65536];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
    std::fclose(f);
    ToStepScannerDa scanner(bytes.data(), bytes.size());
    ToStepTokenDa token;
    tokens = 0;
    for (StepTok kind = scanner.Next(token); kind != StepTok::End && kind != StepTok::Error; kind = scanner.Next(token)) {
      ++tokens;
    }
    benchmark::DoNotOptimize(tokens);
  }
  state.counters["tokens"] = static_cast<double>(tokens);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(path)));
}

// The floor: the same bytes written and read with plain stdio.
void BM_RawFwrite(benchmark::State& state) {
  std::filesystem::path path = FilePath(state.range(0));
  if (!std::filesystem::exists(path)) RootBuild(state.range(0))->StepFileWrite(DcWiden(path.string()), 0);
  std::vector<char> bytes(std::filesystem::file_size(path));
  std::string copy = path.string() + ".raw";
  for (auto _ : state) {
    FILE* f = std::fopen(copy.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::filesystem::remove(copy);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void BM_RawFread(benchmark::State& state) {
  std::filesystem::path path = FilePath(state.range(0));
  if (!std::filesystem::exists(path)) RootBuild(state.range(0))->StepFileWrite(DcWiden(path.string()), 0);
  std::vector<char> bytes(std::filesystem::file_size(path));
  for (auto _ : state) {
    FILE* f = std::fopen(path.string().c_str(), "rb");
    size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

BENCHMARK(BM_StepWrite)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawFwrite)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepRead)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepScan)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawFread)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (int64_t n : {25000, 50000, 100000}) std::filesystem::remove(FilePath(n));
  return 0;
}
