// Two exported functions that do nothing, with the signatures of the host's
// per-value calls: a floor calls them for every value to pay what a call
// from one library into another costs, and nothing more.
#include <benchutil.h>

extern "C" {

__attribute__((visibility("default"), noinline)) void WINAPI EmptyValueSet(LONG, LONG, double) {}
__attribute__((visibility("default"), noinline)) void WINAPI EmptyStatisticsAdd(double, TStatistics*) {}

}
