// A stand-in for the user's PDF viewer: writes the arguments it was started with, one per line
// in brackets and in UTF-8, to the file named by VT_RECORD_TO (through a ".tmp" beside it, so a
// reader never sees half of it).

#include <windows.h>

#include <shellapi.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size_t(size > 0 ? size - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

} // namespace

int main() {
    wchar_t target[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"VT_RECORD_TO", target, MAX_PATH) == 0) {
        return 2;
    }
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (args == nullptr) {
        return 1;
    }
    const std::wstring written = std::wstring(target) + L".tmp";
    {
        std::ofstream out(std::filesystem::path(written), std::ios::binary);
        for (int i = 1; i < count; ++i) {
            out << '[' << utf8(args[i]) << "]\n";
        }
    }
    LocalFree(args);
    return MoveFileExW(written.c_str(), target, MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
