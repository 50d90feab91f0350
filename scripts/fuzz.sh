#!/bin/bash
# Runs the fuzz targets under Wine with its heap checking and prints one line
# per target and a total.
#
#   bash scripts/fuzz.sh [SECONDS]            every target, SECONDS each (default 60)
#   bash scripts/fuzz.sh --jobs 2 600         two targets at a time
#   bash scripts/fuzz.sh --only gif,png 30    some targets
#   bash scripts/fuzz.sh --seed 7 30          another mutation sequence (default 1)
#   bash scripts/fuzz.sh --replay gif build/fuzz/gif/crash-....bin
#   bash scripts/fuzz.sh --selfcheck          the detectors catch planted faults
#
# Findings are saved under build/fuzz/<target>/ with a .cmd file that holds
# the command replaying them. Exit status 1 when anything was found.
# With --build DIR (the test command) the tree is neither configured nor
# built and the Wine server is left to the caller.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

seconds=60
jobs=1
seed="${KIMZU_FUZZ_SEED:-1}"
only=""
build=""
mode=run
replay_target=""
replay_files=()
while [ $# -gt 0 ]; do
    case "$1" in
        --jobs) jobs="$2"; shift 2 ;;
        --only) only="$2"; shift 2 ;;
        --seed) seed="$2"; shift 2 ;;
        --build) build="$2"; shift 2 ;;
        --selfcheck) mode=selfcheck; shift ;;
        --replay) mode=replay; replay_target="$2"; shift 2
                  replay_files=("$@"); set -- ;;
        -h|--help) sed -n '2,16p' "$0"; exit 0 ;;
        *) seconds="$1"; shift ;;
    esac
done

own_wine=0
if [ -z "$build" ]; then
    build="$root/build"
    cmake --preset tests >/dev/null || exit 2
    cmake --build "$build" --target kimzu_fuzz >"$build/fuzz-build.log" 2>&1 || { tail -30 "$build/fuzz-build.log"; exit 2; }
    own_wine=1
fi
build="$(cd "$build" && pwd)"
exe="$build/tests/fuzz/kimzu_fuzz.exe"
[ -f "$exe" ] || { echo "fuzz: $exe is missing" >&2; exit 2; }

if [ "$own_wine" = 1 ]; then
    trap 'tests/wine.sh down "$build" >/dev/null 2>&1 || true' EXIT
fi
eval "$(tests/wine.sh env "$build")" || exit 2
# Wine's heap checking: parameters of every heap call are validated, and
# damage and misuse are reported on the heap channel, which the program
# follows input by input.
export WINEDEBUG="-all,err+heap,warn+heap"
# And the program's heap with tail and free checking (the platform's start-up
# options for the program: FLG_HEAP_ENABLE_TAIL_CHECK | FLG_HEAP_ENABLE_FREE_CHECK
# | FLG_HEAP_VALIDATE_PARAMETERS).
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Image File Execution Options\kimzu_fuzz.exe' \
    /v GlobalFlag /t REG_DWORD /d 0x70 /f >/dev/null 2>&1 || { echo "fuzz: cannot set the heap checking" >&2; exit 2; }

to_windows() { local p; p="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; echo "Z:${p//\//\\}"; }

# The folders of seed inputs of a target: the committed corpus (seeds and
# kept regression cases) and the inputs the build generates.
corpus_args() {
    local t="$1" dir
    local dirs=("$root/tests/fuzz/corpus/$t")
    case "$t" in
        png) dirs+=("$build/res" "$build/tests/images") ;;
        gif) dirs+=("$build/tests/gifs") ;;
    esac
    for dir in "${dirs[@]}"; do
        [ -d "$dir" ] && printf -- '--corpus\n%s\n' "$(to_windows "$dir")"
    done
}

