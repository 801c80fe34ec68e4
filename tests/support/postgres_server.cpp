/*
 * Builds a throwaway PostgreSQL cluster under /tmp with the installed initdb and pg_ctl, and hands
 * out URLs of databases in it. The constructor finds the programs, picks the user, makes the
 * folder and log, adds password, certificates and port for TLS, runs initdb and ends in start().
 * What the machine lacks goes into skip_ and ends construction early, while a server program or
 * openssl that fails throws. The other methods rely on the folder, port and user settled there, so
 * callers check running() before they use them.
 */
#include "support/postgres_server.h"

#include "tests/support/child_process.h"

#include <libpq-fe.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pgtest {

namespace {

namespace fs = std::filesystem;

// Newest installed server first.
std::string serverBin() {
    std::vector<fs::path> found;
    std::error_code ec;
    // With ec given, a missing folder yields an empty loop instead of an exception; the empty
    // result then becomes a skip reason in the constructor.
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
    // setpriv goes in front, so the list reads setpriv, its options, then the program and its own
    // arguments. Without root, uid and gid go unused, as the child already runs as this user.
    if (getuid() == 0) {
        args.insert(args.begin(), {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid),
                                   "--regid=" + std::to_string(gid), "--clear-groups"});
    }
    ChildProcess program(std::move(args), -1, log, log, ChildProcess::Files::append);
    // A timeout or a failed spawn gives -1, which callers treat like any non-zero status. Two
    // minutes leaves room for the 60 seconds pg_ctl itself may wait in start().
    return program.wait(std::chrono::minutes(2));
}

std::string tail(const std::string& log) {
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

// A TCP port nobody listens on now.
int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed sin_port asks bind for a port of the system's choosing, and getsockname reads
    // back which one it was. The result is 0 if either call fails.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

void openssl(std::vector<std::string> args, const std::string& log) {
    args.insert(args.begin(), "openssl");
    ChildProcess program(std::move(args), -1, log, log, ChildProcess::Files::append);
    if (program.wait(std::chrono::minutes(1)) != 0) {
        throw std::runtime_error("openssl failed:\n" + tail(log));
    }
}

} // namespace

// An authority and the server's certificate for 127.0.0.1, and a second authority that signed
// nothing here. The server reads its key only when the key is its own and private.
void Server::makeCertificates() {
    const std::string f = folder_ + "/";
    const std::string log = f + "openssl.log";
    const std::vector<std::string> key{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                       "-nodes"};
    for (const char* ca : {"authority", "stranger"}) {
        std::vector<std::string> args{"req",     "-x509",
                                      "-days",   "2",
                                      "-subj",   std::string("/CN=vt test ") + ca,
                                      "-keyout", f + ca + ".key",
                                      "-out",    f + ca + ".pem"};
        // Position 2 is just behind "req -x509", giving "req -x509 -newkey ec ... -days 2 ...".
        // The request below has no -x509, so there the key options go in at position 1.
        args.insert(args.begin() + 2, key.begin(), key.end());
        openssl(args, log);
    }
    std::vector<std::string> request{
        "req", "-subj", "/CN=127.0.0.1", "-keyout", f + "server.key", "-out", f + "server.csr"};
    request.insert(request.begin() + 1, key.begin(), key.end());
    openssl(request, log);
    std::ofstream(f + "san.ext") << "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
    openssl({"x509", "-req", "-days", "2", "-in", f + "server.csr", "-CA", f + "authority.pem",
             "-CAkey", f + "authority.key", "-CAcreateserial", "-extfile", f + "san.ext", "-out",
             f + "server.crt"},
            log);
    const std::string serverKey = f + "server.key";
    if (chown(serverKey.c_str(), uid_, gid_) != 0 || chmod(serverKey.c_str(), 0600) != 0) {
        throw std::runtime_error("cannot give the server its key");
    }
}

