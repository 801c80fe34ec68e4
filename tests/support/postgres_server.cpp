#include "support/postgres_server.h"

#include "tests/support/child_process.h"

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace pgtest {

namespace {

namespace fs = std::filesystem;

// Newest installed server first.
std::string serverBin() {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        if (fs::exists(entry.path() / "bin" / "pg_ctl")) {
            found.push_back(entry.path() / "bin");
        }
    }
    std::sort(found.begin(), found.end());
    return found.empty() ? std::string() : found.back().string();
}

// Runs a server program as `uid` (through setpriv when we are root, whom the server refuses),
// its output added to `log`; its exit status.
int runAs(unsigned uid, unsigned gid, std::vector<std::string> args, const std::string& log) {
    if (getuid() == 0) {
        args.insert(args.begin(), {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid),
                                   "--regid=" + std::to_string(gid), "--clear-groups"});
    }
    ChildProcess program(std::move(args), -1, log, log, ChildProcess::Files::append);
    return program.wait(std::chrono::minutes(2));
}

std::string tail(const std::string& log) {
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

} // namespace

Server::Server() {
    bin_ = serverBin();
    if (bin_.empty()) {
        skip_ = "no PostgreSQL server installed (Debian package postgresql; "
                "scripts/install-deps.sh installs it)";
        return;
    }
    uid_ = getuid();
    gid_ = getgid();
    if (uid_ == 0) {
        const passwd* pw = getpwnam("postgres");
        if (pw == nullptr) {
            skip_ = "running as root and there is no postgres user to run the server as";
            return;
        }
        uid_ = pw->pw_uid;
        gid_ = pw->pw_gid;
    }
    char name[] = "/tmp/vt-pg-XXXXXX";
    if (mkdtemp(name) == nullptr || chown(name, uid_, gid_) != 0) {
        skip_ = "cannot make a folder for the server in /tmp";
        return;
    }
    folder_ = name;
    const std::string log = folder_ + "/server.log";
    // The server writes to its log as its own user; what we run only adds to it.
    if (!std::ofstream(log) || chown(log.c_str(), uid_, gid_) != 0) {
        skip_ = "cannot make the server's log in " + folder_;
        return;
    }
    if (runAs(uid_, gid_,
              {bin_ + "/initdb", "-D", folder_ + "/data", "-U", "vt", "-A", "trust", "-E", "UTF8",
               "--locale=C", "--no-sync"},
              log) != 0) {
        throw std::runtime_error("initdb failed:\n" + tail(log));
    }
    start();
}

void Server::start() {
    const std::string log = folder_ + "/server.log";
    // No TCP at all: the socket in our folder is the only way in.
    const std::string options = "-k " + folder_ + " -c listen_addresses='' -c fsync=off";
    if (runAs(uid_, gid_,
              {bin_ + "/pg_ctl", "-D", folder_ + "/data", "-o", options, "-l", log, "-w", "-t",
               "60", "start"},
              log) != 0) {
        throw std::runtime_error("the server did not start:\n" + tail(log));
    }
}

void Server::restart() {
    runAs(uid_, gid_, {bin_ + "/pg_ctl", "-D", folder_ + "/data", "-m", "immediate", "-w", "stop"},
          folder_ + "/server.log");
    start();
}

Server::~Server() {
    if (!folder_.empty()) {
        if (running()) {
            runAs(uid_, gid_,
                  {bin_ + "/pg_ctl", "-D", folder_ + "/data", "-m", "immediate", "-w", "stop"},
                  "/dev/null");
        }
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
}

std::string Server::newDatabase(const std::string& name) {
    const std::string admin = "postgresql://vt@/postgres?host=" + folder_;
    PGconn* db = PQconnectdb(admin.c_str());
    PGresult* made = PQexec(db, ("CREATE DATABASE \"" + name + "\"").c_str());
    const bool ok = PQresultStatus(made) == PGRES_COMMAND_OK;
    const std::string why = PQerrorMessage(db);
    PQclear(made);
    PQfinish(db);
    if (!ok) {
        throw std::runtime_error("cannot create database " + name + ": " + why);
    }
    return "postgresql://vt@/" + name + "?host=" + folder_;
}

Server& sharedServer() {
    static Server server;
    return server;
}

} // namespace pgtest
