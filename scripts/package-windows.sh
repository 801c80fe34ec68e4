#!/usr/bin/env bash
# scripts/package-windows.sh: cross-builds the window and the command-line program for Windows
# (preset windows-app, against the Qt of scripts/qt-windows.sh), gathers them with the DLLs and
# Qt plugins they load (scripts/windows-deploy.py), the manuals, a README for Windows users and
# the licences into one folder, and packs that folder twice: as a zip for those who do not
# install, and as an installer (NSIS). Prints the zip's path, then the installer's on the last
# line.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh g++-mingw-w64-x86-64-posix googletest zip groff-base nsis >&2
prefix=$(scripts/qt-windows.sh | tail -n 1)
journal=$(scripts/journal-windows.sh | tail -n 1)
export VANTORELL_QT_WINDOWS_PREFIX=$prefix VANTORELL_JOURNAL_WINDOWS_PREFIX=$journal
scripts/build.sh windows-app >&2
build=build/windows-app
version=$(sed -n 's/^project(vantorell VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=vantorell-$version-windows-x64
out=build/package-windows
stage=$out/$name
rm -rf "$stage" "$stage.zip" "$out/files"
mkdir -p "$stage/licenses" "$out/files"

crlf() { sed 's/\r$//; s/$/\r/' "$@"; }
python3 scripts/windows-deploy.py "$build/vantorell.exe" "$build/vantorell-cli.exe" \
    --qt "$prefix" --dest "$stage" >/dev/null
# The Help menu opens them from the program's folder: a package without them is broken.
# The journal's modules are loaded, not linked: they and the libraries they bring go beside the
# programs by name.
for module in vantorell-journal-sqlite vantorell-journal-postgresql; do
    cp "$build/$module.dll" "$stage/"
done
for dll in sqlite3.dll libpq.dll libssl-3-x64.dll libcrypto-3-x64.dll; do
    cp "$journal/bin/$dll" "$stage/"
done
for license in sqlite3 postgresql openssl; do
    crlf "$journal/share/licenses/$license"/* >"$stage/licenses/$license.txt"
done
for manual in "Vantorell_manual.pdf" "VANTORELL CONFIGURATION GUIDE.pdf"; do
    [ -f "$build/$manual" ] || { echo "package-windows: $build/$manual was not built" >&2; exit 1; }
    cp "$build/$manual" "$stage/"
done
# Plain text with Windows line ends, for Notepad.
GROFF_NO_SGR=1 groff -man -Tascii -P-cbou docs/man/vantorell-cli.1 |
    crlf >"$stage/vantorell-cli.txt"
crlf packaging/windows/README.txt >"$stage/README.txt"
qt_source=$(basename "$prefix" | sed 's/^qt-windows-//; s/-[0-9a-f]*$//')
crlf packaging/windows/Qt-NOTICE.txt |
    sed "s/@QT_VERSION@/${qt_source%%+*}/g; s/@QT_SOURCE@/$qt_source/g" \
        >"$stage/licenses/Qt-NOTICE.txt"
crlf packaging/copyright >"$stage/licenses/Vantorell.txt"
crlf /usr/share/common-licenses/LGPL-3 >"$stage/licenses/LGPL-3.txt"
crlf /usr/share/common-licenses/GPL-3 >"$stage/licenses/GPL-3.txt"
crlf /usr/share/doc/libqt6core6/copyright >"$stage/licenses/Qt-copyright.txt"
crlf /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright \
    >"$stage/licenses/gcc-runtime.txt"
crlf /usr/share/doc/mingw-w64-x86-64-dev/copyright >"$stage/licenses/mingw-w64-runtime.txt"

(cd "$out" && zip -q -r "$name.zip" "$name")

# The installer installs exactly the staged files, and its uninstaller removes exactly those.
stage_abs=$PWD/$stage
(
    cd "$stage"
    find . -type d | sort | while read -r dir; do
        rel=${dir#.}
        echo "SetOutPath \"\$INSTDIR${rel//\//\\}\""
        find "$dir" -maxdepth 1 -type f | sort | while read -r file; do
            echo "File \"$stage_abs/${file#./}\""
        done
    done
) >"$out/files/files.nsh"
(
    cd "$stage"
    find . -type f | sort | while read -r file; do
        file=${file#./}
        echo "Delete /REBOOTOK \"\$INSTDIR\\${file//\//\\}\""
    done
    find . -mindepth 1 -type d | sort -r | while read -r dir; do
        dir=${dir#./}
        echo "RMDir \"\$INSTDIR\\${dir//\//\\}\""
    done
) >"$out/files/unfiles.nsh"
version4=$version
while [ "$(tr -cd . <<<"$version4" | wc -c)" -lt 3 ]; do version4=$version4.0; done
installer=$out/vantorell-$version-windows-x64-setup.exe
icon=()
[ -f "$build/vantorell.ico" ] && icon=(-DICON="$PWD/$build/vantorell.ico")
makensis -V2 -NOCD "${icon[@]}" -DVERSION="$version" -DVERSION4="$version4" -DSTAGE="$stage_abs" \
    -DFILES="$PWD/$out/files" -DSIZE_KB="$(du -sk "$stage" | cut -f1)" \
    -DOUTFILE="$PWD/$installer" packaging/windows/vantorell.nsi >&2
echo "$PWD/$stage.zip"
echo "$PWD/$installer"
