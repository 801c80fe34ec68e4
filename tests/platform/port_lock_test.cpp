// Lock files other serial programs honour, and what a refused open says about the device.

#include "platform/device_access.h"
#include "platform/port_lock.h"
#include "platform/serial_device.h"
#include "tests/support/lock_folder.h"
#include "tests/support/sleeper.h"
#include "tests/support/temp_dir.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as empty text, so a missing lock shows up as a failed
// comparison.
std::string slurp(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A pty to open, and a lock folder of the test's own in place of the machine's.
class PortLock : public testing::Test {
protected:
    // If the pty cannot be made, device_ stays empty. The slave can be opened only once it is
    // unlocked, and the master stays open for the whole test because the slave is of no use
    // without it.
    PortLock() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
            device_ = ptsname(master_);
        }
    }
    ~PortLock() override { ::close(master_); }

    fs::path lockFile() const { return locks_.path() / port_lock::fileName(device_); }
    void writeLock(const std::string& text) const { std::ofstream(lockFile()) << text; }
    // The process number right-aligned in ten columns and a newline: 1234 becomes six blanks, the
    // digits and the line end, 11 characters in all, which fits the buffer with its closing null.
    static std::string pidLine(long pid) {
        char text[16];
        std::snprintf(text, sizeof text, "%10ld\n", pid);
        return text;
    }

    ScopedLockFolder locks_;
    int master_ = -1;
    std::string device_;
};

TEST(PortLockName, IsTheDevicePathUnderDevWithoutSlashes) {
    EXPECT_EQ(port_lock::fileName("/dev/ttyS0"), "LCK..ttyS0");
    EXPECT_EQ(port_lock::fileName("/dev/pts/3"), "LCK..pts_3");
    // A path that leads nowhere cannot be resolved, so the name is made from the path as given.
    EXPECT_EQ(port_lock::fileName("/dev/serial/no-such-link"), "LCK..serial_no-such-link");

    TempDir dir; // a link is locked under the name of the device it leads to
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    // Both calls return 0 on success, so the combined value is 0 only if neither failed.
    ASSERT_EQ(grantpt(master) | unlockpt(master), 0);
    const std::string pts = ptsname(master);
    fs::create_symlink(pts, dir.path() / "COM7");
    // For a slave called /dev/pts/5 the part after the last slash is 5 and the expected name
    // LCK..pts_5; nothing of COM7 may remain.
    EXPECT_EQ(port_lock::fileName((dir.path() / "COM7").string()),
              "LCK..pts_" + pts.substr(pts.rfind('/') + 1));
    ::close(master);
}

TEST_F(PortLock, IsHeldWhileOpenAndKeepsOtherPortsOfThisProgramOut) {
    ASSERT_FALSE(device_.empty());
    SerialDevice port;
    ASSERT_EQ(port.open(device_), 0);
    EXPECT_EQ(slurp(lockFile()), pidLine(::getpid()));
    struct stat st {};
    ASSERT_EQ(::stat(lockFile().c_str(), &st), 0);
    // The mask drops the file type bits. Read permission for all lets programs of other users see
    // who holds the port.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(std::distance(fs::directory_iterator(locks_.path()), fs::directory_iterator()),
              1); // no temporary left behind

    SerialDevice second;
    // The lock file names this very process, yet the open is refused because the first port still
    // holds it. The loop in the next test has the same number in the file with no port open, and
    // there the lock counts as stale.
    EXPECT_EQ(second.open(device_), EBUSY);
    EXPECT_NE(describeOpenError(EBUSY, device_).find("locked by this program"), std::string::npos);
    EXPECT_TRUE(fs::exists(lockFile())); // the refused open leaves the holder's lock alone

    port.close();
    EXPECT_FALSE(fs::exists(lockFile()));
}

TEST_F(PortLock, ALiveLockRefusesAndNamesItsProgramAStaleOneIsReplaced) {
    // A second live process is needed, since a lock with our own number would be judged by whether
    // this program holds it.
    Sleeper other;
    ASSERT_GT(other.pid(), 0);
    writeLock(pidLine(other.pid()));
    SerialDevice port;
    EXPECT_EQ(port.open(device_), EBUSY);
    EXPECT_EQ(describeOpenError(EBUSY, device_), "locked by sleep (process " +
                                                     std::to_string(other.pid()) + "; lock file " +
                                                     lockFile().string() + ")");
    other.stop();

    ASSERT_EQ(port.open(device_), 0); // its process is gone: the lock is stale
    EXPECT_EQ(slurp(lockFile()), pidLine(::getpid()));
    port.close();

    // Three leftovers that must not block the port: text that is no number, an empty file, and our
    // own number in a lock that this program does not hold, as can happen when a process number is
    // used again.
    for (const std::string& stale :
         {std::string("garbage\n"), std::string(), pidLine(::getpid())}) { // ours, unheld
        writeLock(stale);
        EXPECT_EQ(port.open(device_), 0) << stale;
        EXPECT_EQ(slurp(lockFile()), pidLine(::getpid()));
        port.close();
    }
}

