#pragma once
// What settings files need from the file system; each system has its own file for it.

#include <filesystem>
#include <string>

namespace profile {

// The file-system path for a path as the program holds it.
std::filesystem::path nativePath(const std::wstring& path);
// Puts bytes in place of the file at target (or a new one) all at once: a reader sees the old
// file or the new one, never a part. Target is a file, not a link.
bool replaceFile(const std::filesystem::path& target, const std::string& bytes);

} // namespace profile
