#pragma once
// Libraries of ours that the program loads while it runs, so that what only some runs need (and
// the system libraries it brings along) is loaded by those runs alone.

#include <filesystem>
#include <string>

namespace module_loader {

// The folder of the running program's file, or empty when the system cannot tell.
std::filesystem::path programFolder();

// The file name of the module called `name` on this system.
std::string fileName(const std::string& name);

// The address of `symbol` in the module `file`, which then stays loaded until the program ends:
// what the module gives out may point into it. Null when the module cannot be loaded or lacks
// the symbol; `why` then says what the system reported.
void* entry(const std::filesystem::path& file, const char* symbol, std::string& why);

} // namespace module_loader
