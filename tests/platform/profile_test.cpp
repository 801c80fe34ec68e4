/*
 * Checks reading and writing of INI-style settings against real files in a temporary folder. Tests
 * put raw bytes in place, call the profile functions by path, section and key, and compare either
 * the value returned or the exact bytes left behind. Reading is lenient about line ends, case,
 * blanks and encoding; writing has to keep what it does not change, refuse text that would alter
 * the structure, and leave the old file whole when it fails.
 */
#include "platform/profile.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The members are initialised in the order they are declared, and each path is built from the one
// before, so the folder must stay first.
class ProfileFile : public ::testing::Test {
protected:
    TempDir dir;
    fs::path file = dir.path() / "settings.vtl";
    std::wstring path = file.wstring();

    // Binary mode here and in contents() keeps line ends, byte-order marks and stray bytes exactly
    // as the test spells them.
    void put(const std::string& bytes) const { std::ofstream(file, std::ios::binary) << bytes; }
    std::string contents() const {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Counts the folder's entries; a result of 1 after a write means that no temporary file stayed
    // beside the settings.
    size_t filesInFolder() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(dir.path()), {}));
    }
};

// --- reading ---------------------------------------------------------------------------------

struct ReadCase {
    const char* name;
    std::string file;
    std::wstring section;
    std::wstring key;
    // No value means that the key must not be found, which is different from a key found with
    // empty text.
    std::optional<std::wstring> expected;
};

class ProfileRead : public ProfileFile, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ProfileRead, FindsTheValue) {
    put(GetParam().file);
    // No row has a question mark as its value, so getting one back can only mean that the default
    // was used.
    const std::wstring got = profile::readString(path, GetParam().section, GetParam().key, L"?");
    EXPECT_EQ(got, GetParam().expected.value_or(L"?"));
}

