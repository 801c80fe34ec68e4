#!/usr/bin/env bash
# scripts/test-web.sh [test files...]: the page's browser tests (node:test, headless chromium
# through puppeteer-core, simulated modems from vantorell-sim). Without arguments every
# web/test/*.test.mjs runs. VANTORELL_SIM names the simulator (default
# build/debug/sim/vantorell-sim; scripts/build.sh debug makes it), CHROMIUM the browser
# (default /usr/bin/chromium).
set -euo pipefail
cd "$(dirname "$0")/.."

export VANTORELL_SIM=${VANTORELL_SIM:-build/debug/sim/vantorell-sim}
missing=()
[ -x "$VANTORELL_SIM" ] || missing+=("the simulator $VANTORELL_SIM (build it: scripts/build.sh debug)")
[ -f "${VANTORELL_WEB_ROOT:-build/web}/index.html" ] || missing+=("the built page (scripts/build-web.sh)")
command -v node >/dev/null || missing+=("node (scripts/install-deps.sh)")
command -v npm >/dev/null || missing+=("npm (scripts/install-deps.sh)")
[ -x "${CHROMIUM:-/usr/bin/chromium}" ] || missing+=("chromium (scripts/install-deps.sh)")
if [ ${#missing[@]} -gt 0 ]; then
    printf 'test-web.sh: missing %s\n' "${missing[@]}" >&2
    exit 1
fi

# npm ci only when the lock file changed since node_modules was made from it.
stamp=web/node_modules/.package-lock.json
if [ ! -f "$stamp" ] || [ web/package-lock.json -nt "$stamp" ] || [ web/package.json -nt "$stamp" ]; then
    (cd web && npm ci --no-audit --no-fund --loglevel=error)
fi

# Named files only: a directory would also pick up the helpers and the stand-in as tests.
if [ $# -eq 0 ]; then
    set -- web/test/*.test.mjs
fi
exec node --test "$@"
