#!/usr/bin/env bash
# scripts/build.sh [preset]: configures (once) and builds one CMake preset.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-debug}
jobs=$(nproc)
if [ ! -f "build/$preset/CMakeCache.txt" ]; then
    cmake --preset "$preset" >/dev/null
fi
cmake --build --preset "$preset" -j "$jobs"
