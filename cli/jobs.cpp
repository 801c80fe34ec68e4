/*
 * Runs the command-line jobs on one port: read, program, send, search, connect and the paced
 * variant. Each job builds a Session, which opens the port and finds the modem's speed, and most
 * then read the settings listing, since the wanted settings start from what the modem has. Direct
 * jobs talk through the Session's Conversation; search, connect and paced jobs let a LinkDriver
 * run walks on the same line. Failures are not thrown: they end up as exit code and error text in
 * the PortResult, beside whatever was learned before.
 */
#include "cli/jobs.h"

#include "cli/json.h"
#include "cli/link_driver.h"
#include "engine/codes.h"
#include "engine/entries.h"
#include "engine/inquiry_line.h"
#include "protocol/at_commands.h"
#include "protocol/baud.h"
#include "protocol/text.h"

#include <chrono>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// How long one speed is tried before the next: a short answer at 9600 bit/s takes ~30 ms.
constexpr int kProbeLimitMs = 150;
// Time a modem is given to take a line setting after its command has left, when no echo
// tells us it did.
constexpr int kLineSettleMs = 50;

// The save order of the window, line settings last.
const std::vector<std::pair<Key, Field>> kSendOrder{
    {Key::Echo, Field::Echo},
    {Key::Bond, Field::Bond},
    {Key::Sleep, Field::Sleep},
    {Key::Name, Field::Name},
    {Key::Pin, Field::PinCode},
    {Key::Escape, Field::Escape},
    {Key::FlowControl, Field::Flow},
    {Key::Discoverable, Field::Discoverable},
    {Key::Role, Field::Role},
    {Key::AutoConnect, Field::AutoConnect},
    {Key::ResultCodes, Field::ResultCodes},
    {Key::Baud, Field::Baud},
    {Key::StopBits, Field::StopBits},
    {Key::Parity, Field::Parity},
};

// One job's hold on a port. It keeps references to the context and the result, so both must
// outlive it; the jobs declare the result first for that reason.
class Session {
public:
    Session(const std::string& port, const JobContext& ctx, PortResult& result)
        : ctx_(ctx), result_(result), start_(Clock::now()),
          conversation_(line_, ctx.options.timeoutMs, ctx.trace, ctx.interrupted) {
        result_.port = port;
    }
    ~Session() { result_.ms = elapsedMs(); }

    // Opens the port and finds the modem on it; false (with the result filled) when either
    // fails.
    bool open();
    // Returns false so that a caller can write "return fail(...)". A second call replaces the
    // first error, so a later check must look at the exit code if the earlier message is to stay.
    bool fail(int code, const std::string& text) {
        result_.exit = code;
        result_.error = text;
        return false;
    }
    long elapsedMs() const {
        return static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count());
    }

    SerialLine& line() { return line_; }
    Conversation& talk() { return conversation_; }
    PortResult& result() { return result_; }
    const CliOptions& options() const { return ctx_.options; }

private:
    const JobContext& ctx_;
    PortResult& result_;
    Clock::time_point start_;
    // Must stay declared before conversation_, which is built on this line: members are
    // constructed in the order of declaration.
    SerialLine line_;
    Conversation conversation_;
};

bool Session::open() {
    const CliOptions& o = ctx_.options;
    const uint32_t first = o.baud.value_or(kBaudList[kDefaultBaudIndex].rate);
    if (auto error = line_.open(result_.port, lineSettings(o, first)); !error.empty()) {
        return fail(exitcode::kNoModem, error);
    }
    result_.device = line_.device();
    // A given speed is the only one tried and gets the full timeout. Otherwise the default speed
    // comes first, then the probe rates, each with the short probe limit. Parity and stop bits are
    // not varied here, which is why the error points to the find command.
    if (o.baud) {
        if (auto address = conversation_.address(o.timeoutMs)) {
            result_.address = *address;
            return true;
        }
    } else {
        std::vector<uint32_t> rates{first};
        rates.insert(rates.end(), kProbeRates.begin(), kProbeRates.end());
        for (const uint32_t rate : rates) {
            if (auto error = line_.reconfigure(lineSettings(o, rate)); !error.empty()) {
                return fail(exitcode::kNoModem, error);
            }
            // Only an address counts as a modem; the port then stays at the speed that brought it.
            if (auto address = conversation_.address(kProbeLimitMs)) {
                result_.address = *address;
                return true;
            }
            if (conversation_.interrupted() || conversation_.lineGone()) {
                break;
            }
        }
    }
    return fail(exitcode::kNoModem,
                result_.port + ": no modem answered" +
                    (o.baud ? " at " + std::to_string(*o.baud) + " bit/s" : " at any speed") +
                    "; check the cable and power, or try `vantorell-cli find " + result_.port +
                    "`");
}

