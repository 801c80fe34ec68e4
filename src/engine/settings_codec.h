#pragma once
// Settings files (".vtl"): INI files with the sections "INFORMATION", "PORT" and "MODEM SETTING",
// texts written as they are and the byte fields in decimal. The keys, their order and their
// defaults come from the settings schema. The port, atS and bondAddressPlain are not kept.
//
// Two readers for two uses: the window loads a whole file, a missing key giving its default; the
// command line takes a file as a profile, in which only the keys present are wanted and every
// value is checked before anything is sent.

#include "engine/settings_schema.h"
#include "protocol/ini_text.h"

#include <string>
#include <variant>

namespace vtl {

// Texts keep at most this many characters when a file is loaded (the buffer files were once
// read into held 50 wide characters, terminator included).
inline constexpr size_t kTextKept = 49;

// What makes a file unusable as a profile, and where.
struct KeyError {
    enum Problem {
        BadValue,       // a value that may not be sent; `wanted` says what would do
        UnknownSection, // `section`
        UnknownKey,     // `key` in `section`
        NoSection,      // `key` before any section
        NotText,        // a NUL byte or bytes that are not UTF-8
        NotAnEntry,     // `value` is neither a section line nor KEY=value
        Repeated,       // `key` given again with another value; `wanted` holds the first
        NoSettings,     // nothing in the file names a setting
    } problem = BadValue;
    size_t line = 0; // counted from 1; 0 for the file as a whole
    std::wstring section{};
    std::wstring key{};
    std::wstring value{};
    std::string wanted{}; // "a number 0 to 1", "12 hexadecimal digits" ...
};

// The keys the file holds, checked. Every line must be blank, a comment, a known section or a
// known key of its section; keys a saved file holds that are no setting (the modem's own
// address) are passed over, and at least one setting must be named.
std::variant<Target, KeyError> readStrict(const ini::Document& file);

// Every key into `settings`; a missing key gives its default. Texts keep at most kTextKept
// characters, numbers their low 8 bits. Other fields are not touched.
void readLenient(const ini::Document& file, ModemSettings& settings);

// Sets every key in the document, in the order of a new file. False when a value was refused
// (a text holding a line break); the document may then hold some of the keys.
bool write(ini::Document& file, const ModemSettings& settings);

} // namespace vtl
