/*
 * Explains a refused open from the device's owner, group and mode. The overload taking a path
 * collects these with stat() and the user and group databases, then passes them to the overload
 * taking Facts, which only chooses the wording and so needs no device.
 */
#include "platform/device_access.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace device_access {
namespace {

constexpr unsigned kReadWrite = 06;

// Shift 6 looks at the owner, 3 at the group, 0 at others. Both bits are needed: 0640 at shift 3
// gives 4, not 6, so the group is not granted.
bool grants(unsigned mode, int shift) {
    return ((mode >> shift) & kReadWrite) == kReadWrite;
}

std::string octal(unsigned mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode & 07777);
    return text;
}

std::string userName(uid_t uid) {
    const passwd* user = ::getpwuid(uid);
    return user != nullptr ? user->pw_name : std::to_string(uid);
}

bool processHasGroup(gid_t gid) {
    // The effective group is asked for separately because getgroups() need not include it.
    if (::getegid() == gid) {
        return true;
    }
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<size_t>(std::max(count, 0)));
    const int got = ::getgroups(count, groups.data());
    return std::find(groups.begin(), groups.begin() + std::max(got, 0), gid) !=
           groups.begin() + std::max(got, 0);
}

bool listedMember(const group& g, uid_t uid) {
    const passwd* user = ::getpwuid(uid);
    if (user == nullptr) {
        return false;
    }
    // A user's primary group comes from the passwd entry and is often absent from the group's
    // member list.
    if (user->pw_gid == g.gr_gid) {
        return true;
    }
    for (char** name = g.gr_mem; name != nullptr && *name != nullptr; ++name) {
        if (user->pw_name == std::string(*name)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string deniedReason(const Facts& f) {
    const std::string head =
        f.device + " is " + f.owner + ":" + f.group + " " + octal(f.mode) + ": ";
    const std::string refused = "the system refused all the same (a security policy?)";
    // Group 0 skips the joining advice: root:root 0660 falls through to "only root may open it".
    if (grants(f.mode, 3) && !f.rootGroup) {
        if (!f.member) {
            return head + "members of the group " + f.group + " may open it: sudo usermod -aG " +
                   f.group + " $USER, then log in again";
        }
        if (!f.active) {
            return head + "you are in the group " + f.group +
                   ", but this login began before you joined it: log out and in again";
        }
        return head + refused;
    }
    if (grants(f.mode, 0)) {
        return head + refused;
    }
    return head + "only " + (grants(f.mode, 6) ? f.owner : "root") + " may open it";
}

bool mayOpen(const std::string& device) {
    return ::access(device.c_str(), R_OK | W_OK) == 0;
}

std::string deniedReason(const std::string& device) {
    struct stat st {};
    if (::stat(device.c_str(), &st) != 0) {
        return {};
    }
    Facts f;
    f.device = device;
    f.owner = userName(st.st_uid);
    const group* g = ::getgrgid(st.st_gid);
    f.group = g != nullptr ? g->gr_name : std::to_string(st.st_gid);
    f.mode = st.st_mode & 07777;
    f.rootGroup = st.st_gid == 0;
    f.member = g != nullptr && listedMember(*g, ::geteuid());
    // Membership comes from the databases, this from the running process; they differ when the
    // user joined after logging in.
    f.active = processHasGroup(st.st_gid);
    return deniedReason(f);
}

} // namespace device_access
