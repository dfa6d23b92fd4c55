#!/usr/bin/env bash
# Installs the dependencies, builds everything and starts the operator console.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
if [ -x "$BUILD_DIR/srcs/korvella-plant" ]; then
  exec "$BUILD_DIR/srcs/korvella-plant" "$@"
fi
echo "Built the libraries; the application itself is not part of the build yet."
