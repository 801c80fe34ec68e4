#!/usr/bin/env bash
# scripts/test.sh [preset]: installs what is missing, checks the formatting, builds with warnings
# as errors, runs every test; then the browser page's (its engine under Node, the page in headless
# chromium); then the Windows builds' tests under wine: the command-line
# program's, then the window's (which first builds Qt for Windows once per machine: about half an
# hour; cached outside the repository, see scripts/qt-windows.sh).
# Presets: debug (default), asan (address + undefined), tsan (threads), release, and windows
# (only the Windows tests: scripts/test-windows.sh, then scripts/test-windows.sh app).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-debug}
if [ "$preset" = windows ]; then
    scripts/test-windows.sh
    exec scripts/test-windows.sh app
fi
scripts/install-deps.sh
scripts/check-format.sh
scripts/build.sh "$preset"
export QT_QPA_PLATFORM=offscreen
if [ "$preset" = tsan ]; then
    export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp halt_on_error=0"
fi
ctest --preset "$preset" -j "$(nproc)"
# A few seconds of each fuzz target, after the inputs that once crashed.
scripts/fuzz.sh all 3
if [ "$preset" = debug ]; then
    # The page: the engine's and the page port's tests compiled to WebAssembly and run under
    # Node, then the page in headless chromium over simulated modems.
    scripts/build-web.sh --tests >/dev/null
    node build/web-wasm/engine_tests.js --gtest_brief=1
    node build/web-wasm/web_tests.js --gtest_brief=1
    scripts/test-web.sh
    scripts/test-windows.sh
    scripts/test-windows.sh app
fi
