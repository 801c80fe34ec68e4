#!/usr/bin/env bash
# scripts/run-windows-app.sh [PICTURE.png [SECONDS]]: runs the Windows window (build/windows-app,
# built here when missing) under wine on a virtual X display, with Qt's windows platform plugin
# and the windowsvista style, in a wine prefix of its own (build/wine-app) whose missing dialog
# faces stand in as DejaVu Sans. After SECONDS (default 25) it keeps a picture of the screen in
# PICTURE, when given, and ends the program.
# scripts/run-windows-app.sh --prepare only makes that prefix ($VT_WINEPREFIX when set).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
picture=${1:-}
seconds=${2:-25}
export VT_WINEPREFIX=${VT_WINEPREFIX:-$root/build/wine-app}
"$root/scripts/install-deps.sh" g++-mingw-w64-x86-64-posix wine64 xvfb >&2
"$root/scripts/wine-run.sh" --prepare
if [ ! -f "$VT_WINEPREFIX/.faces" ]; then
    # wine has none of these; without a substitute, text falls back to a serif face. A
    # substitute serves the system's own dialogs; a replacement is listed as a face of its own,
    # which is what Qt looks for.
    for face in "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif"; do
        "$root/scripts/wine-run.sh" reg add \
            'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
            /v "$face" /t REG_SZ /d "DejaVu Sans" /f >/dev/null 2>&1
        "$root/scripts/wine-run.sh" reg add 'HKCU\Software\Wine\Fonts\Replacements' \
            /v "$face" /t REG_SZ /d "DejaVu Sans" /f >/dev/null 2>&1
    done
    WINEPREFIX=$VT_WINEPREFIX /usr/lib/wine/wineserver -w 2>/dev/null || true
    touch "$VT_WINEPREFIX/.faces"
fi
[ "$picture" = --prepare ] && exit 0

prefix=$("$root/scripts/qt-windows.sh" | tail -n 1)
exe=$root/build/windows-app/vantorell.exe
if [ ! -f "$exe" ]; then
    export VANTORELL_QT_WINDOWS_PREFIX=$prefix
    (cd "$root" && scripts/build.sh windows-app) >&2
fi
work=$(mktemp -d)
finish() {
    WINEPREFIX=$VT_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT

# WINEPATH is the program's PATH, for the Qt libraries; wine hides QT_* variables from it.
export WINEPATH="Z:${prefix//\//\\}\\bin"
export WINEQT_QPA_PLATFORM=windows WINEQT_STYLE_OVERRIDE=windowsvista
# A Qt fatal error under wine waits for a click on its message box: the run has a time limit.
# shellcheck disable=SC2016 # expanded by the inner shell
xvfb-run -a -s "-screen 0 1024x768x24 -fbdir $work" bash -c '
    timeout -k 5 $(($3 + 60)) "$1" "$2" &
    program=$!
    sleep "$3"
    cp "$4/Xvfb_screen0" "$4/screen.xwd" || true
    WINEPREFIX=$VT_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null
    wait "$program" || true' _ "$root/scripts/wine-run.sh" "$exe" "$seconds" "$work"
if [ -n "$picture" ]; then
    [ -f "$work/screen.xwd" ] || { echo "No picture of the screen was taken" >&2; exit 1; }
    python3 "$root/scripts/xwd-to-png.py" "$work/screen.xwd" "$picture"
    echo "Screen: $picture" >&2
fi
