#!/usr/bin/env bash
# Configures (once) and builds Tovik into build/ (or $TOVIK_BUILD_DIR). Extra arguments go to cmake.
# $TOVIK_BUILD_TARGET names the one target to build (default: all of them, tests included);
# $TOVIK_BUILD_JOBS how many compile at once (default: one per core).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${TOVIK_BUILD_DIR:-$here/build}"
bash "$here/scripts/setup.sh"
# Compiler cache hits across clones of the tree: paths inside it are hashed relative to it.
export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=1
if [ ! -f "$build/build.ninja" ] || [ $# -gt 0 ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${TOVIK_BUILD_TYPE:-RelWithDebInfo}" "$@"
fi
cmake --build "$build" --parallel "${TOVIK_BUILD_JOBS:-$(nproc)}" --target "${TOVIK_BUILD_TARGET:-all}"
