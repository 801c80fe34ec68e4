// A settings file crosses between the window and the page byte for byte: what the window saves,
// the page loads and saves again unchanged, and what the page saves the window reads as saved.

#include "engine/settings_codec.h"
#include "pages/settings/settings_file.h"
#include "web/core/web_api.h"
#include "web/core/web_port.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

std::string bytesOf(const std::string& answer) {
    std::string bytes;
    size_t at = answer.find('[') + 1;
    while (at < answer.size() && answer[at] != ']') {
        const size_t end = answer.find_first_of(",]", at);
        bytes += static_cast<char>(std::stoi(answer.substr(at, end - at)));
        at = answer[end] == ',' ? end + 1 : end;
    }
    return bytes;
}

ModemSettings configured() {
    ModemSettings s;
    vtl::readLenient(ini::Document::parse(""), s);
    s.name = L"Lab \u00E9 modem";
    s.address = L"0012-6F-3A4B5C";
    s.pinCode = L"0000";
    s.bondAddress = L"0012-6F-112233";
    s.baudIndex = 3;
    s.atL = '1';
    s.atK = 1;
    s.atM = 2;
    s.atC = 0;
    s.atE = 0;
    s.atG = 1;
    s.atR = 0;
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
    const std::string pageBytes = bytesOf(vt_save_vtl(settings.c_str()));
    EXPECT_EQ(pageBytes, windowBytes);

    const auto saved = dir.path() / "page.vtl";
    std::ofstream(saved, std::ios::binary) << pageBytes;
    ModemSettings read;
    readSettingsFile(saved.wstring(), read);
    EXPECT_EQ(settingsJson(read), settingsJson(configured()));
}

} // namespace
