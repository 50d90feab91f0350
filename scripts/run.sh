#!/bin/bash
# Installs what is needed, builds Kimzu.exe and runs it once under Wine, the
# way a user's start goes: it opens the home page (the test prefix's browser
# is a recording stand-in), creates its hidden skinned window and, one second
# later, asks the update server (a local one, started here on loopback) for a
# newer reader. Meanwhile the script shows the main window the way the tray
# menu's show command does (WM_COMMAND 32822), so that its skin can be seen.
# The server answers after a few seconds, offering version 1.0.0.10 with
# release notes, so Kimzu then shows its update dialog:
#  - on your display, when DISPLAY is set: you see the main window and the
#    dialog over it; answer the dialog yourself;
#  - otherwise on a private Xvfb display: the script saves pictures of the
#    main window to build/main-window.png and of the dialog to
#    build/update-dialog.png, prints the dialog's text and accepts the offer.
# Accepting starts VelmoUpdater.exe (a recording stand-in) and ends Kimzu.
# The script then shows what Kimzu started, the query it sent and set.ini.
#
# KIMZU_BUILD_DIR names another build folder than build/ (configured with
# the tests preset's settings); the pictures then go there.
#
# It has a Wine prefix, display, wineserver and test server of its own
# (build/wine-demo, build/server-demo) and runs in a network of its own
# (tests/isolated.sh), so it can run while the tests or the benchmarks use
# the same build tree, and neither stops the other's servers.
#
# Ctrl-C ends it early. Nothing started here is left running.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
export KIMZU_STATION=demo
build="$(realpath -m "${KIMZU_BUILD_DIR:-$root/build}")"

if [ "${1:-}" != "--isolated" ]; then
    if [ "$(id -u)" = 0 ]; then
        bash scripts/setup.sh
    fi
    cmake --preset tests -B "$build" >/dev/null
    cmake --build "$build" >/dev/null
    exec tests/isolated.sh bash "$0" --isolated
fi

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

user_display="${DISPLAY:-}"
eval "$(tests/wine.sh env "$build")"
# Run as on the users' Chinese Windows (ANSI code page 936).
export LC_ALL=zh_CN.UTF-8
export KIMZU_FAKE_LOG="Z:${demo//\//\\}\\started.log"
tests/server/server.sh up "$build"
python3 - <<'PY'
import urllib.request
answer = ("[velmo]\r\nVersion=1.0.0.10\r\ndate=2026-12-01\r\nurl=https://127.0.0.1/setup.exe\r\n"
          "[breadme]\r\n1.阅读器启动更快\r\n2.修复书架同步问题\r\n").encode("utf-8")
urllib.request.urlopen(urllib.request.Request(
    "http://127.0.0.1:9091/_control/update?status=200&delay_ms=4000", data=answer, method="POST")).read()
PY

echo "Starting Kimzu.exe (installed beside Velmo.exe 1.0.0.1 and VelmoUpdater.exe)"
wine "$demo/Kimzu.exe" &
kimzu_pid=$!
driver="$build/tests/fakes/kimzu_driver.exe"
picture="$build/update-dialog.png"
window_picture="$build/main-window.png"
rm -f "$picture" "$window_picture"
if [ -n "$user_display" ]; then
    mode=wait
    limit=6000
    park=""
else
    mode=accept
    limit=300
    park=park  # the pointer off the window: the picture shows nothing hot
fi
# The show command, as the tray menu's "显示VelmoTV" sends it (the update
# query is still waiting for its answer).
if size="$(wine "$driver" show "Z:${window_picture//\//\\}" 30 $park 2>/dev/null | tr -d '\r')"; then
    echo "The main window is shown ($size)."
    if [ -n "$user_display" ]; then
        echo "The main window and then the update dialog (更新提示) open on your display; answer the dialog there."
    fi
    if [ -f "$window_picture" ]; then echo "A picture of the main window is in $window_picture"; fi
else
    echo "  (the main window did not show within 30 s)"
fi
echo "Update dialog text:"
if wine "$driver" dialog "Z:${picture//\//\\}" "$mode" 30 2>/dev/null | tr -d '\r' | sed 's/^/  | /'; then
    echo
    if [ -f "$picture" ]; then echo "A picture of the dialog is in $picture"; fi
    [ "$mode" = accept ] && echo "The script pressed 下载新版本 (download the new version)."
else
    echo "  (no update dialog appeared within 30 s)"
fi
for _ in $(seq 1 "$limit"); do
    kill -0 "$kimzu_pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$kimzu_pid" 2>/dev/null; then
    echo "Kimzu.exe is still running (hidden); closing its window"
    wine "$driver" close TBookForm >/dev/null 2>&1 || true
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
