#!/usr/bin/env bash
# Installs the dependencies, builds everything and starts the operator console.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
exec "$BUILD_DIR/srcs/korvella-plant" "$@"
