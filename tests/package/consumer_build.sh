#!/usr/bin/env bash
# Installs the build's libraries into a fresh prefix, then configures and builds the consumer project against
# the installed package. Arguments: the build directory, the consumer's source directory, a scratch
# directory; any further arguments go to the consumer's cmake.
set -euo pipefail
build=$1
consumer=$2
scratch=$3
shift 3
rm -rf "$scratch"
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
cmake -S "$consumer" -B "$scratch/build" -DCMAKE_PREFIX_PATH="$scratch/prefix" "$@" >/dev/null
cmake --build "$scratch/build"
