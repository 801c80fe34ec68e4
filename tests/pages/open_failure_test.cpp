// The second line of a failed Port Open: why, in the system's facts, and what to do.

#include "pages/common/open_failure.h"
#include "serial/open_error.h"
#include "tests/support/lock_folder.h"
#include "tests/support/runtime_dir.h"
#include "tests/support/sleeper.h"
#include "tests/support/temp_dir.h"

#include <fcntl.h>
#include <grp.h>
#include <unistd.h>

#include <fstream>
#include <gtest/gtest.h>

namespace {

// Checks the explanation that openFailureReason() builds for each kind of port error, using real
// system state instead of mocks. A plain file in a temporary folder stands in for the device; the
// tests change its owner and mode, hold it open from this process or a child, or name it in a lock
// file. reason() passes that file as the error's device, so its path turns up in the expected
// sentences. The cases about a missing name call openFailureReason() directly, because there the
// error carries no device.
class OpenFailureReason : public testing::Test {
protected:
    OpenFailureReason() { std::ofstream(device_) << ""; }
    QString reason(PortErrorKind kind, std::string text = "why") const {
        return openFailureReason("COM7", {kind, device_, std::move(text)});
    }

    TempDir dir_;
    // Built from dir_, so it must stay declared after it; the constructor body then creates the
    // file at this path.
    std::string device_ = (dir_.path() / "ttyFake0").string();
};

// A device only its owner may use gets no advice to join a group that would not help.
TEST_F(OpenFailureReason, NamesTheDevicesOwnerGroupAndModeWhenPermissionIsDenied) {
    // Giving a file to root takes root's rights, so the test stops here when run as an ordinary
    // user.
    ASSERT_EQ(::chown(device_.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(device_.c_str(), 0600), 0);
    EXPECT_EQ(reason(PortErrorKind::AccessDenied),
              QString("Permission denied: %1 is root:root 0600: only root may open it.")
                  .arg(QString::fromStdString(device_)));

    const group* dialout = ::getgrnam("dialout");
    // The root:root half has already been checked by now; the skip drops only the group advice,
    // which needs a real dialout entry.
    if (dialout == nullptr) {
        GTEST_SKIP() << "no dialout group here";
    }
    ASSERT_EQ(::chown(device_.c_str(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(::chmod(device_.c_str(), 0660), 0);
    EXPECT_TRUE(reason(PortErrorKind::AccessDenied)
                    .endsWith("0660: members of the group dialout may open it: sudo usermod -aG "
                              "dialout $USER, then log in again."));
}

TEST_F(OpenFailureReason, NamesTheProcessThatHoldsTheDevice) {
    const int ours = ::open(device_.c_str(), O_RDONLY);
    ASSERT_GE(ours, 0);
    EXPECT_TRUE(reason(PortErrorKind::Busy)
                    .startsWith(QString::fromStdString(device_) + " is in use by this program."));
    ::close(ours);

    // Another program: a child with the device as its input.
    const int input = ::open(device_.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(input, 0);
    // The parent's own descriptor is closed right after the child starts. Left open, it would make
    // this program a holder too, and the sentence might not name the child.
    Sleeper other(input);
    ::close(input);
    ASSERT_GT(other.pid(), 0);
    const QString busy = reason(PortErrorKind::Busy);
    // Stopped only after the text was taken, since the sentence describes a process that is still
    // running.
    other.stop();
    EXPECT_TRUE(busy.startsWith(QString("%1 is in use by sleep (process %2).")
                                    .arg(QString::fromStdString(device_))
                                    .arg(other.pid())))
        << busy.toStdString();
}

TEST_F(OpenFailureReason, NamesTheProgramWhoseLockFileHoldsTheDevice) {
    const ScopedLockFolder locks;
    Sleeper other;
    const std::string lockFile = (locks.path() / "LCK..ttyFake0").string();
    // The pid is padded with blanks, as in the classic UUCP lock format. The temporary stream
    // closes at the end of this statement, so the file is complete before the reason is asked for.
    std::ofstream(lockFile) << "      " << other.pid() << "\n";
    EXPECT_EQ(reason(PortErrorKind::Busy).toStdString(), device_ + " is locked by sleep (process " +
                                                             std::to_string(other.pid()) +
                                                             "; lock file " + lockFile + ").");
}

TEST_F(OpenFailureReason, SaysWhyTheNamesOfAnUntrustedPortsFolderAreMissing) {
    ScopedRuntimeDir runtime;
    const std::string missing = "No device has the name COM7 now";
    EXPECT_EQ(openFailureReason("COM7", {PortErrorKind::NoSuchPort, {}, "x"}),
              QString::fromStdString(missing + "."));
    // Mode 0777 lets others write to the folder. The same missing name now gets a second clause
    // with the cause and the cure.
    std::filesystem::permissions(runtime.ports(), std::filesystem::perms::all);
    EXPECT_EQ(openFailureReason("COM7", {PortErrorKind::NoSuchPort, {}, "x"}),
              QString::fromStdString(missing +
                                     "; the ports folder is not used: " + runtime.ports() +
                                     " is writable by others: chmod 700 " + runtime.ports() + "."));
}

TEST_F(OpenFailureReason, SaysWhenTheDeviceIsGoneOrNotSerial) {
    const QString device = QString::fromStdString(device_);
    EXPECT_EQ(reason(PortErrorKind::NoSuchDevice), device + " is gone (unplugged?).");
    EXPECT_EQ(openFailureReason("COM7", {PortErrorKind::NoSuchPort, {}, "x"}),
              "No device has the name COM7 now.");
    EXPECT_EQ(reason(PortErrorKind::CannotConfigure, kNotSerial),
              device + " is not a serial device.");
    // With this kind the system's own text comes through unchanged, without the device path in
    // front.
    EXPECT_EQ(reason(PortErrorKind::CannotOpen, "Input/output error"), "Input/output error");
    EXPECT_TRUE(openFailureReason("COM7", {}).isEmpty());
}

} // namespace
