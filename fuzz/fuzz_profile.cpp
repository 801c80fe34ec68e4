// Settings files, whatever is in them: both readers of the settings codec, and a write of what
// was loaded, which must read back the same.
#include "engine/settings_codec.h"
#include "protocol/ini_text.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ini::Document document =
        ini::Document::parse(std::string(reinterpret_cast<const char*>(data), size));
    (void)vtl::readStrict(document);
    ModemSettings loaded;
    vtl::readLenient(document, loaded);
    ini::Document copy = document;
    if (vtl::write(copy, loaded)) {
        ModemSettings again;
        vtl::readLenient(copy, again);
        if (!(again == loaded)) {
            std::abort();
        }
    }
    return 0;
}
