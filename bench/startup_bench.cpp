// startup_bench: starts the program as main() does and reports when its main window had been
// exposed and painted, then its resident memory (first_expose.h). The program itself is not
// changed and reads no options; this harness reads none either.

#include "app/vantorell_app.h"
#include "first_expose.h"

int main(int argc, char** argv) {
    CVantorellApp app(argc, argv);
    bench::FirstExpose watcher;
    app.installEventFilter(&watcher);
    app.initInstance();
    return 0;
}
