#pragma once
// A PostgreSQL server of the tests' own: a new cluster in a temporary folder, reached through a
// Unix socket there, ended and removed with the object. The server refuses to run as root, so
// under root it runs as the system's `postgres` user. A server over TLS also listens on
// 127.0.0.1, takes only TLS connections there and asks for a password (scram-sha-256); its
// certificate is signed by a certificate authority the server makes for itself.

#include <memory>
#include <string>

namespace pgtest {

class Server {
public:
    enum class Access { Socket, TlsOverTcp };
    static constexpr const char* kPassword = "line-s3cret";

    // Starts a server; when that cannot be done here, `skipReason()` says why.
    explicit Server(Access access = Access::Socket);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool running() const { return skip_.empty(); }
    const std::string& skipReason() const { return skip_; }
    // Stops the server at once (as a crash would) and starts it again.
    void restart();
    // A new, empty database; its URL (over TLS: to 127.0.0.1 with the password, verify-full
    // against the server's own authority). Throws std::runtime_error if it cannot be made.
    std::string newDatabase(const std::string& name);
    // Over TLS the URL names the authority that signed the server's certificate,
    // "authority.pem"; "stranger.pem" beside it signed nothing of this server's.

private:
    void start();
    void makeCertificates();

    std::string skip_;
    std::string folder_;
    std::string bin_;
    Access access_;
    int port_ = 0;
    unsigned uid_ = 0;
    unsigned gid_ = 0;
};

// The server shared by every test of one program, started on first use.
Server& sharedServer();

} // namespace pgtest
