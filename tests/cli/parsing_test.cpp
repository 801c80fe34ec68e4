// Arguments, KEY=VALUE settings and profiles: what is accepted, and what is refused with which
// words.

#include "cli/commands.h"
#include "cli/json.h"
#include "cli/options.h"
#include "cli/run.h"
#include "engine/factory_settings.h"
#include "engine/settings_codec.h"
#include "platform/profile.h"
#include "protocol/printable.h"
#include "protocol/text.h"
#include "station/profile_input.h"
#include "station/settings_keys.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <variant>

namespace {

// One row of the argument table. The name becomes part of the generated test's name, so it may
// hold only letters, digits and underscores and must be unique within the table.
struct ArgCase {
    const char* name;
    // The arguments without the program name: the command itself, when there is one, comes first.
    std::vector<std::string> args;
    // A refused row gives a fragment of the message, not the whole text, so wording around it can
    // change without touching the table.
    const char* error; // nullptr: accepted
};

class Arguments : public testing::TestWithParam<ArgCase> {};

// The parse result carries either options or an error text. The row's error pointer decides which
// of the two is demanded.
TEST_P(Arguments, AreAcceptedOrRefusedWithAReason) {
    const ArgCase& c = GetParam();
    const ParsedCli parsed = parseCli(c.args);
    if (c.error == nullptr) {
        EXPECT_TRUE(parsed.options) << parsed.error;
    } else {
        // This must stop the test: if the arguments were accepted, there would be no message worth
        // searching.
        ASSERT_FALSE(parsed.options);
        EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
    }
}

// Some rows also pin which complaint wins when several would fit. CountRange and LeaseRange give
// neither a profile nor units, yet expect the range message, so a bad value is reported ahead of a
// missing option. CsvOnlyInAReport likewise expects the misplaced option to be named first.
// HelpForNoCommand shows that asking for help does not excuse an unknown command. Reordering the
// checks in the parser can therefore fail rows whose own rule is unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, Arguments,
    testing::Values(
        ArgCase{"Help", {"--help"}, nullptr}, ArgCase{"Version", {"--version"}, nullptr},
        ArgCase{"Nothing", {}, "no command"},
        ArgCase{"UnknownCommand", {"frobnicate", "COM1"}, "unknown command"},
        ArgCase{"ReadNeedsAPort", {"read"}, "too few"},
        ArgCase{"OptionsAnywhere", {"read", "--json", "COM7", "COM8", "--timeout=0.5"}, nullptr},
        ArgCase{"WriteNeedsAProfile", {"write", "COM7"}, "--profile"},
        ArgCase{"BaudOutsideTheList", {"read", "COM7", "--baud", "14400"}, "not one of"},
        ArgCase{"ParityWord", {"read", "COM7", "--parity", "mark"}, "none, odd or even"},
        ArgCase{"StopBits", {"read", "COM7", "--stop-bits", "3"}, "1 or 2"},
        ArgCase{"TimeoutNotANumber", {"read", "COM7", "--timeout", "soon"}, "seconds"},
        ArgCase{"FlagWithValue", {"read", "COM7", "--json=yes"}, "takes no value"},
        ArgCase{"MissingValue", {"read", "COM7", "--baud"}, "needs a value"},
        ArgCase{"UnknownOption", {"read", "COM7", "--fast"}, "unknown option"},
        ArgCase{"SetNeedsTwo", {"set", "COM7"}, "too few"},
        // Each command takes so many arguments; one more is named, not dropped.
        ArgCase{"PortsTakesNone", {"ports", "extra"}, "ports: unexpected argument 'extra'"},
        ArgCase{"SearchTakesOnePort", {"search", "COM11", "COM12"}, "argument 'COM12'"},
        ArgCase{"ConnectTakesTwo", {"connect", "P", "A", "x"}, "argument 'x'"},
        ArgCase{"TermTakesOne", {"term", "A", "B"}, "argument 'B'"},
        ArgCase{"PairTakesTwo", {"pair", "A", "B", "C"}, "argument 'C'"},
        ArgCase{"ReadTakesAnyNumber", {"read", "COM1", "COM2", "COM3", "COM4"}, nullptr},
        ArgCase{"ShortUnknownOption", {"read", "COM11", "-x"}, "unknown option '-x'"},
        ArgCase{"LoneDashIsAnArgument", {"send", "COM1", "-"}, nullptr},
        ArgCase{"DashesAfterDoubleDash", {"send", "COM1", "--", "-x", "--json"}, nullptr},
        ArgCase{"DoctorTakesNoPortOrMany", {"doctor"}, nullptr},
        ArgCase{"UdevRuleForOnePort", {"doctor", "--udev-rule", "COM21"}, nullptr},
        ArgCase{"UdevRuleNotForTwo", {"doctor", "--udev-rule", "COM1", "COM2"}, "one port"},
        ArgCase{"UdevRuleOnlyWithDoctor", {"read", "COM1", "--udev-rule"}, "--udev-rule: only"},
        ArgCase{"ShortVersion", {"-V"}, nullptr},
        ArgCase{"CommandHelpNeedsNoPort", {"read", "--help"}, nullptr},
        ArgCase{"HelpForACommand", {"help", "pair"}, nullptr},
        ArgCase{"HelpForNoCommand", {"frob", "--help"}, "unknown command 'frob'"},
        ArgCase{"HelpTakesOneCommand", {"help", "read", "write"}, "argument 'write'"},
        // produce does one thing at a time, with what that thing needs.
        ArgCase{"ProduceInFull",
                {"produce", "COM1", "COM2", "--profile", "b.vtl", "--units", "u.csv", "--name",
                 "VT-{n}", "--pin", "random", "--watch", "--lease", "60", "--station", "A",
                 "--journal-on-share"},
                nullptr},
        ArgCase{"ProduceNeedsAProfile", {"produce", "COM1", "--units", "u.csv"}, "--profile"},
        ArgCase{"ProduceNeedsUnits", {"produce", "COM1", "--profile", "b.vtl"}, "--units"},
        ArgCase{"ProduceNeedsAPort", {"produce", "--profile", "b", "--units", "u"}, "no port"},
        ArgCase{"CountNotWithUnits",
                {"produce", "COM1", "--profile", "b", "--units", "u", "--count", "3"},
                "--count: not with --units"},
        ArgCase{"CountRange", {"produce", "COM1", "--count", "0"}, "from 1 to 1000000"},
        ArgCase{"LeaseRange", {"produce", "COM1", "--lease", "5"}, "from 10 to 604800"},
        ArgCase{"PinOnlyRandom",
                {"produce", "COM1", "--profile", "b", "--units", "u", "--pin", "1234"},
                "--pin: '1234' is not 'random'"},
        ArgCase{"LoadTakesNoPort", {"produce", "--load", "u.csv", "COM1"}, "takes no port"},
        ArgCase{"LoadAlone", {"produce", "--load", "u.csv", "--watch"}, "--watch: not with --load"},
        ArgCase{"LoadNamesTheTable", {"produce", "--units", "a", "--load", "b"}, "--units already"},
        ArgCase{"ReportOfAServer",
                {"produce", "--report", "--journal", "postgresql://h/d", "--json"},
                nullptr},
        ArgCase{"ReportNeedsAJournal", {"produce", "--report"}, "--report needs --journal"},
        ArgCase{"ReportWritesNothingOnAShare",
                {"produce", "--report", "--journal", "j", "--journal-on-share"},
                "--journal-on-share: not with --report"},
        ArgCase{"ReportOneForm",
                {"produce", "--report", "--journal", "j", "--csv", "--json"},
                "--csv: not with --json"},
        ArgCase{"CsvOnlyInAReport", {"produce", "COM1", "--csv"}, "--csv: only with --report"},
        ArgCase{
            "ProduceOptionsOnlyThere", {"read", "COM1", "--watch"}, "--watch: only for produce"}),
    [](const auto& row) { return row.param.name; });