// Needs a successful open() first: the address comes from there, not from the listing.
bool readSettings(Session& s, ModemSettings& record) {
    if (!s.talk().listing(record)) {
        return s.fail(exitcode::kNoModem,
                      s.result().port + ": the modem answered but sent no settings listing");
    }
    record.address = s.result().address;
    return true;
}

// For messages: {"bond", "pin"} becomes "bond, pin", and an empty list becomes "none".
std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) {
        out += (out.empty() ? "" : ", ") + n;
    }
    return out.empty() ? "none" : out;
}

// The search walk waits up to a minute of silence for the end of the inquiry.
constexpr int kSearchLimitMs = 90'000;
constexpr int kConnectLimitMs = 30'000;

// A walk counts as successful when the named step has a Done event anywhere in the list; the other
// events are not looked at.
bool endedWell(const std::vector<StepEvent>& events, StepId step) {
    for (const StepEvent& e : events) {
        if (e.step == step && e.outcome == Outcome::Done) {
            return true;
        }
    }
    return false;
}

// Strips any mix of trailing CR and LF, so "OK\r\n" becomes "OK"; line ends inside the text stay.
std::string withoutLineEnd(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.pop_back();
    }
    return line;
}

// Line settings take effect after their answer: the port follows once the command has gone.
void followLineSetting(Session& s, Key key, const ModemSettings& wanted, bool echo,
                       const std::string& command) {
    // The command must have left at the old setting before the port changes, or its last bytes
    // would go out garbled.
    s.line().drainOutput();
    if (echo) {
        s.talk().listen([](std::string_view) {}, kLineSettleMs);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(kLineSettleMs));
    }
    (void)command;
    // Starts from the current settings and changes one value, so that a baud change followed by a
    // parity change keeps the new speed. The last branch stands for parity, the remaining line
    // key.
    LineSettings next = s.line().settings();
    if (key == Key::Baud) {
        next.baudRate = kBaudList[wanted.baudIndex].rate;
    } else if (key == Key::StopBits) {
        next.stopBits = wanted.atK == 1 ? 2 : 0;
    } else {
        next.parity = wanted.atM;
    }
    s.line().reconfigure(next);
}

} // namespace

// Parity and stop bits come from the options, or else are none and one. The stop-bit option 1
// means two stop bits, which LineSettings holds as 2.
LineSettings lineSettings(const CliOptions& options, uint32_t rate) {
    LineSettings line;
    line.baudRate = rate;
    line.parity = options.parity.value_or(0);
    line.stopBits = options.stopBits.value_or(0) == 1 ? 2 : 0;
    return line;
}

PortResult readJob(const std::string& port, const JobContext& ctx) {
    PortResult result;
    Session s(port, ctx, result);
    ModemSettings read;
    if (s.open() && readSettings(s, read)) {
        result.settings = read;
    }
    return result;
}

// Reads the settings, sends one command per wanted key, then reads them again and compares. The
// second listing, not the answers on the way, decides which keys have failed.
PortResult programJob(const std::string& port, const Target& target, const JobContext& ctx) {
    PortResult result;
    Session s(port, ctx, result);
    ModemSettings read;
    if (!s.open() || !readSettings(s, read)) {
        return result;
    }
    result.programmed = true;
    ModemSettings wanted = wantedFrom(read, target);
    // Kept so that the port can go back if the modem did not follow a new speed.
    const LineSettings before = s.line().settings();
    // Tracks whether the modem echoes at this moment, because followLineSetting waits differently
    // with and without echo.
    bool echo = read.atE == 1;
    // The order comes from kSendOrder, whatever the order of the target's keys. Line settings come
    // last, so the other commands still go out on the line that is known to work.
    for (const auto& [key, field] : kSendOrder) {
        if (!target.has(key)) {
            continue;
        }
        const auto command = entryCommand(Entry{.field = field}, wanted, read, true);
        // Where there is no command for a key, nothing is sent and the key is not listed as
        // changed.
        if (!command) {
            continue;
        }
        // An interrupt is acted on between commands, and the error names the settings sent so far.
        if (s.talk().interrupted()) {
            s.fail(exitcode::kNotTaken, port + ": interrupted; settings sent: " +
                                            joined(result.changed) + "; the rest was not sent");
            return result;
        }
        s.talk().sendText(*command);
        result.changed.push_back(keyName(key));
        // A line setting is not confirmed here; the listing at the end shows whether it took.
        if (isLineKey(key)) {
            followLineSetting(s, key, wanted, echo, toUtf8(*command));
        } else if (!s.talk().confirm()) {
            s.fail(exitcode::kNotTaken, port + ": no answer after " + toUtf8(*command) +
                                            "; settings sent: " + joined(result.changed));
            // Leaves the loop only: the read-back below still finds out which settings the modem
            // has.
            break;
        }
        if (key == Key::Echo) {
            echo = wanted.atE == 1;
        }
    }
    ModemSettings after = read;
    bool listed = s.talk().listing(after);
    // Example: the port went from 9600 to 115200 but the modem stayed at 9600. It cannot be
    // understood at 115200, so the old settings get one more try.
    if (!listed && s.line().settings().baudRate != before.baudRate) {
        s.line().reconfigure(before); // the modem may have kept its old line settings
        listed = s.talk().listing(after);
    }
    if (!listed) {
        result.failed = result.changed;
        s.fail(exitcode::kNotTaken,
               port + ": no settings listing after programming; nothing could be verified");
        return result;
    }
    after.address = result.address;
    result.settings = after;
    // Checks every key asked for, including those for which no command was sent.
    for (const Key key : target.keys) {
        if (!sameValue(key, after, wanted)) {
            result.failed.emplace_back(keyName(key));
        }
    }
    // An error from the send loop is kept, as it says more about the cause; the failed keys are
    // recorded either way.
    if (!result.failed.empty() && result.exit == exitcode::kDone) {
        s.fail(exitcode::kNotTaken,
               port + ": the modem did not take: " + joined(result.failed) + " (read back)");
    }
    return result;
}

