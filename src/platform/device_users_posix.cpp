/*
 * Finds out about device users by walking the process folders under procRoot. holders compares
 * descriptor links with the device's resolved path, runningGrabbers compares process names, and
 * holdsOtherEnd looks for a pseudo-terminal's number in the fdinfo of open masters. A folder that
 * cannot be opened yields no entries, so an empty or false answer does not prove that nobody has
 * the device.
 */
#include "platform/device_users.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace device_users {
namespace {

constexpr std::array<const char*, 2> kGrabbers{"ModemManager", "brltty"};

bool isPid(const std::string& name) {
    return !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
}

std::string processName(const fs::path& process) {
    std::ifstream in(process / "comm");
    std::string name;
    std::getline(in, name);
    return name;
}

} // namespace

std::vector<Holder> holders(const std::string& device, const std::string& procRoot) {
    std::error_code error;
    // Descriptor links in /proc show the resolved path, so a device given through a symbolic link
    // must be resolved before the two can match.
    const fs::path target = fs::canonical(device, error);
    std::vector<Holder> found;
    if (error) {
        return found;
    }
    for (const auto& process : fs::directory_iterator(procRoot, error)) {
        const std::string pid = process.path().filename().string();
        if (!isPid(pid)) {
            continue;
        }
        std::error_code unreadable; // another user's process: /proc does not tell
        for (const auto& fd : fs::directory_iterator(process.path() / "fd", unreadable)) {
            std::error_code gone;
            if (fs::read_symlink(fd.path(), gone) == target) {
                found.push_back(
                    {static_cast<pid_t>(std::atol(pid.c_str())), processName(process.path())});
                // One match is enough: a process with the device open on several descriptors is
                // listed once.
                break;
            }
        }
    }
    return found;
}

std::vector<std::string> runningGrabbers(const std::string& procRoot) {
    // One flag per known name, so several processes of the same name give one entry and the result
    // keeps the order of kGrabbers.
    std::array<bool, kGrabbers.size()> seen{};
    std::error_code error;
    for (const auto& process : fs::directory_iterator(procRoot, error)) {
        if (!isPid(process.path().filename().string())) {
            continue;
        }
        const std::string name = processName(process.path());
        for (size_t i = 0; i < kGrabbers.size(); ++i) {
            seen[i] = seen[i] || name == kGrabbers[i];
        }
    }
    std::vector<std::string> running;
    for (size_t i = 0; i < kGrabbers.size(); ++i) {
        if (seen[i]) {
            running.emplace_back(kGrabbers[i]);
        }
    }
    return running;
}

namespace {

// The number of the pseudo-terminal `device` names (/dev/pts/N), or -1.
int ptyIndex(const std::string& device) {
    std::error_code error;
    const std::string path = fs::canonical(device, error).string();
    const std::string pts = "/dev/pts/";
    // /dev/pts/7 passes and gives 7; /dev/pts/ptmx is turned down for its letters.
    if (error || path.rfind(pts, 0) != 0 || path.size() == pts.size() ||
        path.find_first_not_of("0123456789", pts.size()) != std::string::npos) {
        return -1;
    }
    return std::atoi(path.c_str() + pts.size());
}

} // namespace

bool holdsOtherEnd(pid_t pid, const std::string& device, const std::string& procRoot) {
    const int index = ptyIndex(device);
    const fs::path process = fs::path(procRoot) / std::to_string(pid);
    std::error_code unreadable;
    for (const auto& fd : fs::directory_iterator(process / "fd", unreadable)) {
        std::error_code gone;
        // Every master's link ends in ptmx whichever terminal it belongs to, so the link only
        // picks candidates and fdinfo has to tell the number.
        if (index < 0 || fs::read_symlink(fd.path(), gone).filename() != "ptmx") {
            continue;
        }
        std::ifstream info(process / "fdinfo" / fd.path().filename());
        for (std::string line; std::getline(info, line);) {
            // "tty-index:" is 10 characters long; atoi starts behind it and skips the blanks
            // before the number.
            if (line.rfind("tty-index:", 0) == 0 && std::atoi(line.c_str() + 10) == index) {
                return true;
            }
        }
    }
    return false;
}

} // namespace device_users
