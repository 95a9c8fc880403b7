// 10^6 value writes into an in-memory instance with the journal recording
// beside the same writes with no journal, in the same run. The journal is
// reopened, untimed, every 10^4 writes, so that the run's memory stays small.
// Five runs of each, interleaved at random; the fastest (`_min`) compares.
#include <benchmark/benchmark.h>

#include "benchutil.h"

#include "datacache/database.h"
#include "datacache/entity.h"
#include "datacache/inst.h"

namespace {

constexpr int kWritesPerStep = 10000;
constexpr int kSteps = 100;  // 10^6 writes in all

void Writes(benchmark::State& state, bool journal) {
  ToDataBaseDa db;
  ToEntityDa* e = db.EntityCreate(u"item", 1);
  e->AttributeCreate(u"values", eTcDouble, 1, 1, 0);
  int32_t error = 0;
  ToInstDa* x = e->CreateInstance(u"x", &error);
  for (int p = 1; p <= 1000; ++p) x->SetVal("values", 0.0, p, 1);
  for (auto _ : state) {
    state.PauseTiming();
    if (journal) {
      db.JournalClose(0);
      db.JournalOpen(DcText());
      db.TransactionBegin();
    }
    state.ResumeTiming();
    for (int i = 0; i < kWritesPerStep; ++i) x->SetVal("values", i * 0.5, 1 + i % 1000, 1);
    if (journal) db.TransactionEnd();
  }
  state.SetItemsProcessed(state.iterations() * kWritesPerStep);
}

void BM_ValueWritesJournalOff(benchmark::State& state) { Writes(state, false); }
void BM_ValueWritesJournalOn(benchmark::State& state) { Writes(state, true); }

BENCHMARK(BM_ValueWritesJournalOff)->Iterations(kSteps)->Unit(benchmark::kMicrosecond)->Apply(benchutil::Repeated);
BENCHMARK(BM_ValueWritesJournalOn)->Iterations(kSteps)->Unit(benchmark::kMicrosecond)->Apply(benchutil::Repeated);

}  // namespace

int main(int argc, char** argv) {
  return benchutil::Main(argc, argv, [](const std::filesystem::path&) { return true; });
}
