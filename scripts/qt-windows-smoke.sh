#!/usr/bin/env bash
# scripts/qt-windows-smoke.sh [PREFIX [PICTURES]]: proves a Qt for Windows prefix (by default the
# one scripts/qt-windows.sh builds) by cross-building a one-button Qt Widgets program against it
# with the repository's toolchain and running it under wine on a virtual X display. The program
# checks that it got the windows platform plugin and drew its button, on screen as well.
# PICTURES, when given, is a folder to keep what it drew (drawn.png, screen.png).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh" g++-mingw-w64-x86-64-posix ninja-build wine64 xvfb >&2
prefix=${1:-$("$root/scripts/qt-windows.sh" | tail -n 1)}
pictures=${2:-}
[ -f "$prefix/lib/cmake/Qt6/qt.toolchain.cmake" ] || {
    echo "No Qt for Windows in $prefix: run scripts/qt-windows.sh" >&2
    exit 1
}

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
project(qt_windows_smoke CXX)
set(CMAKE_CXX_STANDARD 17)
find_package(Qt6 REQUIRED COMPONENTS Widgets)
add_executable(smoke smoke.cpp)
target_link_libraries(smoke PRIVATE Qt6::Widgets)
EOF
cat >"$work/smoke.cpp" <<'EOF'
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QTimer>
#include <cstdio>

// A picture of a button has its face, its frame and its text: more than two colours.
static int colours(const QImage &image)
{
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            seen.insert(image.pixel(x, y));
    return int(seen.size());
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QPushButton button(QStringLiteral("Smoke test"));
    button.resize(240, 80);
    button.show();
    int status = 1;
    QTimer::singleShot(1000, &app, [&] {
        const QImage drawn = button.grab().toImage();
        const QImage screen = button.screen()->grabWindow(button.winId()).toImage();
        const bool saved = drawn.save(QStringLiteral("drawn.png"))
                && screen.save(QStringLiteral("screen.png"));
        std::printf("platform %s, style %s, drawn %dx%d in %d colours, on screen %dx%d in %d "
                    "colours, pictures %s\n",
                    qPrintable(QGuiApplication::platformName()),
                    qPrintable(app.style()->name()), drawn.width(), drawn.height(),
                    colours(drawn), screen.width(), screen.height(), colours(screen),
                    saved ? "saved" : "not saved");
        const bool ok = QGuiApplication::platformName() == QLatin1String("windows")
                && colours(drawn) > 2 && colours(screen) > 2 && saved;
        status = ok ? 0 : 2;
        app.quit();
    });
    app.exec();
    std::fflush(stdout);
    return status;
}
EOF

echo "Building the smoke program against $prefix" >&2
cmake -G Ninja -S "$work" -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" >"$work/build.log" 2>&1 ||
    { tail -n 30 "$work/build.log" >&2; exit 1; }
cmake --build "$work/build" >>"$work/build.log" 2>&1 || { tail -n 30 "$work/build.log" >&2; exit 1; }

echo "Running it under wine" >&2
"$root/scripts/wine-run.sh" --prepare
# WINEPATH is the program's PATH, where it finds the Qt libraries; Qt finds its plugins from
# where its Qt6Core.dll is. (wine hides QT_* variables from it: set WINEQT_* for those.)
export WINEPATH="Z:${prefix//\//\\}\\bin"
# A Qt fatal error under wine waits for a click on its message box: give up after a while.
# wine's own processes end before the X server does, or they complain of a broken connection.
status=0
# shellcheck disable=SC2016 # expanded by the inner shell
(cd "$work" && xvfb-run -a -s "-screen 0 800x600x24" bash -c '
    status=0
    timeout -k 5 120 "$1" build/smoke.exe || status=$?
    WINEPREFIX=$VT_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null
    exit "$status"' _ "$root/scripts/wine-run.sh") || status=$?
if [ -n "$pictures" ]; then
    mkdir -p "$pictures"
    cp "$work"/*.png "$pictures/" 2>/dev/null || true
fi
if [ "$status" -ne 0 ]; then
    echo "The smoke program failed (status $status)" >&2
    exit 1
fi
echo "Qt for Windows works: $prefix" >&2
