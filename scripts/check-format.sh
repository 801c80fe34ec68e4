#!/usr/bin/env bash
# scripts/check-format.sh: lists every C++ file that clang-format would change; fails if any.
# scripts/check-format.sh --fix formats them in place.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
    clang-format -i "${files[@]}"
    exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}" 2>/tmp/vantorell-format.$$; then
    grep -o '^[^:]*:[0-9]*:[0-9]*: error' /tmp/vantorell-format.$$ | cut -d: -f1 | sort -u |
        sed 's/^/needs clang-format: /' >&2
    rm -f /tmp/vantorell-format.$$
    echo "Run scripts/check-format.sh --fix" >&2
    exit 1
fi
rm -f /tmp/vantorell-format.$$
