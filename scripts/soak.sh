#!/usr/bin/env bash
# Runs the hostile soak test (tests/lan/test_hostile_soak.py) by hand, as root, for as long as asked:
#     scripts/soak.sh [SECONDS [SEED]]       (default: 1800 seconds, a seed drawn and printed)
# It builds the program and the test plug-in first, into build/ (or $TOVIK_BUILD_DIR); with
# TOVIK_SOAK_SANITIZE=1 into build-soak-asan/ (or $TOVIK_ASAN_BUILD_DIR) with AddressSanitizer and UBSan,
# and then any sanitizer report of the program fails the run (and the normal peer's answer is allowed
# 5 s instead of 1 s, that build being several times slower). $TOVIK_BUILD_JOBS compile at once (2).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-1800}"
seed="${2:-}"
bash "$here/scripts/setup.sh"
export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=1
if [ "${TOVIK_SOAK_SANITIZE:-0}" = 1 ]; then
  build="${TOVIK_ASAN_BUILD_DIR:-$here/build-soak-asan}"
  # Optimised: unoptimised, the sanitized program reads the floods' datagrams slower than they come, and
  # the kernel drops what overflows its buffer, the normal peer's probes among them.
  [ -f "$build/build.ninja" ] ||
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVIK_SANITIZE=ON
  # Leaks are the window tests' business (scripts/asan_windows.sh); here every other report counts.
  export TOVIK_SOAK_SANITIZED=1 ASAN_OPTIONS="detect_leaks=0:abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1"
else
  build="${TOVIK_BUILD_DIR:-$here/build}"
  [ -f "$build/build.ninja" ] || cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --parallel "${TOVIK_BUILD_JOBS:-2}" --target tovik tk_test_plugin
export TOVIK_BINARY="$build/tovik" TOVIK_TEST_PLUGIN="$build/test_plugins/tk_test_plugin.so" PYTHONDONTWRITEBYTECODE=1
exec python3 "$here/tests/lan/test_hostile_soak.py" --seconds "$seconds" ${seed:+--seed "$seed"}
