#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while, seeded
# from the test fixtures. Usage: scripts/fuzz.sh [seconds per target, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
CXX=${CXX:-clang++-16} CC=${CC:-clang-16} cmake -S . -B build-fuzz -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEX_FUZZ=ON -DTARVEX_BENCH=OFF
cmake --build build-fuzz --target fuzzers
for name in manifest config state; do
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  cp tests/fixtures/json/"$name"*.json "$corpus"/
  (cd build-fuzz && ./fuzz/${name}_fuzz -max_total_time="$seconds" -max_len=65536 \
    -artifact_prefix=fuzz-$name- "corpus/$name")
done
