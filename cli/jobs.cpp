#include "cli/jobs.h"

#include "cli/json.h"
#include "engine/entries.h"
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

bool readSettings(Session& s, ModemSettings& record) {
    if (!s.talk().listing(record)) {
        return s.fail(exitcode::kNoModem,
                      s.result().port + ": the modem answered but sent no settings listing");
    }
    record.address = s.result().address;
    return true;
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) {
        out += (out.empty() ? "" : ", ") + n;
    }
    return out.empty() ? "none" : out;
}

// Line settings take effect after their answer: the port follows once the command has gone.
void followLineSetting(Session& s, Key key, const ModemSettings& wanted, bool echo,
                       const std::string& command) {
    s.line().drainOutput();
    if (echo) {
        s.talk().listen([](std::string_view) {}, kLineSettleMs);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(kLineSettleMs));
    }
    (void)command;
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

PortResult programJob(const std::string& port, const Target& target, const JobContext& ctx) {
    PortResult result;
    Session s(port, ctx, result);
    ModemSettings read;
    if (!s.open() || !readSettings(s, read)) {
        return result;
    }
    result.programmed = true;
    ModemSettings wanted = wantedFrom(read, target);
    const LineSettings before = s.line().settings();
    bool echo = read.atE == 1;
    for (const auto& [key, field] : kSendOrder) {
        if (!target.has(key)) {
            continue;
        }
        const auto command = entryCommand(Entry{.field = field}, wanted, read, true);
        if (!command) {
            continue;
        }
        if (s.talk().interrupted()) {
            s.fail(exitcode::kNotTaken, port + ": interrupted; settings sent: " +
                                            joined(result.changed) + "; the rest was not sent");
            return result;
        }
        s.talk().sendText(*command);
        result.changed.push_back(keyName(key));
        if (isLineKey(key)) {
            followLineSetting(s, key, wanted, echo, toUtf8(*command));
        } else if (!s.talk().confirm()) {
            s.fail(exitcode::kNotTaken, port + ": no answer after " + toUtf8(*command) +
                                            "; settings sent: " + joined(result.changed));
            break;
        }
        if (key == Key::Echo) {
            echo = wanted.atE == 1;
        }
    }
    ModemSettings after = read;
    bool listed = s.talk().listing(after);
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
    for (const Key key : target.keys) {
        if (!sameValue(key, after, wanted)) {
            result.failed.emplace_back(keyName(key));
        }
    }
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
