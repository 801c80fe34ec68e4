/*
 * Answers the information options and exits with their status, or else starts the application.
 */
#include "app/command_line.h"
#include "app/vantorell_app.h"

int main(int argc, char** argv) {
    if (const auto status = handleInfoOptions(argc, argv)) {
        return *status;
    }
    CVantorellApp app(argc, argv);
    app.initInstance();
    return 0;
}
