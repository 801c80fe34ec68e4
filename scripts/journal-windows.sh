#!/usr/bin/env bash
# scripts/journal-windows.sh: builds the production journal's libraries (SQLite, and libpq with
# the OpenSSL it needs) for 64-bit Windows from Debian's own sqlite3, openssl and postgresql
# sources with the mingw-w64 compilers, once, into a cache folder, and prints that prefix on its
# last line of standard output:
#     prefix=$(scripts/journal-windows.sh | tail -1)
# The prefix holds include/, lib/ (import libraries and pkg-config files), bin/ (the DLLs) and
# share/licenses/. The cache lives in $VANTORELL_JOURNAL_WINDOWS_CACHE (default
# /var/cache/vantorell), one folder per version of the three sources and of this script; a run
# that finds it is done at once. The build takes some twenty minutes at low priority; its
# log stays in the cache folder if it fails.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
started=$SECONDS
umask 022

say() { printf '[journal-windows %3dm%02ds] %s\n' $(((SECONDS - started) / 60)) $(((SECONDS - started) % 60)) "$*" >&2; }

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

# The libraries match the ones the Linux build links, so the -dev packages name the versions.
# tclsh writes SQLite's amalgamation; perl runs OpenSSL's Configure.
"$root/scripts/install-deps.sh" g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix \
    libssl-dev dpkg-dev make perl tcl8.6 >&2
