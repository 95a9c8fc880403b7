// Reading EXPRESS schemas whose cost grows with their shape: a chain of
// subtypes n deep (each inherits every attribute above it, so the model
// holds n^2/2 attributes) and one enumeration of n items, at doublings of
// n; the fitted complexity shows the growth per doubling (n^2 for the
// chain is its output, n for the enumeration).
#include <benchmark/benchmark.h>

#include <string>

#include "datacache/database.h"
#include "datacache/stepfile.h"

namespace {

std::string ChainSchema(int64_t n) {
  std::string text = "SCHEMA t;\n";
  for (int64_t i = 0; i < n; ++i) {
    text += "ENTITY zc" + std::to_string(i);
    if (i + 1 < n) text += " SUBTYPE OF (zc" + std::to_string(i + 1) + ")";
    text += "; a" + std::to_string(i) + " : INTEGER; END_ENTITY;\n";
  }
  return text + "END_SCHEMA;\n";
}

std::string EnumerationSchema(int64_t n) {
  std::string text = "SCHEMA t; TYPE ze = ENUMERATION OF (";
  for (int64_t i = 0; i < n; ++i) text += (i > 0 ? ",e" : "e") + std::to_string(i);
  return text + "); END_TYPE;\nENTITY p; c : ze; END_ENTITY;\nEND_SCHEMA;\n";
}

void SchemaRead(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    ToDataBaseDa db;
    if (StepReadText(&db, text.data(), text.size(), nullptr) != 0) state.SkipWithError("read failed");
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_SchemaChain(benchmark::State& state) { SchemaRead(state, ChainSchema(state.range(0))); }
void BM_SchemaEnumeration(benchmark::State& state) { SchemaRead(state, EnumerationSchema(state.range(0))); }

BENCHMARK(BM_SchemaChain)->RangeMultiplier(2)->Range(125, 1000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_SchemaEnumeration)->RangeMultiplier(2)->Range(5000, 40000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
