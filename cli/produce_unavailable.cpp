/*
 * Stands in for the produce command: says why it cannot run and returns the usage exit code.
 */
#include "cli/printable.h"
#include "cli/produce.h"

#include <ostream>

int produceCommand(const CliOptions&, const JobContext&, std::ostream&, std::ostream& err) {
    printError(err, "produce: not available in this build (it needs the journal's SQLite and "
                    "PostgreSQL libraries); run it on a Linux station");
    return exitcode::kUsage;
}
