#!/usr/bin/env bash
# scripts/run-web.sh [--simulated] [--port N]: installs what is missing, builds the browser page
# and serves it on http://127.0.0.1:N/ (default 8080) until Ctrl+C; open the address it prints in
# Chromium, Chrome or Edge. With --simulated it also starts two simulated modems, which the page
# offers (marked as simulated) beside the browser's own port chooser.
set -euo pipefail
cd "$(dirname "$0")/.."
simulated=false
port=8080
while [ $# -gt 0 ]; do
    case "$1" in
    --simulated) simulated=true ;;
    --port) port=${2:?--port needs a number}; shift ;;
    -h | --help) sed -n '2,5p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run-web.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
    esac
    shift
done
echo "Checking packages..."
scripts/install-deps.sh
echo "Building the page (first time takes a few minutes)..."
if ! built=$(scripts/build-web.sh 2>&1); then
    echo "$built" >&2
    exit 1
fi
if [ ! -f web/node_modules/.package-lock.json ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
    (cd web && npm ci --no-audit --no-fund --loglevel=error)
fi
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null' EXIT
serve_args=(--root build/web --port "$port")
if $simulated; then
    # Only the simulator: the page is the tool here.
    cmake --preset release >/dev/null
    cmake --build --preset release -j "$(nproc)" --target vantorell-sim >/dev/null
    build/release/sim/vantorell-sim --modems 2 &
    pids+=($!)
    serve_args+=(--sim)
    sleep 0.3
fi
node web/tools/serve.mjs "${serve_args[@]}" &
pids+=($!)
wait "${pids[-1]}"
