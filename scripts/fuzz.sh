#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer in a build
# directory of their own and fuzzes each target for a bounded time.
#
# usage: scripts/fuzz.sh [seconds per target, default 60] [target...]
#   targets: clientframes serverconnection payloads configuration (default: all)
# Environment: FUZZ_BUILD_DIR (default build-libfuzzer), FUZZ_MAX_LEN (bytes per input for every target;
# by default 8 MiB for configuration, whose faults lie in deep nesting and many items, and 64 KiB for the others).
#
# Each target starts from its seed corpus in tests/fuzz/corpus/<target>/ and grows a working corpus in
# <build dir>/fuzz-corpus/<target>/ (the seeds in the source tree stay as they are). An input that crashes,
# leaks, hangs or trips a sanitizer is written to <build dir>/fuzz-findings/<target>/; replay it with
# <build dir>/tests/fuzz/fuzz_<target> <file>. Once mended, copy it into tests/fuzz/corpus/<target>/, so that
# every build replays it. The script fails when any target found something.
set -uo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(clientframes serverconnection payloads configuration)
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
  echo "usage: $0 [seconds per target] [target...]" >&2
  exit 2
fi

build_dir=${FUZZ_BUILD_DIR:-build-libfuzzer}
max_len_of() {
  if [ -n "${FUZZ_MAX_LEN:-}" ]; then
    echo "$FUZZ_MAX_LEN"
  elif [ "$1" = configuration ]; then
    echo 8388608
  else
    echo 65536
  fi
}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}

# Everything is instrumented for coverage; only the fuzz executables link libFuzzer's main.
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link -Wno-delete-non-abstract-non-virtual-dtor" \
  -DTIV_SANITIZE=ON -DTIV_FUZZ=ON >/dev/null || { echo "configuring $build_dir failed"; exit 1; }
cmake --build "$build_dir" -j"$(nproc)" --target "${targets[@]/#/fuzz_}" || { echo "build failed"; exit 1; }

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export QT_QPA_PLATFORM=offscreen

failed=()
for target in "${targets[@]}"; do
  corpus="$build_dir/fuzz-corpus/$target"
  findings="$build_dir/fuzz-findings/$target"
  mkdir -p "$corpus" "$findings"
  echo "=== fuzzing $target for ${seconds}s"
  "$build_dir/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len="$(max_len_of "$target")" -timeout=20 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" \
    "$corpus" "tests/fuzz/corpus/$target" || failed+=("$target")
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (inputs in $build_dir/fuzz-findings/)"
  exit 1
fi
echo "fuzzing found nothing in: ${targets[*]}"
