// A settings file crosses between the window and the page byte for byte: what the window saves,
// the page loads and saves again unchanged, and what the page saves the window reads as saved.

#include "engine/settings_codec.h"
#include "pages/settings/settings_file.h"
#include "station/settings_keys.h"
#include "web/core/web_port.h"

#include "saved_bytes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// Values that differ from every default, set as a script names them.
ModemSettings configured() {
    ModemSettings defaults;
    vtl::readLenient(ini::Document::parse(""), defaults);
    Target target;
    for (const auto& [key, value] :
         std::vector<std::pair<Key, const char*>>{{Key::Name, "Lab \xc3\xa9 modem"},
                                                  {Key::Pin, "0000"},
                                                  {Key::Bond, "0012-6F-112233"},
                                                  {Key::Role, "master"},
                                                  {Key::Baud, "9600"},
                                                  {Key::Parity, "even"},
                                                  {Key::StopBits, "2"},
                                                  {Key::FlowControl, "off"},
                                                  {Key::Echo, "off"},
                                                  {Key::Sleep, "on"}}) {
        EXPECT_FALSE(setValue(target, key, value));
    }
    ModemSettings s = wantedFrom(defaults, target);
    s.address = L"0012-6F-3A4B5C";
    return s;
}

TEST(WebSettingsFile, CrossesBetweenTheWindowAndThePageByteForByte) {
    TempDir dir;
    const auto file = dir.path() / "modem.vtl";
    ASSERT_TRUE(writeSettingsFile(file.wstring(), configured()));
    std::ifstream in(file, std::ios::binary);
    const std::string windowBytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};

    const std::string loaded = vt_load_vtl(reinterpret_cast<const uint8_t*>(windowBytes.data()),
                                           static_cast<int>(windowBytes.size()));
    const std::string settings = loaded.substr(12, loaded.size() - 13);
    EXPECT_EQ(settings, settingsJson(configured()));
    const std::string pageBytes = savedBytes(settings.c_str());
    EXPECT_EQ(pageBytes, windowBytes);

    const auto saved = dir.path() / "page.vtl";
    std::ofstream(saved, std::ios::binary) << pageBytes;
    ModemSettings read;
    readSettingsFile(saved.wstring(), read);
    EXPECT_EQ(settingsJson(read), settingsJson(configured()));
}

} // namespace
