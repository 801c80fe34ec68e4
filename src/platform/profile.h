#pragma once
// Settings files as private-profile (INI) files, read and written whole (their text is
// protocol/ini_text.h's). A save goes through a temporary file beside the old one that is renamed
// over it: a failed write leaves the old file as it was. A link is written through, so it stays a
// link.

#include "protocol/ini_text.h"

#include <string>

namespace profile {

using Line = ini::Line;
using ini::sameName;

// A settings file's text, and whether it could be read.
class Document : public ini::Document {
public:
    Document() = default;
    explicit Document(ini::Document text) : ini::Document(std::move(text)) {}

    // Lines of the file at path; an empty document when it does not exist. ok() is false when
    // the file exists but cannot be read, and save() then refuses to replace it.
    static Document load(const std::wstring& path);
    static Document parse(std::string bytes) {
        return Document(ini::Document::parse(std::move(bytes)));
    }

    bool ok() const { return ok_; }
    bool save(const std::wstring& path) const;

private:
    bool ok_ = true;
};

// The value of key, or defaultValue when the file, section or key is missing.
std::wstring readString(const std::wstring& path, const std::wstring& section,
                        const std::wstring& key, const std::wstring& defaultValue);

// The value of key as Document::number reads it.
int readInt(const std::wstring& path, const std::wstring& section, const std::wstring& key,
            int defaultValue);

// Sets key to value; false when it was refused or the file could not be written.
bool writeString(const std::wstring& path, const std::wstring& section, const std::wstring& key,
                 const std::wstring& value);

} // namespace profile