TEST(Arguments, AfterDoubleDashEverythingIsAnArgument) {
    // The same arguments appear in the table as merely accepted; here the result is inspected. The
    // command is not part of args, and the double dash is consumed, so four strings remain of the
    // six given.
    const auto parsed = parseCli({"send", "COM1", "--", "-x", "--json", "-"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->args, (std::vector<std::string>{"COM1", "-x", "--json", "-"}));
    // The word --json came after the double dash, so it must end up in args without also switching
    // JSON output on.
    EXPECT_FALSE(parsed.options->json);
}

// Options are typed in human terms but stored as the modem's codes. Two stop bits become 1, even
// parity becomes 2, and 1.5 seconds become 1500 milliseconds. The baud rate stays the plain number
// here, not an index.
TEST(Arguments, KeepValuesInTheModemsNumbering) {
    const auto parsed = parseCli({"find", "COM7", "--baud", "9600", "--stop-bits", "2", "--parity",
                                  "even", "--timeout", "1.5", "--fix"});
    ASSERT_TRUE(parsed.options);
    EXPECT_EQ(parsed.options->baud, 9600u);
    EXPECT_EQ(parsed.options->stopBits, 1);
    EXPECT_EQ(parsed.options->parity, 2);
    EXPECT_EQ(parsed.options->timeoutMs, 1500);
    EXPECT_TRUE(parsed.options->fix);
}

// One key with one value typed for it, both as the text a user would give.
struct ValueCase {
    const char* name;
    const char* key;
    const char* value;
    bool accepted;
};

class SettingValues : public testing::TestWithParam<ValueCase> {};

// setValue returns an error when it refuses and nothing when it accepts, hence the negation before
// comparing with accepted.
TEST_P(SettingValues, AreCheckedBeforeAnythingIsSent) {
    const ValueCase& c = GetParam();
    Target target;
    const auto key = keyOf(c.key);
    // A misspelt key in the table must end the test here, since the key is dereferenced on the
    // next line.
    ASSERT_TRUE(key);
    EXPECT_EQ(!setValue(target, *key, c.value).has_value(), c.accepted);
    // A refused value must leave no trace: if the key were marked as wanted anyway, a later write
    // could send a setting that failed its check.
    EXPECT_EQ(target.has(*key), c.accepted);
}

// The refused rows sit close to the limits. The long name has 32 characters and the long PIN 9.
// BondShort has 10 hex digits where the accepted address has 12 once its dashes are dropped, and
// BondNotHex has the right length but ends in G. Role takes a word, so its numeric code is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingValues,
    testing::Values(
        ValueCase{"Name", "name", "Kitchen", true},
        ValueCase{"NameWithComma", "name", "a,b", false},
        ValueCase{"NameTooLong", "name", "12345678901234567890123456789012", false},
        ValueCase{"EmptyPin", "pin", "", false}, ValueCase{"PinTooLong", "pin", "123456789", false},
        ValueCase{"BondWithDashes", "bond", "0012-34-56789a", true},
        ValueCase{"BondShort", "bond", "0012345678", false},
        ValueCase{"BondNotHex", "bond", "00123456789G", false},
        ValueCase{"Role", "role", "master", true}, ValueCase{"RoleNumber", "role", "0", false},
        ValueCase{"Baud", "baud", "9600", true}, ValueCase{"BaudOff", "baud", "9601", false},
        ValueCase{"Switch", "echo", "off", true}, ValueCase{"SwitchWord", "echo", "maybe", false}),
    [](const auto& row) { return row.param.name; });

