#!/usr/bin/env bash
# scripts/fuzz.sh TARGET|all [SECONDS] [RUNS]: builds the libFuzzer targets with clang (build/fuzz)
# and runs TARGET (receive, inquiry, profile, sim_commands) for SECONDS (default 10), or RUNS
# executions when given. Inputs that crashed once are kept in fuzz/regressions/TARGET and rerun
# first; a new crash is written to build/fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: scripts/fuzz.sh TARGET|all [SECONDS] [RUNS]}
seconds=${2:-10}
runs=${3:--1}
if [ ! -f build/fuzz/CMakeCache.txt ]; then
    cmake -S fuzz -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build build/fuzz -j "$(nproc)" >/dev/null
targets=("$target")
[ "$target" = all ] && targets=(receive inquiry profile sim_commands)
mkdir -p build/fuzz/crashes
for t in "${targets[@]}"; do
    corpus=build/fuzz/corpus/$t
    regressions=fuzz/regressions/$t
    mkdir -p "$corpus" "$regressions"
    if compgen -G "$regressions/*" >/dev/null; then
        build/fuzz/fuzz_"$t" "$regressions"/* >/dev/null 2>&1 ||
            { echo "fuzz_$t: a kept input fails again" >&2; exit 1; }
    fi
    echo "fuzz_$t: ${seconds}s"
    build/fuzz/fuzz_"$t" -max_total_time="$seconds" -runs="$runs" -max_len=4096 \
        -artifact_prefix=build/fuzz/crashes/"$t"- "$corpus" 2>&1 |
        grep -E "^Done|ERROR|SUMMARY" || true
    if compgen -G "build/fuzz/crashes/$t-*" >/dev/null; then
        echo "fuzz_$t: crash inputs in build/fuzz/crashes/" >&2
        exit 1
    fi
done
