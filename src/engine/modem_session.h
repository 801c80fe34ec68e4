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
    // An answer after the first try may be a slow modem's answer to an earlier one: the
    // request is asked again and the answer credited to the try whose delay it matches.
    bool confirmLate = false;
};

// A try the port could not take.
struct ProbeSkip {
    LineSettings line;
    std::string why;
};

// One request of a probe and the bytes heard after it (bounded), kept for a diagnosis.
struct ProbeExchange {
    static constexpr size_t kHeardMost = 256;
    LineSettings line;
    std::string sent;
    std::string heard;
};

struct ProbeFound {
    LineSettings line;
    ProbeReply reply;
};

// What kind of stop a failure is, so that a window can choose its words without step numbers.
enum class FailureKind : uint8_t {
    NoListing,      // the read-back's listing never came: no modem answers there
    NoAddress,      // the read-back's address never came
    NoReread,       // no listing after a save (or at a followed line setting)
    SearchUnended,  // the search went silent before its end line
    NoCheckListing, // the check after programming got no listing
    LineLost,       // the line went away under a job
    LineRefused,    // the port cannot take the line settings asked for
    NoAnswer,       // no probe try was answered
    NoLink,         // no link came up within the wait for it
    Linked,         // the probe heard command lines from another modem: the line is linked
};

struct SessionFailure {
    WalkId walk;
    StepId step;
    std::string why;
    FailureKind kind = FailureKind::NoListing;
};

// What the session's jobs meant, as they happen: what a window shows, without step numbers.
// Calls come from within tick(), dataArrived(), received() and lineLost().
class SessionObserver {
public:
    virtual ~SessionObserver() = default;
    // A settings listing came; link().read() holds it (the read-back's, or a save's re-read).
    virtual void settingsRead(WalkId /*walk*/) {}
    // The modem's own address came; link().read().address holds it.
    virtual void addressRead() {}
    // A save or a pair programming begins sending its entries, and has sent them.
    virtual void writing() {}
    virtual void written(WalkId /*walk*/) {}
    // A save's command for a setting goes out, the first time in this save.
    virtual void settingSent(Field /*field*/) {}
    // The save changed a line setting: the port must follow before anything else is said.
    virtual void reopenNeeded(Reopen /*why*/) {}
    // The search: its inquiry begins (rows of an earlier one are stale), a row of its output,
    // and a row an entry announces while the modem is prepared.
    virtual void inquiryStarted() {}
    virtual void searchRow(InquiryLine /*kind*/, std::string_view /*line*/) {}
    virtual void announced(const char* /*row*/) {}
    virtual void searchCancelled() {}
    // The connect walk is over: the modem connects by itself.
    virtual void connected() {}
    // The check after programming: asked; then listed (notTaken() names what is missing) or not.
    virtual void checkAsked() {}
    virtual void checked(bool /*listed*/) {}
    // The watched line carried the other modem's listing request: the two are linked.
    virtual void linkSeen() {}
    // A line that came while no walk ran (terminal mode).
    virtual void terminalLine(std::string_view /*line*/) {}
    // A job stopped short; failure() says where and why.
    virtual void failed(const SessionFailure& /*failure*/) {}
    // A probe try the port could not take, skipped.
    virtual void probeSkipped(const ProbeSkip& /*skip*/) {}
};

// Where a walk stood, for a message that says where it stopped.
struct StopPoint {
    std::string_view walk;
    std::string_view step;
    uint8_t number;
};

// How far a save came: what it sent, and what the modem answered (in reply-driven pacing, or
// by a listing read after it). A save stopped short reports this instead of a verification.
struct SaveProgress {
    std::vector<Field> sent;     // in the order sent, each once
    std::vector<Field> answered; // the modem has dealt with these; taken or not, a listing says
};

// The wait for a link after a connect: the modem is asked for its listing every `poll` ticks;
// a modem that no longer answers (it passes commands on to its peer) or whose listing says
// "link up" is linked. The modem is given `quiet` ticks to start answering each time.
struct LinkWaitPlan {
    int32_t limit = 1000;
    int32_t poll = 50;
    int32_t quiet = 30;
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
    // Ticks a job's end waits for its last fence to be answered.
    static constexpr int32_t kFlushLimit = 100;

    ModemSession(SessionLine& line, SessionOptions options);
    // Over a window's port: its ring is drained by dataArrived(). Such a session neither probes
    // nor follows line settings (the window's port is reopened by its page).
    ModemSession(ModemPort& port, SessionOptions options);
    ModemSession(const ModemSession&) = delete;
    ModemSession& operator=(const ModemSession&) = delete;

    void setObserver(SessionObserver* observer) { observer_ = observer; }

    // Jobs.
    void probe(ProbePlan plan);
    void readBack();
    // Makes the modem hold `wanted` with `walk` (the save, factory reset or pair programming).
    void save(const ModemSettings& wanted, const Walk& walk);
    void search();
    // The modem takes the address as its bond with auto-connect on (the wait for its
    // confirmation needs result codes: see resultCodesOn()).
    void connect(const std::wstring& bondAddressPlain);
    // "ATQ0": a quiet modem can then confirm what it is told.
    void resultCodesOn();
    // The listing read back after programming; notTaken() names what is missing.
    void check();
    // Runs `walk` on the wanted settings as they stand (the window sets what it wants first).
    void walk(const Walk& walk);
    // Watches the line for the other modem's listing request (the slave side while the master
    // side is checked).
    void watchLink();
    // Waits for the link a connect asked for; failure() says when none came.
    void awaitLink(LinkWaitPlan plan);
    // Sends one raw line; what comes back goes to the observer's terminalLine().
    void sendRaw(std::string_view bytes);
    // Ends whatever runs.
    void stop();

