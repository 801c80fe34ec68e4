/*
 * Answers for Windows with an empty path and a finding of unexamined.
 */
#include "platform/ports_folder.h"

namespace ports_folder {

std::string standardFolder() {
    return {};
}

Finding examine(const std::string& folder) {
    return {Flaw::unexamined, folder, false, {}, "Windows has no ports folder"};
}

} // namespace ports_folder
