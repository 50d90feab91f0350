#!/bin/bash
# Builds and runs the benchmarks under Wine with the local test server, then
# lists every target line ("[met] ..." or "[not met] ...") they printed.
#   bash bench/run.sh                          (build directory "build")
#   KIMZU_BUILD_DIR=build-x bash bench/run.sh  (another configured tree)
# A relative KIMZU_BUILD_DIR is taken from the source folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
build_name="${KIMZU_BUILD_DIR:-build}"
case "$build_name" in
  /*) build="$build_name" ;;
  *) build="$root/$build_name" ;;
esac
if [ "$build" = "$root/build" ]; then
  cmake --preset tests >/dev/null
elif [ ! -f "$build/CMakeCache.txt" ]; then
  echo "$build is not a configured build tree" >&2
  exit 1
fi
cmake --build "$build" --target decode_bench paint_bench startup_bench answer_bench kimzu_fakes kimzu_ship >/dev/null
report="$(mktemp)"
trap 'tests/server/server.sh down "$build"; tests/wine.sh down "$build"; rm -f "$report"' EXIT
tests/server/server.sh up "$build"
tests/wine.sh run "$build" "$build/bench/decode_bench.exe" | tee -a "$report"
echo
tests/wine.sh run "$build" "$build/bench/paint_bench.exe" | tee -a "$report"
echo
tests/wine.sh run "$build" "$build/bench/startup_bench.exe" | tee -a "$report"
echo
tests/wine.sh run "$build" "$build/bench/answer_bench.exe" | tee -a "$report"
echo
python3 bench/size_report.py "$build/ship" "$root" | tee -a "$report"
echo
echo "Targets:"
tr -d '\r' < "$report" | grep -E '^\[(met|not met)\] ' || echo "(no benchmark printed a target line)"
