#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need, and any named as
# arguments (the packaging scripts' tools); quick when all are there.
set -euo pipefail

# qt6-qpa-plugins brings the X11 platform plugin, only a recommendation of Qt's own packages.
# The production tests start a PostgreSQL server of their own (the package's cluster is not used),
# one of them over TLS with certificates openssl makes.
# The desktop tests validate the desktop entry, metainfo, man pages and the scalable icon.
# The browser page's tests run node with npm's packages and Debian's chromium, headless. Debian's
# npm is wanted only where nodejs brings none: a nodejs package that bundles npm conflicts with it.
# emscripten compiles the engine to WebAssembly for the page.
packages=(g++ cmake make qt6-base-dev qt6-qpa-plugins libgl-dev libgtest-dev libgmock-dev
          fonts-dejavu-core fonts-urw-base35 clang-format clang libclang-rt-14-dev xvfb xauth
          xdg-utils pkg-config libudev-dev libsqlite3-dev libpq-dev postgresql openssl
          desktop-file-utils appstream groff-base librsvg2-bin python3 chromium nodejs emscripten "$@")
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Run as root or install sudo: ${missing[*]}" >&2; exit 1; }
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
