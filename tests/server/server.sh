#!/bin/bash
# Starts and stops the tests' HTTP/HTTPS server (loopback ports 9090 HTTPS
# and 9091 HTTP) with a throw-away self-signed certificate.
#
#   server.sh up BUILD_DIR     start it (stopping one left from before)
#   server.sh down BUILD_DIR   stop it
set -uo pipefail
cmd="${1:?command}"
build="$(cd "${2:?build dir}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
state="$build/server"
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
