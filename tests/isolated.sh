#!/bin/bash
# Runs a command in a network of its own: a new network namespace with only
# its loopback interface. The test server's ports, the update port that
# Kimzu.exe has built in among them, are then the command's alone, so the
# tests, the benchmark and the run command can run side by side on one
# machine (each also has its own Wine prefix and server folder, see
# tests/wine.sh).
#
#   tests/isolated.sh COMMAND [ARGUMENTS...]
#
# Root gets a plain network namespace, another user one inside a user
# namespace (in which it is root) where the system allows that. Where
# neither can be made, or the X display is reached over the network, the
# command runs in the shared network, with a warning: the ports must then be
# free.
set -uo pipefail
[ $# -gt 0 ] || { echo "usage: tests/isolated.sh COMMAND [ARGUMENTS...]" >&2; exit 2; }

inside='ip link set lo up && exec "$@"'
case "${DISPLAY:-}" in
    "" | :* | unix:*) ;;
    *)
        echo "isolated.sh: the display $DISPLAY is reached over the network; running in the shared network" >&2
        exec "$@"
        ;;
esac
if [ "$(id -u)" = 0 ] && unshare -n true 2>/dev/null; then
    exec unshare -n -- bash -c "$inside" isolated "$@"
fi
if unshare -r -n true 2>/dev/null; then
    exec unshare -r -n -- bash -c "$inside" isolated "$@"
fi
echo "isolated.sh: no network namespace can be made here; running in the shared network" >&2
exec "$@"
