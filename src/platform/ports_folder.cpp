/*
 * Puts a Finding into words, once as advice for mending the folder and once as the reason for not
 * registering names in it. The two part on an unexamined folder, where only the refusal speaks.
 */
#include "platform/ports_folder.h"

namespace ports_folder {

std::string remedy(const Finding& f) {
    switch (f.flaw) {
    case Flaw::none:
    case Flaw::unexamined: return {};
    case Flaw::notAFolder: return f.path + " is not a folder: remove it";
    case Flaw::foreignOwner: return f.path + " belongs to " + f.owner + ", not to you: remove it";
    case Flaw::othersWrite: return f.path + " is writable by others: chmod 700 " + f.path;
    case Flaw::groupWrites: return f.path + " is writable by its group: chmod 700 " + f.path;
    }
    return {};
}

std::string refusal(const Finding& f) {
    if (f.flaw == Flaw::none) {
        return {};
    }
    if (f.flaw == Flaw::unexamined) {
        return "cannot examine " + f.path + ": " + f.systemError;
    }
    // Tested after unexamined, so a parent that could not be looked at still gives the system's
    // error.
    if (f.parent) {
        return f.path + " can be changed by other users";
    }
    switch (f.flaw) {
    case Flaw::notAFolder: return f.path + " is not a directory";
    case Flaw::foreignOwner: return f.path + " belongs to another user";
    default: return f.path + " can be written by other users";
    }
}

} // namespace ports_folder
