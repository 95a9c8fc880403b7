// The diagram runner's memory over a long run stays where it was after the
// first cycles: a block's output waits for its connection, so a chain whose
// end takes less than its start makes stops its start instead of queueing
// packets without end.
#include <hostsim/diagram.h>
#include <hostsim/testdirs.h>

#include <gtest/gtest.h>

#include <kel_memory_limit.h>

#include <string>

#if defined(__SANITIZE_ADDRESS__)
// Freed packets in the address sanitizer's quarantine would count against
// the bound as well; a small quarantine keeps its checks and lets the
// bound measure what the runner holds.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=4"; }
#endif

namespace {

// Two-point scaling, then a shift register that advances by one value
// (it takes a packet of 256 values only every 256th cycle), then a
// trigger that never fires: the source makes a packet of 4 KB whenever it
// may.
constexpr char kQueueDiagram[] =
    "source gen channels=4 values=256 rate=1000 wave=sine frequency=7 amplitude=5\n"
    "block two 5013\n"
    "block shift 5015 PkPckSz=300\n"
    "block trig 5002 PkThreshold=1000\n"
    "sink out\n"
    "connect gen two\nconnect two shift\nconnect shift trig\nconnect trig out\n";

TEST(DiagramRunner, AChainThatTakesLessThanItsSourceMakesRunsInBoundedMemory) {
  const int rc = kel::RunWithMemoryLimit(64u << 20, [] {
    std::string error;
    auto plugin = hostsim::BlockPlugin::Load(hostsim::testdirs::BinDir() + "/flowblocks.so", &error);
    if (!plugin) return 1;
    hostsim::DiagramFile file;
    if (!hostsim::ParseDiagramFile(kQueueDiagram, &file, &error)) return 2;
    hostsim::Diagram diagram(*plugin);
    if (!hostsim::BuildDiagram(file, diagram, &error)) return 3;
    // 4 KB a cycle held on the connections would be 80 MB.
    hostsim::RunResult r = diagram.Run(20000);
    if (!r.violations.empty()) return 4;
    // What waits: at most one packet per connection and one per slot.
    if (diagram.PacketsAlive() > 8) return 5;
    return 0;
  });
  EXPECT_EQ(rc, 0) << "1: no plug-in, 2/3: the diagram does not build, 4: packet rules broken, 5: packets queued, "
                      "above 127: the child was killed";
}

}  // namespace