// A wanted value that means the same as what was read must not count as a change, even when the
// two are spelt differently.
TEST(SettingValues, CompareAsTheModemMeansThem) {
    Target target;
    // No error returned means the value was taken, so success is asserted as false.
    ASSERT_FALSE(setValue(target, Key::Bond, "0012-34-56789a"));
    ASSERT_FALSE(setValue(target, Key::Sleep, "on"));
    ModemSettings read;
    // The target was given a lower-case a at the end; the address read back has a capital A. The
    // comparison must ignore that difference.
    read.bondAddress = L"0012-34-56789A";
    read.atG = 6; // what the listing shows for "ATG=60"
    // wantedFrom lays the target's keys over the settings just read. Sleep set to on must keep the
    // 6 that was read instead of replacing it with another value for on, or the equality below
    // would fail.
    const ModemSettings wanted = wantedFrom(read, target);
    EXPECT_EQ(wanted, read); // nothing to send
    ASSERT_FALSE(setValue(target, Key::ResultCodes, "on"));
    read.atQ = 1;
    // This switch runs the other way round: result codes on is stored as 0, so a modem read with 1
    // does need a change.
    EXPECT_EQ(wantedFrom(read, target).atQ, 0);
}

// Profiles ------------------------------------------------------------------------------------

struct ProfileCase {
    const char* name;
    // A std::string and not a char pointer, because some rows hold NUL bytes. Those rows use the s
    // suffix, which keeps the full length of the literal; without it the text would end at the
    // first NUL.
    std::string text;
    const char* error;          // nullptr: accepted
    // Compared as a vector, so order and repeats count: a key given twice alike must still be
    // listed once.
    std::vector<Key> keys = {}; // the keys wanted, when accepted
};

