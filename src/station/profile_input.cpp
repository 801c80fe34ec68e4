/*
 * Reads a settings profile from disk into a Target, or into one printable error. readProfile()
 * rules out missing, non-regular and oversized files before loading, then leaves the entries to
 * vtl::readStrict(). A KeyError from there becomes a sentence in describe(), which gets the valid
 * section and key names from the fileKeys() table through known().
 */
#include "station/profile_input.h"

#include "engine/settings_codec.h"
#include "platform/profile.h"
#include "platform/profile_file.h"
#include "protocol/text.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A profile holds a few dozen lines; anything much larger is not one, and is not read whole.
constexpr std::uintmax_t kMaxProfileBytes = 1 << 20;

// "[INFORMATION], [PORT] and [MODEM SETTING]" or the keys of one section.
std::string known(const std::wstring& section) {
    std::vector<std::string> names;
    for (const FileKey& k : fileKeys()) {
        const std::string name = section.empty() ? "[" + toUtf8(k.section) + "]" : toUtf8(k.name);
        // An empty section asks for the section names. Several keys share a section, so names
        // already listed are passed over, and the table's order is kept.
        if ((section.empty() || section == k.section) &&
            std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(name);
        }
    }
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        // Three names get nothing, ", " and " and " before them in turn. Testing i == 0 first
        // keeps a single name free of " and ".
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return text;
}

std::string describe(const vtl::KeyError& e) {
    const std::string section = "[" + toUtf8(e.section) + "] ";
    const std::string entry = toUtf8(e.key) + "=" + toUtf8(e.value);
    switch (e.problem) {
    case vtl::KeyError::BadValue: return section + entry + ": not " + e.wanted;
    case vtl::KeyError::UnknownSection:
        return "unknown section [" + toUtf8(e.section) + "]; a profile has " + known(L"");
    case vtl::KeyError::UnknownKey:
        return section + "unknown key '" + toUtf8(e.key) + "'; this section has " +
               known(e.section);
    case vtl::KeyError::NoSection: return entry + ": a key before any section (" + known(L"") + ")";
    case vtl::KeyError::NotText: return "not a text file (a NUL byte or bytes that are not UTF-8)";
    case vtl::KeyError::NotAnEntry:
        return "'" + toUtf8(e.value) + "' is neither a [SECTION] nor a KEY=value line";
    case vtl::KeyError::Repeated:
        return section + entry + ": the key is given twice (" + e.wanted + ")";
    case vtl::KeyError::NoSettings:
        return "names no setting (a profile holds at least one, such as [INFORMATION] "
               "DEVICE NAME=...)";
    }
    return {};
}

} // namespace

std::variant<Target, ProfileError> readProfile(const std::string& path) {
    // UTF-8, as the arguments are; a narrow path would be read in the ANSI code page on Windows.
    const fs::path native = profile::nativePath(fromBytes(path));
    std::error_code ec;
    const fs::file_status status = fs::status(native, ec);
    // Tested before ec, which may be set for a missing file too; the other order would report it
    // as unreadable.
    if (status.type() == fs::file_type::not_found) {
        return ProfileError{path + ": no such profile file"};
    }
    if (ec) {
        return ProfileError{path + ": cannot be read (" + ec.message() + ")"};
    }
    // The status follows symbolic links, so a link to a regular file passes. Directories, devices
    // and pipes stop here, before a load that could block on them.
    if (!fs::is_regular_file(status)) {
        return ProfileError{path + ": not a regular file"};
    }
    // A file of exactly 1 MiB still passes. If the size cannot be had, that alone is no error, and
    // the load below decides.
    if (const auto size = fs::file_size(native, ec); !ec && size > kMaxProfileBytes) {
        return ProfileError{path + ": too large for a profile (over 1 MiB)"};
    }
    const profile::Document file = profile::Document::load(fromBytes(path));
    if (!file.ok()) {
        return ProfileError{path + ": cannot be read (permissions?)"};
    }
    auto read = vtl::readStrict(file);
    if (auto* e = std::get_if<vtl::KeyError>(&read)) {
        // A line of 0 leaves the number out: "a.vtl: ..." instead of "a.vtl:12: ...".
        const std::string where = e->line == 0 ? "" : ":" + std::to_string(e->line);
        return ProfileError{path + where + ": " + describe(*e)};
    }
    return std::get<Target>(std::move(read));
}
