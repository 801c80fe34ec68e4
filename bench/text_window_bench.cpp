// text_window_bench: a second floor beside the bare window: the same empty window with one line
// of text in the default font, so the script can tell what showing any text at all costs (the
// font set-up) from what the program adds on top. Reports as startup_bench does.

#include "first_expose.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    bench::FirstExpose watcher;
    app.installEventFilter(&watcher);
    QLabel window(QStringLiteral("Local Device Settings"));
    window.show();
    return app.exec();
}