class Profiles : public testing::TestWithParam<ProfileCase> {};

TEST_P(Profiles, HoldOnlyTheirKeysAndNameWhatIsWrong) {
    const ProfileCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.str() + "/p.vtl";
    // Binary mode keeps the line endings and odd bytes exactly as the row has them. The stream is
    // a temporary, so it is closed and its content flushed at the end of this statement, before
    // the profile is read.
    std::ofstream(path, std::ios::binary) << c.text;
    const auto read = readProfile(path);
    if (c.error == nullptr) {
        // The text after the assertion is evaluated only when it fails. On success the variant
        // holds no ProfileError, and getting one would throw.
        ASSERT_TRUE(std::holds_alternative<Target>(read)) << std::get<ProfileError>(read).text;
        EXPECT_EQ(std::get<Target>(read).keys, c.keys);
        return;
    }
    ASSERT_TRUE(std::holds_alternative<ProfileError>(read));
    const std::string& text = std::get<ProfileError>(read).text;
    // The message must name the file as the caller gave it, in addition to the reason checked
    // next.
    EXPECT_NE(text.find(path), std::string::npos) << text;
    EXPECT_NE(text.find(c.error), std::string::npos) << text;
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Table, Profiles,
    testing::Values(
        ProfileCase{"NameAndRole",
                    "[INFORMATION]\r\nDEVICE NAME=Bench\r\n[MODEM SETTING]\r\nATR=0\r\n",
                    nullptr,
                    {Key::Name, Key::Role}},
        ProfileCase{"AddressIsNeverWritten",
                    "[INFORMATION]\nDEVICE ADDRESS=0012-34-56789A\nDEVICE PIN CODE=0000\n",
                    nullptr,
                    {Key::Pin}},
        ProfileCase{"NamesInAnyCaseCommentsAndBlanks",
                    "; bench\n\n[information]\n# the name\ndevice name = Bench\n",
                    nullptr,
                    {Key::Name}},
        ProfileCase{"SameKeyTwiceAlike",
                    "[MODEM SETTING]\nATR=0\n[modem setting]\natr=0\n",
                    nullptr,
                    {Key::Role}},
        ProfileCase{"BaudBySpeedCode", "[PORT]\nBAUD RATE CHR=49\n", nullptr, {Key::Baud}},
        ProfileCase{"BaudsAgree", "[PORT]\nBAUD RATE=3\nBAUD RATE CHR=49\n", nullptr, {Key::Baud}},
        ProfileCase{"BaudsDisagree", "[PORT]\nBAUD RATE=3\nBAUD RATE CHR=53\n",
                    "p.vtl:3: [PORT] BAUD RATE CHR=53"},
        ProfileCase{"BaudIndexOff", "[PORT]\nBAUD RATE=11\n", ":2: [PORT] BAUD RATE=11"},
        ProfileCase{"NameWithComma", "[INFORMATION]\nDEVICE NAME=a,b\n",
                    ":2: [INFORMATION] DEVICE NAME=a,b"},
        ProfileCase{"BondNotAnAddress", "[INFORMATION]\nDEVICE REMOTE BOND ADDRESS=nobody\n",
                    "DEVICE REMOTE BOND ADDRESS=nobody"},
        ProfileCase{"SwitchOutOfRange", "[MODEM SETTING]\nATE=2\n", "[MODEM SETTING] ATE=2"},
        ProfileCase{"SwitchNotANumber", "[MODEM SETTING]\nATQ=on\n", "ATQ=on"},
        ProfileCase{"ParityOutOfRange", "[PORT]\nPARITY=3\n", "PARITY=3"},
        // A profile that says nothing the reader understands is refused, not "verified".
        ProfileCase{"Empty", "", "p.vtl: names no setting"},
        ProfileCase{"CommentsOnly", "; nothing yet\r\n\r\n", "names no setting"},
        ProfileCase{"OnlyTheAddress", "[INFORMATION]\nDEVICE ADDRESS=0012-34-56789A\n",
                    "names no setting"},
        ProfileCase{"MisspeltSection", "[INFORMATON]\nDEVICE NAME=x\n",
                    "p.vtl:1: unknown section [INFORMATON]"},
        ProfileCase{"MisspeltKey", "[INFORMATION]\r\nDEVICE NAME=ok\r\nDEVICE NAM=x\r\n",
                    "p.vtl:3: [INFORMATION] unknown key 'DEVICE NAM'"},
        ProfileCase{"KeyOfAnotherSection", "[PORT]\nATR=0\n", ":2: [PORT] unknown key 'ATR'"},
        ProfileCase{"KeyBeforeAnySection", "ATR=0\n[MODEM SETTING]\n",
                    ":1: ATR=0: a key before any section"},
        ProfileCase{"LineWithoutEquals", "[MODEM SETTING]\nATR 0\n",
                    ":2: 'ATR 0' is neither a [SECTION] nor a KEY=value line"},
        ProfileCase{"UnclosedSection", "[MODEM SETTING\nATR=0\n",
                    ":1: '[MODEM SETTING' is neither"},
        ProfileCase{"KeyTwiceDiffering", "[INFORMATION]\nDEVICE NAME=A\ndevice name=B\n",
                    ":3: [INFORMATION] DEVICE NAME=B: the key is given twice (line 2: A)"},
        ProfileCase{"NulBytes", "[MODEM SETTING]\nATR=0\n\0\0\0\n"s, ":3: not a text file"},
        ProfileCase{"NotUtf8", "[INFORMATION]\nDEVICE NAME=Caf\xE9\n", ":2: not a text file"},
        ProfileCase{"Binary",
                    "\x7F"
                    "ELF\x02\x01\x01\0\0\0\n\xFF\xFE=\x01\n"s,
                    ":1: not a text file"}),
    [](const auto& row) { return row.param.name; });

