// Where the Help menu looks for a manual: beside the program, then in share/vantorell of the
// tree the program is installed in.

#include "app/manuals.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// One lookup case. The folder in found is relative to the temporary root, and name becomes part of
// the test's name, so it must be unique and hold only letters, digits and underscores.
struct LookupRow {
    const char* name;
    bool beside;    // the manual lies in the program's folder
    bool installed; // ... in <prefix>/share/vantorell
    const char* found;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LookupRow; without it a failing case would print the struct's raw bytes.
void PrintTo(const LookupRow& row, std::ostream* out) {
    *out << row.name;
}

class ManualLookup : public testing::TestWithParam<LookupRow> {};

TEST_P(ManualLookup, TakesTheFirstPlaceThatHoldsIt) {
    TempDir dir;
    const fs::path bin = dir.path() / "usr/bin";
    const fs::path share = dir.path() / "usr/share/vantorell";
    // Both folders exist in every case, so only the files decide the result.
    fs::create_directories(bin);
    fs::create_directories(share);
    if (GetParam().beside) {
        // The unnamed stream is destroyed at the end of its statement, which closes the file
        // before the lookup runs.
        std::ofstream(bin / "Vantorell_manual.pdf") << "%PDF-";
    }
    if (GetParam().installed) {
        std::ofstream(share / "Vantorell_manual.pdf") << "%PDF-";
    }
    const fs::path expected = dir.path() / GetParam().found / "Vantorell_manual.pdf";
    EXPECT_EQ(manuals::locate(QString::fromStdString(bin.string()), manuals::kUserManual),
              QString::fromStdString(expected.string()));
}

INSTANTIATE_TEST_SUITE_P(
    Help, ManualLookup,
    testing::Values(LookupRow{"BesideOnly", true, false, "usr/bin"},
                    LookupRow{"InstalledOnly", false, true, "usr/share/vantorell"},
                    LookupRow{"BothBesideWins", true, true, "usr/bin"},
                    // The opener then complains about the place the documentation names.
                    LookupRow{"NeitherNamesBeside", false, false, "usr/bin"}),
    [](const testing::TestParamInfo<LookupRow>& row) { return std::string(row.param.name); });

TEST(ManualLookup, DirectoryNamedLikeTheManualBesideIsSkipped) {
    TempDir dir;
    const fs::path bin = dir.path() / "bin";
    // The last component becomes a folder too, so a check for mere existence beside the program
    // would stop here instead of going on to share.
    fs::create_directories(bin / "VANTORELL CONFIGURATION GUIDE.pdf");
    fs::create_directories(dir.path() / "share/vantorell");
    std::ofstream(dir.path() / "share/vantorell/VANTORELL CONFIGURATION GUIDE.pdf") << "%PDF-";
    EXPECT_EQ(manuals::locate(QString::fromStdString(bin.string()), manuals::kConfigurationGuide),
              QString::fromStdString(
                  (dir.path() / "share/vantorell/VANTORELL CONFIGURATION GUIDE.pdf").string()));
}

} // namespace
