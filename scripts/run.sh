#!/bin/bash
# Installs what is needed, builds Kimzu.exe and runs it once under Wine, the
# way a user's start goes: it opens the home page (the test prefix's browser
# is a recording stand-in), creates its hidden window and, one second later,
# asks the update server (a local one, started here on loopback) for a newer
# reader. The server answers that the installed reader is current, so Kimzu
# records the time of the check in set.ini and ends by itself. The script
# then shows what Kimzu started, the query it sent and set.ini.
#
# Ctrl-C ends it early. Nothing started here is left running.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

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
cp "$build/tests/fakes/velmo-1.0.0.1/Velmo.exe" "$demo/"
cp "$build/tests/fakes/VelmoUpdater.exe" "$demo/"

kimzu_pid=""
finish() {
    if [ -n "$kimzu_pid" ] && kill -0 "$kimzu_pid" 2>/dev/null; then
        wine "$build/tests/fakes/kimzu_driver.exe" close TBookForm >/dev/null 2>&1 || true
        sleep 1
        kill "$kimzu_pid" 2>/dev/null || true
    fi
    tests/server/server.sh down "$build" || true
    tests/wine.sh down "$build" || true
}
trap finish EXIT
trap 'echo; echo "interrupted"; exit 130' INT TERM

eval "$(tests/wine.sh env "$build")"
export KIMZU_FAKE_LOG="Z:${demo//\//\\}\\started.log"
tests/server/server.sh up "$build"
python3 - <<'PY'
import urllib.request
answer = b"[velmo]\r\nVersion=1.0.0.1\r\ndate=2026-12-01\r\nurl=https://127.0.0.1/setup.exe\r\n"
urllib.request.urlopen(urllib.request.Request(
    "http://127.0.0.1:9091/_control/update?status=200", data=answer, method="POST")).read()
PY

echo "Starting Kimzu.exe (installed beside Velmo.exe 1.0.0.1 and VelmoUpdater.exe)"
wine "$demo/Kimzu.exe" &
kimzu_pid=$!
for _ in $(seq 1 300); do
    kill -0 "$kimzu_pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$kimzu_pid" 2>/dev/null; then
    echo "Kimzu.exe is still running (hidden) after 30 s; closing its window"
    wine "$build/tests/fakes/kimzu_driver.exe" close TBookForm >/dev/null 2>&1 || true
fi
status=0
wait "$kimzu_pid" || status=$?
kimzu_pid=""
[ "$status" = 255 ] && status="255 (-1)"
echo "Kimzu.exe ended with exit code $status"
echo "Programs it started (role, command line, folder):"
if [ -f "$demo/started.log" ]; then sed 's/^/  /' "$demo/started.log"; else echo "  none"; fi
echo "Update query it sent:"
curl -s "http://127.0.0.1:9091/_control/records?tag=update" | grep -E '^(REQUEST|HEADER (Host|Referer))' | sed 's/^[A-Z]* /  /'
echo "set.ini now holds:"
ini="$(find "$WINEPREFIX/drive_c/users" -path '*velmo/set.ini' 2>/dev/null | head -1)"
if [ -n "$ini" ]; then tr -d '\r' <"$ini" | sed 's/^/  /'; else echo "  (no set.ini: the velmo data folder does not exist)"; fi
