#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every test; then builds the libraries' tests again with
# AddressSanitizer and UndefinedBehaviorSanitizer (in build-asan, override with ASAN_BUILD_DIR) and runs them
# with the fuzz corpora. Fails when a test of either run fails. The last line printed is one CTest-style summary
# that counts the tests of both runs.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh >/tmp/korvella-install.log 2>&1 || { cat /tmp/korvella-install.log; echo "dependency install failed"; exit 1; }
# KORVELLA_DEBUG_INFO=OFF builds without debug information (CI does).
bash scripts/build.sh -DKORVELLA_DEBUG_INFO=${KORVELLA_DEBUG_INFO:-ON} || { echo "build failed"; exit 1; }
BUILD_DIR=${BUILD_DIR:-build}
ASAN_BUILD_DIR=${ASAN_BUILD_DIR:-build-asan}
summary_pattern='^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+'

# Runs ctest in a build directory with the given arguments; leaves its summary line in $summary.
run_ctest() {
  local dir=$1
  shift
  local log
  log=$(mktemp)
  (cd "$dir" && ctest --output-on-failure -j"$(nproc)" "$@") 2>&1 | tee "$log"
  local status=${PIPESTATUS[0]}
  summary=$(grep -E "$summary_pattern" "$log" | tail -n 1)
  rm -f "$log"
  return "$status"
}

failed_of() { sed -E 's/^[0-9]+% tests passed, ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$1"; }
total_of() { sed -E 's/^[0-9]+% tests passed, ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$1"; }

summary=""
run_ctest "$BUILD_DIR" "$@"
status=$?
normal_summary=$summary

# A sanitizer report ends the test that triggers it, so it fails like any other fault.
echo "=== sanitizer run (AddressSanitizer, UndefinedBehaviorSanitizer) in $ASAN_BUILD_DIR"
summary=""
# Only the libraries' layers run here, so only they are built.
if BUILD_DIR=$ASAN_BUILD_DIR bash scripts/build.sh -DTIV_SANITIZE=ON -DKORVELLA_LIBRARIES_ONLY=ON; then
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
  UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1} \
    run_ctest "$ASAN_BUILD_DIR" -L 'transport|protocol|api2|fuzz'
  asan_status=$?
else
  echo "sanitizer build failed"
  asan_status=1
fi
asan_summary=$summary

failed=0
total=0
for line in "$normal_summary" "$asan_summary"; do
  [ -n "$line" ] || continue
  failed=$((failed + $(failed_of "$line")))
  total=$((total + $(total_of "$line")))
done
# A run that failed without counting its tests (a build that broke) still fails the whole.
if [ "$status" -ne 0 ] || [ "$asan_status" -ne 0 ]; then
  [ "$failed" -eq 0 ] && failed=1 && total=$((total + 1))
fi
if [ "$total" -gt 0 ]; then
  # CTest's own rounding: to the nearest percent, and never 100% while a test failed.
  percent=$(( (200 * (total - failed) + total) / (2 * total) ))
  [ "$failed" -gt 0 ] && [ "$percent" -gt 99 ] && percent=99
  echo "${percent}% tests passed, ${failed} tests failed out of ${total}"
fi
[ "$status" -eq 0 ] && [ "$asan_status" -eq 0 ]
