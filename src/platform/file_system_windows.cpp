/*
 * Tells what kind of drive or share a path lies on: typeOf makes the path absolute, and
 * windowsType hands its drive letter to driveTypeName.
 */
#include "platform/file_system.h"

#include <filesystem>
#include <windows.h>

namespace file_system {

namespace {

std::string driveTypeName(char drive) {
    const wchar_t root[] = {static_cast<wchar_t>(drive), L':', L'\\', L'\0'};
    switch (GetDriveTypeW(root)) {
    case DRIVE_REMOTE: return "remote";
    case DRIVE_FIXED: return "fixed";
    case DRIVE_REMOVABLE: return "removable";
    case DRIVE_CDROM: return "cdrom";
    case DRIVE_RAMDISK: return "ramdisk";
    default: return {};
    }
}

} // namespace

std::string typeOf(const std::string& path) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    return windowsType(error ? path : full.string(), driveTypeName);
}

} // namespace file_system
