/*
 * Both ways pass through a whole profile document; a save changes the loaded copy and reaches the
 * disk only if vtl::write() succeeds.
 */
#include "pages/settings/settings_file.h"

#include "engine/settings_codec.h"
#include "platform/profile.h"

bool writeSettingsFile(const std::wstring& path, const ModemSettings& settings) {
    profile::Document file = profile::Document::load(path);
    return vtl::write(file, settings) && file.save(path);
}

void readSettingsFile(const std::wstring& path, ModemSettings& settings) {
    vtl::readLenient(profile::Document::load(path), settings);
}