Server::Server(Access access) : access_(access) {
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
    // mkdtemp writes the chosen name over the X's, so this must be a writable array. It makes the
    // folder accessible to its owner alone, hence the chown to the server's user.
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
    // The "vt" made here is the superuser that newDatabase() connects as. Trust suits the socket,
    // which lies in the private folder.
    std::vector<std::string> initdb{
        bin_ + "/initdb", "-D",         folder_ + "/data", "-U", "vt", "-A", "trust", "-E",
        "UTF8",           "--locale=C", "--no-sync"};
    if (access_ == Access::TlsOverTcp) {
        const std::string passwordFile = folder_ + "/password";
        // initdb takes vt's password from this file and runs as uid_, so that user must be able to
        // read it.
        std::ofstream(passwordFile) << kPassword << "\n";
        if (chown(passwordFile.c_str(), uid_, gid_) != 0) {
            skip_ = "cannot give the server its password file";
            return;
        }
        initdb.insert(initdb.end(), {"--pwfile=" + passwordFile, "--auth-host=scram-sha-256"});
        makeCertificates();
        port_ = freePort();
    }
    if (runAs(uid_, gid_, initdb, log) != 0) {
        throw std::runtime_error("initdb failed:\n" + tail(log));
    }
    // This has to follow initdb, which makes the data folder and a pg_hba.conf of its own, and
    // precede start(), when the server reads it. A TCP connection without TLS matches neither line
    // and is refused.
    if (access_ == Access::TlsOverTcp) {
        // Over TCP only TLS, and only with the password.
        std::ofstream(folder_ + "/data/pg_hba.conf")
            << "local all all trust\n"
            << "hostssl all all 127.0.0.1/32 scram-sha-256\n";
    }
    start();
}

void Server::start() {
    const std::string log = folder_ + "/server.log";
    // No TCP at all, or only 127.0.0.1 over TLS; the socket in our folder is always there.
    std::string options = "-k " + folder_ + " -c fsync=off";
    if (access_ == Access::TlsOverTcp) {
        options += " -c listen_addresses=127.0.0.1 -p " + std::to_string(port_) +
                   " -c ssl=on -c ssl_cert_file=" + folder_ +
                   "/server.crt -c ssl_key_file=" + folder_ + "/server.key";
    } else {
        // pg_ctl passes the options through a shell, so the quotes are needed to make an empty
        // value.
        options += " -c listen_addresses=''";
    }
    // With -w, pg_ctl returns success once the server accepts connections, so newDatabase() can
    // connect straight after.
    if (runAs(uid_, gid_,
              {bin_ + "/pg_ctl", "-D", folder_ + "/data", "-o", options, "-l", log, "-w", "-t",
               "60", "start"},
              log) != 0) {
        throw std::runtime_error("the server did not start:\n" + tail(log));
    }
}

// Immediate mode skips the shutdown checkpoint, so the next start goes through crash recovery.
// Folder and port stay the same, and URLs given out earlier remain valid.
void Server::restart() {
    runAs(uid_, gid_, {bin_ + "/pg_ctl", "-D", folder_ + "/data", "-m", "immediate", "-w", "stop"},
          folder_ + "/server.log");
    start();
}

Server::~Server() {
    if (!folder_.empty()) {
        // A skipped server may still have left a folder to remove, but has no process to stop. The
        // stop must come before the removal, as the server still uses these files.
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
    // The port is part of the socket's file name, so it is needed even for this connection through
    // the folder. With port 40123 the URL ends in "&port=40123"; without TLS both sides use the
    // default.
    const std::string port = port_ != 0 ? "&port=" + std::to_string(port_) : "";
    const std::string admin = "postgresql://vt@/postgres?host=" + folder_ + port;
    PGconn* db = PQconnectdb(admin.c_str());
    PGresult* made = PQexec(db, ("CREATE DATABASE \"" + name + "\"").c_str());
    // This check also covers a failed connection: PQexec then gives no good result, and
    // PQerrorMessage says why. The message is copied because PQfinish frees it.
    const bool ok = PQresultStatus(made) == PGRES_COMMAND_OK;
    const std::string why = PQerrorMessage(db);
    PQclear(made);
    PQfinish(db);
    if (!ok) {
        throw std::runtime_error("cannot create database " + name + ": " + why);
    }
    if (access_ == Access::TlsOverTcp) {
        return "postgresql://vt:" + std::string(kPassword) + "@127.0.0.1:" + std::to_string(port_) +
               "/" + name + "?sslmode=verify-full&sslrootcert=" + folder_ + "/authority.pem";
    }
    return "postgresql://vt@/" + name + "?host=" + folder_;
}

Server& sharedServer() {
    // Should the constructor throw, the next call tries again; a server that was skipped stays
    // skipped for the whole run.
    static Server server;
    return server;
}

} // namespace pgtest