PortResult sendJob(const std::string& port, const std::vector<std::string>& lines,
                   const JobContext& ctx) {
    PortResult result;
    Session s(port, ctx, result);
    if (!s.open()) {
        return result;
    }
    // Answers have no fixed shape: whatever comes until a short silence belongs to the line.
    const int quietMs = std::min(ctx.options.timeoutMs, 300);
    std::string json;
    for (const std::string& text : lines) {
        // The limit itself is already too long. The lines before this one have been sent, and
        // their answers stay in the result.
        if (text.size() >= StepState::kMaxCommandLength) {
            s.fail(exitcode::kUsage, port + ": '" + text + "' is too long (39 bytes at most)");
            break;
        }
        std::vector<std::string> answer;
        s.talk().send(text);
        s.talk().listen([&](std::string_view l) { answer.emplace_back(l); }, quietMs);
        result.found.push_back("> " + text);
        std::string list;
        for (auto& a : answer) {
            while (!a.empty() && (a.back() == '\r' || a.back() == '\n')) {
                a.pop_back();
            }
            result.found.push_back("< " + a);
        }
        json += std::string(json.empty() ? "" : ",") + "{\"line\":" + jsonString(text) +
                ",\"answer\":" + jsonList(answer) + "}";
    }
    result.foundJson = "\"sent\":[" + json + "]";
    return result;
}

PortResult searchJob(const std::string& port, const JobContext& ctx) {
    PortResult result;
    Session s(port, ctx, result);
    ModemSettings read;
    if (!s.open() || !readSettings(s, read)) {
        return result;
    }
    LinkDriver driver(s.line(), ctx.trace, ctx.interrupted);
    ModemLink& link = driver.link();
    // The walk starts from the listing just read. Wanted differs from it in two values only,
    // master role and no auto-connect, which are set for the search.
    link.read() = read;
    link.wanted() = read;
    link.wanted().atR = byteOf(Role::Master);
    link.wanted().atO = byteOf(AutoConnect::Off);
    const auto events = driver.run(walks::kSearch, kSearchLimitMs);
    std::string json;
    // Devices heard are reported even if the search did not end properly; the error is added
    // afterwards.
    for (const std::string& raw : driver.devices()) {
        const std::string line = withoutLineEnd(raw);
        const std::wstring plain = inquiry::addressOfLine(line);
        result.found.push_back(line);
        json += std::string(json.empty() ? "" : ",") + "{\"line\":" + jsonString(line) +
                ",\"address\":" + jsonString(toUtf8(plain)) + "}";
    }
    result.foundJson = "\"devices\":[" + json + "]";
    if (!endedWell(events, StepId::InquiryWait)) {
        s.fail(exitcode::kNotTaken, port + ": the search did not end with \"Inquiry End.\"" +
                                        " (is the modem a master? try --trace)");
    }
    return result;
}

