/*
 * Reads a settings file whole into a Document and writes it back whole. The document remembers in
 * ok_ whether its file could be read, and save() goes by that, so a file that failed to load is
 * not replaced by an empty one. The free functions load the file afresh on each call.
 */
#include "platform/profile.h"

#include "platform/profile_file.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace fs = std::filesystem;

namespace profile {
namespace {

// Writes go through a link to the file it names, so that the link stays a link; nothing when
// there is no file to write (a folder's path) or the link cannot be followed.
std::optional<fs::path> writeTarget(const fs::path& path) {
    // A path such as "settings/" has an empty last part.
    if (!path.has_filename()) {
        return std::nullopt;
    }
    std::error_code ec;
    if (fs::symlink_status(path, ec).type() != fs::file_type::symlink) {
        return path;
    }
    fs::path target = fs::weakly_canonical(path, ec);
    return ec ? std::nullopt : std::optional<fs::path>(target);
}

} // namespace

Document Document::load(const std::wstring& path) {
    Document document;
    const fs::path file = nativePath(path);
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    // Tested before ec, which may be set for a missing file too: a first run must get an empty
    // document that can be saved.
    if (status.type() == fs::file_type::not_found) {
        return document;
    }
    std::ifstream in(file, std::ios::binary);
    if (ec || !fs::is_regular_file(status) || !in) {
        document.ok_ = false;
        return document;
    }
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A read error part way leaves the bytes cut short; parsing them would let a later save() drop
    // the rest.
    if (in.bad()) {
        document.ok_ = false;
        return document;
    }
    return parse(std::move(bytes));
}

bool Document::save(const std::wstring& path) const {
    if (!ok_) {
        return false;
    }
    const auto target = writeTarget(nativePath(path));
    return target && replaceFile(*target, bytes());
}

std::wstring readString(const std::wstring& path, const std::wstring& section,
                        const std::wstring& key, const std::wstring& defaultValue) {
    return Document::load(path).value(section, key).value_or(defaultValue);
}

int readInt(const std::wstring& path, const std::wstring& section, const std::wstring& key,
            int defaultValue) {
    return Document::load(path).number(section, key, defaultValue);
}

bool writeString(const std::wstring& path, const std::wstring& section, const std::wstring& key,
                 const std::wstring& value) {
    Document document = Document::load(path);
    // When set() refuses, save() is not run and the file stays as it was.
    return document.set(section, key, value) && document.save(path);
}

} // namespace profile
