#include "platform/module_loader.h"

#include <windows.h>

#include <vector>

namespace module_loader {

namespace {

std::string systemText(DWORD error) {
    char* text = nullptr;
    const DWORD size = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string out = size > 0 ? std::string(text, size) : "error " + std::to_string(error);
    LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.')) {
        out.pop_back();
    }
    return out;
}

} // namespace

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
        why = systemText(GetLastError());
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
