#include "app/command_line.h"

#include <cstdio>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

const char kUsage[] =
    R"(Usage: vantorell [--help | --version]

Vantorell Configuration Tool: reads and changes the settings of Vantorell Bluetooth serial
modems over their serial line, pairs two of them and makes one connect to a device it finds.
Serial ports are listed as COM names; see vantorell(1) for how they are given.

  --help      print this text and exit
  --version   print the version and exit

Any other arguments go to Qt (for example -platform offscreen, -style Fusion).
)";

// A window program started from a console gets no output of its own: typed there, its answer
// goes to that console. Redirected or piped, it already has somewhere to go.
void reachConsole() {
#ifdef _WIN32
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if ((out == nullptr || out == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::freopen("CONOUT$", "w", stdout);
    }
#endif
}

} // namespace

std::optional<int> handleInfoOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "--version") {
            reachConsole();
        }
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("vantorell %s\n", VANTORELL_VERSION);
            return 0;
        }
    }
    return std::nullopt;
}
