#!/bin/bash
# Shows a skin file's window in the skin viewer TesseraView.exe under Wine,
# for skin authors:
#
#   bash scripts/skinview.sh SKIN.xml [WINDOW] [VIEWER OPTIONS...]
#
#  - when DISPLAY is set, the window opens on your display with a small
#    window listing the problems of the file; edit SKIN.xml (or an image
#    beside it) and the window is rebuilt at once; a document that does not
#    build leaves the last good window up. Close either window (or press
#    Ctrl-C here) to end.
#  - otherwise nothing can be looked at: the viewer saves a picture of the
#    window (build/skinview.png, or the file given with --shot) and prints
#    the problems of the file.
#
# The viewer's options pass on: --check (only list the problems), --shot
# OUT.png [WxH], --module PROGRAM.exe (resource images, res='N'
# restype='PNG', come from that program; Kimzu's own skin takes them from
# build/ship/Kimzu.exe), --reference. Paths may be given as on the host.
#
# It builds what is needed first (the tests preset's tree, or the one named
# by KIMZU_BUILD_DIR) and has a Wine prefix, wineserver and (without a
# display) Xvfb of its own (build/wine-skinview, see tests/wine.sh), all
# stopped when it ends.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
export KIMZU_STATION=skinview
build="$(realpath -m "${KIMZU_BUILD_DIR:-$root/build}")"

if [ $# -lt 1 ] || [ "$1" = "-h" ] || [ "$1" = "--help" ]; then
    sed -n '2,24p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
fi

# The Windows form (drive Z:) of a host path.
to_windows() {
    local path
    path="$(realpath -m "$1")"
    echo "Z:${path//\//\\}"
}

# The arguments for the viewer: paths of files in Windows form.
args=()
shot=""
wants_window=1
expect=""
last_option=""
module=()
for arg in "$@"; do
    case "$expect" in
        path)
            args+=("$(to_windows "$arg")")
            [ "$last_option" = "--shot" ] && shot="$arg"
            [ "$last_option" = "--module" ] && module=(--module "$(to_windows "$arg")")
            expect=""
            continue ;;
    esac
    case "$arg" in
        --shot | --module) args+=("$arg"); expect=path; last_option="$arg"
            [ "$arg" = "--shot" ] && wants_window=0 ;;
        --check | --reference) args+=("$arg"); wants_window=0 ;;
        -*) args+=("$arg") ;;
        *) if [ -e "$arg" ]; then args+=("$(to_windows "$arg")"); else args+=("$arg"); fi ;;
    esac
done

if [ "$(id -u)" = 0 ] && ! command -v wine >/dev/null; then
    bash scripts/setup.sh
fi
cmake --preset tests -B "$build" >/dev/null
targets=(TesseraView)
if printf '%s\n' "$@" | grep -q 'ship/Kimzu.exe'; then targets+=(kimzu_ship); fi
cmake --build "$build" --target "${targets[@]}" >/dev/null

user_display="${DISPLAY:-}"
trap 'tests/wine.sh down "$build" || true' EXIT
trap 'echo; echo "interrupted"; exit 130' INT TERM
eval "$(tests/wine.sh env "$build")"
viewer="$build/TesseraView.exe"

if [ "$wants_window" = 1 ] && [ -z "$user_display" ]; then
    # No display to look at: a picture instead, and the problems.
    shot="$build/skinview.png"
    rm -f "$shot"
    wine "$viewer" "${args[@]}" --shot "$(to_windows "$shot")" </dev/null | tr -d '\r' || true
    [ -f "$shot" ] && echo "No display is set: a picture of the window is in $shot"
    skin=""
    for arg in "$@"; do
        case "$arg" in -*) ;; *) if [ -f "$arg" ]; then skin="$arg"; break; fi ;; esac
    done
    if [ -n "$skin" ]; then
        echo "Problems of $skin:"
        status=0
        wine "$viewer" --check "$(to_windows "$skin")" "${module[@]}" </dev/null | tr -d '\r' | sed 's/^/  /' || status=$?
        [ "$status" = 0 ] && echo "  none"
    fi
    exit 0
fi

status=0
wine "$viewer" "${args[@]}" </dev/null | tr -d '\r' || status=$?
if [ -n "$shot" ] && [ -f "$shot" ]; then echo "The picture is in $shot"; fi
exit "$status"
