#pragma once
// What kind of file system a file lies on, so that a file whose locks cannot be trusted (one on
// another machine, reached over the network) can be told before it is used.

#include <functional>
#include <string>
#include <string_view>

namespace file_system {

// The type of the file system that holds `path` (or would hold it: the nearest folder above it
// that exists), as the system names it: "ext4", "nfs4", "cifs"; on Windows "unc" for a
// \\server\share path and the drive's type ("remote", "fixed", ...) for one with a drive
// letter. Empty when it cannot be told.
std::string typeOf(const std::string& path);

// Whether files on a file system of this type are kept by another machine.
bool isNetwork(std::string_view type);

// Linux: the type of the mount that holds `path` (absolute, symbolic links resolved), from the
// text of /proc/self/mountinfo. The last of several mounts at one place is the one seen.
std::string typeFromMountInfo(std::string_view mountInfo, const std::string& path);

// Windows: "unc" for \\server\share\... or //server/share/..., else what `driveType` says of the
// path's drive letter; empty for a path with neither.
std::string windowsType(const std::string& path,
                        const std::function<std::string(char drive)>& driveType);

} // namespace file_system
