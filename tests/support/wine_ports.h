#pragma once
// COM names for the Windows program under wine: links in the wine prefix's dosdevices folder to
// the devices behind them, removed again with the object. The prefix is $VT_WINEPREFIX, else the
// build's own (VANTORELL_SOURCE_DIR/build/wine).

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

inline std::filesystem::path winePrefix() {
    const char* prefix = std::getenv("VT_WINEPREFIX");
    return prefix != nullptr ? prefix : VANTORELL_SOURCE_DIR "/build/wine";
}

class WinePorts {
public:
    WinePorts() = default;
    ~WinePorts() { clear(); }
    WinePorts(const WinePorts&) = delete;
    WinePorts& operator=(const WinePorts&) = delete;

    // Makes "COM81" (any case) reach `device` under wine.
    void link(const std::string& com, const std::filesystem::path& device) {
        std::string name = com;
        for (char& c : name) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        const auto path = winePrefix() / "dosdevices" / name;
        std::error_code ec;
        std::filesystem::remove(path, ec);
        std::filesystem::create_symlink(device, path);
        links_.push_back(path);
    }
    void clear() {
        for (const auto& path : links_) {
            std::error_code ec;
            std::filesystem::remove(path, ec);
        }
        links_.clear();
    }

private:
    std::vector<std::filesystem::path> links_;
};