// A file the window saved holds the modem's own address beside the settings: it is a profile of
// every setting all the same.
TEST(Profiles, AFileTheWindowSavedIsAProfileOfEverySetting) {
    TempDir dir;
    const std::string path = dir.str() + "/saved.vtl";
    ModemSettings settings;
    applyFactorySettings(settings);
    // The address is set so that the saved file contains it; the final comparison then shows that
    // it adds no key.
    settings.address = L"0012-6F-3A4B5C";
    profile::Document file = profile::Document::parse("");
    ASSERT_TRUE(vtl::write(file, settings));
    // The path is held as bytes for readProfile, while save takes the converted form; both must
    // name the same file.
    ASSERT_TRUE(file.save(fromBytes(path)));
    const auto read = readProfile(path);
    ASSERT_TRUE(std::holds_alternative<Target>(read)) << std::get<ProfileError>(read).text;
    auto keys = std::get<Target>(read).keys;
    // The file's order need not be that of allKeys, so both lists are sorted. Comparing them whole
    // still catches a missing key, an extra one or a duplicate.
    std::ranges::sort(keys);
    auto all = allKeys();
    std::ranges::sort(all);
    EXPECT_EQ(keys, all);
}

// The whole message is compared here, path and reason, unlike the fragments used in the table.
TEST(Profiles, OnlyARegularFileIsRead) {
    TempDir dir;
    std::vector<std::pair<std::string, std::string>> cases = {
        {dir.str(), "not a regular file"},
        {dir.str() + "/bench.vtl", "no such profile file"},
    };
#ifndef _WIN32
    // This device never reaches an end of file, so a reader that tried to load it before checking
    // the file type would not return. The path does not exist on Windows.
    cases.emplace_back("/dev/zero", "not a regular file");
#endif
    for (const auto& [path, error] : cases) {
        const auto read = readProfile(path);
        ASSERT_TRUE(std::holds_alternative<ProfileError>(read)) << path;
        EXPECT_EQ(std::get<ProfileError>(read).text, path + ": " + error);
    }
}

