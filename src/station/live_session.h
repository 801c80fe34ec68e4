#pragma once
// A modem session on a serial line in real time: a poll loop that hands the session the bytes
// as they come and a tick every 10 ms, as the window's timer does; in reply-driven pacing every
// step whose reply is in goes on at once instead of at the next tick.

#include "engine/modem_session.h"
#include "station/serial_line.h"

#include <atomic>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Where --trace lines go: every line sent ('>') and received ('<'), and what the session noted
// ('!': a try the port refused), with milliseconds since the start.
using TraceSink = std::function<void(const std::string& port, char mark, std::string_view)>;

// It is its session's observer, keeping what a command prints afterwards: the search's rows and
// the answers to raw lines.
class LiveSession : public SessionObserver {
public:
    LiveSession(Pacing pacing, bool followLineSettings, const TraceSink& trace,
                const std::atomic<bool>* interrupted,
                ListingVariant variant = ListingVariant::Standard);

    // Opens the port; an error text naming it and saying what to do, or empty.
    std::string open(const std::string& port, const LineSettings& settings);
    // Opens the port for a probe, which gives each try its line settings.
    std::string openForProbe(const std::string& port) { return line_.openDevice(port); }

    // Runs the job started on session() until it ends; false when the line went away, Ctrl-C
    // came or limitMs passed first (the job is then stopped).
    bool run(int limitMs);
    // Reads what comes until quietMs of silence, or at most kListenMostMs of a line that never
    // falls silent; false when the line went away.
    static constexpr int kListenMostMs = 10'000;
    bool listen(int quietMs);
    // Reads what comes for ms, sending nothing; false when the line went away.
    bool hold(int ms);
    // Sends the bytes as they are, without a carriage return; lines that come back are loose.
    void sendBytes(std::string_view bytes);
    // Runs two sessions side by side, each line read as it comes and both ticked every 10 ms,
    // until done() holds; false when a line went away, Ctrl-C came or limitMs passed first.
    static bool runTogether(LiveSession& a, LiveSession& b, const std::function<bool()>& done,
                            int limitMs);

    ModemSession& session() { return session_; }
    ModemLink& link() { return session_.link(); }
    SerialLine& line() { return line_; }
    bool interrupted() const { return interrupted_ != nullptr && interrupted_->load(); }
    bool lineGone() const { return gone_; }
    // Lines that came while no walk ran (answers to raw lines), line ends included.
    std::vector<std::string> takeLoose();
    // The device rows of the last search, as received.
    const std::vector<std::string>& searchRows() const { return rows_; }

    // Follows a save as it goes, for a view beside the printed lines: each setting as its
    // command goes out, then the end of the writing (the listing read back to verify follows).
    struct SaveFollower {
        std::function<void(Field)> sending;
        std::function<void()> written;
    };
    void followSave(SaveFollower follower) { follower_ = std::move(follower); }

    void terminalLine(std::string_view line) override { loose_.emplace_back(line); }
    void settingSent(Field field) override;
    void written(WalkId walk) override;
    void inquiryStarted() override { rows_.clear(); }
    void searchRow(InquiryLine kind, std::string_view line) override;
    void probeSkipped(const ProbeSkip& skip) override;

private:
    // One wait for input of at most waitMs: the bytes that came, -1 when the line went away.
    long pump(int waitMs);
    // The poll loop of run() and runTogether(): false when a line went away.
    static bool drive(std::initializer_list<LiveSession*> lives, const std::function<bool()>& done,
                      int limitMs);

    SerialLine line_;
    ModemSession session_;
    TraceSink trace_;
    const std::atomic<bool>* interrupted_;
    bool gone_ = false;
    std::vector<std::string> loose_;
    std::vector<std::string> rows_;
    SaveFollower follower_;
};
