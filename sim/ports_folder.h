#pragma once
// The ports folder: COM names registered as symbolic links "COM<n>" to a device. Which folder
// it is and whether it may be trusted is the tool's own rule (platform/ports_folder.h); the
// links are the simulator's.
//
// Each link the simulator makes has a hidden owner file ".COM<n>.owner" holding its process id,
// so that a later run can tell a link left by a killed simulator from a user's own link (say,
// COM40 to /dev/rfcomm0), which is never touched.

#include <optional>
#include <string>

namespace sim {

// Creates the folder (and missing parents, mode 0700) and checks that the device map would
// trust it. Returns an error text or nothing.
std::optional<std::string> preparePortsFolder(const std::string& folder);

// Removes links whose owner has died (and links to a pseudo-terminal that no longer exists).
// Returns the names removed, separated by blanks.
std::string cleanStaleLinks(const std::string& folder);

// Registers COM<number> as a link to `device`. Returns an error text or nothing; fails when
// the name is taken.
std::optional<std::string> registerPort(const std::string& folder, int number,
                                        const std::string& device);
void unregisterPort(const std::string& folder, int number);
bool isPortTaken(const std::string& folder, int number);

} // namespace sim
