#!/bin/bash
# Installs what is needed, builds Kimzu.exe and runs it once under Wine in the
# build tree's prefix, where the browser is a recording stand-in, and shows
# what it did. The program ends by itself; if it is still running after
# KIMZU_RUN_SECONDS (default 5) its window is closed, as the user would.
# Ctrl-C ends it early. Nothing started here is left running.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
seconds="${KIMZU_RUN_SECONDS:-5}"

if [ "$(id -u)" = 0 ]; then
    bash scripts/setup.sh
fi
cmake --preset tests >/dev/null
cmake --build --preset tests >/dev/null

build="$root/build"
demo="$build/demo"
rm -rf "$demo"
mkdir -p "$demo"
cp "$build/ship/Kimzu.exe" "$demo/"

eval "$(tests/wine.sh env "$build")"
export KIMZU_FAKE_LOG="Z:${demo//\//\\}\\started.log"

kimzu_pid=""
finish() {
    if [ -n "$kimzu_pid" ] && kill -0 "$kimzu_pid" 2>/dev/null; then
        wine "$build/tests/fakes/kimzu_driver.exe" close TBookForm >/dev/null 2>&1 || true
        sleep 1
        kill "$kimzu_pid" 2>/dev/null || true
    fi
    tests/wine.sh down "$build" || true
}
trap finish EXIT
trap 'echo; echo "interrupted"; exit 130' INT TERM

echo "Starting Kimzu.exe"
wine "$demo/Kimzu.exe" &
kimzu_pid=$!

for _ in $(seq 1 $((seconds * 10))); do
    kill -0 "$kimzu_pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$kimzu_pid" 2>/dev/null; then
    echo "Kimzu.exe is still running (hidden) after ${seconds}s; closing its window"
    wine "$build/tests/fakes/kimzu_driver.exe" close TBookForm >/dev/null 2>&1 || true
fi
status=0
wait "$kimzu_pid" || status=$?
kimzu_pid=""
[ "$status" = 255 ] && status="255 (-1)"
echo "Kimzu.exe ended with exit code $status"
echo "Programs it started (role, command line, folder):"
if [ -f "$demo/started.log" ]; then sed 's/^/  /' "$demo/started.log"; else echo "  none"; fi
