#!/usr/bin/env bash
# The thread timer at 1, 10 and 100 kHz beside cyclictest with the same
# intervals (1000, 100 and 10 us), each for 10 s on the timer's core while a
# busy loop shares that core, the pairs interleaved for RUNS rounds (default
# 3); then the handle-manager cases. cyclictest runs in the class the timer
# thread gets (THREAD_PRIORITY_TIME_CRITICAL): SCHED_FIFO 80 where the
# process may (root, or CAP_SYS_NICE), else the normal class at nice -20;
# CYCLICTEST_PRIORITY=N runs it in SCHED_FIFO at N (0: the normal class)
# instead. Builds the optimised x64-bench preset first; cyclictest comes from
# the Debian package rt-tests, installed when missing.
#
#   bench/rtservices/run_timer_bench.sh [RUNS]
set -euo pipefail
runs="${1:-3}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
cmake --preset x64-bench >/dev/null
cmake --build --preset x64-bench -j6 --target rtservices_bench rtservices >/dev/null
bin="$root/build/x64-bench/bin"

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
default_priority=0
if chrt -f 1 true 2>/dev/null; then default_priority=80; fi
priority="${CYCLICTEST_PRIORITY:-$default_priority}"

load_pid=""
start_load() {
  taskset -c "$core" sh -c 'while :; do :; done' &
  load_pid=$!
}
stop_load() {
  kill "$load_pid" 2>/dev/null || true
  wait "$load_pid" 2>/dev/null || true
}
trap stop_load EXIT

timer() {
  (cd "$bin" && ./rtservices_bench --benchmark_filter="ThreadTimer/$1/" --benchmark_format=json 2>/dev/null) |
    awk -v hz="$1" '/"p50_us"/ { gsub(/[,]/, ""); p50 = $2 } /"p99_us"/ { gsub(/[,]/, ""); p99 = $2 }
                    /"max_us"/ { gsub(/[,]/, ""); max = $2 } /"rate_Hz"/ { gsub(/[,]/, ""); rate = $2 }
                    END { printf "  thread timer %6d Hz: p50 %.2f us  p99 %.2f us  max %.0f us  rate %.0f Hz\n", hz, p50, p99, max, rate }'
}

cyclic() {
  local interval=$1
  local renice=(nice -n -20)
  if [ "$priority" -ne 0 ]; then renice=(); fi
  "${renice[@]}" cyclictest -q -m -a "$core" -t 1 -p "$priority" -i "$interval" -l $((10000000 / interval)) -h 4000 2>/dev/null |
    awk -v i="$interval" '/^[0-9]/ { n[$1 + 0] = $2; total += $2 }
         /^# Max Latencies/ { max = $4 }
         END {
           c = 0; p50 = -1; p99 = -1
           for (k = 0; k <= 4000; k++) { c += n[k]; if (p50 < 0 && c >= total * 0.5) p50 = k; if (p99 < 0 && c >= total * 0.99) p99 = k }
           printf "  cyclictest %5d us interval: p50 %d us  p99 %d us  max %d us  samples %d\n", i, p50, p99, max, total
         }'
}

echo "processor $core, busy loop beside, cyclictest priority $priority (0: normal class, nice -20)"
for run in $(seq 1 "$runs"); do
  echo "run $run"
  for pair in "1000 1000" "10000 100" "100000 10"; do
    set -- $pair
    start_load
    if [ $((RANDOM % 2)) -eq 0 ]; then timer "$1"; cyclic "$2"; else cyclic "$2"; timer "$1"; fi
    stop_load
  done
done
(cd "$bin" && ./rtservices_bench --benchmark_filter='Handles|Vector' --benchmark_counters_tabular=true)
