/*
 * Hands the arguments on unchanged; an argc of zero gives none.
 */
#include "platform/console.h"

std::vector<std::string> utf8Arguments(int argc, char** argv) {
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

void useUtf8Console() {}
