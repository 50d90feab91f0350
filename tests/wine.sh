#!/bin/bash
# The tests' Wine environment: a 32-bit prefix inside the build tree, an X
# display when none is set, and a persistent wineserver.
#
#   wine.sh up BUILD_DIR              make sure prefix, display and server exist
#   wine.sh run BUILD_DIR PROGRAM...  run a Windows program in that environment
#   wine.sh down BUILD_DIR            stop the server and the display we started
#   wine.sh env BUILD_DIR             print the environment (for sourcing)
#
# Everything started here is recorded by process id under BUILD_DIR/wine and
# stopped by "down".
#
# KIMZU_STATION names whose environment it is: "tests" (the default, used by
# CTest), "bench" (bench/run.sh) or "demo" (scripts/run.sh). Each has its own
# prefix, display and wineserver (BUILD_DIR/wine for the tests,
# BUILD_DIR/wine-<station> for the others), so one stopping its own never
# stops another's.
set -uo pipefail

cmd="${1:?command}"
build="$(cd "${2:?build dir}" && pwd)"
shift 2

station="${KIMZU_STATION:-tests}"
case "$station" in
    tests) state="$build/wine" ;;
    *[!a-z0-9_-]* | "") echo "wine.sh: bad station name '$station'" >&2; exit 2 ;;
    *) state="$build/wine-$station" ;;
esac
prefix="$state/prefix"
mkdir -p "$state"

export WINEPREFIX="$prefix"
export WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installer prompts in a prefix made for tests.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

alive() { [ -n "${1:-}" ] && kill -0 "$1" 2>/dev/null; }

to_windows() { echo "Z:${1//\//\\}"; }

start_display() {
    if [ -n "${DISPLAY:-}" ] && [ ! -f "$state/xvfb.pid" ]; then
        return 0  # the caller's own display
    fi
    if [ -f "$state/xvfb.pid" ] && alive "$(cat "$state/xvfb.pid")"; then
        export DISPLAY="$(cat "$state/display")"
        return 0
    fi
    local n
    for n in $(seq 90 140); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || break
    done
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$state/xvfb.log" 2>&1 9>&- &
    echo $! >"$state/xvfb.pid"
    echo ":$n" >"$state/display"
    local i
    for i in $(seq 1 100); do
        [ -e "/tmp/.X11-unix/X$n" ] && break
        sleep 0.05
    done
    export DISPLAY=":$n"
}

start_server() {
    if [ -f "$state/wineserver.pid" ] && alive "$(cat "$state/wineserver.pid")"; then
        return 0
    fi
    mkdir -p "$prefix"
    wineserver -f -p >"$state/wineserver.log" 2>&1 9>&- </dev/null &
    echo $! >"$state/wineserver.pid"
    # Wait for its socket, so that no client starts a second server.
    local socket
    socket="/tmp/.wine-$(id -u)/$(printf 'server-%x-%x' "$(stat -c %d "$prefix")" "$(stat -c %i "$prefix")")/socket"
    for _ in $(seq 1 100); do
        [ -S "$socket" ] && break
        sleep 0.05
    done
}

# Test-specific settings of the prefix, written on creation and again
# whenever this script holds settings the prefix has not had yet.
configure_prefix() {
    local browser
    browser="$(to_windows "$build/tests/fakes/fake_browser.exe")"
    local b="${browser//\\/\\\\}"
    cat >"$state/tests.reg" <<REG
REGEDIT4

[-HKEY_CLASSES_ROOT\\http\\shell\\open\\ddeexec]
[HKEY_CLASSES_ROOT\\http\\shell\\open\\command]
@="\\"$b\\" \\"%1\\""

[-HKEY_CLASSES_ROOT\\https\\shell\\open\\ddeexec]
[HKEY_CLASSES_ROOT\\https\\shell\\open\\command]
@="\\"$b\\" \\"%1\\""

[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes]
"宋体"="WenQuanYi Micro Hei"
"SimSun"="WenQuanYi Micro Hei"
"微软雅黑"="WenQuanYi Micro Hei"
"Microsoft YaHei"="WenQuanYi Micro Hei"

[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug]
"Debugger"="kimzu-tests-start-no-debugger %ld %ld"
"Auto"="1"

[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]
"ShowCrashDialog"=dword:00000000
REG
    # No debugger starts on a crash (the one named above does not exist, and
    # Auto asks nobody): Wine prints the exception ("Unhandled page fault
    # ... starting debugger") and the program ends at once with the
    # exception code as its exit code (its low byte as the exit status).
    # The default debugger would show its crash dialog on the display and
    # wait until the test's time-out, and when it does not, it may end the
    # program with exit code 0.
    if cmp -s "$state/tests.reg" "$state/tests.reg.applied"; then
        return 0
    fi
    # regedit reads REGEDIT4 files in the ANSI code page; write it as UTF-16 instead.
    { printf '\xff\xfe'; sed '1s/REGEDIT4/Windows Registry Editor Version 5.00/' "$state/tests.reg" | sed 's/$/\r/' | iconv -f UTF-8 -t UTF-16LE; } >"$state/tests-utf16.reg"
    wine regedit /S "$(to_windows "$state/tests-utf16.reg")" >/dev/null 2>&1 &&
        cp "$state/tests.reg" "$state/tests.reg.applied"
}

