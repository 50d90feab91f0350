#!/bin/bash
# Starts and stops the tests' HTTP/HTTPS server (loopback ports 9090 HTTPS
# and 9091 HTTP) with a throw-away self-signed certificate.
#
#   server.sh up BUILD_DIR     start it (stopping one left from before)
#   server.sh down BUILD_DIR   stop it
#
# Its process id, certificate and log are kept under BUILD_DIR/server, or
# BUILD_DIR/server-<station> when KIMZU_STATION names another user of the
# build tree than the tests (see tests/wine.sh): each stops only its own.
# The ports are fixed (the update query's port is built into the program),
# so users that run side by side each run in a network of their own
# (tests/isolated.sh); "up" fails when its ports are taken.
set -uo pipefail
cmd="${1:?command}"
build="$(cd "${2:?build dir}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
station="${KIMZU_STATION:-tests}"
case "$station" in
    tests) state="$build/server" ;;
    *[!a-z0-9_-]* | "") echo "server.sh: bad station name '$station'" >&2; exit 2 ;;
    *) state="$build/server-$station" ;;
esac
mkdir -p "$state"

stop() {
    if [ -f "$state/server.pid" ]; then
        local pid
        pid="$(cat "$state/server.pid")"
        if kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null
            for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
            kill -9 "$pid" 2>/dev/null
        fi
        rm -f "$state/server.pid"
    fi
}

case "$cmd" in
    up)
        stop
        if [ ! -f "$state/cert.pem" ] || [ -n "$(find "$state/cert.pem" -mmin +1440 2>/dev/null)" ]; then
            openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=127.0.0.1" \
                -keyout "$state/key.pem" -out "$state/cert.pem" >/dev/null 2>&1 || exit 1
        fi
        python3 "$here/test_server.py" --cert "$state/cert.pem" --key "$state/key.pem" \
            >"$state/server.log" 2>&1 </dev/null &
        echo $! >"$state/server.pid"
        for _ in $(seq 1 100); do
            grep -q ready "$state/server.log" 2>/dev/null && exit 0
            kill -0 "$(cat "$state/server.pid")" 2>/dev/null || break
            sleep 0.1
        done
        cat "$state/server.log" >&2
        exit 1
        ;;
    down) stop ;;
    *) echo "unknown command $cmd" >&2; exit 2 ;;
esac
