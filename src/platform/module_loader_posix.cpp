#include "platform/module_loader.h"

#include <dlfcn.h>

#include <system_error>

namespace module_loader {

std::filesystem::path programFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}

std::string fileName(const std::string& name) {
    return name + ".so";
}

void* entry(const std::filesystem::path& file, const char* symbol, std::string& why) {
    // Its own symbols stay its own: a module brings a database library the program knows nothing
    // of, and nothing else in the process should bind to it.
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* error = dlerror();
        why = error ? error : "cannot be loaded";
        // The caller names the file already.
        const std::string named = file.string() + ": ";
        if (why.compare(0, named.size(), named) == 0) {
            why.erase(0, named.size());
        }
        return nullptr;
    }
    dlerror();
    void* found = dlsym(module, symbol);
    if (found == nullptr) {
        const char* error = dlerror();
        why = error ? error : std::string("no ") + symbol;
        dlclose(module);
    }
    return found;
}

} // namespace module_loader
