/*
 * Passes UTF-8 arguments and the standard streams to runCli, returning its code.
 */
#include "cli/run.h"
#include "platform/console.h"

#include <iostream>

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    useUtf8Console();
    return runCli(utf8Arguments(argc, argv), std::cout, std::cerr);
}
