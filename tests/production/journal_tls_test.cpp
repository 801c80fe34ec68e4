// A journal shared over the network: on a server reached over TCP, only through TLS and with a
// password, the journal works as on the local socket; a wrong password or a server whose
// certificate does not verify fails at once, says why, shows no password and writes nothing.

#include "production/journal_open.h"
#include "tests/production/opening_fails.h"
#include "tests/support/postgres_server.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace production;
using namespace std::chrono_literals;

const Station kA{"bench-a", "1.0"};

class JournalOverTls : public testing::Test {
protected:
    static void SetUpTestSuite() { server_ = std::make_unique<pgtest::Server>(Access::TlsOverTcp); }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override {
        if (!server_->running()) {
            GTEST_SKIP() << server_->skipReason();
        }
    }

    static void replace(std::string& text, const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
    }

    using Access = pgtest::Server::Access;
    static std::unique_ptr<pgtest::Server> server_;
};

std::unique_ptr<pgtest::Server> JournalOverTls::server_;

TEST_F(JournalOverTls, ClaimsAndRecordsWithTheServerVerified) {
    const std::string url = server_->newDatabase("tls_run");
    EXPECT_NE(url.find("sslmode=verify-full"), std::string::npos);
    auto j = openJournal(url);
    j->loadUnits({{{"name", "VT-1"}}, {{"name", "VT-2"}}});
    const Clock now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    const Claim c = j->claim(kA, {"001122334455", "COM81", ""}, ClaimRequest{now});
    ASSERT_EQ(c.unit, 1);
    j->beginWrite(c, now);
    j->result(c, Verdict::Done, {"name"}, {}, now + 1s);
    EXPECT_EQ(j->report().total.done, 1);
}

TEST_F(JournalOverTls, AWrongPasswordOrAnUnverifiedServerFailsAndWritesNothing) {
    const std::string url = server_->newDatabase("tls_refused");
    std::string wrongPassword = url;
    replace(wrongPassword, pgtest::Server::kPassword, "not-the-password");
    const std::string refused = openingFails(wrongPassword);
    EXPECT_NE(refused.find("password authentication failed"), std::string::npos) << refused;
    EXPECT_EQ(refused.find("not-the-password"), std::string::npos) << refused;

    std::string stranger = url;
    replace(stranger, "/authority.pem", "/stranger.pem");
    const std::string unverified = openingFails(stranger);
    EXPECT_NE(unverified.find("certificate verify failed"), std::string::npos) << unverified;
    EXPECT_EQ(unverified.find(pgtest::Server::kPassword), std::string::npos) << unverified;

    // Neither left a table behind: the database is still empty and takes units as a new one.
    auto j = openJournal(url);
    EXPECT_TRUE(j->units().empty());
}

} // namespace