// Points the setting at a folder that does not exist. The open must succeed without a lock, and
// nothing may be written to the folder above instead.
TEST_F(PortLock, IsLeftOutWhereTheFolderIsMissing) {
    ::setenv("VANTORELL_LOCK_DIR", (locks_.path() / "missing").c_str(), 1);
    SerialDevice port;
    EXPECT_EQ(port.open(device_), 0);
    EXPECT_TRUE(fs::is_empty(locks_.path()));
}

// The statement runs in a child process. Exit code 3 says that the port opened and its lock file
// was there, 4 that either failed; only then does the check afterwards, in the parent, prove that
// leaving the program removed the file.
TEST_F(PortLock, IsRemovedWhenTheProgramExitsWithThePortOpen) {
    EXPECT_EXIT(
        {
            auto* leaked = new SerialDevice; // never closed: exit() runs no destructor for it
            std::exit(leaked->open(device_) == 0 && fs::exists(lockFile()) ? 3 : 4);
        },
        testing::ExitedWithCode(3), "");
    EXPECT_FALSE(fs::exists(lockFile()));
}

struct DeniedCase {
    const char* label;
    device_access::Facts facts;
    const char* reason;
};

// GoogleTest finds this by the argument's type and prints the label in place of raw bytes.
void PrintTo(const DeniedCase& row, std::ostream* out) {
    *out << row.label;
}

class DeniedReason : public testing::TestWithParam<DeniedCase> {};

// The reason is worked out from plain facts, so owners and modes can be tried that the test could
// not set up without being root.
TEST_P(DeniedReason, SaysWhoMayOpenTheDevice) {
    EXPECT_EQ(device_access::deniedReason(GetParam().facts), GetParam().reason);
}

// The mode decides whom the text names. With 0660 the group may read and write, so joining it
// helps, unless the group is root. With 0640 it may only read, which is not enough for a serial
// port, so the owner alone is named. With 0000 only root is left, and with 0666 everyone is
// allowed, so the cause must lie outside the mode. Flags left out of a row keep their defaults.
INSTANTIATE_TEST_SUITE_P(
    Devices, DeniedReason,
    testing::Values(
        DeniedCase{"OwnerOnly",
                   {"/dev/ttyS0", "root", "root", 0600, true},
                   "/dev/ttyS0 is root:root 0600: only root may open it"},
        DeniedCase{"RootGroupIsNoAdvice",
                   {"/dev/ttyS0", "root", "root", 0660, true},
                   "/dev/ttyS0 is root:root 0660: only root may open it"},
        DeniedCase{"GroupToJoin",
                   {"/dev/ttyUSB0", "root", "dialout", 0660},
                   "/dev/ttyUSB0 is root:dialout 0660: members of the group dialout may open it: "
                   "sudo usermod -aG dialout $USER, then log in again"},
        DeniedCase{"JoinedButNotLoggedInAgain",
                   {"/dev/ttyUSB0", "root", "dialout", 0660, false, true, false},
                   "/dev/ttyUSB0 is root:dialout 0660: you are in the group dialout, but this "
                   "login began before you joined it: log out and in again"},
        DeniedCase{"GroupMayOnlyRead",
                   {"/dev/ttyACM0", "ann", "plugdev", 0640},
                   "/dev/ttyACM0 is ann:plugdev 0640: only ann may open it"},
        DeniedCase{"NobodyButRoot",
                   {"/dev/ttyS1", "root", "dialout", 0000},
                   "/dev/ttyS1 is root:dialout 0000: only root may open it"},
        DeniedCase{"OpenToAllYetRefused",
                   {"/dev/ttyS2", "root", "root", 0666, true},
                   "/dev/ttyS2 is root:root 0666: the system refused all the same (a security "
                   "policy?)"}),
    [](const auto& row) { return std::string(row.param.label); });

TEST(OpenError, NamesTheDeviceFactsWhenPermissionIsDenied) {
    TempDir dir;
    const fs::path device = dir.path() / "ttyFake0";
    std::ofstream(device) << "";
    fs::permissions(device, fs::perms::owner_read | fs::perms::owner_write);
    const std::string text = describeOpenError(EACCES, device.string());
    // Searching backwards from position 0 can match only there, so this tests how the text begins.
    // The owner's name is left open, as it depends on who runs the test.
    EXPECT_EQ(text.rfind("permission denied: " + device.string() + " is ", 0), 0u) << text;
    EXPECT_NE(text.find(" 0600: only "), std::string::npos) << text;
    EXPECT_EQ(text.find("dialout"), std::string::npos) << text;
    // With no device path there are no facts to add, and only the general text remains.
    EXPECT_EQ(describeOpenError(EACCES), "permission denied");
    EXPECT_NE(describeOpenError(EBUSY).find("in use"), std::string::npos);
    EXPECT_NE(describeOpenError(ENOENT).find("no such device"), std::string::npos);
}

} // namespace
