#!/bin/bash
# journal_modules.sh CLI WINDOW MODULES: neither program is linked with a database library (nor
# with what libpq brings along); the modules are. The command line opens an SQLite journal with
# the module of the build's layout, and never loads one from the working folder.
set -u
cli=$1 window=$2 modules=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() {
    echo "$*"
    status=1
}
unset VANTORELL_JOURNAL_MODULES

for program in "$cli" "$window"; do
    linked=$(ldd "$program" | awk '{print $1}' | grep -E '^(libpq|libsqlite3|libldap|libkrb5|libsasl2)')
    [ -z "$linked" ] || fail "$(basename "$program") loads at start:" $linked
done
ldd "$modules/vantorell-journal-sqlite.so" | grep -q 'libsqlite3\.so' ||
    fail "vantorell-journal-sqlite.so is not linked with SQLite"
ldd "$modules/vantorell-journal-postgresql.so" | grep -q 'libpq\.so' ||
    fail "vantorell-journal-postgresql.so is not linked with libpq"

cd "$work" || exit 1
printf 'name\nVT-1\n' >units.csv
out=$("$cli" produce --load units.csv --journal run.journal 2>&1) ||
    fail "the build's SQLite module was not used: $out"

# A program without modules of its own, started where modules lie, does not load them.
mkdir alone
cp "$cli" alone/
cp "$modules"/*.so .
if out=$(alone/"$(basename "$cli")" produce --report --journal run.journal 2>&1); then
    fail "a module of the working folder was loaded: $out"
elif ! grep -q 'needs vantorell-journal-sqlite.so' <<<"$out"; then
    fail "no module, yet: $out"
fi
exit $status
