#!/usr/bin/env bash
# Start-up time to the first shown window and resident memory of the program, over several
# runs on a virtual X display (Xvfb). Build the release preset first:
#   cmake --preset release && cmake --build --preset release --target startup_bench vantorell
#   bench/startup.sh [runs] [build folder]        # defaults: 10, build/release
# Two measurements:
#   - startup_bench starts the program's own code as main() does and reports when the main
#     window has been exposed and painted; the time counts from just before each start.
#   - the program itself under /usr/bin/time -v, ended after two seconds, for its peak memory.
set -euo pipefail
runs=${1:-10}
build=${2:-build/release}
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$runs" "$build"
fi
bench="$build/bench/startup_bench"
program="$build/src/vantorell"
[ -x "$bench" ] && [ -x "$program" ] || { echo "build $bench and $program first" >&2; exit 1; }

# A first run warms the file cache; it is not counted.
"$bench" >/dev/null 2>&1 || true

times=() cpu=() rss=() peak=()
for ((i = 0; i < runs; i++)); do
    start=${EPOCHREALTIME/./}
    out=$("$bench" 2>/dev/null)
    shown=$(awk '/^shown_us/ {print $2}' <<<"$out")
    times+=($(( (shown - start) / 1000 )))
    cpu+=($(awk '/^cpu_ms/ {print $2}' <<<"$out"))
    rss+=($(awk '/^rss_kib/ {print int($2 / 1024)}' <<<"$out"))
    peak+=($(awk '/^rss_peak_kib/ {print int($2 / 1024)}' <<<"$out"))
done
summary() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {
    printf "min %d  median %d  max %d", v[1], v[int((NR + 1) / 2)], v[NR] }'; }
echo "runs: $runs"
echo "time to first window [ms]: $(summary "${times[@]}")"
echo "processor time by then [ms]: $(summary "${cpu[@]}")"
echo "resident after start [MiB]: $(summary "${rss[@]}")"
echo "peak resident [MiB]:        $(summary "${peak[@]}")"

maxrss=()
for ((i = 0; i < 3; i++)); do
    log=$(mktemp)
    /usr/bin/time -v -o "$log" timeout -s TERM 2 "$program" >/dev/null 2>&1 || true
    maxrss+=($(awk -F': ' '/Maximum resident set size/ {print int($2 / 1024)}' "$log"))
    rm -f "$log"
done
echo "vantorell under time -v, peak resident [MiB]: $(summary "${maxrss[@]}")"