TEST(Profiles, AMissingFileIsAnError) {
    // Here the directory is missing too, not just the file inside it.
    const auto read = readProfile("/nonexistent/bench.vtl");
    ASSERT_TRUE(std::holds_alternative<ProfileError>(read));
    EXPECT_NE(std::get<ProfileError>(read).text.find("/nonexistent/bench.vtl"), std::string::npos);
}

// Help, messages and JSON text ------------------------------------------------------------------

struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// Runs the whole command line in this process, with string streams in place of the console, so
// exit code and both outputs can be checked together.
Outcome run(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    const int code = runCli(args, out, err);
    return {code, out.str(), err.str()};
}

TEST(Help, IsTheCommandsOwn) {
    // Going through the command table means a newly added command is held to the same help format
    // without a change here.
    for (const CommandInfo& c : commands()) {
        // No port or other argument is given, so help must be answered before the command's own
        // argument checks.
        const Outcome help = run({c.name, "--help"});
        EXPECT_EQ(help.code, 0) << c.name;
        EXPECT_TRUE(help.out.starts_with("Usage: vantorell-cli " + std::string(c.name)))
            << help.out;
        EXPECT_NE(help.out.find("Example:\n  vantorell-cli " + std::string(c.name)),
                  std::string::npos)
            << help.out;
        // The two ways of asking must give identical text.
        EXPECT_EQ(run({"help", c.name}).out, help.out);
    }
    EXPECT_EQ(run({"help"}).out, usageText());
    EXPECT_EQ(run({"-h"}).out, usageText());
    EXPECT_EQ(run({"-V"}).out, versionText());
}

// Whatever a user typed comes back with its control characters shown, not obeyed.
TEST(Messages, ShowControlCharactersOfNamesEscaped) {
    const std::pair<std::string, std::string> texts[] = {
        {"plain COM7", "plain COM7"},
        {"K\xC3\xBC"
         "che \xE2\x98\x83",
         "K\xC3\xBC"
         "che \xE2\x98\x83"},
        {"a\x1b[2Jb", "a\\x1b[2Jb"},
        {"one\ntwo\r", "one\\x0atwo\\x0d"},
        {"del\x7F", "del\\x7f"},
        {"csi\xC2\x9B", "csi\\u009b"},
        {"byte\xFF", "byte\\xff"},
    };
    for (const auto& [text, shown] : texts) {
        EXPECT_EQ(printable(text), shown);
    }
    // An escape sequence that would set a terminal's window title, followed by a newline that
    // would split the message in two.
    const std::string evil = "x\x1b]0;owned\x07\ny";
    // Three separate paths by which typed text reaches the error output; each has to escape it.
    const std::vector<std::string> commands[] = {
        {"write", "COM7", "--profile", evil + ".vtl"}, // a profile error
        {"read", "COM" + evil},                        // a port that cannot be opened
        {evil},                                        // a usage error
    };
    for (const auto& args : commands) {
        const Outcome r = run(args);
        EXPECT_NE(r.code, 0);
        ASSERT_TRUE(r.err.ends_with("\n")) << r.err;
        // The closing newline is the program's own and the one control character allowed, so it is
        // removed before the scan.
        const std::string line = r.err.substr(0, r.err.size() - 1);
        // Where char is signed, bytes of 0x80 and above are negative. Without the first condition,
        // ordinary UTF-8 text would be counted as control characters.
        EXPECT_TRUE(std::ranges::none_of(line, [](char c) { return c >= 0 && c < 0x20; }))
            << printable(r.err);
        // Absence of control characters alone would also hold if the name were dropped, so the
        // escaped form must actually appear.
        EXPECT_NE(line.find("x\\x1b]0;owned\\x07\\x0ay"), std::string::npos) << line;
    }
}

TEST(Json, StringsStayValidForAnyBytes) {
    EXPECT_EQ(jsonString("a\"\\\x01\xC3\xA9\xFF"), "\"a\\\"\\\\\\u0001\xC3\xA9\\u00ff\"");
}

} // namespace
