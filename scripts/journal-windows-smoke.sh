#!/usr/bin/env bash
# scripts/journal-windows-smoke.sh [PREFIX]: proves a prefix of the journal's libraries for Windows
# (by default the one scripts/journal-windows.sh builds) by cross-building a small C program
# against it with the repository's toolchain, finding the libraries the way a CMake project
# would, and running it under wine with the DLLs beside it. The program opens an SQLite database
# in memory, asks OpenSSL its version and has libpq fail to reach a server that is not there.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh" g++-mingw-w64-x86-64-posix ninja-build wine64 >&2
prefix=${1:-$("$root/scripts/journal-windows.sh" | tail -n 1)}
if [ ! -f "$prefix/include/libpq-fe.h" ] || [ ! -f "$prefix/bin/libpq.dll" ]; then
    echo "No journal libraries for Windows in $prefix: run scripts/journal-windows.sh" >&2
    exit 1
fi
prefix=$(cd "$prefix" && pwd)

export VT_WINEPREFIX=${VT_WINEPREFIX:-$root/build/wine}
work=$(mktemp -d)
finish() {
    local status=$?
    WINEPREFIX=$VT_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
    if [ "$status" -eq 0 ]; then rm -rf "$work"; else echo "Kept for a look: $work" >&2; fi
}
trap finish EXIT

cat >"$work/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.21)
project(journal_windows_smoke C)
# The toolchain searches only below its roots.
list(APPEND CMAKE_FIND_ROOT_PATH ${JOURNAL_PREFIX})
find_package(SQLite3 REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(PkgConfig REQUIRED)
set(ENV{PKG_CONFIG_LIBDIR} ${JOURNAL_PREFIX}/lib/pkgconfig)
pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)
add_executable(smoke smoke.c)
target_link_libraries(smoke PRIVATE SQLite::SQLite3 OpenSSL::Crypto PkgConfig::LIBPQ)
EOF
cat >"$work/smoke.c" <<'EOF'
#include <libpq-fe.h>
#include <openssl/crypto.h>
#include <openssl/opensslv.h>
#include <sqlite3.h>
#include <stdio.h>
#include <string.h>

static int row(void *found, int columns, char **values, char **names)
{
    (void)names;
    *(int *)found = columns == 1 && values[0] && strcmp(values[0], "42") == 0;
    return 0;
}

int main(void)
{
    int failures = 0;

    sqlite3 *db = NULL;
    char *error = NULL;
    int found = 0;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK
        || sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES (42); SELECT x FROM t;", row,
                        &found, &error) != SQLITE_OK
        || !found) {
        printf("SQLite failed: %s\n", error ? error : sqlite3_errmsg(db));
        ++failures;
    }
    /* Built with the options the journal counts on. */
    const int threadsafe = sqlite3_threadsafe();
    const int metadata = sqlite3_compileoption_used("ENABLE_COLUMN_METADATA");
    printf("SQLite %s, thread-safe %d, column metadata %d\n", sqlite3_libversion(), threadsafe,
           metadata);
    failures += threadsafe != 1 || !metadata || strcmp(sqlite3_libversion(), SQLITE_VERSION) != 0;
    sqlite3_close(db);

    /* The DLL is the one the headers describe. */
    printf("%s\n", OpenSSL_version(OPENSSL_VERSION));
    failures += OpenSSL_version_num() != OPENSSL_VERSION_NUMBER;

    PGconn *pg = PQconnectdb("host=127.0.0.1 port=1 sslmode=require connect_timeout=10");
    const char *message = PQerrorMessage(pg);
    const char *tls = PQsslAttribute(NULL, "library");
    printf("libpq %d with %s: %s", PQlibVersion(), tls ? tls : "no TLS", message);
    failures += PQstatus(pg) != CONNECTION_BAD || strstr(message, "127.0.0.1") == NULL
        || tls == NULL || strcmp(tls, "OpenSSL") != 0;
    PQfinish(pg);

    fflush(stdout);
    return failures == 0 ? 0 : 1;
}
EOF

echo "Building the smoke program against $prefix" >&2
cmake -G Ninja -S "$work" -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DJOURNAL_PREFIX="$prefix" \
    >"$work/build.log" 2>&1 || { tail -n 30 "$work/build.log" >&2; exit 1; }
cmake --build "$work/build" >>"$work/build.log" 2>&1 || { tail -n 30 "$work/build.log" >&2; exit 1; }
cp "$prefix"/bin/*.dll "$work/build/"

echo "Running it under wine" >&2
"$root/scripts/wine-run.sh" --prepare
status=0
(cd "$work/build" && timeout -k 5 120 "$root/scripts/wine-run.sh" smoke.exe) || status=$?
if [ "$status" -ne 0 ]; then
    echo "The smoke program failed (status $status)" >&2
    exit 1
fi
echo "The journal's libraries for Windows work: $prefix" >&2
