#!/usr/bin/env bash
# Builds Tovik and starts the messenger; arguments go to the program.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
# Only the program: the tests are built by scripts/test.sh.
TOVIK_BUILD_TARGET=tovik bash "$here/scripts/build.sh"
exec "${TOVIK_BUILD_DIR:-$here/build}/tovik" "$@"
