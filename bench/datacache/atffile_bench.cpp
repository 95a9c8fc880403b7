// Writing and reading back an ATF file of 100,000 local columns whose
// 10 MB of float values go to a binary component file, beside a raw
// fwrite and fread of the same bytes (ATF text and component file).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "datacache/atffile.h"
#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/inst.h"
#include "datacache/odsmodel.h"

namespace {

constexpr int32_t kColumns = 100000;
constexpr int32_t kValuesPerColumn = 25;  // 100,000 x 25 x 4 bytes = 10 MB

std::filesystem::path Folder() {
  static std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("dcatf_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

std::string AtfPath() { return (Folder() / "bench.atf").string(); }

std::unique_ptr<ToDataBaseDa> Source() {
  auto db = std::make_unique<ToDataBaseDa>();
  ToAsamModelDa model(19);
  model.ModelBuild(db.get());
  ToEntityDa* column = model.ApplEntityCreate(u"aolocalcolumn", u"Kanal");
  model.ApplAttributeDefine(column, u"Name", u"name", 8, 0, 1, u"");
  model.ApplAttributeDefine(column, u"Id", u"id", 3, 0, 1, u"");
  model.ApplAttributeDefine(column, u"Values", u"values", 0, 0, 0, u"");
  model.UnmappedAttributesRemove();
  ToEntityDa* floats = db->EntityGet(u"float_sequence");
  std::vector<float> values(kValuesPerColumn);
  for (int32_t i = 1; i <= kColumns; ++i) {
    int32_t error = 0;
    ToInstDa* c = column->CreateInstance(u"", &error);
    ToInstDa* h = floats->CreateInstance(u"", &error);
    for (int32_t k = 0; k < kValuesPerColumn; ++k) values[static_cast<size_t>(k)] = static_cast<float>(i) + 0.25f * k;
    h->SetVal("values", values.data(), 1, kValuesPerColumn);
    c->SetVal("name", DcWiden(("c" + std::to_string(i)).c_str()), 1, 1);
    c->SetVal("id", i, 1, 1);
    c->SetVal("values", h, 1, 1);
  }
  return db;
}

ToDataBaseDa* SharedSource() {
  static std::unique_ptr<ToDataBaseDa> db = Source();
  return db.get();
}

void BM_AtfWrite(benchmark::State& state) {
  ToDataBaseDa* db = SharedSource();
  for (auto _ : state) {
    if (AtfFileWrite(db, DcWiden(AtfPath()), 1) != 0) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(AtfPath()) +
                                               std::filesystem::file_size(Folder() / "bench.R32")));
}
BENCHMARK(BM_AtfWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AtfRead(benchmark::State& state) {
  if (!std::filesystem::exists(AtfPath())) AtfFileWrite(SharedSource(), DcWiden(AtfPath()), 1);
  for (auto _ : state) {
    ToDataBaseDa db;
    if (AtfFileRead(&db, DcWiden(AtfPath()), 0, u"") != 0) state.SkipWithError("read failed");
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(AtfPath()) +
                                               std::filesystem::file_size(Folder() / "bench.R32")));
}
BENCHMARK(BM_AtfRead)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor: the same bytes written with fwrite and read with fread.
void BM_RawCopy(benchmark::State& state) {
  if (!std::filesystem::exists(AtfPath())) AtfFileWrite(SharedSource(), DcWiden(AtfPath()), 1);
  const size_t size = std::filesystem::file_size(AtfPath()) + std::filesystem::file_size(Folder() / "bench.R32");
  std::string bytes(size, 'x');
  const std::string raw = (Folder() / "raw.bin").string();
  for (auto _ : state) {
    FILE* f = std::fopen(raw.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    f = std::fopen(raw.c_str(), "rb");
    std::string back(size, '\0');
    benchmark::DoNotOptimize(std::fread(back.data(), 1, back.size(), f));
    std::fclose(f);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}
BENCHMARK(BM_RawCopy)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(Folder(), ec);
  return 0;
}
