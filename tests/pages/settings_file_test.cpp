/*
 * Round-trips modem settings through a real file on disk, checking the written bytes as strictly
 * as the values read back. Each test gets its own temporary folder and one path in it. A test
 * either saves a ModemSettings there with writeSettingsFile, or plants raw bytes with put(), then
 * looks at the result through readSettingsFile or contents(). configured() supplies values unlike
 * the defaults, so a field that was dropped on the way shows up as a difference.
 */
#include "pages/settings/settings_file.h"
#include "platform/profile_file.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

class SettingsFile : public ::testing::Test {
protected:
    // Members initialise in the order they are declared: file is built from dir, and path from
    // file, so these three lines cannot be reordered.
    TempDir dir;
    fs::path file = dir.path() / "modem.vtl";
    std::wstring path = file.wstring();

    // Binary mode keeps line ends exactly as given. The stream is a temporary, closed at the end
    // of the statement, so the bytes are on disk before the next call reads them.
    void put(const std::string& bytes) const { std::ofstream(file, std::ios::binary) << bytes; }
    // A file that cannot be opened reads as an empty string.
    std::string contents() const {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Values that differ from every default, in every field the file holds.
    static ModemSettings configured() {
        ModemSettings s;
        s.name = L"Lab \u00E9 modem";
        s.address = L"0012-6F-3A4B5C";
        s.pinCode = L"0000";
        s.bondAddress = L"0012-6F-112233";
        s.baudIndex = 3;
        // A character, not a number: the file stores its code, so '1' becomes BAUD RATE CHR=49.
        s.atL = '1';
        s.atK = 1;
        s.atM = 2;
        s.atC = 0;
        s.atE = 0;
        s.atG = 1;
        s.atH = 0;
        s.atO = 1;
        s.atQ = 0;
        s.atR = 1;
        s.atX = 1;
        return s;
    }

    // Fields the file does not hold, set so that a read that touches them shows.
    static ModemSettings withUnkeptFields() {
        ModemSettings s;
        s.portName = L"COM7";
        s.portNumber = 7;
        s.atS = 9;
        s.bondAddressPlain = L"00126F112233";
        return s;
    }
};

TEST_F(SettingsFile, NewFileHasTheKeysInOrder) {
    ModemSettings s = configured();
    // These three fields have no key. The exact comparison below fails if one of them reaches the
    // file.
    s.portName = L"COM7";
    s.atS = 4;
    s.bondAddressPlain = L"00126F112233";
    ASSERT_TRUE(writeSettingsFile(path, s));
    EXPECT_EQ(contents(),
              "[INFORMATION]\r\n"
              "DEVICE NAME=Lab \xC3\xA9 modem\r\n"
              "DEVICE ADDRESS=0012-6F-3A4B5C\r\n"
              "DEVICE PIN CODE=0000\r\n"
              "DEVICE REMOTE BOND ADDRESS=0012-6F-112233\r\n"
              "[PORT]\r\n"
              "BAUD RATE=3\r\n"
              "BAUD RATE CHR=49\r\n"
              "STOP BIT=1\r\n"
              "PARITY=2\r\n"
              "[MODEM SETTING]\r\n"
              "ATC=0\r\nATE=0\r\nATG=1\r\nATH=0\r\nATO=1\r\nATQ=0\r\nATR=1\r\nATX=1\r\n");
}

TEST_F(SettingsFile, RoundTripKeepsTheSixteenKeysAndTouchesNothingElse) {
    ASSERT_TRUE(writeSettingsFile(path, configured()));
    ModemSettings loaded = withUnkeptFields();
    readSettingsFile(path, loaded);

    ModemSettings expected = configured();
    expected.portName = L"COM7";
    expected.portNumber = 7;
    expected.atS = 9;
    expected.bondAddressPlain = L"00126F112233";
    EXPECT_EQ(loaded, expected);
}

// A file dialog hands over any name the system allows; on Windows it goes to the system as
// UTF-16, never through the ANSI code page.
TEST_F(SettingsFile, AFolderAndFileNamedInAnyLanguageAreWrittenAndRead) {
    // Cuts the nine characters of "modem.vtl" off the path and keeps the separator before them, so
    // the new folder lands inside the temporary one.
    const std::wstring folder = path.substr(0, path.size() - std::wstring(L"modem.vtl").size()) +
                                L"nastaven\u00ED \u0159 \u8A2D\u5B9A";
    ASSERT_TRUE(fs::create_directory(profile::nativePath(folder)));
    const std::wstring named = folder + L"/m\u00F3dem \u0394.vtl";
    ASSERT_TRUE(writeSettingsFile(named, configured()));
    // Looks for the file itself: a write and a read that garbled the name in the same way would
    // still agree with each other.
    EXPECT_TRUE(fs::is_regular_file(profile::nativePath(named)));
    ModemSettings loaded;
    readSettingsFile(named, loaded);
    EXPECT_EQ(loaded.name, L"Lab \u00E9 modem");
    EXPECT_EQ(loaded.atR, 1);
}

TEST_F(SettingsFile, MissingFileGivesTheKeyDefaults) {
    // Starts from non-default values, so a reader that merely skipped missing keys would leave
    // them standing and fail.
    ModemSettings loaded = configured();
    readSettingsFile(path, loaded);
    EXPECT_EQ(loaded.name, L"VANTORELL");
    EXPECT_EQ(loaded.address, L"0000-00-000000");
    EXPECT_EQ(loaded.pinCode, L"5827");
    EXPECT_EQ(loaded.bondAddress, L"000000000000"); // no dashes, unlike the factory value
    EXPECT_EQ(loaded.baudIndex, 7);
    EXPECT_EQ(loaded.atL, '5');
    EXPECT_EQ(loaded.atK, 0);
    EXPECT_EQ(loaded.atM, 0);
    EXPECT_EQ(loaded.atC, 1);
    EXPECT_EQ(loaded.atE, 1);
    EXPECT_EQ(loaded.atG, 0);
    EXPECT_EQ(loaded.atH, 1);
    EXPECT_EQ(loaded.atO, 0);
    EXPECT_EQ(loaded.atQ, 1);
    EXPECT_EQ(loaded.atR, 0); // master, unlike the factory value
    EXPECT_EQ(loaded.atX, 0);
}

TEST_F(SettingsFile, HandWrittenFileLoadsAsWritten) {
    // Baud index and baud code disagree: both load as written, the save later sends the code.
    put("[information]\ndevice name=" + std::string(60, 'N') +
        "\n[port]\nbaud rate=3\nbaud rate chr=53\n"
        "[modem setting]\natr=1\natg=300\natc=-1\nate=abc\n");
    ModemSettings loaded;
    readSettingsFile(path, loaded);
    // The name is cut to 49 of its 60 characters.
    EXPECT_EQ(loaded.name, std::wstring(49, L'N'));
    EXPECT_EQ(loaded.baudIndex, 3);
    // Code 53 is '5', whereas configured() pairs index 3 with '1'; neither value is corrected to
    // suit the other.
    EXPECT_EQ(loaded.atL, '5');
    EXPECT_EQ(loaded.atR, 1);
    // Only the low byte is kept: 300 becomes 44, and the -1 below becomes 255.
    EXPECT_EQ(loaded.atG, 300 & 0xFF);
    EXPECT_EQ(loaded.atC, 0xFF);
    EXPECT_EQ(loaded.atE, 0);           // present but not a number
    EXPECT_EQ(loaded.pinCode, L"5827"); // missing keys still take their defaults
    EXPECT_EQ(loaded.atQ, 1);
}

TEST_F(SettingsFile, SavingOverAnOldFileReplacesItsValues) {
    put("; modem in the lab\r\n[PORT]\r\nBAUD RATE=0\r\nNOTE=kept\r\n[MODEM SETTING]\r\nATR=0\r\n");
    ASSERT_TRUE(writeSettingsFile(path, configured()));
    const std::string text = contents();
    // rfind with position 0 can match only at the start, so this is a prefix test: the comment
    // line stays on top and BAUD RATE changes in place.
    EXPECT_EQ(text.rfind("; modem in the lab\r\n[PORT]\r\nBAUD RATE=3\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("NOTE=kept\r\n"), std::string::npos);
    EXPECT_EQ(text.find("BAUD RATE=0"), std::string::npos);
    EXPECT_EQ(text.find("ATR=0"), std::string::npos);

    ModemSettings loaded;
    readSettingsFile(path, loaded);
    EXPECT_EQ(loaded, configured());
}

TEST_F(SettingsFile, NameWithALineBreakWritesNothing) {
    ASSERT_TRUE(writeSettingsFile(path, configured()));
    const std::string before = contents();
    ModemSettings evil = configured();
    evil.name = L"X\r\n[MODEM SETTING]\r\nATR=0";
    // Differs from the 0 already saved, so a write that stored other keys before refusing the name
    // would change the bytes.
    evil.atQ = 1;
    EXPECT_FALSE(writeSettingsFile(path, evil));
    EXPECT_EQ(contents(), before);
}

} // namespace