    void tick();
    void received(const uint8_t* bytes, uint32_t count);
    void lineLost();
    void advance();
    // The port's ring has new bytes (a session over a ModemPort).
    void dataArrived();
    // Where the running walk stands; nullopt when none runs (the terminal has no steps).
    std::optional<StopPoint> stopPoint() const;

    bool busy() const { return phase_ != Phase::Idle; }
    const std::optional<SessionFailure>& failure() const { return failure_; }
    const std::optional<ProbeFound>& found() const { return found_; }
    // The last probe's tries that the port refused.
    const std::vector<ProbeSkip>& skipped() const { return skipped_; }
    // The last probe's requests, each with what came back; bytes that come while the session
    // idles after it are added to its last one, until the next job begins.
    const std::vector<ProbeExchange>& exchanges() const { return exchanges_; }
    Reopen pendingReopen() const { return pendingReopen_; }
    int reopens() const { return reopens_; }
    const SaveProgress& progress() const { return progress_; }
    // The line settings the modem uses now: the line's, or those a line setting it was sent
    // asks for when the line has not followed yet.
    LineSettings modemLine() const;
    bool linkUp() const { return linkUp_; }
    bool linesLost() const { return failure_ && failure_->kind == FailureKind::LineLost; }

    ModemLink& link() { return link_; }
    const ModemLink& link() const { return link_; }
    SessionLine& line() { return *line_; }

private:
    // Flush: the job is over once the last reply is in (reply-driven), so that nothing of it
    // reaches the next job.
    enum class Phase : uint8_t { Idle, Probe, Walk, Settle, Flush, LinkWait };

    void stepEnded(const StepEvent& event) override;
    void entryAnnounced(const char* row) override;
    void entrySent(const Entry& entry) override;
    void entryAnswered(const Entry& entry) override;
    void linkWaitTick();
    void linkPollHeard();
    void tell(const StepEvent& event);
    void inquiryLineArrived(InquiryLine kind, std::string_view line) override;
    void terminalLineArrived(std::string_view line) override;
    void run(const Walk& walk);
    void finishJob();
    void startWhenSettled();
    void fail(WalkId walk, StepId step, std::string why, FailureKind kind);
    void failAtClose(SessionFailure failure);
    void walkEnded(const StepEvent& event);
    void saveEnded(const StepEvent& event);
    void follow();
    void probeTick();
    void probeReceived(const uint8_t* bytes, uint32_t count);
    void probeTry();
    void probeHeard(std::string_view line);
    void probeNext();
    void probeAsk(int32_t limit);
    void probeAnswered();
    void probeSend(std::string_view request);
    void confirm(size_t index, bool drain);
    void askAgain();
    void confirmUnanswered();
    void watchCrossing(uint8_t byte);
    void linkHeard();

    SessionLine* line_ = nullptr; // none over a window's port
    SessionOptions options_;
    ModemLink link_;
    SessionObserver* observer_ = nullptr;
    Phase phase_ = Phase::Idle;
    const Walk* pending_ = nullptr; // to start once the line is settled
    int32_t flushTicks_ = 0;
    std::optional<SessionFailure> failure_;
    std::optional<SessionFailure> closing_; // said once the walk reaches its close
    // Save.
    const Walk* saveWalk_ = nullptr;
    ModemSettings target_;
    Reopen pendingReopen_ = Reopen::None;
    int reopens_ = 0;
    int32_t settleTicks_ = 0;
    SaveProgress progress_;
    // Link wait.
    LinkWaitPlan linkPlan_;
    int32_t linkTicks_ = 0;
    int32_t pollTicks_ = 0;
    int silentPolls_ = 0;
    std::string polled_;
    bool linkUp_ = false;
    // Probe.
    ProbePlan plan_;
    size_t try_ = 0;
    bool askedAddress_ = false;
    bool attentionDue_ = false;
    int32_t silence_ = 0;
    int32_t tryLimit_ = 0;
    std::string heard_;
    std::optional<ProbeFound> found_;
    std::vector<ProbeSkip> skipped_;
    std::vector<ProbeExchange> exchanges_;
    bool probeTail_ = false; // idle after a probe: what comes is still the probe's
    int32_t probeTicks_ = 0;
    std::vector<int32_t> sentAt_; // per try: the tick its request went, -1 when not sent
    // Confirming a late answer: the try asked again, where the answer was heard, and when.
    std::optional<size_t> confirming_;
    size_t heardTry_ = 0;
    int32_t answerTick_ = 0;
    int32_t confirmSentAt_ = 0;
    int32_t confirmWait_ = 0;
    bool confirmPending_ = false; // waiting for late answers to pass before asking again
    int confirms_ = 0;
    // A command line ended by CR alone, not an echo (that has its LF): another modem's request.
    bool crossCandidate_ = false;
};

// Ticks of silence a probe try needs at `rate`: the wire time of the request and the start of
// its answer, and time for the modem and the adapter on top.
int32_t probeTryTicks(uint32_t rate);

// The line settings the modem's record asks for after `reason` changed, starting from `now`.
LineSettings lineFollowing(const LineSettings& now, Reopen reason, const ModemSettings& wanted);
