#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every test. Fails when a test fails.
# CTest's summary line is the last line printed.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh >/tmp/korvella-install.log 2>&1 || { cat /tmp/korvella-install.log; echo "dependency install failed"; exit 1; }
bash scripts/build.sh || { echo "build failed"; exit 1; }
BUILD_DIR=${BUILD_DIR:-build}
log=$(mktemp)
(cd "$BUILD_DIR" && ctest --output-on-failure -j"$(nproc)" "$@") 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
rm -f "$log"
[ -n "$summary" ] && echo "$summary"
exit "$status"
