/*
 * Splits the wide command line into UTF-8 arguments and switches the console's output page,
 * keeping the old one in a file-level variable for the exit handler.
 */
#include "platform/console.h"

#include "protocol/text.h"

#include <windows.h>

#include <cstdlib>
#include <shellapi.h>

namespace {

UINT gOldOutputPage = 0;

void restoreOutputPage() {
    SetConsoleOutputCP(gOldOutputPage);
}

} // namespace

std::vector<std::string> utf8Arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc)
                        : std::vector<std::string>();
    }
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) {
        args.push_back(toUtf8(wide[i]));
    }
    LocalFree(wide);
    return args;
}

void useUtf8Console() {
    gOldOutputPage = GetConsoleOutputCP();
    // The handler is registered only after a successful change, so a page that could not be read
    // is never restored.
    if (gOldOutputPage != 0 && gOldOutputPage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
        std::atexit(restoreOutputPage);
    }
}
