#include "cli/profile_input.h"

#include "engine/settings_codec.h"
#include "platform/profile.h"
#include "platform/profile_file.h"
#include "protocol/text.h"

#include <filesystem>

std::variant<Target, ProfileError> readProfile(const std::string& path) {
    std::error_code ec;
    // UTF-8, as the arguments are; a narrow path would be read in the ANSI code page on Windows.
    if (!std::filesystem::is_regular_file(profile::nativePath(fromBytes(path)), ec)) {
        return ProfileError{path + ": no such profile file"};
    }
    const profile::Document file = profile::Document::load(fromBytes(path));
    if (!file.ok()) {
        return ProfileError{path + ": cannot be read (permissions?)"};
    }
    auto read = vtl::readStrict(file);
    if (auto* e = std::get_if<vtl::KeyError>(&read)) {
        return ProfileError{path + ": [" + toUtf8(e->section) + "] " + toUtf8(e->key) + "=" +
                            toUtf8(e->value) + ": not " + e->wanted};
    }
    return std::get<Target>(std::move(read));
}
