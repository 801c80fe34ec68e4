#include "platform/module_loader.h"

#include "platform/system_message_windows.h"

#include <windows.h>

#include <vector>

namespace module_loader {

std::filesystem::path programFolder() {
    std::vector<wchar_t> name(MAX_PATH);
    for (;;) {
        const DWORD size =
            GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (size == 0) {
            return {};
        }
        if (size < name.size()) {
            return std::filesystem::path(std::wstring(name.data(), size)).parent_path();
        }
        name.resize(name.size() * 2);
    }
}

std::string fileName(const std::string& name) {
    return name + ".dll";
}

void* entry(const std::filesystem::path& file, const char* symbol, std::string& why) {
    // The libraries a module brings are looked for beside it and in the system's folders, never
    // in the current folder or along PATH, where anyone's file of that name could be.
    HMODULE module = LoadLibraryExW(
        file.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (module == nullptr) {
        why = systemMessage(GetLastError());
        return nullptr;
    }
    FARPROC found = GetProcAddress(module, symbol);
    if (found == nullptr) {
        why = "no " + std::string(symbol) + " in it";
        FreeLibrary(module);
        return nullptr;
    }
    return reinterpret_cast<void*>(found);
}

} // namespace module_loader
