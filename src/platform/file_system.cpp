#include "platform/file_system.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <sstream>

namespace file_system {

namespace {

// Network and cluster file systems by the names Linux gives them, and Windows' kinds of path
// that lead to another machine.
constexpr std::array<std::string_view, 20> kNetworkTypes{
    "nfs",   "nfs4",      "cifs",     "smb3",   "smbfs", "ncpfs", "afs",
    "ceph",  "glusterfs", "9p",       "lustre", "gpfs",  "ocfs2", "gfs2",
    "davfs", "coda",      "orangefs", "beegfs", "unc",   "remote"};
// FUSE file systems that reach another machine.
constexpr std::array<std::string_view, 7> kNetworkFuse{"sshfs",  "glusterfs", "davfs2",  "s3fs",
                                                       "rclone", "cephfs",    "smbnetfs"};

// Mount points in mountinfo write a blank, a tab, a newline and a backslash as octal escapes.
std::string unescaped(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() &&
            std::isdigit(static_cast<unsigned char>(field[i + 1])) != 0) {
            out += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

bool holds(const std::string& mountPoint, const std::string& path) {
    if (mountPoint == "/") {
        return true;
    }
    return path.compare(0, mountPoint.size(), mountPoint) == 0 &&
           (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

} // namespace

bool isNetwork(std::string_view type) {
    if (type.substr(0, 5) == "fuse.") {
        const std::string_view sub = type.substr(5);
        return std::find(kNetworkFuse.begin(), kNetworkFuse.end(), sub) != kNetworkFuse.end();
    }
    return std::find(kNetworkTypes.begin(), kNetworkTypes.end(), type) != kNetworkTypes.end();
}

// "36 35 98:0 /root /mnt/point rw,noatime master:1 - ext3 /dev/root rw": the fifth field is
// the mount point; the type follows the lone "-".
std::string typeFromMountInfo(std::string_view mountInfo, const std::string& path) {
    std::istringstream lines{std::string(mountInfo)};
    std::string line;
    std::string best;
    size_t bestLength = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string field;
        std::string mountPoint;
        for (int i = 0; i < 5 && fields >> field; ++i) {
            mountPoint = field;
        }
        while (fields >> field && field != "-") {
        }
        std::string type;
        if (!(fields >> type)) {
            continue;
        }
        mountPoint = unescaped(mountPoint);
        if (holds(mountPoint, path) && mountPoint.size() >= bestLength) {
            best = type;
            bestLength = mountPoint.size();
        }
    }
    return best;
}

std::string windowsType(const std::string& path,
                        const std::function<std::string(char drive)>& driveType) {
    const auto slash = [](char c) {
        return c == '\\' || c == '/';
    };
    if (path.size() >= 2 && slash(path[0]) && slash(path[1])) {
        // \\?\C:\... and \\.\C:\... are local paths written the long way.
        if (path.size() >= 4 && (path[2] == '?' || path[2] == '.') && slash(path[3])) {
            const std::string rest = path.substr(4);
            if (rest.size() >= 4 &&
                (rest.compare(0, 4, "UNC\\") == 0 || rest.compare(0, 4, "UNC/") == 0)) {
                return "unc";
            }
            return windowsType(rest, driveType);
        }
        return "unc";
    }
    if (path.size() >= 2 && path[1] == ':' &&
        std::isalpha(static_cast<unsigned char>(path[0])) != 0) {
        return driveType(static_cast<char>(std::toupper(static_cast<unsigned char>(path[0]))));
    }
    return {};
}

} // namespace file_system
