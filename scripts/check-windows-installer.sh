#!/usr/bin/env bash
# scripts/check-windows-installer.sh [INSTALLER.exe]: runs the Windows installer silently under
# wine in a fresh prefix of its own, with no Qt on the program path, and checks what a user gets:
# every packed file under Program Files (also after installing again over it), the Start-menu
# entries, the Add/Remove Programs entry, both programs answering --version and the window
# opening from the installed folder; then runs the uninstaller silently and checks that all of
# it is gone. Without an argument it makes the
# installer first (scripts/package.sh windows); the staged folder beside the installer is the
# list of files to expect.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" wine64 xvfb x11-utils >&2
installer=${1:-}
if [ -z "$installer" ]; then
    installer=$("$root/scripts/package.sh" windows | tail -n 1)
fi
installer=$(realpath "$installer")
stage=${installer%-setup.exe}
[ -d "$stage" ] || { echo "No staged folder $stage beside the installer" >&2; exit 1; }
version=$(sed -n 's/^project(vantorell VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")

if [ -z "${VT_CHECK_ON_DISPLAY:-}" ]; then
    # The window needs a display, and so do parts of wine's shell.
    exec xvfb-run -a -s "-screen 0 1024x768x24" env VT_CHECK_ON_DISPLAY=1 "$0" "$installer"
fi

export VT_WINEPREFIX
VT_WINEPREFIX=$(mktemp -d /tmp/vantorell-installer-check.XXXXXX)
server() { WINEPREFIX=$VT_WINEPREFIX timeout -k 5 60 /usr/lib/wine/wineserver "$@"; }
finish() {
    server -k 2>/dev/null || true
    rm -rf "$VT_WINEPREFIX" "$VT_WINEPREFIX.lock"
}
trap finish EXIT
unset WINEPATH
# Every wine run has a time limit: a program waiting on a message box would wait forever.
wine() { timeout -k 5 120 "$root/scripts/wine-run.sh" "$@"; }
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
ok() { echo "ok: $*" >&2; }

timeout -k 5 180 "$root/scripts/wine-run.sh" --prepare
drive=$VT_WINEPREFIX/drive_c
home=$drive/Program\ Files/Vantorell
menu=$drive/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Vantorell
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantorell'

installed() {
    local missing=0
    while read -r file; do
        [ -f "$home/$file" ] || { fail "$1: not installed: $file"; missing=1; }
    done < <(cd "$stage" && find . -type f | sed 's|^\./||')
    [ "$missing" = 0 ] && ok "$1: every packed file installed"
}
started=$SECONDS
wine "$installer" /S
server -w # the installer's own processes
ok "installed in $((SECONDS - started)) s"
installed "first install"
# Installing again first uninstalls what is there: that must be over before the files go in.
wine "$installer" /S
server -w
installed "installed again"
[ -f "$home/uninstall.exe" ] || fail "no uninstall.exe"
for entry in "Vantorell Configuration Tool.lnk" "vantorell-cli Manual.lnk"; do
    [ -f "$menu/$entry" ] || fail "no Start-menu entry $entry"
done
# The manuals are packed when the build has them, and then have entries too.
for pair in "Vantorell_manual.pdf:Vantorell Manual" \
    "VANTORELL CONFIGURATION GUIDE.pdf:Vantorell Configuration Guide"; do
    if [ -f "$stage/${pair%%:*}" ] && [ ! -f "$menu/${pair#*:}.lnk" ]; then
        fail "no Start-menu entry ${pair#*:}.lnk"
    fi
done
registered=$(wine reg query "$key" 2>/dev/null | tr -d '\r' || true)
for value in "DisplayName    REG_SZ    Vantorell Configuration Tool" \
    "DisplayVersion    REG_SZ    $version" \
    'UninstallString    REG_SZ    "C:\Program Files\Vantorell\uninstall.exe"'; do
    grep -qF "$value" <<<"$registered" || fail "Add/Remove Programs entry lacks: $value"
done

for program in vantorell vantorell-cli; do
    said=$(wine "C:\\Program Files\\Vantorell\\$program.exe" --version 2>&1 | tr -d '\r' || true)
    if [ "$said" = "$program $version" ]; then
        ok "installed $program.exe --version: $said"
    else
        fail "installed $program.exe --version said: $said"
    fi
done

# produce is in the installed program, and its journal's modules and libraries load from there:
# a units table loaded into a journal and reported.
said=$(wine "C:\\Program Files\\Vantorell\\vantorell-cli.exe" produce --help 2>&1 | tr -d '\r' || true)
if grep -q "^Usage: vantorell-cli produce PORT" <<<"$said"; then
    ok "installed vantorell-cli.exe produce --help answers"
else
    fail "installed vantorell-cli.exe produce --help said: $said"
fi
units=$(mktemp -d)
printf 'name,pin\nVT-1,1111\n' >"$units/units.csv"
wine "C:\\Program Files\\Vantorell\\vantorell-cli.exe" produce --load "Z:$units/units.csv" \
    >/dev/null 2>&1 || true
said=$(wine "C:\\Program Files\\Vantorell\\vantorell-cli.exe" produce --report \
    --journal "Z:$units/units.journal" 2>&1 | tr -d '\r' || true)
rm -rf "$units"
if grep -q "1 units, 0 done" <<<"$said"; then
    ok "installed vantorell-cli.exe keeps a journal with its own SQLite"
else
    fail "installed vantorell-cli.exe produce --report said: $said"
fi

# Without its platform plugin or a DLL the window would not open; a Qt error waits in a box
# titled after the program, not the window's caption.
wine "C:\\Program Files\\Vantorell\\vantorell.exe" >/dev/null 2>&1 &
program=$!
opened=0
for _ in $(seq 60); do
    if xwininfo -root -tree | grep -q '"Vantorell Configuration Tool": ("vantorell.exe"'; then
        opened=1
        break
    fi
    sleep 1
done
server -k || true
wait "$program" 2>/dev/null || true
if [ "$opened" = 1 ]; then ok "the installed window opened"; else fail "the window did not open"; fi

started=$SECONDS
# The uninstaller runs from a copy of itself so that it can remove itself: wait for that too.
wine "C:\\Program Files\\Vantorell\\uninstall.exe" /S
server -w
ok "uninstalled in $((SECONDS - started)) s"
if [ -e "$home" ]; then
    fail "left behind: $(cd "$home" && find . -mindepth 1 | tr '\n' ' ')"
fi
[ -e "$menu" ] && fail "Start-menu folder left behind"
wine reg query "$key" >/dev/null 2>&1 && fail "Add/Remove Programs entry left behind"

if [ "$failures" -gt 0 ]; then
    echo "Installer check: $failures failed" >&2
    exit 1
fi
echo "Installer check passed" >&2
