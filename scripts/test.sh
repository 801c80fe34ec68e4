#!/usr/bin/env bash
# scripts/test.sh [preset]: installs what is missing, builds with warnings as errors, runs every test.
# Presets: debug (default), asan (address + undefined), tsan (threads), release.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-debug}
scripts/install-deps.sh
scripts/build.sh "$preset"
export QT_QPA_PLATFORM=offscreen
ctest --preset "$preset" -j "$(nproc)"
