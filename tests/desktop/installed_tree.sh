#!/bin/bash
# installed_tree.sh BUILD_DIR APP_ID PROBE: `cmake --install` into a fresh prefix puts every file
# where the desktop and Debian look for it, the installed programs run, the desktop entry's Exec
# line finds the installed window, the command line finds its journal module under lib/, and Help
# finds both manuals under share/ from the installed program's folder (started from another
# working directory).
set -u
build=$1 id=$2 probe=$3
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
prefix="$root/usr"
status=0
fail() {
    echo "$*"
    status=1
}

cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "cmake --install failed"; exit 1; }

expected=(bin/vantorell bin/vantorell-sim
          "share/vantorell/Vantorell_manual.pdf" "share/vantorell/VANTORELL CONFIGURATION GUIDE.pdf"
          "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml"
          "share/icons/hicolor/scalable/apps/$id.svg"
          share/man/man1/vantorell.1.gz share/man/man1/vantorell-sim.1.gz
          share/doc/vantorell/copyright share/vantorell/udev/60-vantorell.rules.example
          lib/vantorell/vantorell-journal-sqlite.so lib/vantorell/vantorell-journal-postgresql.so)
for size in 16 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for file in "${expected[@]}"; do
    [ -s "$prefix/$file" ] || fail "not installed: $file"
done

# The udev example acts on nothing until someone edits it: every line is a comment or blank.
rules="$prefix/share/vantorell/udev/60-vantorell.rules.example"
if grep -qv '^\(#.*\)\?$' "$rules"; then
    fail "an active line in $rules: $(grep -v '^\(#.*\)\?$' "$rules" | head -n 1)"
fi

desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop entry invalid"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >/dev/null ||
    fail "metainfo invalid"

exec_line=$(sed -n 's/^Exec=//p' "$prefix/share/applications/$id.desktop")
found=$(PATH="$prefix/bin:/usr/bin:/bin" command -v "${exec_line%% *}")
[ "$found" = "$prefix/bin/vantorell" ] || fail "Exec=$exec_line finds '$found'"
out=$(cd / && env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/vantorell" --version 2>&1) ||
    fail "installed vantorell --version: $out"

# The command line opens a journal with the installed module, found from the program's folder.
printf 'name\nVT-1\n' >"$root/units.csv"
out=$(cd / && env -u VANTORELL_JOURNAL_MODULES "$prefix/bin/vantorell-cli" produce \
    --load "$root/units.csv" --journal "$root/run.journal" 2>&1) ||
    fail "installed vantorell-cli cannot open a journal: $out"

cp "$probe" "$prefix/bin/"
got=$(cd / && QT_QPA_PLATFORM=offscreen "$prefix/bin/$(basename "$probe")")
want="$prefix/share/vantorell/Vantorell_manual.pdf
$prefix/share/vantorell/VANTORELL CONFIGURATION GUIDE.pdf"
[ "$got" = "$want" ] || fail "Help opens:
$got
instead of:
$want"
exit $status
