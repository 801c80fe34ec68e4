#!/usr/bin/env bash
# scripts/package-check.sh: builds the .deb (scripts/package.sh), shows lintian's findings, then
# installs the package with apt into a clean Debian 12 root and checks it there: the programs
# answer --version, the command line opens a journal, the window starts from the desktop entry's
# Exec line on an X server, and the Help menu resolves both manuals to the installed files. Needs
# root (debootstrap, chroot) and the network; takes several minutes. VANTORELL_MIRROR picks the
# Debian mirror.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "Run as root: debootstrap and chroot need it." >&2; exit 1; }
mirror=${VANTORELL_MIRROR:-http://deb.debian.org/debian}
id=io.github.vantorell.Configurator

deb=$(scripts/package.sh | tail -n 1)
echo "== package: $deb"
scripts/install-deps.sh lintian debootstrap x11-utils >&2
echo "== lintian"
lintian --display-info --show-overrides --tag-display-limit 0 "$deb" || true

root=$(mktemp -d /var/tmp/vantorell-root.XXXXXX)
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    umount "$root/proc" 2>/dev/null || true
    rm -rf --one-file-system "$root"
}
trap cleanup EXIT
echo "== clean Debian 12 root in $root"
debootstrap --variant=minbase bookworm "$root" "$mirror" >/dev/null
mount -t proc proc "$root/proc"
cp "$deb" "$root/tmp/"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"; }
echo "== apt install ./$(basename "$deb")"
in_root apt-get update -qq
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./tmp/$(basename "$deb")" |
    tail -n 3

echo "== --version"
in_root vantorell --version
in_root vantorell-sim --version

echo "== a journal opened with the installed module (/usr/lib/vantorell)"
printf 'name\nVT-1\n' >"$root/tmp/units.csv"
in_root vantorell-cli produce --load /tmp/units.csv --journal /tmp/run.journal

echo "== start from the desktop entry on an X server"
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/$id.desktop")
# A free display number, reached over TCP from inside the root.
Xvfb -displayfd 3 -listen tcp -ac -screen 0 1280x1024x24 3>"$root/tmp/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$root/tmp/display" ] && break; sleep 0.1; done
display=:$(cat "$root/tmp/display")
tcp_display=127.0.0.1$display
set +e
install -d -m 700 "$root/run/user/0"
timeout 8 chroot "$root" env -i PATH=/usr/bin:/bin HOME=/root DISPLAY="$tcp_display" \
    XDG_RUNTIME_DIR=/run/user/0 sh -c "$exec_line" &
window_pid=$!
sleep 6
DISPLAY=$display xwininfo -root -tree | grep -o '"Vantorell Configuration Tool"' | head -n 1
wait "$window_pid"
status=$?
set -e
[ "$status" -eq 124 ] && echo "window ran until stopped (exit 124 from timeout)" ||
    { echo "window ended early with status $status"; exit 1; }

echo "== Help manuals from the installed program's folder"
probe=build/debug/tests/desktop/manual_probe
if [ -x "$probe" ]; then
    cp "$probe" "$root/usr/bin/vantorell-manual-probe"
    in_root /usr/bin/vantorell-manual-probe | while read -r path; do
        [ -f "$root$path" ] && echo "opens $path (installed)" || echo "opens $path (MISSING)"
    done
    rm "$root/usr/bin/vantorell-manual-probe"
else
    echo "build/debug first (scripts/test.sh) to check the manual look-up"
fi
