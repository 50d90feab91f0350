#!/bin/bash
# Installs what is needed, builds everything and runs all tests under Wine.
# Usage: scripts/test.sh [ctest arguments...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

if [ "$(id -u)" = 0 ]; then
    bash scripts/setup.sh
fi

cmake --preset tests >/dev/null
cmake --build --preset tests

status=0
# Stop the Wine server and the display of the test run whatever happens.
trap 'tests/wine.sh down "$root/build" || true' EXIT
# In a network of its own: the test server's ports are the run's alone.
tests/isolated.sh ctest --preset tests -j"$(nproc)" "$@" || status=$?
exit "$status"