// Quotes come off only as a matching pair: " v " in double quotes keeps its blanks, while a value
// opening with a double and closing with a single quote stays whole. The byte E9 is not valid
// UTF-8 by itself and is read as Latin-1, giving the same letter as the pair C3 A9. The first of
// two equal keys wins, and a section opened again further down still counts, so the search may not
// stop at the next header.
INSTANTIATE_TEST_SUITE_P(
    Files, ProfileRead,
    ::testing::Values(ReadCase{"Lf", "[A]\nk=v\n", L"A", L"k", L"v"},
                      ReadCase{"Crlf", "[A]\r\nk=v\r\n", L"A", L"k", L"v"},
                      ReadCase{"ByteOrderMark", "\xEF\xBB\xBF[A]\r\nk=v\r\n", L"A", L"k", L"v"},
                      ReadCase{"NoFinalLineEnd", "[A]\nk=v", L"A", L"k", L"v"},
                      ReadCase{"CaseOfSectionAndKey", "[port]\nbaud rate=3\n", L"PORT",
                               L"BAUD RATE", L"3"},
                      ReadCase{"BlanksAround", "[ A ]\n\t k  =  v w \t\n", L"A", L"k", L"v w"},
                      ReadCase{"QuotedKeepsBlanks", "[A]\nk=\" v \"\n", L"A", L"k", L" v "},
                      ReadCase{"SingleQuoted", "[A]\nk='v'\n", L"A", L"k", L"v"},
                      ReadCase{"UnmatchedQuoteKept", "[A]\nk=\"v'\n", L"A", L"k", L"\"v'"},
                      ReadCase{"EmptyValue", "[A]\nk=\n", L"A", L"k", L""},
                      ReadCase{"EqualsInValue", "[A]\nk=a=b\n", L"A", L"k", L"a=b"},
                      ReadCase{"Utf8", "[A]\nk=Caf\xC3\xA9\n", L"A", L"k", L"Caf\u00E9"},
                      ReadCase{"Latin1Byte", "[A]\nk=Caf\xE9\n", L"A", L"k", L"Caf\u00E9"},
                      ReadCase{"SemicolonComment", "[A]\n;k=v\n", L"A", L"k", std::nullopt},
                      ReadCase{"HashComment", "[A]\n# k=v\n", L"A", L"k", std::nullopt},
                      ReadCase{"OtherSection", "[A]\nx=1\n[B]\nk=v\n", L"A", L"k", std::nullopt},
                      ReadCase{"BeforeAnySection", "k=v\n[A]\n", L"A", L"k", std::nullopt},
                      ReadCase{"FirstOfTwo", "[A]\nk=1\nk=2\n", L"A", L"k", L"1"},
                      ReadCase{"SectionOpenedAgain", "[A]\n[B]\n[a]\nk=v\n", L"A", L"k", L"v"},
                      ReadCase{"LineWithoutEquals", "[A]\nk\n", L"A", L"k", std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ProfileFile, MissingFileGivesTheDefaults) {
    EXPECT_EQ(profile::readString(path, L"A", L"k", L"dflt"), L"dflt");
    EXPECT_EQ(profile::readInt(path, L"A", L"k", 42), 42);
    // Reading must not create the file.
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(ProfileFile, NumbersAreTheLeadingDecimal) {
    // The last entry is 2 to the power of 32, plus 1, and wraps to 1 in 32 bits. A key that is
    // there without digits gives 0; the default 9 is only for a key that is missing.
    put("[A]\nplain=12\nblank= 300\nneg=-1\nplus=+5\ntext=abc\ntail=7x\nempty=\nbig=4294967297\n");
    const std::pair<const wchar_t*, int> cases[] = {
        {L"plain", 12}, {L"blank", 300}, {L"neg", -1}, {L"plus", 5},    {L"text", 0},
        {L"tail", 7},   {L"empty", 0},   {L"big", 1},  {L"missing", 9},
    };
    for (const auto& [key, expected] : cases) {
        EXPECT_EQ(profile::readInt(path, L"A", key, 9), expected) << key;
    }
}

// What a reader that accounts for every line sees: each line's kind and number, as the file
// counts them (a byte-order mark and CRLF ends change nothing), and which lines are not text.
TEST(ProfileLines, KeepTheirNumbersAndKinds) {
    using namespace std::string_literals;
    // The s suffix makes a std::string of the full length; as a plain literal the text would end
    // at the null byte inside the "nul" entry.
    const auto lines = profile::Document::parse("\xEF\xBB\xBF; note\r\n\r\n[A]\r\nk = \"v\"\r\n"
                                                "junk\r\nbad=\xFF\r\nnul=a\0b\r\n[B"s)
                           .lines();
    using K = profile::Line;
    // The last column tells whether the line is proper text. The lone FF byte is still read, as
    // Latin-1, but marked false; so is the line with a null byte, whose value keeps all three
    // characters.
    const std::tuple<K::Kind, std::wstring, std::wstring, bool> expected[] = {
        {K::Comment, L"", L"", true},
        {K::Blank, L"", L"", true},
        {K::Section, L"A", L"", true},
        {K::Entry, L"k", L"v", true},
        {K::Other, L"", L"", true},
        {K::Entry, L"bad", L"\u00FF", false},
        {K::Entry, L"nul", std::wstring(L"a\0b", 3), false},
        {K::Section, L"B", L"", true},
    };
    // Stops the test on a wrong count, because the loop uses the same index for both lists.
    ASSERT_EQ(lines.size(), std::size(expected));
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto& [kind, name, value, utf8] = expected[i];
        // Line numbers start at 1, the index at 0.
        EXPECT_EQ(lines[i].number, i + 1);
        EXPECT_EQ(lines[i].kind, kind) << i;
        EXPECT_EQ(lines[i].name, name) << i;
        EXPECT_EQ(lines[i].value, value) << i;
        EXPECT_EQ(lines[i].utf8, utf8) << i;
    }
    EXPECT_EQ(lines[4].text, L"junk");
    EXPECT_EQ(lines[7].text, L"[B"); // an unclosed section stays visible as such
}

// --- writing ---------------------------------------------------------------------------------

TEST_F(ProfileFile, NewFileGetsSectionKeyAndCrlf) {
    // The third call returns to the first section, so its key must go in before the [PORT] header
    // and not at the end of the file.
    ASSERT_TRUE(profile::writeString(path, L"INFORMATION", L"DEVICE NAME", L"Caf\u00E9"));
    ASSERT_TRUE(profile::writeString(path, L"PORT", L"BAUD RATE", L"7"));
    ASSERT_TRUE(profile::writeString(path, L"INFORMATION", L"DEVICE PIN CODE", L"1234"));
    EXPECT_EQ(contents(), "[INFORMATION]\r\nDEVICE NAME=Caf\xC3\xA9\r\nDEVICE PIN CODE=1234\r\n"
                          "[PORT]\r\nBAUD RATE=7\r\n");
}

TEST_F(ProfileFile, ReplacesInPlaceAndKeepsEverythingElse) {
    put("\xEF\xBB\xBF; written by hand\n[Port]\nBaud Rate=3\n; speed above\nparity=0\n\n"
        "[Other]\nname=Caf\xE9\n");
    // The key takes the caller's spelling, "Baud Rate=3" becoming "BAUD RATE=7", while the header
    // stays [Port]. The new key of the next call goes after the last entry of the section, before
    // the blank line that parts it from [Other].
    ASSERT_TRUE(profile::writeString(path, L"PORT", L"BAUD RATE", L"7"));
    ASSERT_TRUE(profile::writeString(path, L"port", L"STOP BIT", L"1"));
    ASSERT_TRUE(profile::writeString(path, L"NEW", L"K", L"v"));
    // Comments, the blank line and the Latin-1 byte survive; only line ends change.
    EXPECT_EQ(contents(), "\xEF\xBB\xBF; written by hand\r\n[Port]\r\nBAUD RATE=7\r\n"
                          "; speed above\r\nparity=0\r\nSTOP BIT=1\r\n\r\n"
                          "[Other]\r\nname=Caf\xE9\r\n[NEW]\r\nK=v\r\n");
}

TEST_F(ProfileFile, AwkwardValuesReadBackAsWritten) {
    // Written bare, several of these would come back changed: outer blanks are trimmed on reading
    // and a matching pair of quotes is taken off. Each round also replaces the value of the round
    // before.
    const std::wstring values[] = {L" leading", L"trailing\t", L"\"quoted\"", L"'single'",   L"",
                                   L"a=b;c#d",  L"[x]",        L"\"",         L"\u2603 snow"};
    for (const std::wstring& value : values) {
        ASSERT_TRUE(profile::writeString(path, L"A", L"k", value));
        EXPECT_EQ(profile::readString(path, L"A", L"k", L"?"), value);
    }
}

TEST_F(ProfileFile, RefusesWhatWouldChangeTheStructure) {
    put("[INFORMATION]\r\nDEVICE NAME=old\r\n");
    const std::string before = contents();
    // Each attempt would read back as something else. A line end in any part starts a new line, an
    // equals sign ends the key early, a leading bracket or semicolon turns the entry into a header
    // or comment, a leading blank is trimmed away, and a closing bracket cuts the section name
    // short.
    const std::tuple<std::wstring, std::wstring, std::wstring> attempts[] = {
        {L"INFORMATION", L"DEVICE NAME", L"x\r\n[PORT]\r\nBAUD RATE=0"},
        {L"INFORMATION", L"DEVICE NAME", L"x\nEXTRA=1"},
        {L"INFORMATION", L"DEVICE NAME", L"x\rEXTRA=1"},
        {L"INFORMATION", L"EXTRA=1\nDEVICE NAME", L"x"},
        {L"INFORMATION", L"A=B", L"x"},
        {L"INFORMATION", L"[PORT", L"x"},
        {L"INFORMATION", L";K", L"x"},
        {L"INFORMATION", L"", L"x"},
        {L"INFORMATION", L" K", L"x"},
        {L"PORT]\n[INFORMATION", L"K", L"x"},
        {L"A]B", L"K", L"x"},
        {L"", L"K", L"x"},
    };
    for (const auto& [section, key, value] : attempts) {
        EXPECT_FALSE(profile::writeString(path, section, key, value)) << key << L"=" << value;
    }
    EXPECT_EQ(contents(), before);
}

TEST_F(ProfileFile, ReplacementKeepsPermissionsAndLeavesNoTemporary) {
    put("[A]\nk=1\n");
    // Not the mode a new file would usually get, so it survives only if the write carries it over
    // to the replacement.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(profile::writeString(path, L"A", L"k", L"2"));
    EXPECT_EQ(fs::status(file).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(filesInFolder(), 1u);
}

TEST_F(ProfileFile, WritesThroughALink) {
    put("[A]\nk=1\n");
    const fs::path link = file.parent_path() / "link.vtl";
    // The link holds just the file's name, relative to its own folder. Replacing the link itself
    // would leave a regular file there and the old value in the target.
    fs::create_symlink(file.filename(), link);
    ASSERT_TRUE(profile::writeString(link.wstring(), L"A", L"k", L"2"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contents(), "[A]\r\nk=2\r\n");
}

// A file-size limit makes the temporary's write fail part of the way, as a full disk would,
// and works even for root, whom a read-only folder does not stop.
TEST_F(ProfileFile, FailedWriteLeavesTheOldFile) {
    put("[A]\nk=old\n");
    const std::string before = contents();
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered; a process without privileges could not raise the hard one
    // again. The 4000 characters written below go well past 512 bytes.
    small.rlim_cur = 512;
    // By default this signal ends the process. Ignored, it lets the write fail with an error that
    // the code can handle.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = profile::writeString(path, L"A", L"k", std::wstring(4000, L'x'));
    // Limit and handler are put back before any check, so a failure report and later tests are not
    // bound by them.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(filesInFolder(), 1u);
}

TEST_F(ProfileFile, UnreadableFileIsNeverReplaced) {
    // A folder in the file's place exists but cannot be read as a file. Writing must not treat
    // that like a missing file and start a new one.
    fs::create_directory(file);
    EXPECT_EQ(profile::readString(path, L"A", L"k", L"dflt"), L"dflt");
    EXPECT_FALSE(profile::writeString(path, L"A", L"k", L"v"));
    EXPECT_TRUE(fs::is_directory(file));
}

TEST_F(ProfileFile, PathsWithoutAFileAreFailures) {
    // The parent folder is missing too, and a write may not create it. The other two paths, an
    // empty one and one ending in a slash, name no file at all.
    const fs::path nowhere = file.parent_path() / "no" / "such.vtl";
    EXPECT_FALSE(profile::writeString(nowhere.wstring(), L"A", L"k", L"v"));
    EXPECT_FALSE(fs::exists(nowhere.parent_path()));
    EXPECT_FALSE(profile::writeString(L"", L"A", L"k", L"v"));
    EXPECT_FALSE(profile::writeString(file.parent_path().wstring() + L"/", L"A", L"k", L"v"));
    EXPECT_EQ(filesInFolder(), 0u);
}

} // namespace
