#include "app/vantorell_app.h"

int main(int argc, char** argv) {
    CVantorellApp app(argc, argv);
    app.initInstance();
    return 0;
}
