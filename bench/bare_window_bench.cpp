// bare_window_bench: the floor the program's start-up is measured against: a Qt application
// with one empty QWidget, shown, reporting exactly as startup_bench does (first_expose.h).

#include "first_expose.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    bench::FirstExpose watcher;
    app.installEventFilter(&watcher);
    QWidget window;
    window.show();
    return app.exec();
}
