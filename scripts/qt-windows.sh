#!/usr/bin/env bash
# scripts/qt-windows.sh: builds Qt 6 (Core, Gui, Widgets, Test and the windows platform plugin)
# for 64-bit Windows from Debian's own qt6-base source with the mingw-w64 compilers, once, into
# a cache folder, and prints that prefix on its last line of standard output:
#     prefix=$(scripts/qt-windows.sh | tail -1)
# The cache lives in $VANTORELL_QT_WINDOWS_CACHE (default /var/cache/vantorell), one folder per
# Qt version and version of this script; a run that finds it is done in seconds. The build takes
# an hour or more at low priority; its log stays in the cache folder if it fails.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
started=$SECONDS
umask 022

say() { printf '[qt-windows %3dm%02ds] %s\n' $(((SECONDS - started) / 60)) $(((SECONDS - started) % 60)) "$*" >&2; }

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

# The host Qt supplies moc, rcc and uic, so the source must be the host's own version.
"$root/scripts/install-deps.sh" g++-mingw-w64-x86-64-posix ninja-build dpkg-dev patch >&2
version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
version=${version#*:}
hash=$(sha256sum "${BASH_SOURCE[0]}" | cut -c1-12)
parent=${VANTORELL_QT_WINDOWS_CACHE:-/var/cache/vantorell}
name=qt-windows-$version-$hash
prefix=$parent/$name

if [ ! -d "$prefix" ]; then
    mkdir -p "$parent" || {
        echo "Cannot create $parent: run as root or set VANTORELL_QT_WINDOWS_CACHE" >&2
        exit 1
    }
    parent=$(cd "$parent" && pwd)
    prefix=$parent/$name
    # Two runs at once would build into the same work folder.
    exec 9>"$parent/.qt-windows.lock"
    if ! flock -n 9; then
        say "waiting for another build of Qt for Windows"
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

# A failed build leaves its work folder for a look; the next build removes them all.
find "$parent" -mindepth 1 -maxdepth 1 -name 'qt-windows-*.work' -exec rm -rf {} +
mkdir -p "$work"
: >"$log"
say "building Qt $version for Windows into $prefix (log: $log)"

step "looking for the qt6-base $version source"
if ! apt-get source -q --print-uris "qt6-base=$version" >>"$log" 2>&1; then
    # Debian's own binary entries, repeated for sources.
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
fi

step "fetching the qt6-base $version source"
(cd "$work" && apt-get source -q "qt6-base=$version") >>"$log" 2>&1
src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
[ -n "$src" ] || { echo "apt-get source unpacked no qt6-base folder" >>"$log"; exit 1; }

# Without Direct2D the windows plugin still names the DirectWrite font database, which Qt Gui
# then leaves out.
step "patching"
patch -d "$src" -p1 >>"$log" 2>&1 <<'EOF'
--- a/src/plugins/platforms/windows/qwindowsintegration.cpp
+++ b/src/plugins/platforms/windows/qwindowsintegration.cpp
@@ -13,7 +13,7 @@
 #include "qwindowstheme.h"
 #include "qwindowsservices.h"
 #include <QtGui/private/qtgui-config_p.h>
-#if QT_CONFIG(directwrite3)
+#if QT_CONFIG(directwrite3) && QT_CONFIG(direct2d)
 #include <QtGui/private/qwindowsdirectwritefontdatabase_p.h>
 #endif
 #ifndef QT_NO_FREETYPE
@@ -503,7 +503,7 @@
 QPlatformFontDatabase *QWindowsIntegration::fontDatabase() const
 {
     if (!d->m_fontDatabase) {
-#if QT_CONFIG(directwrite3)
+#if QT_CONFIG(directwrite3) && QT_CONFIG(direct2d)
         if (d->m_options & QWindowsIntegration::FontDatabaseDirectWrite)
             d->m_fontDatabase = new QWindowsDirectWriteFontDatabase;
         else
EOF

# Installed with Qt, which names it as the toolchain its own toolchain file loads.
toolchain=$work/mingw-w64-posix.cmake
cat >"$toolchain" <<'EOF'
# 64-bit Windows with Debian's mingw-w64 compilers, POSIX thread model.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF

features=(
    # What the window uses.
    gui widgets testlib accessibility png style_windows style_windowsvista style_fusion
    # Bundled rather than looked for among the host's libraries.
    -system_zlib -system_pcre2 -system_png -system_harfbuzz -system_doubleconversion
    -network -sql -dbus -xml -concurrent -printsupport -opengl -opengl_dynamic -dynamicgl
    -vulkan -direct2d -icu -zstd
    -freetype -jpeg -pkg_config -windeployqt -macdeployqt
    # Debian's source leaves out the tablet headers; its cross-build patch turns this one on.
    -tabletevent -androiddeployqt
)
options=()
for f in "${features[@]}"; do
    if [ "${f#-}" = "$f" ]; then options+=("-DFEATURE_$f=ON"); else options+=("-DFEATURE_${f#-}=OFF"); fi
done

step "configuring"
echo "features: ${options[*]}" >>"$log"
nice -n 19 cmake -G Ninja -S "$src" -B "$work/build" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DQT_QMAKE_TARGET_MKSPEC=win32-g++ \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DINPUT_opengl=no "${options[@]}" >>"$log" 2>&1

step "building (two jobs at low priority; this is the long part)"
# In a process group of its own, so that stopping this script stops the compilers too.
setsid nice -n 19 cmake --build "$work/build" --parallel 2 >>"$log" 2>&1 &
child=$!
ticks=0
while kill -0 "$child" 2>/dev/null; do
    sleep 5
    ticks=$((ticks + 1))
    if [ $((ticks % 60)) -eq 0 ]; then
        say "building: $(grep -ao '^\[[0-9]*/[0-9]*\]' "$log" | tail -n 1)"
    fi
done
built=0
wait "$child" || built=$?
child=""
[ "$built" -eq 0 ] || exit "$built"

# Installed beside the final prefix and renamed at the end, so a prefix that exists is whole.
step "installing"
stage=$work/stage
DESTDIR=$stage nice -n 19 cmake --install "$work/build" >>"$log" 2>&1
staged=$stage$prefix
cp "$toolchain" "$staged/lib/cmake/"
{ grep -rlF "$toolchain" "$staged/lib/cmake" || true; } |
    xargs -r sed -i "s|$toolchain|$prefix/lib/cmake/mingw-w64-posix.cmake|g"
# The compiler's own runtime, which every Qt library needs beside it.
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    cp "$(x86_64-w64-mingw32-g++-posix -print-file-name=$dll)" "$staged/bin/"
done
# qmake's files and the libraries' messages may name the build folder; CMake's must not.
if grep -rlF "$work" "$staged/lib/cmake" >>"$log"; then
    say "note: CMake files that still name the work folder are listed in the log"
fi
mv "$log" "$staged/build.log"
log=$staged/build.log
mv "$staged" "$prefix"
log=$prefix/build.log
rm -rf "$work"

phase="done"
times >"$parent/$name.times" # not in a subshell, which would count only its own children
{ read -r _ && read -r cpu_user cpu_sys; } <"$parent/$name.times"
rm -f "$parent/$name.times"
say "done: $(du -sh "$prefix" | cut -f1), CPU time $cpu_user user, $cpu_sys system"
echo "$prefix"