# The fallback browser of the program is Internet Explorer in the program-files
# folder; in the test prefix it is our recording fake.
install_fake_iexplore() {
    local fake="$build/tests/fakes/fake_browser.exe"
    local ie="$prefix/drive_c/Program Files/Internet Explorer/iexplore.exe"
    [ -f "$fake" ] || return 0
    if ! cmp -s "$fake" "$ie"; then
        mkdir -p "$(dirname "$ie")"
        cp "$fake" "$ie"
    fi
}

# Tests that set LC_ALL need it to be a locale of the system (scripts/setup.sh
# generates them): Wine takes its code page from the name alone, but cannot
# map file names outside ASCII without the locale itself.
check_locale() {
    [ -n "${LC_ALL:-}" ] || return 0
    local wanted="${LC_ALL/UTF-8/utf8}"
    if ! locale -a 2>/dev/null | grep -qixF -- "$wanted"; then
        echo "wine.sh: the locale $LC_ALL is missing; run scripts/setup.sh" >&2
    fi
}

up() {
    check_locale
    exec 9>"$state/lock"
    flock 9
    start_display
    local fresh=1
    [ -f "$state/wineserver.pid" ] && alive "$(cat "$state/wineserver.pid")" && fresh=0
    start_server
    if [ ! -f "$state/ready" ]; then
        wineboot -i >"$state/wineboot.log" 2>&1
        configure_prefix
        touch "$state/ready"
    elif [ "$fresh" = 1 ]; then
        # Start the prefix's services now, with their output going to a log:
        # started by a test program they would hold on to its output (and
        # CTest would wait for them).
        wineboot >"$state/wineboot.log" 2>&1
        # A prefix made by an older script gets the settings it lacks.
        configure_prefix
    fi
    if [ "$fresh" = 1 ]; then
        # Likewise the desktop process, which the first program that looks
        # at windows starts.
        local driver="$build/tests/fakes/kimzu_driver.exe"
        [ -f "$driver" ] && wine "$driver" close KimzuNoSuchWindowClass >"$state/desktop.log" 2>&1 </dev/null 9>&-
    fi
    install_fake_iexplore
    flock -u 9
}

down() {
    if [ -f "$state/wineserver.pid" ]; then
        local pid
        pid="$(cat "$state/wineserver.pid")"
        if alive "$pid"; then
            wineserver -k >/dev/null 2>&1   # ends this prefix's programs too
            kill "$pid" 2>/dev/null
            for _ in $(seq 1 50); do alive "$pid" || break; sleep 0.1; done
            alive "$pid" && kill -9 "$pid" 2>/dev/null
        fi
        rm -f "$state/wineserver.pid"
    fi
    if [ -f "$state/xvfb.pid" ]; then
        local pid
        pid="$(cat "$state/xvfb.pid")"
        alive "$pid" && kill "$pid" 2>/dev/null
        rm -f "$state/xvfb.pid" "$state/display"
    fi
}

case "$cmd" in
    up) up ;;
    down) down ;;
    env)
        up
        echo "export WINEPREFIX='$WINEPREFIX' WINEARCH=win32 WINEDEBUG='$WINEDEBUG' DISPLAY='$DISPLAY' WINEDLLOVERRIDES='$WINEDLLOVERRIDES'"
        ;;
    run)
        up
        if printf '%s\n' "$@" | grep -q -- '--gtest_list_tests'; then
            # Test discovery parses the listing; Windows line ends would end up in test names.
            wine "$@" | tr -d '\r'
            exit "${PIPESTATUS[0]}"
        fi
        # The program may start Windows processes of its own (services,
        # helpers) that outlive it. They must not inherit the caller's output:
        # whoever reads it (CTest) would wait for them. So the program writes
        # into files, and this script passes them on while it runs.
        out="$(mktemp "$state/out.XXXXXX")"
        err="$(mktemp "$state/err.XXXXXX")"
        wine "$@" >"$out" 2>"$err" </dev/null 9>&- &
        pid=$!
        trap 'kill "$pid" 2>/dev/null' TERM INT
        tail -n +1 -s 0.05 -f --pid="$pid" "$out"
        wait "$pid"
        status=$?
        cat "$err" >&2
        rm -f "$out" "$err"
        exit "$status"
        ;;
    *) echo "unknown command $cmd" >&2; exit 2 ;;
esac
