#!/usr/bin/env bash
# The thread timer at 100 kHz and 500 kHz for 10 s each beside cyclictest
# with the same intervals (10 us and 2 us) on the same core, plus the
# handle-manager cases. Builds the optimised x64-bench preset first.
# cyclictest comes from the Debian package rt-tests, installed when missing.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
cmake --preset x64-bench >/dev/null
cmake --build --preset x64-bench -j6 --target rtservices_bench rtservices >/dev/null
bin="$root/build/x64-bench/bin"
(cd "$bin" && ./rtservices_bench --benchmark_counters_tabular=true)

if ! command -v cyclictest >/dev/null; then
  sudo_cmd=""
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq rt-tests >/dev/null
fi
# The timing core of the thread timer: processor 3 on 6 or more, else 2.
cpus=$(nproc)
core=2
if [ "$cpus" -ge 6 ]; then core=3; fi
for interval in 10 2; do
  loops=$((10000000 / interval))
  echo "cyclictest: interval ${interval} us on processor ${core}, 10 s"
  cyclictest -q -m -a "$core" -t 1 -p 0 -i "$interval" -l "$loops" -h 2000 2>/dev/null |
    awk '/^[0-9]/ { n[$1 + 0] = $2; total += $2 }
         /^# Max Latencies/ { max = $4 }
         END {
           c = 0; p50 = -1; p99 = -1
           for (i = 0; i <= 2000; i++) { c += n[i]; if (p50 < 0 && c >= total * 0.5) p50 = i; if (p99 < 0 && c >= total * 0.99) p99 = i }
           printf "  samples %d  p50 %d us  p99 %d us  max %d us\n", total, p50, p99, max
         }'
done
