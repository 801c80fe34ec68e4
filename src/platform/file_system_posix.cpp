#include "platform/file_system.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace file_system {

namespace {

// The path with its links resolved, or of the nearest folder above it that exists.
std::string existingPlace(const std::string& path) {
    std::error_code error;
    std::filesystem::path place = std::filesystem::absolute(path, error);
    while (!place.empty() && !std::filesystem::exists(place, error)) {
        if (place == place.parent_path()) {
            break;
        }
        place = place.parent_path();
    }
    const std::filesystem::path real = std::filesystem::canonical(place, error);
    return error ? place.string() : real.string();
}

} // namespace

std::string typeOf(const std::string& path) {
    std::ifstream in("/proc/self/mountinfo");
    if (!in) {
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    return typeFromMountInfo(text.str(), existingPlace(path));
}

} // namespace file_system
