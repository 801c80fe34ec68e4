// Each journal database's library is a module loaded when a journal of its kind is opened: what
// a missing or broken module says.

#include "production/journal_open.h"
#include "tests/production/opening_fails.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

using namespace production;

constexpr const char* kVariable = "VANTORELL_JOURNAL_MODULES";

// The modules are looked for in a folder of the test's own; the build's serve the other tests.
class JournalModules : public testing::Test {
protected:
    void SetUp() override {
        const char* build = std::getenv(kVariable);
        build_ = build ? build : "";
        setenv(kVariable, modules_.str().c_str(), 1);
    }
    void TearDown() override { setenv(kVariable, build_.c_str(), 1); }

    static bool has(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }

    TempDir modules_;
    TempDir journals_;
    std::string build_;
};

TEST_F(JournalModules, AMissingModuleNamesItsFileWhereItWasLookedForAndTheTarget) {
    struct Case {
        std::string where;
        std::string kind;
        std::string module;
    };
    const std::string file = (journals_.path() / "run.journal").string();
    for (const Case& c : {Case{file, "SQLite", "vantorell-journal-sqlite"},
                          Case{"postgresql://line:secret@127.0.0.1:1/run7", "PostgreSQL",
                               "vantorell-journal-postgresql"}}) {
        const std::string text = openingFails(c.where);
        EXPECT_TRUE(has(text, "the " + c.kind + " journal needs " + c.module + ".so (looked in " +
                                  modules_.str() + ", as " + kVariable + " says)"))
            << text;
        EXPECT_TRUE(has(text, "reinstall vantorell, or build the target " + c.module)) << text;
        EXPECT_FALSE(has(text, "secret")) << text;
    }
    // Nothing was opened, so nothing was made.
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(JournalModules, AFileThatIsNoModuleIsNamedWithWhatTheSystemSaid) {
    const auto module = modules_.path() / "vantorell-journal-sqlite.so";
    std::ofstream(module) << "not a library";
    const std::string text = openingFails((journals_.path() / "run.journal").string());
    EXPECT_TRUE(has(text, "the SQLite journal cannot use " + module.string() + " (")) << text;
    EXPECT_TRUE(has(text, "build the target vantorell-journal-sqlite")) << text;
}

} // namespace

namespace {

// A journal file on another machine's file system is refused before it is opened; a server's
// journal and a local file are not.
TEST(JournalOnShare, IsRefusedBeforeAnythingIsOpened) {
    const auto types = [](const std::string& path) {
        return path.rfind("/mnt/nas/", 0) == 0 ? std::string("cifs") : std::string("ext4");
    };
    try {
        production::refuseJournalOnShare("/mnt/nas/run7/units.journal", types);
        ADD_FAILURE() << "not refused";
    } catch (const production::JournalError& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("/mnt/nas/run7/units.journal lies on a network file system (cifs)"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("PostgreSQL journal"), std::string::npos) << text;
    }
    EXPECT_NO_THROW(production::refuseJournalOnShare("/home/line/units.journal", types));
    EXPECT_NO_THROW(production::refuseJournalOnShare("postgresql://line@/mnt/nas/x", types));
    EXPECT_NO_THROW(production::refuseJournalOnShare("units.journal"));
}

} // namespace
