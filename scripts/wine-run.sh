#!/usr/bin/env bash
# scripts/wine-run.sh PROGRAM.exe [ARGUMENTS...]: runs a Windows program under wine in the
# project's own prefix (build/wine, or $VT_WINEPREFIX), quietly, creating the prefix on first use.
# scripts/wine-run.sh --prepare only creates the prefix. VT_WINEDEBUG, when set, is wine's
# WINEDEBUG for the run (+seh,+tid, say, to see where a crash began).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${VT_WINEPREFIX:-$root/build/wine}
export WINEDEBUG=${VT_WINEDEBUG:--all}
# Debian installs the loader off the PATH.
wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
[ -x "$wine" ] || { echo "wine64 is missing: scripts/install-deps.sh windows" >&2; exit 127; }
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    # Two first runs at once would both build the prefix.
    (
        flock 9
        [ -f "$WINEPREFIX/system.reg" ] || "$wine" wineboot -i >/dev/null 2>&1 || true
    ) 9>"$WINEPREFIX.lock"
fi
[ "${1:-}" = --prepare ] && exit 0
exec "$wine" "$@"