# Runs one target; its result line goes to build/fuzz/<target>/result.
run_target() {
    local t="$1" out="$build/fuzz/$1"
    mkdir -p "$out"
    rm -f "$out/result" "$out/wine.log"
    local args=()
    mapfile -t args < <(corpus_args "$t")
    local rel="${out#"$root"/}"
    wine "$exe" run "$t" --seconds "$seconds" --seed "$seed" "${args[@]}" \
        --findings "$(to_windows "$out")" --heap-log "$(to_windows "$out")\\wine.log" \
        --replay-command "bash scripts/fuzz.sh --replay $t $rel/" \
        >"$out/stdout" 2>"$out/wine.log" </dev/null
    local status=$?
    tr -d '\r' <"$out/stdout" >"$out/stdout.txt"
    grep '^finding:' "$out/stdout.txt" >&2
    local line
    line="$(grep '^fuzz-result:' "$out/stdout.txt" | tail -1)"
    if [ -z "$line" ]; then
        line="fuzz-result: target=$t inputs=0 seconds=0 rate=0 edges=n/a findings=1 peak_ws_mib=0 slowest_ms=0 ended=$status"
        echo "fuzz: $t ended with status $status before its report (see $out/stdout.txt)" >&2
    fi
    # Heap lines the program could not tie to an input still count.
    if grep -q 'heap_log=no' <<<"$line" && grep -q ':heap:' "$out/wine.log"; then
        line="${line/findings=0/findings=1}"
        grep ':heap:' "$out/wine.log" | head -3 >&2
    fi
    echo "$line" >"$out/result"
}

field() { sed -n "s/.* $2=\([^ ]*\).*/\1/p" <<<"$1"; }

case "$mode" in
    selfcheck)
        out="$build/fuzz/selfcheck"
        rm -rf "$out"; mkdir -p "$out"
        wine "$exe" selfcheck --findings "$(to_windows "$out")" --heap-log "$(to_windows "$out")\\wine.log" \
            >"$out/stdout" 2>"$out/wine.log" </dev/null
        status=$?
        tr -d '\r' <"$out/stdout" | grep '^selfcheck:'
        exit "$status"
        ;;
    replay)
        out="$build/fuzz/$replay_target/replay"
        mkdir -p "$out"
        files=()
        for f in "${replay_files[@]}"; do files+=("$(to_windows "$f")"); done
        wine "$exe" replay "$replay_target" "${files[@]}" --findings "$(to_windows "$out")" \
            --heap-log "$(to_windows "$out")\\wine.log" >"$out/stdout" 2>"$out/wine.log" </dev/null
        status=$?
        tr -d '\r' <"$out/stdout"
        grep ':heap:' "$out/wine.log" | head -5
        exit "$status"
        ;;
esac

if [ -n "$only" ]; then
    IFS=, read -r -a targets <<<"$only"
else
    mapfile -t targets < <(wine "$exe" list </dev/null 2>/dev/null | tr -d '\r')
fi
[ "${#targets[@]}" -gt 0 ] || { echo "fuzz: no targets" >&2; exit 2; }

running=0
for t in "${targets[@]}"; do
    run_target "$t" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
done
wait

total_inputs=0
total_findings=0
for t in "${targets[@]}"; do
    line="$(cat "$build/fuzz/$t/result" 2>/dev/null)"
    inputs="$(field "$line" inputs)"; inputs="${inputs:-0}"
    findings="$(field "$line" findings)"; findings="${findings:-1}"
    printf '%-10s %9s inputs  %8s/s  edges %-6s  findings %s  peak working set %6s MiB  slowest input %s ms\n' \
        "$t:" "$inputs" "$(field "$line" rate)" "$(field "$line" edges)" "$findings" \
        "$(field "$line" peak_ws_mib)" "$(field "$line" slowest_ms)"
    total_inputs=$((total_inputs + inputs))
    total_findings=$((total_findings + findings))
done
echo "fuzz: ${#targets[@]} targets, $total_inputs inputs, $total_findings findings"
[ "$total_findings" = 0 ]
