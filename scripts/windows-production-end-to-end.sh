#!/usr/bin/env bash
# scripts/windows-production-end-to-end.sh [PICTURE.png]: the production view of the Windows
# window (build/windows-app) under wine on a virtual X display, with a simulated modem (the Linux
# vantorell-sim of build/debug) as COM81. Driven with the keyboard (xdotool) as a user would:
# File > Production..., the base profile, units table and station typed in (each read back
# through the clipboard), COM81 ticked, Start. The journal beside the units table must then
# report the unit done by the Linux program, the view must show PASS, and once the view is
# closed the modem itself, read by the Linux program, must hold the unit's name and PIN, its
# address being the one the journal gives the unit. The screen with the PASS row is kept in
# PICTURE (default build/windows-app/e2e-production.png). $VT_WINDOWS_APP names another build of
# vantorell.exe to run (with the journal's DLLs beside it).
# Uses the wine prefix build/wine-app ($VT_WINEPREFIX when set); leaves no port linked there.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
port=COM81
limit=90 # seconds from Start for the unit to be done
station=win-view
name=WinView-1 pin=1111

# On the display (the second half, below): the steps, each bounded in time.
if [ "${1:-}" = --on-display ]; then
    work=$2 picture=$3
    sim=$root/build/debug/sim/vantorell-sim
    cli=$root/build/debug/cli/vantorell-cli
    wineserver=/usr/lib/wine/wineserver
    app=""
    simulator=""
    say() { echo "end to end: $*" >&2; }
    fail() {
        say "FAILED: $*"
        keep_screen || true
        exit 1
    }
    wine_run() { timeout -k 5 60 "$root/scripts/wine-run.sh" "$@" >/dev/null 2>&1; }
    keep_screen() {
        cp "$work/Xvfb_screen0" "$work/screen.xwd"
        python3 "$root/scripts/xwd-to-png.py" "$work/screen.xwd" "$picture"
        say "screen: $picture"
    }
    stop_wine() {
        [ -z "$app" ] || kill "$app" 2>/dev/null || true
        WINEPREFIX=$VT_WINEPREFIX timeout 30 "$wineserver" -k 2>/dev/null || true
        WINEPREFIX=$VT_WINEPREFIX timeout 30 "$wineserver" -w 2>/dev/null || true
        [ -z "$app" ] || wait "$app" 2>/dev/null || true
        app=""
    }
    # shellcheck disable=SC2317 # run by the trap
    cleanup() {
        stop_wine
        # The next wine start would link COM81 to a pty that may by then be someone else's.
        wine_run reg delete 'HKLM\Software\Wine\Ports' /v "$port" /f || true
        WINEPREFIX=$VT_WINEPREFIX timeout 30 "$wineserver" -k 2>/dev/null || true
        WINEPREFIX=$VT_WINEPREFIX timeout 30 "$wineserver" -w 2>/dev/null || true
        rm -f "$VT_WINEPREFIX/dosdevices/${port,,}"
        [ -z "$simulator" ] || kill "$simulator" 2>/dev/null || true
        wait 2>/dev/null || true
    }
    trap cleanup EXIT
    # What the focused control holds, through the clipboard wine shares with X; emptied first,
    # so that a copy that did not happen is not read as the last one.
    copied() {
        printf '' | timeout 5 xclip -i -selection clipboard 2>/dev/null || true
        xdotool key --delay 50 "$@" ctrl+c
        sleep 0.3
        timeout 5 xclip -o -selection clipboard 2>/dev/null || true
    }
    # Alt+KEY to a field, its text replaced by TEXT as typed, read back; typing under wine now
    # and then loses a key, so a field that does not read back is typed again.
    fill() {
        local key=$1 text=$2 what=$3 shown=""
        for _ in 1 2 3; do
            xdotool key --delay 100 "alt+$key" ctrl+a
            xdotool type --delay 40 "$text"
            shown=$(copied ctrl+a)
            [ "$shown" != "$text" ] || return 0
        done
        fail "the $what field holds [$shown], not [$text] as typed"
    }
    # The journal's rows as the Linux program reports them, from a copy of its files taken while
    # the Windows station writes it: the live files are left to that station alone.
    report_copy() {
        rm -rf "$work/copy" && mkdir "$work/copy"
        cp "$journal" "$work/copy/units.journal" 2>/dev/null || return 1
        cp "$journal-wal" "$work/copy/units.journal-wal" 2>/dev/null || true
        timeout 20 "$cli" produce --report --csv --journal "$work/copy/units.journal" \
            >"$work/report.csv" 2>"$work/report.err"
    }
    # unit N's FIELD (a column of the report's header) from report.csv.
    unit_field() {
        python3 -c 'import csv, sys
for row in csv.DictReader(open(sys.argv[1])):
    if row["unit"] == sys.argv[2]:
        print(row.get(sys.argv[3], ""))' "$work/report.csv" "$1" "$2"
    }

    "$sim" --port "$port" --ports-dir "$work/ports" >"$work/sim.txt" 2>&1 &
    simulator=$!
    # shellcheck disable=SC2016 # expanded by the inner shell
    timeout 10 bash -c 'until grep -q "Running until" "$1"; do sleep 0.1; done' _ "$work/sim.txt" ||
        { say "the simulated modem did not start:"; cat "$work/sim.txt" >&2; exit 1; }
    # "  COM81  /dev/pts/3  address 6AFF-B8-EE0020  slave ..."
    read -r _ pty _ address _ < <(grep -E "^ +$port " "$work/sim.txt") ||
        { say "the simulated modem did not say its $port:"; cat "$work/sim.txt" >&2; exit 1; }
    address=${address//-/}
    say "$port is $pty, the modem's address $address"

    mkdir "$work/line"
    printf '[INFORMATION]\r\nDEVICE PIN CODE=0042\r\n' >"$work/line/base.vtl"
    printf 'name,pin\n%s,%s\nWinView-2,2222\n' "$name" "$pin" >"$work/line/units.csv"
    journal=$work/line/units.journal
    windows() { printf 'Z:%s' "${1//\//\\}"; }

    # wine links the COM names it is given in its registry when it starts, and lists them as the
    # system's serial ports, which the view lists.
    WINEPREFIX=$VT_WINEPREFIX timeout 30 "$wineserver" -k 2>/dev/null || true
    wine_run reg add 'HKLM\Software\Wine\Ports' /v "$port" /t REG_SZ /d "$pty" /f
    WINEPREFIX=$VT_WINEPREFIX timeout 30 "$wineserver" -k 2>/dev/null || true
    WINEPREFIX=$VT_WINEPREFIX timeout 30 "$wineserver" -w 2>/dev/null || true

    # A Qt fatal error under wine waits for a click on its message box: a time limit.
    timeout -k 5 $((limit + 240)) "$root/scripts/wine-run.sh" \
        "$exe" >"$work/app.txt" 2>&1 &
    app=$!
    # shellcheck disable=SC2016 # not meant to expand
    window=$(timeout 60 bash -c \
        'until xdotool search --onlyvisible --name "^Vantorell Configuration Tool$"; do
             sleep 0.2; done' | head -n 1) || true
    [ -n "$window" ] || fail "the window did not appear within 60 s"
    timeout 10 xdotool windowfocus --sync "$window" || true
    sleep 1 # the menu bar takes Alt only once the window has settled

    # File > Production...; a menu opened too early is closed and opened again.
    view=""
    for _ in 1 2 3; do
        xdotool key --delay 300 alt+f p
        # shellcheck disable=SC2016 # not meant to expand
        view=$(timeout 10 bash -c \
            'until xdotool search --onlyvisible --name "^Production$"; do sleep 0.2; done' |
            head -n 1) || true
        [ -z "$view" ] || break
        xdotool key Escape Escape
    done
    [ -n "$view" ] || fail "File > Production... (Alt+F, P) did not open the production view"
    timeout 10 xdotool windowfocus --sync "$view" || true
    sleep 0.5

    fill b "$(windows "$work/line/base.vtl")" "base profile"
    fill u "$(windows "$work/line/units.csv")" "units table"
    fill n "$station" "station"
    # Typing a name in the list goes to the port it begins; Space ticks it.
    xdotool key alt+p
    xdotool type --delay 50 "$port"
    chosen=$(copied)
    case $chosen in
    "$port" | "$port "*) ;;
    *) fail "typing $port in the port list chose [$chosen], not $port" ;;
    esac
    xdotool key space
    sleep 0.3
    xdotool key alt+s
    say "started on $port"

    # Start checks every field and the ticked ports before it opens the journal.
    started=$SECONDS deadline=$((SECONDS + limit))
    until [ -f "$journal" ]; do
        [ "$SECONDS" -lt $((started + 30)) ] ||
            fail "Start made no journal in 30 s: a field or the tick on $port was not taken"
        sleep 0.5
    done
    state=""
    while [ "$SECONDS" -lt "$deadline" ]; do
        if report_copy; then
            state=$(unit_field 1 state)
            [ "$state" != "done" ] || break
            [ "$state" != failed ] || fail "unit 1 failed: $(grep '^1,' "$work/report.csv")"
        fi
        sleep 1
    done
    if [ "$state" != "done" ]; then
        # What the view's row says the station is doing (Port, State).
        doing=$(copied alt+r ctrl+Home Right)
        fail "the journal did not report unit 1 done within $limit s (it is [$state])" \
            "$(cat "$work/report.err" 2>/dev/null)" "; the view's $port row: [$doing]"
    fi
    say "the journal reports unit 1 done"

    # The view's own row: its result cell (Port, State, Result) through the clipboard.
    result=""
    for _ in $(seq 20); do
        result=$(copied alt+r ctrl+Home Right Right)
        [ "$result" != PASS ] || break
        sleep 0.5
    done
    [ "$result" = PASS ] || fail "the view's result for $port reads [$result], not PASS"
    # Off the row again (the selection would cover its colour), for the picture.
    xdotool key ctrl+space
    sleep 0.7
    keep_screen

    # Escape acts as Stop: no claim may stay behind, and the port is freed for the read-back.
    timeout 10 xdotool windowfocus --sync "$view" || true
    xdotool key Escape
    # shellcheck disable=SC2016 # not meant to expand
    timeout 30 bash -c 'while xdotool search --onlyvisible --name "^Production$" >/dev/null; do
                            sleep 0.2; done' || fail "Escape did not close the production view"
    stop_wine

    # What was recorded, from the journal itself now that no station has it open ...
    timeout 20 "$cli" produce --report --csv --journal "$work/line/units.journal" \
        >"$work/report.csv" 2>"$work/report.err" ||
        fail "the journal cannot be read: $(cat "$work/report.err")"
    for check in "1 state done" "1 station $station" "1 port $port" "1 name $name" \
        "1 pin $pin" "1 address $address" "2 state free"; do
        read -r unit column wanted <<<"$check"
        got=$(unit_field "$unit" "$column")
        [ "$got" = "$wanted" ] ||
            fail "the journal's unit $unit has $column [$got], not [$wanted]:" \
                "$(cat "$work/report.csv")"
    done
    # ... and what the modem received, read back by the Linux program.
    timeout 30 "$cli" read "$pty" --json >"$work/modem.json" 2>"$work/modem.err" ||
        fail "the modem on $pty cannot be read: $(cat "$work/modem.err")"
    held=$(python3 -c 'import json, sys
m = json.load(open(sys.argv[1]))
print(m["address"], m["settings"]["name"], m["settings"]["pin"])' "$work/modem.json")
    [ "$held" = "$address $name $pin" ] ||
        fail "the modem holds [$held] (address, name, PIN), not [$address $name $pin]"
    say "passed: unit 1 done on $port, the modem $address holds $name and PIN $pin"
    exit 0
fi

picture=${1:-$root/build/windows-app/e2e-production.png}
export VT_WINEPREFIX=${VT_WINEPREFIX:-$root/build/wine-app}
"$root/scripts/install-deps.sh" wine64 xvfb xdotool xclip >&2
"$root/scripts/run-windows-app.sh" --prepare
export exe=${VT_WINDOWS_APP:-$root/build/windows-app/vantorell.exe}
[ -x "$exe" ] || { echo "$exe is missing: scripts/build.sh windows-app" >&2; exit 1; }
for program in sim/vantorell-sim cli/vantorell-cli; do
    [ -x "$root/build/debug/$program" ] ||
        { echo "build/debug/$program is missing: scripts/build.sh debug" >&2; exit 1; }
done
prefix=$("$root/scripts/qt-windows.sh" | tail -n 1)
# WINEPATH is the program's PATH, for the Qt libraries; wine hides QT_* variables from it.
export WINEPATH="Z:${prefix//\//\\}\\bin"
export WINEQT_QPA_PLATFORM=windows WINEQT_STYLE_OVERRIDE=windowsvista
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$(dirname "$picture")"
xvfb-run -a -s "-screen 0 1024x768x24 -fbdir $work" \
    "$0" --on-display "$work" "$(realpath -m "$picture")"
