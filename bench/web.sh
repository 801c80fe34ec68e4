#!/usr/bin/env bash
# The browser page against vantorell-sim: its files gzipped (per file and in all), load to ready
# on localhost, and the write of bench/cli.sh through the page beside vantorell-cli's, timed in
# the same run; medians of N runs, as a table (bench/web.mjs).
# Uses build/release's vantorell-cli and vantorell-sim when both are there, else build/debug's.
# Build first: scripts/build-web.sh, and the command line and simulator (see bench/cli.sh).
#   bench/web.sh [runs] [build folder]     # defaults: 10, build/release or build/debug
set -euo pipefail
runs=${1:-10}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-}
if [ -z "$build" ]; then
    build=build/debug
    [ -x "$root/build/release/cli/vantorell-cli" ] && [ -x "$root/build/release/sim/vantorell-sim" ] &&
        build=build/release
fi
cli="$build/cli/vantorell-cli"
sim="$build/sim/vantorell-sim"
cd "$root"
[ -x "$cli" ] && [ -x "$sim" ] || { echo "build $cli and $sim first" >&2; exit 1; }
[ -f build/web/engine.js ] || { echo "build the page first: scripts/build-web.sh" >&2; exit 1; }
echo "binaries: $build"
VANTORELL_CLI="$cli" VANTORELL_SIM="$sim" VANTORELL_WEB_ROOT=build/web exec node bench/web.mjs "$runs"
