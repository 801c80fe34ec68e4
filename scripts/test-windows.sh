#!/usr/bin/env bash
# scripts/test-windows.sh: cross-builds the command-line program and its Qt-free tests for
# Windows (preset windows, with the journal's libraries of scripts/journal-windows.sh), runs
# those tests under wine, then runs vantorell-cli.exe under wine against simulated modems
# (cli_wine_tests, built natively with preset debug), production included.
# scripts/test-windows.sh app: cross-builds the window and its page tests against the Qt of
# scripts/qt-windows.sh (preset windows-app) and runs those tests under wine on a virtual X
# display with Qt's windows platform plugin (wine has no offscreen one), then the window end to
# end against a simulated modem (scripts/windows-app-end-to-end.sh), and last the installer made
# from that build (scripts/check-windows-installer.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = app ]; then
    scripts/install-deps.sh g++-mingw-w64-x86-64-posix wine64 xvfb googletest xdotool xclip
    prefix=$(scripts/qt-windows.sh | tail -n 1)
    VANTORELL_JOURNAL_WINDOWS_PREFIX=$(scripts/journal-windows.sh | tail -n 1)
    export VANTORELL_QT_WINDOWS_PREFIX=$prefix VT_WINEPREFIX=$PWD/build/wine-app
    export VANTORELL_JOURNAL_WINDOWS_PREFIX
    trap 'WINEPREFIX=$VT_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
    scripts/run-windows-app.sh --prepare
    scripts/build.sh windows-app
    # The tests list themselves when run, so everything wine needs is set for ctest: the Qt
    # libraries on the program's path and Qt's variables under wine's names.
    export WINEPATH="Z:${prefix//\//\\}\\bin" WINEQT_QPA_PLATFORM=windows
    # One wine server for the run, started on the display (see below).
    # shellcheck disable=SC2016 # expanded by the inner shell
    xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
        WINEPREFIX=$VT_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
        WINEPREFIX=$VT_WINEPREFIX /usr/lib/wine/wineserver -w 2>/dev/null || true
        WINEPREFIX=$VT_WINEPREFIX /usr/lib/wine/wineserver -p
        scripts/wine-run.sh wineboot >/dev/null 2>&1 || true
        status=0
        ctest --preset windows-app -j 2 --repeat until-pass:2 || status=$?
        WINEPREFIX=$VT_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null
        exit "$status"'
    # The window end to end: a simulated modem (the Linux one) read back on the settings page.
    if [ ! -f build/debug/CMakeCache.txt ]; then
        cmake --preset debug >/dev/null
    fi
    cmake --build --preset debug -j "$(nproc)" --target vantorell-sim
    scripts/windows-app-end-to-end.sh
    # The production view the same way: one unit onto the simulated COM81.
    scripts/windows-production-end-to-end.sh
    # The installer: installed silently in a fresh prefix, started, uninstalled.
    scripts/check-windows-installer.sh
    exit
fi
scripts/install-deps.sh g++-mingw-w64-x86-64-posix wine64 googletest
# The journal's libraries, cross-built once and cached, give the Windows program produce.
VANTORELL_JOURNAL_WINDOWS_PREFIX=$(scripts/journal-windows.sh | tail -n 1)
export VANTORELL_JOURNAL_WINDOWS_PREFIX
export VT_WINEPREFIX=$PWD/build/wine
# Leave no wine server behind, whatever happens.
trap 'WINEPREFIX=$VT_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
scripts/wine-run.sh --prepare # before the build lists the tests through wine
# One wine server for the whole run, its services up before the first test: started under the
# first test (or ending between two tests, as a server does after three idle seconds) it has
# left that test hanging at its exit or cut another's connection.
# A server still running (as after the prefix was made) cannot be made persistent: end it first.
WINEPREFIX=$VT_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
WINEPREFIX=$VT_WINEPREFIX /usr/lib/wine/wineserver -w 2>/dev/null || true
WINEPREFIX=$VT_WINEPREFIX /usr/lib/wine/wineserver -p
scripts/wine-run.sh wineboot >/dev/null 2>&1 || true
scripts/build.sh windows
# Now and then wine fails to start a test process at all (no output, 0.01 s); such a test gets
# one more run, while a test that fails twice fails the run.
ctest --preset windows -j "$(nproc)" --repeat until-pass:2
if [ ! -f build/debug/CMakeCache.txt ]; then
    cmake --preset debug >/dev/null
fi
cmake --build --preset debug -j "$(nproc)" --target cli_wine_tests production_line_tests
export VT_WINDOWS_CLI=$PWD/build/windows/cli/vantorell-cli.exe
build/debug/tests/cli/cli_wine_tests
# The mixed line: a Windows station beside a Linux one, eight re-plugged modems each, on a TLS
# server.
build/debug/tests/production/production_line_tests --gtest_filter='*Mixed*'
