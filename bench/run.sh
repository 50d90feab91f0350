#!/bin/bash
# Builds and runs the benchmarks under Wine with the local test server.
#   bash bench/run.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
cmake --preset tests >/dev/null
cmake --build --preset tests --target decode_bench paint_bench startup_bench kimzu_fakes >/dev/null
build="$root/build"
trap 'tests/server/server.sh down "$build"; tests/wine.sh down "$build"' EXIT
tests/server/server.sh up "$build"
tests/wine.sh run "$build" "$build/bench/decode_bench.exe"
echo
tests/wine.sh run "$build" "$build/bench/paint_bench.exe"
echo
tests/wine.sh run "$build" "$build/bench/startup_bench.exe"
