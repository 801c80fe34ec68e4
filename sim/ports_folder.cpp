/*
 * Keeps COM names as symbolic links in a folder and decides which of them may be removed. What one
 * run knows of another lies in the file system alone: the link claims the name and the owner file
 * beside it says which process made it. The folder has to exist before a port is registered,
 * because registerPort does not create it. Clearing and unregistering both read the owner file to
 * leave other links in place.
 */
#include "sim/ports_folder.h"

#include "platform/ports_folder.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace sim {
namespace {

// Compared with /proc/<pid>/comm, which Linux cuts to 15 characters; these 13 fit, but a longer
// name would never match.
constexpr const char* kProgramName = "vantorell-sim";
constexpr std::string_view kPtsPrefix = "/dev/pts/";

std::string linkPath(const std::string& folder, int number) {
    return folder + "/COM" + std::to_string(number);
}

std::string ownerPath(const std::string& folder, const std::string& name) {
    return folder + "/." + name + ".owner";
}

// Reads errno, so call it before any other system call can overwrite the failure.
std::string systemError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

std::optional<std::string> makeDirectory(const std::string& path) {
    // An existing path counts as success, so a second run passes over the parents the first one
    // made.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return systemError("cannot create", path);
    }
    return std::nullopt;
}

// Empty when the owner file is missing, does not start with a number, or holds zero or less. Such
// values must not reach kill(), where they address process groups.
std::optional<int> ownerOf(const std::string& folder, const std::string& name) {
    std::ifstream in(ownerPath(folder, name));
    int pid = 0;
    if (!(in >> pid) || pid <= 0) {
        return std::nullopt;
    }
    return pid;
}

bool isLiveSimulator(int pid) {
    // Signal 0 delivers nothing and only tests for the process. Other errors, such as a lack of
    // permission, still mean that it exists.
    if (kill(pid, 0) != 0 && errno == ESRCH) {
        return false;
    }
    // Process ids are reused, so a live process counts only if it also bears the simulator's name.
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    return std::getline(comm, name) && name == kProgramName;
}

// Needs at least one digit and nothing after the digits: "COM7" passes, "COM" and "COM7a" do not.
bool isComName(const std::string& name) {
    if (name.size() < 4 || name.compare(0, 3, "COM") != 0) {
        return false;
    }
    return name.find_first_not_of("0123456789", 3) == std::string::npos;
}

bool isStale(const std::string& folder, const std::string& name) {
    const std::string link = folder + "/" + name;
    // A readable owner file settles the question alone; the link's target matters only without
    // one.
    if (const auto pid = ownerOf(folder, name)) {
        return !isLiveSimulator(*pid);
    }
    char target[256] = {};
    // readlink adds no terminator, so the result is used with its length n.
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) {
        return false;
    }
    struct stat st {};
    // stat follows the link and fails once the pseudo-terminal is gone; lstat would still find the
    // link itself.
    return std::string_view(target, static_cast<size_t>(n)).starts_with(kPtsPrefix) &&
           stat(link.c_str(), &st) != 0;
}

// Gathers the names first, so that the caller removes entries only after the directory has been
// read. A folder that cannot be opened gives an empty list.
std::vector<std::string> comLinks(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            struct stat st {};
            if (isComName(name) && lstat((folder + "/" + name).c_str(), &st) == 0 &&
                S_ISLNK(st.st_mode)) {
                names.push_back(std::move(name));
            }
        }
        closedir(dir);
    }
    return names;
}

} // namespace

std::optional<std::string> preparePortsFolder(const std::string& folder) {
    if (folder.empty() || folder[0] != '/') {
        return "the ports folder must be an absolute path: " + folder;
    }
    // Starts after the root slash: for "/a/b/c" the loop makes "/a" and "/a/b", and the call below
    // it makes "/a/b/c".
    for (size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        if (auto error = makeDirectory(folder.substr(0, slash))) {
            return error;
        }
    }
    if (auto error = makeDirectory(folder)) {
        return error;
    }
    if (std::string why = ports_folder::refusal(ports_folder::examine(folder)); !why.empty()) {
        return why;
    }
    return std::nullopt;
}

std::string cleanStaleLinks(const std::string& folder) {
    std::string removed;
    for (const auto& name : comLinks(folder)) {
        if (isStale(folder, name)) {
            // The link goes before its owner file; the other way round, an interruption would
            // leave a link with no record of its maker.
            unlink((folder + "/" + name).c_str());
            unlink(ownerPath(folder, name).c_str());
            removed += (removed.empty() ? "" : " ") + name;
        }
    }
    return removed;
}

bool isPortTaken(const std::string& folder, int number) {
    struct stat st {};
    // lstat makes a dangling link count as taken too, as its name still blocks symlink().
    return lstat(linkPath(folder, number).c_str(), &st) == 0;
}

std::optional<std::string> registerPort(const std::string& folder, int number,
                                        const std::string& device) {
    const std::string name = "COM" + std::to_string(number);
    const std::string owner = ownerPath(folder, name);
    // The process id is first written under another name, so a failed registration leaves the
    // present holder's owner file as it was.
    const std::string temporary = owner + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << getpid() << '\n';
        if (!out) {
            return "cannot write " + temporary;
        }
    }
    // symlink() fails if the name exists, so checking and claiming are one step and two runs
    // cannot both get the name.
    if (symlink(device.c_str(), linkPath(folder, number).c_str()) != 0) {
        // The error text is built before unlink, which may change errno.
        const std::string error = errno == EEXIST
                                      ? name + " is already registered in " + folder
                                      : systemError("cannot register", linkPath(folder, number));
        unlink(temporary.c_str());
        return error;
    }
    rename(temporary.c_str(), owner.c_str());
    return std::nullopt;
}

void unregisterPort(const std::string& folder, int number) {
    const std::string name = "COM" + std::to_string(number);
    // An empty result also differs from our process id, so a link without an owner file stays.
    if (ownerOf(folder, name) != getpid()) {
        return; // no longer ours
    }
    unlink(linkPath(folder, number).c_str());
    unlink(ownerPath(folder, name).c_str());
}

} // namespace sim
