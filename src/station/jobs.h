#pragma once
// What one command does on one port, reply-driven. Each job opens its own line, so several run
// side by side, one thread each.

#include "station/job_rules.h"
#include "station/live_session.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

struct JobContext {
    const JobOptions& options;
    TraceSink trace;
    const std::atomic<bool>* interrupted = nullptr;
};

// One line sent as it was typed, and the lines that came back.
struct SentLine {
    std::string text;
    std::vector<std::string> answer;
};

// A row of a search's results, and the address it carries (12 hexadecimal digits, or empty).
struct FoundDevice {
    std::string line;
    std::string address;
};

// Where find met the modem.
struct FoundAt {
    LineSettings line;
    bool echo = false;
    bool resultCodes = false;
};

// What a job saw of the modem's link to another.
enum class LinkSeen {
    Unknown,
    CommandMode, // its listing says the link is up while it answers commands
    Up,          // connect: the link came up
    Down,        // connect: no link within the wait
    ThroughPeer, // its listing request reached the other modem
};

struct PortResult {
    std::string port;
    std::string device;
    std::wstring address;
    int exit = exitcode::kDone;
    long ms = 0;
    std::optional<ModemSettings> settings;
    bool programmed = false; // changed and failed are reported
    std::vector<std::string> changed;
    std::vector<std::string> failed;
    // A save that stopped short (interrupted, line lost, no listing after it): what happened to
    // each change instead of a verification, and where the modem's line now is.
    std::string stopped;
    std::vector<std::string> confirmed;
    std::vector<std::string> unconfirmed;
    std::vector<std::string> notSent;
    std::optional<LineSettings> movedLine; // the modem took line settings the port did not follow
    std::string error;                     // for standard error
    // What send, search, find and connect learned, for the shell to show.
    std::optional<std::vector<SentLine>> sent;
    std::optional<std::vector<FoundDevice>> devices;
    std::optional<FoundAt> foundAt;
    LinkSeen link = LinkSeen::Unknown;
    std::string linkedTo; // connect: the address the link came up with (12 hexadecimal digits)
    // For a listing of ports: why the port could not be opened, or what a probe tried without
    // an answer; whether the modem is (or its line shows it is) linked to another.
    std::string cannotOpen;
    std::string noAnswer;
    bool linked = false;
};

// One port's job: its live session, opened and probed, read back, saved and verified.
class Job {
public:
    Job(const std::string& port, const JobContext& ctx, PortResult& result,
        ListingVariant variant = ListingVariant::Standard);
    ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // Opens the port and finds the modem on it; false (with the result filled) when either
    // fails.
    bool open();
    bool readBack();
    // Makes the modem hold `wanted` with `walk`; `keys` are what the command asked for.
    bool save(const ModemSettings& wanted, const Walk& walk, const std::vector<Key>& keys);
    // Lists (and returns) which of `keys` differ between what the modem reported and `wanted`.
    std::vector<Key> noteChanges(const ModemSettings& wanted, const std::vector<Key>& keys);
    bool verify(const ModemSettings& after, const ModemSettings& wanted,
                const std::vector<Key>& keys);
    bool fail(int code, const std::string& text);
    // Says how far a save that stopped short came; `keys` are the changes it was to make, `why`
    // the reason when the session has none (it never started).
    bool stoppedShort(const std::vector<Key>& keys, const LineSettings& opened,
                      const std::string& why = {});
    bool openLine(uint32_t rate);
    // Opens the port without line settings: the probe gives each try its own.
    bool openForProbe();
    // Runs the probe; false (with what was tried, skipped or heard said) when nothing answered.
    // `framing` is what the tries had in common, for the message ("8N1", or empty: all).
    bool probe(const ProbePlan& plan, const std::string& framing);

    LiveSession& live() { return live_; }
    PortResult& result() { return result_; }

private:
    bool openFailed(const std::string& error);
    std::string noAnswerText(const ProbePlan& plan, const std::string& framing);

    const JobContext& ctx_;
    PortResult& result_;
    std::chrono::steady_clock::time_point start_;
    LiveSession live_;
};

PortResult readJob(const std::string& port, const JobContext& ctx);
// Makes the modem hold the target's values with the save walk (or the factory reset's): only
// differences are sent, line settings last.
PortResult programJob(const std::string& port, const Target& target, const JobContext& ctx,
                      const Walk& walk = walks::kSave);
// Sends raw lines and keeps what comes back.
PortResult sendJob(const std::string& port, const std::vector<std::string>& lines,
                   const JobContext& ctx);
// Sends each text as it is, with no carriage return and no probe first (a linked modem cannot
// answer one); an escape sequence is framed by the guard time of silence.
PortResult rawJob(const std::string& port, const std::vector<std::string>& texts,
                  const JobContext& ctx);
// Tries every speed, stop-bit and parity setting for a modem in any echo/result-code state.
PortResult findJob(const std::string& port, const JobContext& ctx);

// The modem searches for devices, as the connection page has it do (master, auto-connect off).
PortResult searchJob(const std::string& port, const JobContext& ctx);
// The modem takes `address` as its bond with auto-connect on, as the connection page does.
PortResult connectJob(const std::string& port, const std::string& address, const JobContext& ctx);
// Programs two modems as a bonded master/slave pair with the pairing page's targets.
std::vector<PortResult> pairJob(const std::string& master, const std::string& slave,
                                const JobContext& ctx);

// How a linked modem is taken back to command mode.
std::string linkAdvice(const std::string& port);
// The command line that reads the modem at `line`.
std::string reopenCommand(const std::string& port, const LineSettings& line);