PortResult connectJob(const std::string& port, const std::string& address, const JobContext& ctx) {
    PortResult result;
    Target target;
    // setValue serves as the check of the address and returns something on error. It runs before
    // the port is opened, so a typing mistake never reaches the modem.
    if (setValue(target, Key::Bond, address)) {
        // Session has not been built yet, so the port name must be filled in here.
        result.port = port;
        result.exit = exitcode::kUsage;
        result.error = "connect: '" + address + "' is not an address (12 hexadecimal digits)";
        return result;
    }
    Session s(port, ctx, result);
    ModemSettings read;
    if (!s.open() || !readSettings(s, read)) {
        return result;
    }
    // The connect walk waits for the modem's "OK" to its auto-connect: a quiet modem that
    // echoes would keep that wait going for ever. A search leaves result codes on; without
    // one they are switched on here.
    if (isQuiet(read)) {
        s.talk().send("ATQ0");
        if (!s.talk().confirm()) {
            s.fail(exitcode::kNoModem, port + ": the modem did not answer after \"ATQ0\"");
            return result;
        }
        // The record must match the modem again, because wanted is copied from it below and would
        // otherwise ask for quiet mode.
        read.atQ = byteOf(ResultCodes::Sent);
    }
    LinkDriver driver(s.line(), ctx.trace, ctx.interrupted);
    ModemLink& link = driver.link();
    link.read() = read;
    link.wanted() = read;
    // Both forms of the address are set together so that they agree.
    link.wanted().bondAddress = target.values.bondAddress;
    link.wanted().bondAddressPlain = target.values.bondAddressPlain;
    const auto events = driver.run(walks::kConnect, kConnectLimitMs);
    result.programmed = true;
    result.changed = {"bond", "auto_connect"};
    if (!endedWell(events, StepId::EntryPause)) {
        result.failed = result.changed;
        s.fail(exitcode::kNotTaken, port + ": the connect sequence did not finish");
    }
    // Once linked the modem passes commands through to its peer: nothing left to read back.
    return result;
}

namespace {

constexpr int kPacedReadLimitMs = 15'000;
constexpr int kPacedSaveLimitMs = 120'000;
// A line setting ends the save walk: at most the three of them.
constexpr int kMostReopens = 3;

// The two reading walks end differently: the read-back finishes with the address, the other one
// with the listing. The address is therefore known only from the read-back.
bool pacedRead(LinkDriver& driver, const Walk& walk) {
    const auto events = driver.run(walk, kPacedReadLimitMs);
    return endedWell(events,
                     walk.id == WalkId::ReadBack ? StepId::AddressWait : StepId::ListingWait);
}

// The port follows the line setting whose command ended the save walk.
void followReopen(Session& s, Reopen reason, const ModemSettings& wanted) {
    LineSettings next = s.line().settings();
    if (reason == Reopen::Baud) {
        // The remainder keeps the index inside the table whatever the record holds.
        next.baudRate = kBaudList[wanted.baudIndex % kBaudList.size()].rate;
    } else if (reason == Reopen::StopBits) {
        next.stopBits = wanted.atK == 1 ? 2 : 0;
    } else {
        next.parity = wanted.atM;
    }
    s.line().drainOutput();
    std::this_thread::sleep_for(std::chrono::milliseconds(kLineSettleMs));
    s.line().reconfigure(next);
}

} // namespace

// Reads, and with a target also programs, by running the paced walks instead of direct commands. A
// null target means reading only.
PortResult pacedJob(const std::string& port, const Target* target, const JobContext& ctx) {
    PortResult result;
    Session s(port, ctx, result);
    if (!s.open()) {
        return result;
    }
    LinkDriver driver(s.line(), ctx.trace, ctx.interrupted);
    ModemLink& link = driver.link();
    if (!pacedRead(driver, walks::kReadBack)) {
        s.fail(exitcode::kNoModem, port + ": the read-back walk got no listing or address");
        return result;
    }
    result.address = link.read().address;
    if (target == nullptr) {
        result.settings = link.read();
        return result;
    }
    result.programmed = true;
    // Worked out once from the first reading, so the goal stays the same however often the modem
    // is read again.
    const ModemSettings wanted = wantedFrom(link.read(), *target);
    // Must come before the save walk: only now does the record still hold the old values. A key
    // that already has its wanted value is not listed as changed.
    for (const Key key : target->keys) {
        if (!sameValue(key, link.read(), wanted)) {
            result.changed.emplace_back(keyName(key));
        }
    }
    // A save walk that ends for a line setting is followed by a port change, a new reading and
    // another save. With three reopens allowed the walk runs at most four times, for reopens 0 to
    // 3, and after the fourth the port is not changed again.
    for (int reopens = 0;; ++reopens) {
        link.wanted() = wanted;
        driver.run(walks::kSave, kPacedSaveLimitMs);
        if (link.reopenReason() == Reopen::None || reopens == kMostReopens) {
            break;
        }
        followReopen(s, link.reopenReason(), wanted);
        if (!pacedRead(driver, walks::kReread)) {
            break;
        }
    }
    ModemSettings after = link.read();
    // The address is the one from the first read-back, as the reread ends with the listing.
    after.address = result.address;
    result.settings = after;
    // Success is judged by comparing values; the events of the save walk are not used.
    for (const Key key : target->keys) {
        if (!sameValue(key, after, wanted)) {
            result.failed.emplace_back(keyName(key));
        }
    }
    if (!result.failed.empty()) {
        s.fail(exitcode::kNotTaken,
               port + ": the modem did not take: " + joined(result.failed) + " (read back)");
    }
    return result;
}
