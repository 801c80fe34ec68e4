#!/usr/bin/env bash
# vantorell-cli against vantorell-sim at 115200 bit/s, process start to exit:
#   - write of a profile that changes name, PIN code, bond and role, to one modem;
#   - the same to eight modems at once;
#   - find of a modem at 9600 bit/s with echo and result codes off.
# Floors measured in the same run: the program's own start and exit (--version), and the wire
# time of the bytes one write moves (counted from its --trace), at 10 bits per byte.
# With a Windows build of the program as third argument, the same writes are run again with it
# under wine (its COM names linked to the same modems in a private wine prefix), with the
# ratios to the native program measured in the same run.
# Build first:
#   cmake --preset release && cmake --build --preset release --target vantorell-cli vantorell-sim
#   bench/cli.sh [runs] [build folder] [vantorell-cli.exe]   # defaults: 10, build/release
set -euo pipefail
runs=${1:-10}
build=${2:-build/release}
exe=${3:-}
cli="$build/cli/vantorell-cli"
sim="$build/sim/vantorell-sim"
[ -x "$cli" ] && [ -x "$sim" ] || { echo "build $cli and $sim first" >&2; exit 1; }
root=$(cd "$(dirname "$0")/.." && pwd)

work=$(mktemp -d)
export XDG_RUNTIME_DIR="$work/xdg"
mkdir -m 700 "$XDG_RUNTIME_DIR"
ports="$XDG_RUNTIME_DIR/vantorell/ports"
sims=()
cleanup() {
    for pid in "${sims[@]}"; do kill "$pid" 2>/dev/null || true; done
    [ -z "$exe" ] || WINEPREFIX="$work/wine" /usr/lib/wine/wineserver -k 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

start_sim() { # args...; waits until its names are registered
    "$sim" --ports-dir "$ports" "$@" >"$work/sim.$#.log" 2>&1 &
    sims+=($!)
}
wait_for() { for _ in $(seq 100); do [ -e "$1" ] && return 0; sleep 0.05; done; return 1; }

start_sim --modems 8 --port COM1 --port COM2 --port COM3 --port COM4 --port COM5 --port COM6 \
    --port COM7 --port COM8
start_sim --port COM9 --baud 9600 --echo off --quiet on
wait_for "$ports/COM8" && wait_for "$ports/COM9"

# Two profiles, used in turn, so that every write changes the same four settings.
printf '[INFORMATION]\r\nDEVICE NAME=Bench A\r\nDEVICE PIN CODE=1111\r\nDEVICE REMOTE BOND ADDRESS=0012-34-56789A\r\n[MODEM SETTING]\r\nATR=0\r\n' >"$work/a.vtl"
printf '[INFORMATION]\r\nDEVICE NAME=Bench B\r\nDEVICE PIN CODE=2222\r\nDEVICE REMOTE BOND ADDRESS=0098-76-543210\r\n[MODEM SETTING]\r\nATR=1\r\n' >"$work/b.vtl"

ms() { # command...: wall time in ms, process start to exit
    local t0=${EPOCHREALTIME/./}
    "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    echo $(((${EPOCHREALTIME/./} - t0) / 1000))
}
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

all=(COM1 COM2 COM3 COM4 COM5 COM6 COM7 COM8)
writes() { # command...: fills the arrays one and eight, medians of runs
    "$@" write "${all[@]}" --profile "$work/b.vtl" >/dev/null # a known start, warms the cache
    one=() eight=()
    for ((i = 0; i < runs; i++)); do
        one+=($(ms "$@" write "${all[0]}" --profile "$work/a.vtl"))
        "$@" write "${all[0]}" --profile "$work/b.vtl" >/dev/null
        eight+=($(ms "$@" write "${all[@]}" --profile "$work/a.vtl"))
        "$@" write "${all[@]}" --profile "$work/b.vtl" >/dev/null
    done
}
version=()
for ((i = 0; i < runs; i++)); do
    version+=($(ms "$cli" --version))
done
writes "$cli"

# Wire time of one write: every line sent (plus CR) and received (plus CR LF). Exchanges: runs
# of lines sent together before anything comes back; each waits at least for the simulated
# modem's reply latency (5 ms), which no pacing can hide.
"$cli" write COM1 --profile "$work/b.vtl" >/dev/null
"$cli" write COM1 --profile "$work/a.vtl" --trace 2>"$work/trace" >/dev/null
bytes=$(awk '$4 == ">" || $4 == "<" {
             t = substr($0, index($0, " " $4 " ") + 3); n += length(t) + ($4 == ">" ? 1 : 2) }
         END {print n}' "$work/trace")
exchanges=$(awk '$4 == ">" && last != ">" {n++} $4 == ">" || $4 == "<" {last = $4} END {print n}' \
    "$work/trace")
wire=$((bytes * 10 * 1000 / 115200))
latency_floor=$((wire + exchanges * 5))

find=$(ms "$cli" find COM9)

v=$(median "${version[@]}") o=$(median "${one[@]}") e=$(median "${eight[@]}")
echo "runs: $runs (medians), build: $build"
echo "process start+exit (--version):     ${v} ms"
echo "write, 1 modem:                     ${o} ms   (target 250)"
echo "write, 8 modems:                    ${e} ms   (target 500, $(awk "BEGIN {printf \"%.2f\", $e / $o}") x one)"
echo "wire-time floor of one write:       ${wire} ms   (${bytes} bytes at 115200 bit/s; write = $(awk "BEGIN {printf \"%.2f\", $o / ($wire > 0 ? $wire : 1)}") x floor)"
echo "wire + modem latency floor:         ${latency_floor} ms   (${exchanges} exchanges of 5 ms; write = $(awk "BEGIN {printf \"%.2f\", $o / ($latency_floor > 0 ? $latency_floor : 1)}") x floor)"
echo "find at 9600 bit/s, echo off:       ${find} ms   (target 20000)"

[ -n "$exe" ] || exit 0
export VT_WINEPREFIX="$work/wine"
wine=("$root/scripts/wine-run.sh" "$exe")
"${wine[@]}" --version >/dev/null 2>&1 # creates the prefix
# Names of their own: wine keeps COM1 and the like for the machine's serial ports.
all=()
for n in 1 2 3 4 5 6 7 8; do
    ln -sfn "$(readlink "$ports/COM$n")" "$VT_WINEPREFIX/dosdevices/com3$n"
    all+=(COM3$n)
done
wversion=()
for ((i = 0; i < runs; i++)); do
    wversion+=($(ms "${wine[@]}" --version))
done
writes "${wine[@]}"
wv=$(median "${wversion[@]}") wo=$(median "${one[@]}") we=$(median "${eight[@]}")
ratio() { awk "BEGIN {printf \"%.2f\", $1 / ($2 > 0 ? $2 : 1)}"; }
echo "under wine ($exe):"
echo "process start+exit (--version):     ${wv} ms   ($(ratio "$wv" "$v") x native)"
echo "write, 1 modem:                     ${wo} ms   ($(ratio "$wo" "$o") x native)"
echo "write, 8 modems:                    ${we} ms   ($(ratio "$we" "$e") x native, $(ratio "$we" "$wo") x one)"
echo "write, 1 modem, less process start: $((wo - wv)) ms   (native $((o - v)) ms)"
