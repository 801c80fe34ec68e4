#!/usr/bin/env bash
# scripts/package.sh [windows]: installs what is missing, builds a Release build installed under
# /usr and packs it as a .deb, with the browser page under /usr/share/vantorell/web and also in a
# zip of its own (its path on standard error); with windows, the Windows installer and zip instead
# (scripts/package-windows.sh). The last line printed is the package's (the installer's) path.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = windows ]; then
    exec scripts/package-windows.sh
fi
scripts/install-deps.sh dpkg-dev file fakeroot zip >&2
build=build/package
# The browser page goes into the package's data folder, and into a zip of its own to host.
web=$(scripts/build-web.sh)
if [ ! -f "$build/CMakeCache.txt" ]; then
    # Debian's hardening flags (fortify, stack protector, relro, bindnow).
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
    LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
        cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
              -DVANTORELL_TESTS=OFF >&2
fi
cmake "$build" -DVANTORELL_WEB_DIR="$web" >/dev/null
cmake --build "$build" -j "$(nproc)" >&2
(cd "$build" && cpack -G DEB) >&2
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
rm -f "$build/vantorell-web-$version.zip"
(cd "$(dirname "$web")" && zip -qr -X "$OLDPWD/$build/vantorell-web-$version.zip" "$(basename "$web")")
echo "$PWD/$build/vantorell-web-$version.zip" >&2
deb=$(ls -t "$build"/vantorell_*.deb | head -n 1)
echo "$PWD/$deb"
