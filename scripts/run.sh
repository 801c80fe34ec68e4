#!/usr/bin/env bash
# scripts/run.sh: installs what is missing, builds, starts two simulated modems and the tool.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "Checking packages..."
scripts/install-deps.sh
echo "Building (first time takes a few minutes)..."
scripts/build.sh release >/dev/null
bin=build/release
sim_pid=""
if [ -x "$bin/sim/vantorell-sim" ]; then
    "$bin/sim/vantorell-sim" --modems 2 &
    sim_pid=$!
    trap '[ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null; wait 2>/dev/null' EXIT
    sleep 0.3
fi
if [ -x "$bin/src/vantorell" ]; then
    echo "Starting the Vantorell Configuration Tool..."
    "$bin/src/vantorell" "$@"
else
    echo "The tool's window is not built yet; the simulated modems run until Ctrl+C."
    [ -n "$sim_pid" ] && wait "$sim_pid"
fi
