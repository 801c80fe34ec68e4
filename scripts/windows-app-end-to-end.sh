#!/usr/bin/env bash
# scripts/windows-app-end-to-end.sh [PICTURE.png]: the Windows window (build/windows-app) under
# wine on a virtual X display with a simulated modem (the Linux vantorell-sim of build/debug) as
# COM81: the Local Device Settings page opens the port and must show the modem's address. It
# is driven from outside, as a user would, with the keyboard (xdotool), and the address is read
# back from the page's fields through the clipboard, which wine shares with X. The screen with
# the modem read back is kept in PICTURE (default build/windows-app/e2e-settings.png).
# Uses the wine prefix build/wine-app ($VT_WINEPREFIX when set); leaves no port linked there.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
port=COM81
limit=90 # seconds for the page to show the address once the window is up

# On the display (the second half, below): the steps, each bounded in time.
if [ "${1:-}" = --on-display ]; then
    work=$2 picture=$3
    sim=$root/build/debug/sim/vantorell-sim
    wineserver=/usr/lib/wine/wineserver
    app=""
    simulator=""
    say() { echo "end to end: $*" >&2; }
    wine_run() { timeout -k 5 60 "$root/scripts/wine-run.sh" "$@" >/dev/null 2>&1; }
    # shellcheck disable=SC2317 # run by the trap
    cleanup() {
        [ -z "$app" ] || kill "$app" 2>/dev/null || true
        # The next wine start would link COM81 to a pty that may by then be someone else's.
        wine_run reg delete 'HKLM\Software\Wine\Ports' /v "$port" /f || true
        wine_run reg delete 'HKCU\Software\Vantorell\Vantorell\LastPort' /f || true
        WINEPREFIX=$VT_WINEPREFIX timeout 30 "$wineserver" -k 2>/dev/null || true
        WINEPREFIX=$VT_WINEPREFIX timeout 30 "$wineserver" -w 2>/dev/null || true
        rm -f "$VT_WINEPREFIX/dosdevices/${port,,}"
        [ -z "$simulator" ] || kill "$simulator" 2>/dev/null || true
        wait 2>/dev/null || true
    }
    trap cleanup EXIT

    "$sim" --port "$port" --ports-dir "$work/ports" >"$work/sim.txt" 2>&1 &
    simulator=$!
    # shellcheck disable=SC2016 # expanded by the inner shell
    timeout 10 bash -c 'until grep -q "Running until" "$1"; do sleep 0.1; done' _ "$work/sim.txt" ||
        { say "the simulated modem did not start:"; cat "$work/sim.txt" >&2; exit 1; }
    # "  COM81  /dev/pts/3  address 6AFF-B8-EE0020  slave ..."
    read -r _ pty _ address _ < <(grep -E "^ +$port " "$work/sim.txt") ||
        { say "the simulated modem did not say its $port:"; cat "$work/sim.txt" >&2; exit 1; }
    say "$port is $pty, the modem's address $address"

    # wine links the COM names it is given in its registry when it starts, and lists them as the
    # system's serial ports; the page chooses the port it remembers (its last one) at start.
    WINEPREFIX=$VT_WINEPREFIX timeout 30 "$wineserver" -k 2>/dev/null || true
    wine_run reg add 'HKLM\Software\Wine\Ports' /v "$port" /t REG_SZ /d "$pty" /f
    remembered='HKCU\Software\Vantorell\Vantorell\LastPort\LocalDeviceSettings'
    wine_run reg add "$remembered" /v comName /t REG_SZ /d "$port" /f
    for value in baudIndex=7 parity=0 stopBits=0 flowControl=0; do
        wine_run reg add "$remembered" /v "${value%=*}" /t REG_DWORD /d "${value#*=}" /f
    done
    WINEPREFIX=$VT_WINEPREFIX timeout 30 "$wineserver" -k 2>/dev/null || true
    WINEPREFIX=$VT_WINEPREFIX timeout 30 "$wineserver" -w 2>/dev/null || true

    # A Qt fatal error under wine waits for a click on its message box: a time limit.
    timeout -k 5 $((limit + 120)) "$root/scripts/wine-run.sh" \
        "$root/build/windows-app/vantorell.exe" >"$work/app.txt" 2>&1 &
    app=$!
    # shellcheck disable=SC2016 # not meant to expand
    window=$(timeout 60 bash -c \
        'until xdotool search --onlyvisible --name "^Vantorell Configuration Tool$"; do
             sleep 0.2; done' | head -n 1) || true
    [ -n "$window" ] || { say "the window did not appear within 60 s"; exit 1; }
    timeout 10 xdotool windowfocus --sync "$window" || true

    # The page's tab order from the tab bar, where the focus starts: COM port, baud rate,
    # parity, flow control, stop bits, PORT OPEN.
    xdotool key --delay 100 Tab Tab Tab Tab Tab Tab space
    # Until the address is shown: step backwards through the page's controls, copying what each
    # holds. The focus lands wherever the page puts it after the read, and the cycle reaches the
    # address field from anywhere.
    declare -A seen=()
    shown=""
    deadline=$((SECONDS + limit))
    while [ "$SECONDS" -lt "$deadline" ]; do
        xdotool key --delay 50 shift+Tab ctrl+a ctrl+c
        sleep 0.2
        text=$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)
        if [ "$text" = "$address" ]; then
            shown=$text
            break
        fi
        [ -z "$text" ] || seen[$text]=1
    done
    sleep 0.5 # the selection drawn, for the picture
    cp "$work/Xvfb_screen0" "$work/screen.xwd"
    python3 "$root/scripts/xwd-to-png.py" "$work/screen.xwd" "$picture"
    say "screen: $picture"
    if [ -z "$shown" ]; then
        say "FAILED: the page did not show the address $address of the modem on $port within" \
            "$limit s. What its controls held:"
        for text in "${!seen[@]}"; do
            printf '  [%s]\n' "$text" >&2
        done
        exit 1
    fi
    say "passed: the page shows the address $shown"
    exit 0
fi

picture=${1:-$root/build/windows-app/e2e-settings.png}
export VT_WINEPREFIX=${VT_WINEPREFIX:-$root/build/wine-app}
"$root/scripts/install-deps.sh" wine64 xvfb xdotool xclip >&2
"$root/scripts/run-windows-app.sh" --prepare
[ -x "$root/build/windows-app/vantorell.exe" ] ||
    { echo "build/windows-app/vantorell.exe is missing: scripts/build.sh windows-app" >&2; exit 1; }
[ -x "$root/build/debug/sim/vantorell-sim" ] ||
    { echo "build/debug/sim/vantorell-sim is missing: scripts/build.sh debug" >&2; exit 1; }
prefix=$("$root/scripts/qt-windows.sh" | tail -n 1)
# WINEPATH is the program's PATH, for the Qt libraries; wine hides QT_* variables from it.
export WINEPATH="Z:${prefix//\//\\}\\bin"
export WINEQT_QPA_PLATFORM=windows WINEQT_STYLE_OVERRIDE=windowsvista
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$(dirname "$picture")"
xvfb-run -a -s "-screen 0 1024x768x24 -fbdir $work" \
    "$0" --on-display "$work" "$(realpath -m "$picture")"
