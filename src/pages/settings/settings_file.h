#pragma once
// The settings file (".vtl"): the values of the Local Device Settings page in an INI file with
// the sections "INFORMATION", "PORT" and "MODEM SETTING". Texts are written as they are, the
// byte fields in decimal. The port, atS and bondAddressPlain are not kept.
//
// Inside the page, whose own writeSettingsFile()/readSettingsFile() hide these, call them as
// ::writeSettingsFile(path, wanted()).

#include "protocol/modem_settings.h"

#include <string>

// Writes the 16 keys in one replacement of the file, creating it when needed and keeping its
// other lines. False, with the file left as it was, when it could not be read or written or a
// text holds a line break.
bool writeSettingsFile(const std::wstring& path, const ModemSettings& settings);

// Reads the 16 keys; a missing key, or a file that cannot be read, gives the key's default.
// Texts keep at most 49 characters, numbers their low 8 bits. Other fields are not touched.
void readSettingsFile(const std::wstring& path, ModemSettings& settings);
