#include "cli/terminal.h"

#include "cli/printable.h"
#include "platform/profile_file.h"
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

    void line(const char* direction, const std::string& bytes) {
        std::string text = stamp() + direction;
        if (options_.hex) {
            for (const char c : bytes) {
                char hex[4];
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

} // namespace

int runTerminal(const std::string& port, const JobContext& ctx, std::istream& in, std::ostream& out,
                std::ostream& err) {
    const CliOptions& o = ctx.options;
    std::ofstream log;
    if (!o.log.empty()) {
        log.open(profile::nativePath(fromBytes(o.log)), std::ios::app);
        if (!log) {
            printError(err, o.log + ": cannot be written");
            return exitcode::kUsage;
        }
    }
    SerialLine line;
    const uint32_t rate = o.baud.value_or(115200);
    if (auto error = line.open(port, lineSettings(o, rate)); !error.empty()) {
        printError(err, error);
        return exitcode::kNoModem;
    }
    Printer printer(o, out, log.is_open() ? &log : nullptr);
    std::atomic<bool> typingDone{false};
    std::atomic<long> lastTyped{0};
    const auto now = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    std::atomic<bool> gone{false};
    std::thread reader([&] {
        std::string pending;
        uint8_t buffer[512];
        while (!(ctx.interrupted != nullptr && ctx.interrupted->load())) {
            if (typingDone && now() - lastTyped > kDrainMs) {
                break;
            }
            const long n = line.read(buffer, sizeof buffer, kSliceMs);
            if (n < 0) {
                gone = true;
                break;
            }
            pending.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
            for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
                printer.line("<", pending.substr(0, end + 1));
                pending.erase(0, end + 1);
            }
            if (n > 0) {
                lastTyped = now(); // a reply still coming keeps the terminal open
            }
        }
        if (!pending.empty()) {
            printer.line("<", pending);
        }
    });
    for (std::string typed; !gone && std::getline(in, typed);) {
        if (!typed.empty() && typed.back() == '\r') {
            typed.pop_back();
        }
        printer.line(">", typed);
        typed += '\r';
        line.write(reinterpret_cast<const uint8_t*>(typed.data()),
                   static_cast<uint32_t>(typed.size()));
        lastTyped = now();
    }
    lastTyped = now();
    typingDone = true;
    reader.join();
    if (gone) {
        printError(err, port + ": the line went away");
        return exitcode::kNoModem;
    }
    return exitcode::kDone;
}
