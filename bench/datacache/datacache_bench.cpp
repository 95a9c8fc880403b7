// Appends and reads of doubles through the value arrays beside a vector
// with a validity bitmap, and instances created, found and deleted beside
// an unordered map, in the same run.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "datacache/channels.h"
#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/inst.h"

namespace {

constexpr int32_t kValues = 10000000;
constexpr int32_t kInstances = 1000000;

// The floor: a plain vector of doubles and a bitmap of set positions.
void BM_VectorWithBitmap(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<double> values;
    std::vector<bool> set;
    for (int32_t i = 1; i <= kValues; ++i) {
      values.push_back(0.5 * i);
      set.push_back(true);
    }
    double sum = 0;
    for (int32_t i = 1; i <= kValues; ++i) {
      if (set[static_cast<size_t>(i - 1)]) sum += values[static_cast<size_t>(i - 1)];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}

// The same through a value array, called through its abstract interface as
// the accessors call it.
template <class Channel>
void BM_ValueArray(benchmark::State& state) {
  for (auto _ : state) {
    Channel channel(1);
    ToChaAbsDa<double>* array = &channel;
    benchmark::DoNotOptimize(array);
    for (int32_t i = 1; i <= kValues; ++i) array->SetVal(i, 0.5 * i);
    double sum = 0;
    for (int32_t i = 1; i <= kValues; ++i) {
      double v = 0;
      if (array->GetVal(i, &v) == 0) sum += v;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}

std::string NameOf(int32_t i) { return "inst" + std::to_string(i); }

// The floor for the instance set: names into an unordered map.
void BM_UnorderedMapInstances(benchmark::State& state) {
  for (auto _ : state) {
    std::unordered_map<std::string, std::unique_ptr<int32_t>> map;
    for (int32_t i = 1; i <= kInstances; ++i) map.emplace(NameOf(i), std::make_unique<int32_t>(i));
    int64_t found = 0;
    for (int32_t i = 1; i <= kInstances; ++i) found += map.find(NameOf(i)) != map.end();
    for (int32_t i = 1; i <= kInstances; ++i) map.erase(NameOf(i));
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kInstances);
}

// Instances created with names, found by their number and checked by name
// (the entity has no name index), and deleted from the last one down.
void BM_EntityInstances(benchmark::State& state) {
  for (auto _ : state) {
    ToDataBaseDa db;
    ToEntityDa* entity = db.EntityCreate(u"item", 1);
    entity->AttributeCreate(u"value", 6, 0, 1, 1);
    int32_t error = 0;
    for (int32_t i = 1; i <= kInstances; ++i) entity->CreateInstance(DcWiden(NameOf(i)), &error);
    int64_t found = 0;
    for (int32_t i = 1; i <= kInstances; ++i) {
      ToInstDa* instance = entity->InstanceGet(i);
      found += instance != nullptr && instance->NameGet() == DcWiden(NameOf(i));
    }
    for (int32_t i = kInstances; i >= 1; --i) entity->DeleteInstance(i);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kInstances);
}

BENCHMARK(BM_VectorWithBitmap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValueArray<ToChaVecDa<double>>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValueArray<ToChaBlockDa<double>>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMapInstances)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntityInstances)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
