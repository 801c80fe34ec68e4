#pragma once
// A PostgreSQL server of the tests' own: a new cluster in a temporary folder, reached only
// through a Unix socket there, ended and removed with the object. The server refuses to run as
// root, so under root it runs as the system's `postgres` user.

#include <memory>
#include <string>

namespace pgtest {

class Server {
public:
    // Starts a server; when that cannot be done here, `skipReason()` says why.
    Server();
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool running() const { return skip_.empty(); }
    const std::string& skipReason() const { return skip_; }
    // Stops the server at once (as a crash would) and starts it again.
    void restart();
    // A new, empty database; its URL. Throws std::runtime_error if it cannot be made.
    std::string newDatabase(const std::string& name);

private:
    void start();

    std::string skip_;
    std::string folder_;
    std::string bin_;
    unsigned uid_ = 0;
    unsigned gid_ = 0;
};

// The server shared by every test of one program, started on first use.
Server& sharedServer();

} // namespace pgtest
