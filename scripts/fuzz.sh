#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) into build-fuzz/ and runs one.
# Usage: scripts/fuzz.sh NAME [SECONDS]   -- crashes are written into tests/fuzz/corpus/NAME/.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
name="$1"
seconds="${2:-600}"
bash "$here/scripts/setup.sh"
cmake -S "$here" -B "$here/build-fuzz" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DTOVIK_FUZZ=ON \
  -DTOVIK_TESTS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined"
cmake --build "$here/build-fuzz" --target "fuzz_$name"
corpus="$here/tests/fuzz/corpus/$name"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
"$here/build-fuzz/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -artifact_prefix="$corpus/crash-" \
  "$work" "$corpus"
