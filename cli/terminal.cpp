/*
 * Runs a terminal on a serial line with two threads: the calling one sends the lines typed, a
 * second one gathers the bytes received and prints them line by line. They share an Exchange. Once
 * typing ends, the reader stays until the line has been quiet for a while; when the line hangs up,
 * the reader marks it gone and wakes the wait for typing. Both print through one Printer, whose
 * lock keeps their lines from mixing. The reader is joined before the objects it uses leave scope.
 */
#include "cli/terminal.h"

#include "cli/printable.h"
#include "platform/line_input.h"
#include "platform/profile_file.h"
#include "protocol/baud.h"
#include "protocol/text.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <istream>
#include <mutex>
#include <ostream>
#include <thread>

namespace {

constexpr int kSliceMs = 50;
// What still arrives after the last line typed (a listing, a search's end) is given this long.
constexpr int kDrainMs = 300;

class Printer {
public:
    Printer(const CliOptions& o, std::ostream& out, std::ofstream* log)
        : options_(o), out_(out), log_(log), start_(std::chrono::steady_clock::now()) {}

    // In hexadecimal the CR and LF are shown too: sending AT gives "> 41 54 0D". Plain text drops
    // them wherever they stand, and the line break is added on output.
    void line(const char* direction, const std::string& bytes) {
        std::string text = stamp() + direction;
        if (options_.hex) {
            for (const char c : bytes) {
                char hex[4];
                // Where char is signed, a byte from 80 up would be sign-extended to eight digits
                // without the cast and cut off by the small buffer.
                std::snprintf(hex, sizeof hex, " %02X", static_cast<unsigned char>(c));
                text += hex;
            }
        } else {
            text += " ";
            for (const char c : bytes) {
                if (c != '\r' && c != '\n') {
                    text += c;
                }
            }
        }
        const std::lock_guard lock(mutex_);
        // Sent lines reach out_ only with hex or timestamps; the log gets both directions either
        // way.
        if (direction[0] == '<' || options_.hex || options_.timestamps) {
            out_ << text << "\n" << std::flush;
        }
        if (log_ != nullptr) {
            *log_ << text << "\n" << std::flush;
        }
    }

private:
    std::string stamp() const {
        if (!options_.timestamps) {
            return {};
        }
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_)
                .count();
        char text[32];
        std::snprintf(text, sizeof text, "[%10.1f] ", ms);
        return text;
    }

    const CliOptions& options_;
    std::ostream& out_;
    std::ofstream* log_;
    std::chrono::steady_clock::time_point start_;
    std::mutex mutex_;
};

// A stream read with getline: it never waits for long, so the stop event need not be watched.
class StreamInput : public LineInput {
public:
    explicit StreamInput(std::istream& in) : in_(in) {}

    Got next(std::string& line, const WakeEvent&) override {
        if (!std::getline(in_, line)) {
            return Got::End;
        }
        // send() adds a carriage return of its own, so one left from a CR LF file would go out
        // twice.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        return Got::Line;
    }

private:
    std::istream& in_;
};

long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What the two sides of a terminal share: the reader thread prints what comes, the typing side
// sends, and either ends the other.
struct Exchange {
    Exchange(const JobContext& c, SerialLine& l, Printer& p) : ctx(c), line(l), printer(p) {
        lineGone.create();
    }

    const JobContext& ctx;
    SerialLine& line;
    Printer& printer;
    std::atomic<bool> typingDone{false};
    std::atomic<long> lastActive{0};
    std::atomic<bool> gone{false};
    WakeEvent lineGone; // ends the wait for typing once the line hung up

    bool interrupted() const { return ctx.interrupted != nullptr && ctx.interrupted->load(); }
};

void receive(Exchange& x) {
    std::string pending;
    uint8_t buffer[512];
    while (!x.interrupted()) {
        // Quiet time counts from the last bytes received or the last line sent. A read waits about
        // 50 ms at most, so in silence the loop ends some 300 to 350 ms after the last activity.
        if (x.typingDone && nowMs() - x.lastActive > kDrainMs) {
            break;
        }
        const long n = x.line.read(buffer, sizeof buffer, kSliceMs);
        if (n < 0) {
            // Set before the signal, so that the typing side finds it true when lineGone wakes it.
            x.gone = true;
            x.lineGone.signal();
            break;
        }
        pending.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
        // One read can bring several lines or part of one: of "OK\r\nER" the first line is printed
        // and "ER" waits for the next read.
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            x.printer.line("<", pending.substr(0, end + 1));
            pending.erase(0, end + 1);
        }
        if (n > 0) {
            x.lastActive = nowMs(); // a reply still coming keeps the terminal open
        }
    }
    // A last line that came without a line feed, such as a prompt, is still printed.
    if (!pending.empty()) {
        x.printer.line("<", pending);
    }
}

void send(Exchange& x, LineInput& typed) {
    std::string text;
    while (!x.gone && typed.next(text, x.lineGone) == LineInput::Got::Line) {
        const std::string sent = text + '\r';
        x.printer.line(">", sent);
        x.line.write(reinterpret_cast<const uint8_t*>(sent.data()),
                     static_cast<uint32_t>(sent.size()));
        x.lastActive = nowMs();
    }
    // The order matters. lastActive is still 0 if nothing was typed or received, so a reader that
    // saw typingDone first would take the quiet time as long over and leave without waiting for
    // what still arrives.
    x.lastActive = nowMs();
    x.typingDone = true;
}

} // namespace

int runTerminal(const std::string& port, const CliOptions& o, const JobContext& ctx,
                LineInput& typed, std::ostream& out, std::ostream& err) {
    std::ofstream log;
    if (!o.log.empty()) {
        log.open(profile::nativePath(fromBytes(o.log)), std::ios::app);
        if (!log) {
            printError(err, o.log + ": cannot be written");
            return exitcode::kUsage;
        }
    }
    SerialLine line;
    const LineSettings settings =
        lineSettings(ctx.options, o.baud.value_or(kBaudList[kDefaultBaudIndex].rate));
    if (auto error = line.open(port, settings); !error.empty()) {
        printError(err, error);
        return exitcode::kNoModem;
    }
    err << "Connected to " << port << " (" << line.device() << ") at " << describeLine(settings)
        << "; " << endOfInputKeys() << " or Ctrl-C ends\n"
        << std::flush;
    Printer printer(o, out, log.is_open() ? &log : nullptr);
    Exchange x(ctx, line, printer);
    std::thread reader([&] { receive(x); });
    send(x, typed);
    // send() has set typingDone by now, so this waits only until the line falls quiet, goes away
    // or the job is interrupted.
    reader.join();
    if (x.gone) {
        printError(err, port + ": the line went away");
        return exitcode::kNoModem;
    }
    return exitcode::kDone;
}

int runTerminal(const std::string& port, const CliOptions& o, const JobContext& ctx,
                std::istream& in, std::ostream& out, std::ostream& err) {
    StreamInput typed(in);
    return runTerminal(port, o, ctx, typed, out, err);
}
