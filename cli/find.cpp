// Rescue: a modem at unknown line settings, perhaps with echo and result codes off.

#include "cli/jobs.h"
#include "cli/json.h"
#include "protocol/at_commands.h"
#include "protocol/baud.h"
#include "protocol/text.h"

#include <algorithm>

namespace {

// Silence after which one framing is given up: the slowest answer's first byte comes ~20 ms
// after the command at 1200 bit/s, and every byte restarts the count.
constexpr int kTryLimitMs = 120;

// The usual speed first, then the probe's order, then the slow rest of the list.
std::vector<uint32_t> speedsToTry(const CliOptions& o) {
    // A speed given by the user is the only one tried. Otherwise the three sources are joined
    // without repeats, because each repeated speed would cost a full round of framings.
    if (o.baud) {
        return {*o.baud};
    }
    std::vector<uint32_t> speeds{kBaudList[kDefaultBaudIndex].rate};
    for (const uint32_t r : kProbeRates) {
        if (std::find(speeds.begin(), speeds.end(), r) == speeds.end()) {
            speeds.push_back(r);
        }
    }
    for (const auto& e : kBaudList) {
        if (std::find(speeds.begin(), speeds.end(), e.rate) == speeds.end()) {
            speeds.push_back(e.rate);
        }
    }
    return speeds;
}

// Narrows one dimension of the search: a given value replaces the whole list, so parity 2 turns
// {0, 1, 2} into {2}.
template <class T>
std::vector<T> oneOrAll(const std::optional<T>& given, std::vector<T> all) {
    return given ? std::vector<T>{*given} : all;
}

// The framing that got an answer, and the kind of answer, from which findJob derives the echo
// state.
struct Found {
    LineSettings line;
    ProbeReply reply;
};

// Tries each speed with every allowed framing until something answers. With neither stop bits nor
// parity given that is 2 x 3 = 6 framings per speed, beginning with one stop bit and no parity.
// Empty means that nothing answered, the user interrupted or the line went away.
std::optional<Found> search(SerialLine& line, Conversation& talk, const CliOptions& o) {
    for (const uint32_t rate : speedsToTry(o)) {
        for (const uint8_t stop : oneOrAll<uint8_t>(o.stopBits, {0, 1})) {
            for (const uint8_t parity : oneOrAll<uint8_t>(o.parity, {0, 1, 2})) {
                LineSettings settings;
                settings.baudRate = rate;
                // The option counts 0 or 1, while LineSettings holds 0 for one stop bit and 2 for
                // two.
                settings.stopBits = stop == 1 ? 2 : 0;
                settings.parity = parity;
                // A framing the port refuses is passed over; the others may still work.
                if (!line.reconfigure(settings).empty()) {
                    continue;
                }
                line.settle();
                ProbeReply reply = talk.attention(kTryLimitMs);
                // A modem with echo and result codes off stays silent to the attention command,
                // but can still answer a request for its address.
                if (reply == ProbeReply::Silent && talk.address(kTryLimitMs)) {
                    reply = ProbeReply::Address;
                }
                if (reply != ProbeReply::Silent) {
                    // The port stays at this framing, so findJob can go on talking without setting
                    // it again.
                    return Found{settings, reply};
                }
                if (talk.interrupted() || talk.lineGone()) {
                    return std::nullopt;
                }
            }
        }
    }
    return std::nullopt;
}

// Gives the short form, e.g. 9600 bit/s with parity 2 and stopBits 2 becomes "9600 8E2".
std::string describe(const LineSettings& line) {
    const char parity = line.parity == 1 ? 'O' : line.parity == 2 ? 'E' : 'N';
    return std::to_string(line.baudRate) + " 8" + parity + (line.stopBits == 2 ? "2" : "1");
}

} // namespace

PortResult findJob(const std::string& port, const JobContext& ctx) {
    PortResult result;
    result.port = port;
    const auto start = std::chrono::steady_clock::now();
    SerialLine line;
    Conversation talk(line, ctx.options.timeoutMs, ctx.trace, ctx.interrupted);
    // Every return goes through here, so the elapsed time is filled in on failures too.
    const auto finish = [&] {
        result.ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - start)
                                          .count());
        return result;
    };
    // The speed here only serves to open the port: search sets its own before the first command.
    if (auto error = line.open(port, lineSettings(ctx.options, 115200)); !error.empty()) {
        result.exit = exitcode::kNoModem;
        result.error = error;
        return finish();
    }
    result.device = line.device();
    const auto found = search(line, talk, ctx.options);
    if (!found) {
        result.exit = exitcode::kNoModem;
        result.error = port + ": no modem answered at any speed, stop-bit or parity setting; " +
                       "check the cable and power";
        return finish();
    }
    ModemSettings read;
    // A missing address is no failure here; the modem has already been found.
    if (auto address = talk.address(ctx.options.timeoutMs)) {
        result.address = *address;
    }
    const bool listed = talk.listing(read);
    const bool echo = found->reply == ProbeReply::Echo;
    // The listing is the better witness for result codes. Without one, only an "OK" to the
    // attention command counts as on.
    const bool codes = listed ? read.atQ == 0 : found->reply == ProbeReply::Ok;
    result.found.push_back("found at " + describe(found->line) + ", echo " + (echo ? "on" : "off") +
                           ", result codes " + (codes ? "on" : "off"));
    const char* parity = found->line.parity == 1   ? "odd"
                         : found->line.parity == 2 ? "even"
                                                   : "none";
    result.foundJson = "\"line\":{\"baud\":" + std::to_string(found->line.baudRate) +
                       ",\"parity\":\"" + parity +
                       "\",\"stop_bits\":" + (found->line.stopBits == 2 ? "2" : "1") +
                       "},\"echo\":" + (echo ? "true" : "false") +
                       ",\"result_codes\":" + (codes ? "true" : "false");
    if (listed) {
        read.address = result.address;
        result.settings = read;
    }
    // Sends only what is off. The commands are not judged one by one: confirm() and a fresh
    // listing after them decide whether they took.
    if (ctx.options.fix && (!echo || !codes)) {
        result.programmed = true;
        if (!echo) {
            talk.sendText(at::echo(1));
            result.changed.emplace_back("echo");
        }
        if (!codes) {
            talk.send(at::kResultCodesOn);
            result.changed.emplace_back("result_codes");
        }
        ModemSettings after = read;
        if (!talk.confirm() || !talk.listing(after)) {
            // Without a new listing nothing can be verified, so everything sent counts as failed.
            result.failed = result.changed;
        } else {
            after.address = result.address;
            result.settings = after;
            if (after.atE != 1) {
                result.failed.emplace_back("echo");
            }
            if (after.atQ != 0) {
                result.failed.emplace_back("result_codes");
            }
        }
        if (!result.failed.empty()) {
            result.exit = exitcode::kNotTaken;
            result.error = port + ": the modem did not take the fix; try again or power-cycle it";
        }
    }
    return finish();
}
