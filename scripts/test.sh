#!/usr/bin/env bash
# Builds Tovik and runs every test; CTest's summary closes the run.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${TOVIK_BUILD_DIR:-$here/build}"
bash "$here/scripts/build.sh"
cd "$build"
# Tests labelled x11 need a real X server: give the run a virtual one when there is no display.
runner=()
[ -z "${DISPLAY:-}" ] && runner=(xvfb-run -a -s "-screen 0 1280x1024x24")
"${runner[@]}" ctest --output-on-failure --parallel "$(nproc)" --timeout 300 "$@"
