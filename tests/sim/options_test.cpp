// Options of vantorell-sim and its ports folder rules.

#include "sim_bench.h"

#include "sim/options.h"
#include "sim/ports_folder.h"

#include "platform/device_map.h"
#include "platform/ports_folder.h"
#include "tests/support/runtime_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace simtest {
namespace {

struct BadArguments {
    const char* name;
    std::vector<std::string> args;
    // A piece of the message rather than the whole, so the wording around it can change without
    // breaking the row.
    const char* mentions;
};

class BadArgumentsTest : public ::testing::TestWithParam<BadArguments> {};

TEST_P(BadArgumentsTest, AreRefusedWithAReason) {
    const auto parsed = sim::parseOptions(GetParam().args);
    // A refusal leaves no options at all, so a caller cannot go on with half of them.
    EXPECT_FALSE(parsed.options);
    EXPECT_NE(parsed.error.find(GetParam().mentions), std::string::npos) << parsed.error;
}

// The rows cover rules for one value and rules between options. "COM3" and "com3" count as one
// port, so case does not matter, and a fault aimed at modem 3 is refused when there are fewer
// modems.
const BadArguments kBad[] = {
    {"UnknownOption", {"--colour"}, "unknown option '--colour'"},
    {"MissingValue", {"--baud"}, "--baud needs a value"},
    {"RateNotInList", {"--baud", "14400"}, "not one of"},
    {"TooManyModems", {"--modems", "9"}, "from 1 to 8"},
    {"NotANumber", {"--latency", "fast"}, "--latency"},
    {"BadPortName", {"--port", "LPT1"}, "COM1 ... COM99"},
    {"PortTwice", {"--port", "COM3", "--port", "com3"}, "given twice"},
    {"MorePortsThanModems", {"--modems", "1", "--port", "COM3", "--port", "COM4"}, "2 times"},
    {"BadSwitch", {"--echo", "maybe"}, "neither on nor off"},
    {"BadRole", {"--role", "boss"}, "not one of master, slave"},
    {"BadParity", {"--parity", "mark"}, "not one of none, odd, even"},
    {"NameWithComma", {"--name", "a,b"}, "not accepted"},
    {"UnknownFault", {"--fault", "smoke"}, "unknown fault"},
    {"FaultForMissingModem", {"--fault", "silent@3"}, "no modem 3"},
    {"ValueForAFlag", {"--verbose=1"}, "takes no value"},
};

INSTANTIATE_TEST_SUITE_P(Options, BadArgumentsTest, ::testing::ValuesIn(kBad), RowName());

TEST(Options, SetTheStartingMemoryOfEveryModem) {
    // Uses both ways of giving a value, "--baud=9600" and "--stop-bits 2", since each has to work.
    const auto parsed = sim::parseOptions({"--baud=9600", "--stop-bits", "2", "--parity", "even",
                                           "--echo", "off", "--quiet", "off", "--role", "master",
                                           "--name", "Bench 1", "--pin", "0000", "--escape", "on"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    // Starts from the defaults and changes just what the options name, so an option that also
    // touched another field would fail the comparison.
    sim::ModemState expected;
    expected.atL = '1';
    expected.atK = 1;
    expected.atM = 2;
    expected.atE = 0;
    // Quiet off means result codes on, which the modem stores as 0.
    expected.atQ = 0;
    expected.atR = 0;
    expected.name = "Bench 1";
    expected.pinCode = "0000";
    expected.atX = 1;
    EXPECT_EQ(parsed.options->state, expected);
}

TEST(Options, PortsDecideTheNumberOfModemsAndFaultsTheirTarget) {
    const auto parsed = sim::parseOptions(
        {"--port", "COM3", "--port", "COM10", "--fault", "garbage=4@2", "--fault", "drop-lines"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    const sim::Options& o = *parsed.options;
    // Without "--modems", two ports make two modems.
    EXPECT_EQ(o.modems, 2);
    EXPECT_EQ(o.ports, (std::vector<int>{3, 10}));
    // "@2" counts from 1 and so means index 1; the first modem stays without garbage.
    EXPECT_EQ(o.faults[0].garbageBytes, 0);
    EXPECT_EQ(o.faults[1].garbageBytes, 4);
    // A fault without "@" goes to both modems, and "drop-lines" without a value drops every third
    // line.
    EXPECT_EQ(o.faults[0].dropEveryNthLine, 3);
    EXPECT_EQ(o.faults[1].dropEveryNthLine, 3);
}

TEST(PortsFolder, RefusesAFolderOthersCanWrite) {
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
    // X's.
    char name[] = "/tmp/vt-ports-XXXXXX";
    const std::string base = mkdtemp(name);
    const std::string folder = base + "/a/ports";
    // Neither "a" nor "ports" exists yet; the call has to create both.
    EXPECT_EQ(sim::preparePortsFolder(folder), std::nullopt);
    // Set after creation, since the umask would take bits away from a mode given while creating.
    chmod(folder.c_str(), 0777);
    const auto error = sim::preparePortsFolder(folder);
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("written by other users"), std::string::npos);
    // The folder itself is made private again, so that the open parent is the one reason left for
    // the next refusal.
    chmod(folder.c_str(), 0700);
    chmod((base + "/a").c_str(), 0777);
    EXPECT_TRUE(sim::preparePortsFolder(folder));
    // Innermost first: rmdir takes only empty folders.
    rmdir(folder.c_str());
    rmdir((base + "/a").c_str());
    rmdir(base.c_str());
}

// The simulator registers names only in a folder whose names the lists will show: both go by
// one rule, here over the ways a folder can be spoiled.
struct SpoiledFolder {
    const char* name;
    // The permissions of the parent folder; `ports` below holds those of the folder itself.
    std::filesystem::perms base;
    std::filesystem::perms ports;
    bool portsIsALink;
    bool trusted;
};

// GoogleTest finds this by argument lookup and prints the row's name in failures, not a dump of
// its bytes.
void PrintTo(const SpoiledFolder& row, std::ostream* out) {
    *out << row.name;
}

class SpoiledPortsFolder : public testing::TestWithParam<SpoiledFolder> {};

TEST_P(SpoiledPortsFolder, IsRefusedByTheSimulatorExactlyWhenTheListsPassItOver) {
    namespace fs = std::filesystem;
    const SpoiledFolder& row = GetParam();
    ScopedRuntimeDir runtime;
    const fs::path ports = ports_folder::standardFolder();
    // Checked before anything is changed: the permissions and the rename below must hit the test's
    // own folder and no other.
    ASSERT_EQ(runtime.ports(), ports.string());
    fs::permissions(ports, row.ports);
    // The real folder is moved aside with its permissions and a link takes its name, so what the
    // link leads to is as private as in the accepted row.
    if (row.portsIsALink) {
        const fs::path elsewhere = ports.parent_path() / "elsewhere";
        fs::rename(ports, elsewhere);
        fs::create_directory_symlink(elsewhere, ports);
    }
    fs::permissions(ports.parent_path(), row.base);

    // Asked before preparePortsFolder, which can create folders and so might change what there is
    // to judge.
    const std::string passedOver = device_map::portsFolderDistrust();
    const auto refused = sim::preparePortsFolder(ports.string());
    // An empty text means the lists accept the folder, an empty optional that the simulator does.
    // Both are held against the same column, so the two cannot drift apart unnoticed.
    EXPECT_EQ(passedOver.empty(), row.trusted) << passedOver;
    EXPECT_EQ(!refused, row.trusted) << refused.value_or("");
}

// In octal these four are 0700, 0777, 0770 and 1777.
constexpr auto kPrivate = std::filesystem::perms::owner_all;
constexpr auto kOpen = std::filesystem::perms::all;
constexpr auto kGroup = kPrivate | std::filesystem::perms::group_all;
constexpr auto kSticky = kOpen | std::filesystem::perms::sticky_bit;

// The sticky bit helps on the parent alone. There it stops other users from renaming or removing
// the ports folder; on the ports folder itself they could still add names of their own.
INSTANTIATE_TEST_SUITE_P(
    Folders, SpoiledPortsFolder,
    testing::Values(SpoiledFolder{"Private", kPrivate, kPrivate, false, true},
                    SpoiledFolder{"OpenParent", kOpen, kPrivate, false, false},
                    SpoiledFolder{"StickyParent", kSticky, kPrivate, false, true},
                    SpoiledFolder{"GroupParent", kGroup, kPrivate, false, false},
                    SpoiledFolder{"OpenFolder", kPrivate, kOpen, false, false},
                    SpoiledFolder{"GroupFolder", kPrivate, kGroup, false, false},
                    SpoiledFolder{"StickyFolder", kPrivate, kSticky, false, false},
                    SpoiledFolder{"LinkedFolder", kPrivate, kPrivate, true, false}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace simtest

TEST(Options, IgnoreFaultNamesTheCommandLetter) {
    const auto parsed = sim::parseOptions({"--modems", "2", "--fault", "ignore-n@2"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    // The target "@2" leaves the first modem listening to all its commands.
    EXPECT_EQ(parsed.options->faults[0].ignoredCommands, "");
    // The letter is given in lower case but kept in upper case, as it stands in the command.
    EXPECT_EQ(parsed.options->faults[1].ignoredCommands, "N");
    // A fault that names no command letter is refused instead of being taken as one that ignores
    // nothing.
    EXPECT_FALSE(sim::parseOptions({"--fault", "ignore-"}).options);
}
