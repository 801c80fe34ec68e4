#!/usr/bin/env bash
# scripts/build.sh [preset]: configures and builds one CMake preset. Configuring every time
# takes the preset's variables again, such as a prefix a script has just printed.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-debug}
jobs=$(nproc)
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
