#!/usr/bin/env bash
# Builds the benchmarks and runs them all; each prints a table of transport figures against raw-socket
# baselines. BUILD_DIR picks the build tree (default build/); BENCH_NO_BUILD=1 skips the build step.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
programs=(bench_rpc_roundtrip bench_topic_throughput bench_topic_latest bench_topic_fanout bench_config_load bench_payload_codec)
# The application's benchmarks: every other bench/bench_*.cpp.
for source in bench/bench_*.cpp; do
  program=$(basename "$source" .cpp)
  [[ " bench_peer ${programs[*]} " == *" $program "* ]] || programs+=("$program")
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
  case "$program" in
    # The interface's benchmarks draw the real window on a virtual X display of their own.
    bench_map_view) xvfb-run -a "$BUILD_DIR/bench/$program" || status=1 ;;
    *) "$BUILD_DIR/bench/$program" || status=1 ;;
  esac
done
exit $status
