// Which file systems are another machine's: by type name, by the mount table, by a Windows path.

#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(FileSystem, NetworkTypesAreTold) {
    for (const char* type : {"nfs", "nfs4", "cifs", "smb3", "ceph", "9p", "fuse.sshfs",
                             "fuse.rclone", "unc", "remote"}) {
        EXPECT_TRUE(file_system::isNetwork(type)) << type;
    }
    for (const char* type : {"", "ext4", "xfs", "btrfs", "tmpfs", "overlay", "fuse.portal", "fuse",
                             "fixed", "removable", "nfsd"}) {
        EXPECT_FALSE(file_system::isNetwork(type)) << type;
    }
}

constexpr const char* kMountInfo =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "30 22 0:40 / /mnt/share rw,relatime shared:9 - cifs //nas/line rw,vers=3.0\n"
    "31 30 8:2 / /mnt/share/local rw shared:10 - ext4 /dev/sdb1 rw\n"
    "32 22 0:41 / /mnt/my\\040runs rw master:3 optional:4 - nfs4 nas:/runs rw\n"
    "33 22 0:42 / /srv/data rw - nfs4 nas:/data rw\n"
    "34 22 8:3 / /srv/data rw - xfs /dev/sdc1 rw\n"
    "a line that is no mount\n";

TEST(FileSystem, TheMountHoldingAPathGivesItsType) {
    const struct {
        const char* path;
        const char* type;
    } rows[] = {
        {"/home/line/units.journal", "ext4"},
        {"/mnt/share", "cifs"},
        {"/mnt/share/run7/units.journal", "cifs"},
        {"/mnt/share/local/units.journal", "ext4"}, // a local disk mounted inside the share
        {"/mnt/shared/units.journal", "ext4"},      // a name that only begins like the mount
        {"/mnt/my runs/units.journal", "nfs4"},     // a blank in the mount point
        {"/srv/data/units.journal", "xfs"},         // mounted over: the last mount is seen
    };
    for (const auto& row : rows) {
        EXPECT_EQ(file_system::typeFromMountInfo(kMountInfo, row.path), row.type) << row.path;
    }
    EXPECT_EQ(file_system::typeFromMountInfo("", "/x"), "");
}

TEST(FileSystem, WindowsPathsToAnotherMachine) {
    const auto drives = [](char drive) {
        return drive == 'Z' ? "remote" : "fixed";
    };
    const struct {
        const char* path;
        const char* type;
    } rows[] = {
        {R"(\\nas\line\units.journal)", "unc"},
        {"//nas/line/units.journal", "unc"},
        {R"(\\?\UNC\nas\line\units.journal)", "unc"},
        {R"(Z:\line\units.journal)", "remote"},
        {"z:/line/units.journal", "remote"},
        {R"(C:\line\units.journal)", "fixed"},
        {R"(\\?\C:\line\units.journal)", "fixed"},
        {R"(\\?\Z:\line\units.journal)", "remote"},
        {"units.journal", ""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(file_system::windowsType(row.path, drives), row.type) << row.path;
    }
}

// Whatever this system's own temporary folder is, it is no network share, also for a file not
// made yet.
TEST(FileSystem, ThisMachinesTemporaryFolderIsLocal) {
    const auto place = std::filesystem::temp_directory_path() / "not-made" / "units.journal";
    const std::string type = file_system::typeOf(place.string());
    EXPECT_FALSE(type.empty());
    EXPECT_FALSE(file_system::isNetwork(type)) << type;
}

} // namespace
