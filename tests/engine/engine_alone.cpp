// The engine with nothing beneath it: a program that links the engine and protocol whole and
// nothing else, and writes a settings file's text and reads it back.

#include "engine/factory_settings.h"
#include "engine/settings_codec.h"

int main() {
    ModemSettings written{};
    applyFactorySettings(written);
    ini::Document file;
    if (!vtl::write(file, written)) {
        return 1;
    }
    ModemSettings read{};
    vtl::readLenient(ini::Document::parse(file.bytes()), read);
    return read.name == written.name && read.pinCode == written.pinCode ? 0 : 1;
}
