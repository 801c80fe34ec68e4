#!/usr/bin/env bash
# scripts/build-web.sh [--tests]: builds the browser page into build/web/ (index.html at its top):
# the engine compiled to WebAssembly with emscripten, beside the page's HTML, CSS and scripts.
# With --tests it also builds the engine's and the page port's tests for Node
# (build/web-wasm/engine_tests.js, web_tests.js). Static files only: host them on any HTTPS
# server, or see scripts/run-web.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v em++ >/dev/null || { echo "build-web.sh: em++ is missing (scripts/install-deps.sh)" >&2; exit 1; }
# Debian's emscripten finds its JavaScript packages only through NODE_PATH.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
wasm=build/web-wasm
out=build/web
emcmake cmake -S web/wasm -B "$wasm" -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
targets=(vantorell-engine)
[ "${1:-}" = --tests ] && targets+=(engine_tests web_tests)
cmake --build "$wasm" -j "$(nproc)" --target "${targets[@]}" >&2
rm -rf "$out.new"
mkdir -p "$out.new"
cp web/page/*.html web/page/*.css web/page/*.js "$out.new/"
cp "$wasm/vantorell-engine.mjs" "$wasm/vantorell-engine.wasm" "$out.new/"
rm -rf "$out"
mv "$out.new" "$out"
echo "$PWD/$out"
