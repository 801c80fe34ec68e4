#!/usr/bin/env bash
# scripts/package-windows.sh: cross-builds vantorell-cli.exe (preset windows) and packs it with
# its manual as text and a README for Windows users into a zip. The last line printed is the
# zip's path.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh g++-mingw-w64-x86-64-posix googletest zip groff-base >&2
if [ ! -f build/windows/CMakeCache.txt ]; then
    cmake --preset windows >&2
fi
cmake --build --preset windows -j "$(nproc)" --target vantorell-cli >&2
version=$(sed -n 's/^project(vantorell VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=vantorell-cli-$version-windows-x64
stage=build/package-windows/$name
rm -rf "$stage" "$stage.zip"
mkdir -p "$stage"
x86_64-w64-mingw32-strip -o "$stage/vantorell-cli.exe" build/windows/cli/vantorell-cli.exe
# Plain text with Windows line ends, for Notepad.
GROFF_NO_SGR=1 groff -man -Tascii -P-cbou docs/man/vantorell-cli.1 | sed 's/$/\r/' \
    >"$stage/vantorell-cli.txt"
sed 's/$/\r/' packaging/windows/README.txt >"$stage/README.txt"
(cd build/package-windows && zip -q -r "$name.zip" "$name")
echo "$PWD/$stage.zip"
