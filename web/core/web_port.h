#pragma once
// One modem line driven from a page, without blocking: the page hands over the bytes that came,
// the time, and the line's loss; it carries out what take() gives it (bytes to write, the port
// to reopen at other settings) and shows the events. Jobs are the command line's: find the modem
// at any speed and framing and read it, write only what changed and verify by reading back,
// factory reset, a raw line, search, connect; their results are data, with a sentence for
// people where a job stopped short.

#include "engine/modem_session.h"
#include "station/job_rules.h"
#include "web/core/web_line.h"

#include <map>
#include <string>
#include <vector>

class WebPair;

class WebPort : private SessionObserver {
public:
    WebPort();
    ~WebPort() override;
    WebPort(const WebPort&) = delete;
    WebPort& operator=(const WebPort&) = delete;

    // The page's side.
    void received(const uint8_t* bytes, uint32_t count);
    void tick(double nowMs);
    void lost(const std::string& why = {});
    // The reopen given out first of those not yet confirmed was carried out; `error` says why
    // it could not be. The page then writes nothing until the next reopen.
    void reopened(const std::string& error);
    // {"actions":[...],"events":[...],"busy":...}, emptied by taking.
    std::string take();
    // The same, typed: what to do on the line, and the events as JSON objects.
    std::vector<LineAction> takeActions() { return line_.take(); }
    std::vector<std::string> takeEvents();

    // Jobs; one at a time (another is refused with a "done" event saying so).
    void find();
    void read();
    void write(const std::map<std::string, std::string>& values);
    void reset();
    void send(const std::string& text);
    void search();
    void connect(const std::string& address);
    void cancel();

    bool busy() const { return job_ != Job::None; }
    bool hasRead() const { return hasRead_; }
    ModemSession& session() { return session_; }
    const ModemSettings& lastRead() const { return read_; }

    // For a pairing of two ports.
    void joinPair(WebPair* pair);
    void leavePair(bool ok, const std::string& error, const std::string& resultJson);
    void addEvent(std::string json) { events_.push_back(std::move(json)); }
    SessionObserver& observer() { return *this; }

private:
    enum class Job : uint8_t { None, Find, Read, Write, Reset, Send, Search, Connect, Pair };
    enum class Stage : uint8_t {
        Idle,
        Probe,
        ReadBack,
        Save,
        Listen,
        Search,
        CancelSearch,
        ConnectRead,
        CodesOn,
        Connect,
        LinkWait,
        Pair
    };

    bool claim(Job job);
    void begin(Stage stage, int limitMs);
    void step();
    void stageEnded(bool timedOut);
    void probeEnded();
    void readEnded(bool timedOut);
    void saveEnded(bool timedOut);
    void searchEnded(bool timedOut);
    void connectStageEnded(bool timedOut);
    void connectFrom(const ModemSettings& before);
    void program(const Target& target, const Walk& walk);
    void done(bool ok, const std::string& error, const std::string& resultJson = "{}");
    std::string lostText() const;

    // SessionObserver
    void settingSent(Field field) override;
    void written(WalkId walk) override;
    void inquiryStarted() override;
    void searchRow(InquiryLine kind, std::string_view line) override;
    void terminalLine(std::string_view line) override;

    WebLine line_;
    ModemSession session_;
    std::vector<std::string> events_;
    Job job_ = Job::None;
    Stage stage_ = Stage::Idle;
    int32_t ticks_ = 0;
    int32_t limit_ = 0;
    int32_t quiet_ = 0;
    double lastMs_ = -1;
    bool gone_ = false;
    std::string goneWhy_;
    bool hasRead_ = false;
    ModemSettings read_;
    std::wstring address_;
    // The job under way.
    ModemSettings wanted_;
    std::vector<Key> keys_;
    std::vector<Key> changes_;
    LineSettings opened_{};
    std::vector<std::string> answer_;
    std::vector<std::string> devices_;
    std::wstring bondPlain_;
    ModemSettings before_;
    bool codesSwitched_ = false;
    WebPair* pair_ = nullptr;
    // Probe tries whose line settings the port could not be opened at.
    std::vector<std::string> refused_;
    size_t triesAsked_ = 0;
};

// A modem's settings as the page shows them: the address and every key's value as text.
std::string settingsJson(const ModemSettings& s);
std::string lineJson(const LineSettings& line);
