#include "platform/module_loader.h"

// The Windows build loads no module yet: what would need one (the production journal) is not in
// it.
namespace module_loader {

std::filesystem::path programFolder() {
    return {};
}

std::string fileName(const std::string& name) {
    return name + ".dll";
}

void* entry(const std::filesystem::path&, const char*, std::string& why) {
    why = "modules are not loaded on Windows";
    return nullptr;
}

} // namespace module_loader
