#pragma once
// The ports folder, where COM names are symbolic links to devices: which folder it is, and
// whether the links in it may be trusted. The device map reads it and the simulator writes it;
// both go by this one rule, so the simulator never registers names that the lists pass over.
//
// A folder may be trusted when it is a real folder of the effective user that nobody else can
// write to, inside a parent that nobody else can swap it in: ours or root's, and open to others
// only when sticky (as /tmp is). The path's <uid> is the effective user too, the one the owner
// check asks for.
//
// Windows has no ports folder: the path is empty there and examine() finds nothing to look at.

#include <string>

namespace ports_folder {

// $XDG_RUNTIME_DIR/vantorell/ports when XDG_RUNTIME_DIR is an absolute path, else
// /tmp/vantorell-<uid>/ports.
std::string standardFolder();

enum class Flaw {
    none,
    unexamined, // missing, or it cannot be looked at
    notAFolder,
    foreignOwner,
    groupWrites,
    othersWrite,
};

struct Finding {
    Flaw flaw = Flaw::none;
    std::string path;        // the folder, or its parent when the flaw is the parent's
    bool parent = false;     // the flaw is the parent's
    std::string owner;       // foreignOwner: the owner's user name, or "user <uid>"
    std::string systemError; // unexamined: why
};

// Looks at the folder's parent, then at the folder (an absolute path); the first flaw found.
Finding examine(const std::string& folder);

// How the lists say a flawed folder is passed over, with what to do about it: "<path> is
// writable by others: chmod 700 <path>". Empty when the folder is usable or absent.
std::string remedy(const Finding& finding);
// Why the simulator will not register names in the folder: "<path> can be written by other
// users". Empty when it may.
std::string refusal(const Finding& finding);

} // namespace ports_folder
