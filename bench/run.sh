#!/usr/bin/env bash
# Builds the benchmarks and runs them all; each prints a table of its figures against a baseline measured in the
# same run (raw sockets for the transport). BUILD_DIR picks the build tree (default build/); BENCH_NO_BUILD=1
# skips the build step.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
transport=(bench_rpc_roundtrip bench_topic_throughput bench_topic_latest bench_topic_fanout bench_config_load bench_payload_codec)
programs=("${transport[@]}")
# The application's benchmarks: every other bench/bench_*.cpp.
for source in bench/bench_*.cpp; do
  program=$(basename "$source" .cpp)
  [[ " bench_peer ${transport[*]} " == *" $program "* ]] || programs+=("$program")
done
if [ "${BENCH_NO_BUILD:-0}" != 1 ]; then
  export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
  cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} >/dev/null
  cmake --build "$BUILD_DIR" -j"$(nproc)" --target bench_peer "${programs[@]}"
fi
# The figures depend on what else runs: say so next to them.
echo "Machine: $(nproc) CPUs, load average $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
for program in "${programs[@]}"; do
  if [[ " ${transport[*]} " == *" $program "* ]]; then
    "$BUILD_DIR/bench/$program" || status=1
  else
    # The application's benchmarks may draw the window: each gets a virtual X display of its own, of one size,
    # whether or not the machine has a display, so that figures from any machine compare.
    xvfb-run -a -s "-screen 0 1280x1024x24" "$BUILD_DIR/bench/$program" || status=1
  fi
done
exit $status
