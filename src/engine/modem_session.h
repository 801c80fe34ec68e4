#pragma once
// One modem line and what the tool does with it: find the modem (probe), read it back, save
// settings (following a line-setting change when asked), search, connect, check a pairing. The
// session runs the engine's walks on its link and reports what they mean, not step numbers.
//
// A driver gives it time and bytes, as to a link: tick() every 10 ms, received() with bytes from
// the line, lineLost() when the line went away, and, in reply-driven pacing, advance() after
// bytes came so that a step whose reply is in goes on at once. A job runs until busy() is false;
// failure() then says where it stopped and why.

#include "engine/modem_link.h"
#include "engine/probe_rule.h"
#include "engine/session_line.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Line settings to try in turn, and how long each is given.
struct ProbePlan {
    std::vector<LineSettings> tries;
    // Ticks of silence a try is given at the least; each gets what its speed needs if longer.
    int32_t limit = 0;
    // "AT" first, which tells echo and result codes apart; else the address request alone.
    bool attentionFirst = false;
};

struct ProbeFound {
    LineSettings line;
    ProbeReply reply;
};

struct SessionFailure {
    WalkId walk;
    StepId step;
    std::string why;
};

struct SessionOptions {
    LinkConfig link{};
    // A line setting the save sent is followed: the port takes it, the modem is read again and
    // the save goes on. Without it the save ends and pendingReopen() says which.
    bool followLineSettings = false;
};

class ModemSession : private LinkObserver {
public:
    // Time a modem is given to take a line setting once the command has left the port.
    static constexpr int32_t kLineSettleTicks = 5;
    // At most this many line settings are followed in one save.
    static constexpr int kMostReopens = 3;

    ModemSession(SessionLine& line, SessionOptions options);

    // Jobs.
    void probe(ProbePlan plan);
    void readBack();
    // Makes the modem hold `wanted` with `walk` (the save, factory reset or pair programming).
    void save(const ModemSettings& wanted, const Walk& walk);
    void search();
    // A quiet modem is told to send result codes first: the walk waits for confirmations.
    void connect(const std::wstring& bondAddress);
    // The listing read back after programming; notTaken() names what is missing.
    void check();
    // Sends one raw line; what comes back goes to the loose-line callback.
    void sendRaw(std::string_view bytes);
    void setLooseLines(std::function<void(std::string_view)> onLine) { loose_ = std::move(onLine); }
    // Ends whatever runs.
    void stop();

    void tick();
    void received(const uint8_t* bytes, uint32_t count);
    void lineLost();
    void advance();

    bool busy() const { return phase_ != Phase::Idle; }
    const std::optional<SessionFailure>& failure() const { return failure_; }
    const std::optional<ProbeFound>& found() const { return found_; }
    Reopen pendingReopen() const { return pendingReopen_; }
    int reopens() const { return reopens_; }
    const std::vector<std::string>& searchRows() const { return rows_; }
    bool linesLost() const { return lost_; }

    ModemLink& link() { return link_; }
    const ModemLink& link() const { return link_; }
    SessionLine& line() { return line_; }

private:
    // Flush: the job is over once the last reply is in (reply-driven), so that nothing of it
    // reaches the next job.
    enum class Phase : uint8_t { Idle, Probe, Walk, Settle, Flush };

    void stepEnded(const StepEvent& event) override;
    void inquiryLineArrived(InquiryLine kind, std::string_view line) override;
    void terminalLineArrived(std::string_view line) override;
    void run(const Walk& walk);
    void finishJob();
    void startWhenSettled();
    void fail(WalkId walk, StepId step, std::string why);
    void walkEnded(const StepEvent& event);
    // A job's end: done, or failed at the event's step for `why`.
    void ended(const StepEvent& event, bool ok, const char* why);
    void saveEnded(const StepEvent& event);
    void follow();
    void probeTry();
    void probeHeard(std::string_view line);
    void probeNext();

    SessionLine& line_;
    SessionOptions options_;
    ModemLink link_;
    Phase phase_ = Phase::Idle;
    const Walk* pending_ = nullptr; // to start once the line is settled
    std::optional<SessionFailure> failure_;
    // Save.
    const Walk* saveWalk_ = nullptr;
    ModemSettings target_;
    Reopen pendingReopen_ = Reopen::None;
    int reopens_ = 0;
    int32_t settleTicks_ = 0;
    // Connect.
    std::wstring bond_;
    // Probe.
    ProbePlan plan_;
    size_t try_ = 0;
    bool askedAddress_ = false;
    bool attentionDue_ = false;
    int32_t silence_ = 0;
    int32_t tryLimit_ = 0;
    std::string heard_;
    std::optional<ProbeFound> found_;
    // Search.
    std::vector<std::string> rows_;
    bool lost_ = false;
    std::function<void(std::string_view)> loose_;
};

// Ticks of silence a probe try needs at `rate`: the wire time of the request and the start of
// its answer, and time for the modem and the adapter on top.
int32_t probeTryTicks(uint32_t rate);

// The line settings the modem's record asks for after `reason` changed, starting from `now`.
LineSettings lineFollowing(const LineSettings& now, Reopen reason, const ModemSettings& wanted);
