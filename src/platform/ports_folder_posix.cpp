/*
 * Works out the ports folder's path and checks the owner and mode of the folder and its parent.
 * The parent goes first, under looser tests, and its flaw ends the check, since the folder's own
 * state means little if others can swap it.
 */
#include "platform/ports_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace ports_folder {
namespace {

// A uid of 1234 with no entry in the user database becomes "user 1234".
std::string userName(uid_t uid) {
    const passwd* user = getpwuid(uid);
    return user != nullptr ? user->pw_name : "user " + std::to_string(uid);
}

// lstat throughout: a symbolic link in place of either folder could lead anywhere.
Finding look(const std::string& path, bool parent) {
    Finding f{Flaw::none, path, parent, {}, {}};
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        f.flaw = Flaw::unexamined;
        f.systemError = std::strerror(errno);
        return f;
    }
    const bool ours = st.st_uid == geteuid();
    const bool sticky = (st.st_mode & S_ISVTX) != 0;
    // The first match wins: a folder of ours with mode 0777 is reported as othersWrite, not
    // groupWrites.
    if (!S_ISDIR(st.st_mode)) {
        f.flaw = Flaw::notAFolder;
    } else if (!ours && !(parent && st.st_uid == 0)) {
        f.flaw = Flaw::foreignOwner;
        f.owner = userName(st.st_uid);
    } else if ((st.st_mode & S_IWOTH) != 0 && !(parent && sticky)) {
        f.flaw = Flaw::othersWrite;
    } else if ((st.st_mode & S_IWGRP) != 0 && !(parent && sticky)) {
        f.flaw = Flaw::groupWrites;
    }
    return f;
}

} // namespace

std::string standardFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        return std::string(runtime) + "/vantorell/ports";
    }
    return "/tmp/vantorell-" + std::to_string(geteuid()) + "/ports";
}

Finding examine(const std::string& folder) {
    // For "/ports" rfind gives 0, and the least length of 1 keeps "/" instead of an empty path.
    const std::string parent = folder.substr(0, std::max<size_t>(folder.rfind('/'), 1));
    if (Finding f = look(parent, true); f.flaw != Flaw::none) {
        return f;
    }
    return look(folder, false);
}

} // namespace ports_folder
