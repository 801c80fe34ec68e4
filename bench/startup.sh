#!/usr/bin/env bash
# Start-up time to the first shown window and resident memory of the program, beside a bare Qt
# window (one empty QWidget, shown) built with the same compiler and Qt, measured in the same
# run on a virtual X display (Xvfb). A third harness shows one line of text in the default font
# and nothing else: what any window with text pays for the font set-up, so the program's own
# share can be told from it. Build the release preset first:
#   cmake --preset release
#   cmake --build --preset release --target startup_bench bare_window_bench text_window_bench
#   bench/startup.sh [runs] [build folder]        # defaults: 7, build/release
# Each harness (first_expose.h) reports when its first window had been exposed and painted and
# its resident memory two seconds later; the time counts from the script's clock just before
# each start. The three take turns run by run, so all see the same load on the machine.
set -euo pipefail
runs=${1:-7}
build=${2:-build/release}
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$runs" "$build"
fi
program="$build/bench/startup_bench"
bare="$build/bench/bare_window_bench"
text="$build/bench/text_window_bench"
for b in "$program" "$bare" "$text"; do
    [ -x "$b" ] || { echo "build $b first" >&2; exit 1; }
done

# A first run of each warms the file cache; it is not counted.
"$bare" >/dev/null 2>&1 || true
"$text" >/dev/null 2>&1 || true
"$program" >/dev/null 2>&1 || true

declare -A times cpu rss
measure() { # key binary
    local start out shown
    start=${EPOCHREALTIME/./}
    out=$("$2" 2>/dev/null)
    shown=$(awk '/^shown_us/ {print $2}' <<<"$out")
    times[$1]+=" $(( (shown - start) / 1000 ))"
    cpu[$1]+=" $(awk '/^cpu_ms/ {print $2}' <<<"$out")"
    rss[$1]+=" $(awk '/^rss_kib/ {print $2}' <<<"$out")"
}
for ((i = 0; i < runs; i++)); do
    measure bare "$bare"
    measure text "$text"
    measure program "$program"
done

median() { tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
range() { tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{v[NR] = $1} END {printf "%d-%d", v[1], v[NR]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

echo "runs: $runs each, taking turns"
printf '%-26s %12s %12s %7s %12s %7s\n' "median (range)" "vantorell" "bare window" "ratio" \
    "text window" "ratio"
row() { # label key-array-name scale
    local -n values=$2
    local p b t
    p=$(median "${values[program]}") b=$(median "${values[bare]}") t=$(median "${values[text]}")
    printf '%-26s %12s %12s %7s %12s %7s\n' "$1" "$((p / $3))" "$((b / $3))" "$(ratio "$p" "$b")" \
        "$((t / $3))" "$(ratio "$p" "$t")"
    printf '%-26s %12s %12s %7s %12s\n' "" "($(range "${values[program]}"))" \
        "($(range "${values[bare]}"))" "" "($(range "${values[text]}"))"
}
row "time to first window [ms]" times 1
row "processor time [ms]" cpu 1
row "resident after 2 s [KiB]" rss 1