declare -A origin version
for dev in libsqlite3-dev libssl-dev libpq-dev; do
    origin[$dev]=$(dpkg-query -W -f='${source:Package}' "$dev")
    v=$(dpkg-query -W -f='${source:Version}' "$dev")
    version[$dev]=${v#*:}
done
hash=$(sha256sum "${BASH_SOURCE[0]}" | cut -c1-12)
parent=${VANTORELL_JOURNAL_WINDOWS_CACHE:-/var/cache/vantorell}
name=journal-windows-${version[libsqlite3-dev]}-${version[libssl-dev]}-${version[libpq-dev]}-$hash
prefix=$parent/$name

if [ ! -d "$prefix" ]; then
    mkdir -p "$parent" || {
        echo "Cannot create $parent: run as root or set VANTORELL_JOURNAL_WINDOWS_CACHE" >&2
        exit 1
    }
    parent=$(cd "$parent" && pwd)
    prefix=$parent/$name
    # Two runs at once would build into the same work folder.
    exec 9>"$parent/.journal-windows.lock"
    if ! flock -n 9; then
        say "waiting for another build of the journal's libraries for Windows"
        flock 9
    fi
fi
if [ -d "$prefix" ]; then
    echo "$prefix"
    exit 0
fi

work=$parent/$name.work
log=$parent/$name.log
phase=start
child=""
finish() {
    local status=$?
    [ -z "$child" ] || kill -- "-$child" 2>/dev/null || true
    if [ "$status" -ne 0 ]; then
        say "failed during $phase; the log is $log (its last lines follow)"
        tail -n 25 "$log" >&2 || true
    fi
}
trap finish EXIT
trap 'exit 130' INT TERM

step() {
    phase=$1
    say "$phase"
    echo "=== $phase" >>"$log"
}

# build DIR COMMAND...: at low priority, in a process group of its own, so that stopping this
# script stops the compilers too.
build() {
    local dir=$1
    shift
    (cd "$dir" && exec setsid nice -n 19 "$@") >>"$log" 2>&1 &
    child=$!
    local status=0
    wait "$child" || status=$?
    child=""
    return "$status"
}

# A failed build leaves its work folder for a look; the next build removes them all.
find "$parent" -mindepth 1 -maxdepth 1 -name 'journal-windows-*.work' -exec rm -rf {} +
mkdir -p "$work"
: >"$log"
say "building the journal's libraries for Windows into $prefix (log: $log)"

host=x86_64-w64-mingw32
cc=$host-gcc-posix
stage=$work/stage
mkdir -p "$stage/bin" "$stage/include" "$stage/lib/pkgconfig" "$stage/share/licenses"
built=()

# Debian's own binary entries, repeated for sources.
add_sources() {
    if ls /etc/apt/sources.list.d/vantorell-src.* >/dev/null 2>&1; then
        : # ours is there already; its lists may be out of date
    elif [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed -e 's/^Types:.*/Types: deb-src/' -e '/^#/d' /etc/apt/sources.list.d/debian.sources |
            $sudo tee /etc/apt/sources.list.d/vantorell-src.sources >>"$log"
    else
        sed -n 's/^deb /deb-src /p' /etc/apt/sources.list |
            $sudo tee /etc/apt/sources.list.d/vantorell-src.list >>"$log"
    fi
    $sudo apt-get update -qq >>"$log" 2>&1
}

# Unpacks the source of the installed -dev package into $work/$1 and sets src to its folder.
# The archive keeps only the newest security update of a package: when the installed one is
# gone from it, the newest source the archive still serves stands in, and the prefix says so.
fetch() {
    local dev=$1 package=${origin[$1]} want=${version[$1]} v
    step "fetching the $package $want source"
    if ! apt-get source -q --print-uris "$package=$want" >>"$log" 2>&1; then
        add_sources
    fi
    for v in "$want" $(apt-cache showsrc --only-source "$package" 2>>"$log" |
        sed -n 's/^Version: //p' | sort -rVu | grep -vxF "$want"); do
        rm -rf "${work:?}/$dev"
        mkdir -p "$work/$dev"
        if (cd "$work/$dev" && apt-get source -q "$package=$v") >>"$log" 2>&1; then
            [ "$v" = "$want" ] || say "note: Debian no longer serves $package $want; building $v"
            built+=("$package $v (for $dev $want)")
            src=$(find "$work/$dev" -mindepth 1 -maxdepth 1 -type d | head -n 1)
            [ -n "$src" ] || { echo "apt-get source unpacked no $package folder" >>"$log"; exit 1; }
            return 0
        fi
    done
    echo "No source of $package could be fetched" >>"$log"
    exit 1
}

took() { say "$1 took $(((SECONDS - $2) / 60))m$(((SECONDS - $2) % 60))s"; }

# --- SQLite: the amalgamation, with the options of Debian's own build.
since=$SECONDS
fetch libsqlite3-dev
step "SQLite: writing the amalgamation"
mkdir -p "$work/sqlite-build"
build "$work/sqlite-build" "$src/configure" --disable-tcl
build "$work/sqlite-build" make sqlite3.c
sqlite_flags=(
    -O2 -fno-strict-aliasing -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA
    -DSQLITE_SECURE_DELETE -DSQLITE_ENABLE_FTS3 -DSQLITE_ENABLE_FTS3_PARENTHESIS
    -DSQLITE_ENABLE_FTS3_TOKENIZER=1 -DSQLITE_ENABLE_FTS4 -DSQLITE_ENABLE_FTS5
    -DSQLITE_ENABLE_RTREE=1 -DSQLITE_SOUNDEX=1 -DSQLITE_ENABLE_UNLOCK_NOTIFY
    -DSQLITE_OMIT_LOOKASIDE=1 -DSQLITE_ENABLE_DBSTAT_VTAB -DSQLITE_ALLOW_ROWID_IN_VIEW
    -DSQLITE_ENABLE_UPDATE_DELETE_LIMIT=1 -DSQLITE_ENABLE_LOAD_EXTENSION -DSQLITE_ENABLE_JSON1
    -DSQLITE_LIKE_DOESNT_MATCH_BLOBS -DSQLITE_USE_URI=1 -DSQLITE_MAX_SCHEMA_RETRY=25
    -DSQLITE_ENABLE_PREUPDATE_HOOK -DSQLITE_ENABLE_SESSION -DSQLITE_ENABLE_STMTVTAB
    -DSQLITE_MAX_VARIABLE_NUMBER=250000 -DSQLITE_ENABLE_MATH_FUNCTIONS
    # Only the API leaves the DLL.
    "-DSQLITE_API=__declspec(dllexport)"
)
step "SQLite: compiling sqlite3.dll"
echo "flags: ${sqlite_flags[*]}" >>"$log"
build "$work/sqlite-build" "$cc" "${sqlite_flags[@]}" -shared -static-libgcc \
    -o sqlite3.dll sqlite3.c -Wl,--out-implib,libsqlite3.dll.a
cp "$work/sqlite-build/sqlite3.dll" "$stage/bin/"
cp "$work/sqlite-build/libsqlite3.dll.a" "$stage/lib/"
cp "$work/sqlite-build/sqlite3.h" "$work/sqlite-build/sqlite3ext.h" "$stage/include/"
sqlite_version=$(sed -n 's/^#define SQLITE_VERSION *"\(.*\)"/\1/p' "$stage/include/sqlite3.h")
mkdir -p "$stage/share/licenses/sqlite3"
cp "$src/LICENSE.md" "$stage/share/licenses/sqlite3/"
took SQLite "$since"

# --- OpenSSL: the two libraries only; no programs, tests or manuals.
since=$SECONDS
fetch libssl-dev
# Defaults compiled into the DLLs name a folder only administrators can write: a configuration
# file found there is loaded by every program that uses them.
step "OpenSSL: configuring"
build "$src" perl ./Configure mingw64 shared no-tests --cross-compile-prefix=$host- \
    CC=gcc-posix CXX=g++-posix "--prefix=C:/Program Files/OpenSSL" --libdir=lib
# The DLLs by name: build_libs would compile everything a second time for static libraries.
step "OpenSSL: building libcrypto and libssl"
build "$src" make -j2 build_generated
build "$src" make -j2 libcrypto-3-x64.dll libssl-3-x64.dll
cp "$src"/lib{crypto,ssl}-3-x64.dll "$stage/bin/"
cp "$src"/lib{crypto,ssl}.dll.a "$stage/lib/"
mkdir -p "$stage/include/openssl"
cp "$src"/include/openssl/*.h "$stage/include/openssl/"
openssl_version=$(sed -n 's/^# *define OPENSSL_FULL_VERSION_STR *"\(.*\)"/\1/p' \
    "$stage/include/openssl/opensslv.h")
mkdir -p "$stage/share/licenses/openssl"
cp "$src/LICENSE.txt" "$stage/share/licenses/openssl/"
took OpenSSL "$since"

# --- libpq: configured as a whole, built only as far as the client library needs.
since=$SECONDS
fetch libpq-dev
step "libpq: configuring"
mkdir -p "$work/pq-build"
# libpq reads pg_service.conf from the compiled-in folder; one only administrators can write.
build "$work/pq-build" "$src/configure" --host=$host CC="$cc" --prefix="$prefix" \
    "--sysconfdir=C:/Program Files/PostgreSQL/etc" \
    --with-ssl=openssl --without-readline --without-zlib --without-icu \
    CPPFLAGS="-I$stage/include" LDFLAGS="-L$stage/lib"
step "libpq: building"
for dir in src/port src/common src/interfaces/libpq; do
    build "$work/pq-build/$dir" make -j2
done
pq=$work/pq-build/src/interfaces/libpq
cp "$pq/libpq.dll" "$stage/bin/"
cp "$pq/libpq.a" "$stage/lib/libpq.dll.a"
cp "$src/src/interfaces/libpq/libpq-fe.h" "$src/src/interfaces/libpq/libpq-events.h" \
    "$src/src/include/postgres_ext.h" "$work/pq-build/src/include/pg_config_ext.h" \
    "$stage/include/"
pq_version=$(sed -n 's/^#define PG_VERSION "\(.*\)"/\1/p' "$work/pq-build/src/include/pg_config.h")
mkdir -p "$stage/share/licenses/postgresql"
cp "$src/COPYRIGHT" "$stage/share/licenses/postgresql/"
took libpq "$since"

step "checking and finishing"
# The DLLs go out as they are: none may need the compiler's runtime beside it.
for dll in "$stage"/bin/*.dll; do
    if $host-objdump -p "$dll" | grep -iE 'DLL Name: (libgcc|libwinpthread|libstdc)' >>"$log"; then
        echo "$(basename "$dll") needs the compiler's runtime" >>"$log"
        exit 1
    fi
done
pc() {
    cat >"$stage/lib/pkgconfig/$1.pc" <<EOF
prefix=$prefix
includedir=\${prefix}/include
libdir=\${prefix}/lib

Name: $1
Description: $2
Version: $3
Libs: -L\${libdir} $4
Cflags: -I\${includedir}
${5:-}
EOF
}
pc sqlite3 "SQL database engine" "$sqlite_version" -lsqlite3
pc libcrypto "OpenSSL cryptography library" "$openssl_version" -lcrypto
pc libssl "OpenSSL TLS library" "$openssl_version" -lssl "Requires.private: libcrypto"
pc libpq "PostgreSQL client library" "$pq_version" -lpq "Requires.private: libssl libcrypto"
printf '%s\n' "${built[@]}" >"$stage/share/licenses/sources"

# Renamed into place at the end, so a prefix that exists is whole.
mv "$log" "$stage/build.log"
log=$stage/build.log
mv "$stage" "$prefix"
log=$prefix/build.log
rm -rf "$work"

phase="done"
times >"$parent/$name.times" # not in a subshell, which would count only its own children
{ read -r _ && read -r cpu_user cpu_sys; } <"$parent/$name.times"
rm -f "$parent/$name.times"
say "done: $(du -sh "$prefix" | cut -f1), CPU time $cpu_user user, $cpu_sys system"
echo "$prefix"
