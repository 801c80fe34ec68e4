#!/usr/bin/env bash
# Wake-ups per second of the idle program (no port open) beside a bare Qt window (one empty
# QWidget, shown) built in the same run, both on one virtual X display (Xvfb). Build first:
#   cmake --preset release
#   cmake --build --preset release --target vantorell bare_window_bench
#   bench/idle_wakeups.sh [seconds] [build folder]        # defaults: 10, build/release
# Both are started, left to settle, then the context switches of all their threads
# (voluntary and involuntary, from /proc/<pid>/task/*/status) are counted over the period.
set -euo pipefail
seconds=${1:-10}
build=${2:-build/release}
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$seconds" "$build"
fi
program="$build/src/vantorell"
bare="$build/bench/bare_window_bench"
for b in "$program" "$bare"; do
    [ -x "$b" ] || { echo "build $b first" >&2; exit 1; }
done
settle=3

"$program" >/dev/null 2>&1 &
program_pid=$!
# The bare window's harness ends itself after its settle time; keep it up past the count.
VT_BENCH_SETTLE_MS=$(( (settle + seconds + 5) * 1000 )) "$bare" >/dev/null 2>&1 &
bare_pid=$!
trap 'kill $program_pid $bare_pid 2>/dev/null || true' EXIT

switches() { # pid: context switches of all its threads so far
    cat /proc/"$1"/task/*/status 2>/dev/null |
        awk '/^(voluntary|nonvoluntary)_ctxt_switches/ {n += $2} END {print n + 0}'
}
threads() { ls /proc/"$1"/task | wc -l; }

sleep "$settle"
p0=$(switches $program_pid) b0=$(switches $bare_pid)
sleep "$seconds"
p1=$(switches $program_pid) b1=$(switches $bare_pid)

rate() { awk -v d="$1" -v s="$seconds" 'BEGIN {printf "%.1f", d / s}'; }
echo "idle over ${seconds} s, after ${settle} s to settle"
printf '%-14s %8s %14s\n' "" "threads" "wake-ups/s"
printf '%-14s %8s %14s\n' "vantorell" "$(threads $program_pid)" "$(rate $((p1 - p0)))"
printf '%-14s %8s %14s\n' "bare window" "$(threads $bare_pid)" "$(rate $((b1 - b0)))"
