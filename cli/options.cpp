#include "cli/options.h"

#include "cli/commands.h"

#include "protocol/baud.h"

#include <array>
#include <charconv>
#include <cmath>
#include <utility>

#ifndef VANTORELL_VERSION
#define VANTORELL_VERSION "0"
#endif

namespace {

struct Failure {
    std::string text;
};

class Parser {
public:
    explicit Parser(const std::vector<std::string>& args) : args_(args) {}
    CliOptions run();

private:
    std::string value(const std::string& option);
    bool flag(const std::string& option);
    void option(const std::string& option);

    const std::vector<std::string>& args_;
    size_t next_ = 0;
    std::optional<std::string> inline_;
    CliOptions o_;
};

std::string Parser::value(const std::string& option) {
    if (inline_) {
        return *std::exchange(inline_, std::nullopt);
    }
    if (next_ >= args_.size()) {
        throw Failure{option + " needs a value"};
    }
    return args_[next_++];
}

bool Parser::flag(const std::string& option) {
    const std::array<std::pair<const char*, bool CliOptions::*>, 11> flags{{
        {"--json", &CliOptions::json},
        {"--trace", &CliOptions::trace},
        {"--paced", &CliOptions::paced},
        {"--probe", &CliOptions::probe},
        {"--fix", &CliOptions::fix},
        {"--timestamps", &CliOptions::timestamps},
        {"--hex", &CliOptions::hex},
        {"--raw", &CliOptions::raw},
        {"--udev-rule", &CliOptions::udevRule},
        {"--help", &CliOptions::help},
        {"--version", &CliOptions::version},
    }};
    for (const auto& [name, member] : flags) {
        if (option == name) {
            o_.*member = true;
            return true;
        }
    }
    return false;
}

void Parser::option(const std::string& option) {
    if (flag(option)) {
        if (inline_) {
            throw Failure{option + " takes no value"};
        }
        return;
    }
    if (option == "--profile") {
        o_.profile = value(option);
    } else if (option == "--log") {
        o_.log = value(option);
    } else if (option == "--baud") {
        const std::string v = value(option);
        uint32_t rate = 0;
        const auto r = std::from_chars(v.data(), v.data() + v.size(), rate);
        if (r.ec != std::errc() || r.ptr != v.data() + v.size() || !baudIndexOfRate(rate)) {
            throw Failure{"--baud: '" + v +
                          "' is not one of 1200 2400 4800 9600 19200 38400 57600 115200 230400 "
                          "460800 921600"};
        }
        o_.baud = rate;
    } else if (option == "--parity") {
        const std::string v = value(option);
        if (v != "none" && v != "odd" && v != "even") {
            throw Failure{"--parity: '" + v + "' is not none, odd or even"};
        }
        o_.parity = v == "none" ? 0 : v == "odd" ? 1 : 2;
    } else if (option == "--stop-bits") {
        const std::string v = value(option);
        if (v != "1" && v != "2") {
            throw Failure{"--stop-bits: '" + v + "' is not 1 or 2"};
        }
        o_.stopBits = v == "2" ? 1 : 0;
    } else if (option == "--timeout") {
        const std::string v = value(option);
        double seconds = 0;
        const auto r = std::from_chars(v.data(), v.data() + v.size(), seconds);
        if (r.ec != std::errc() || r.ptr != v.data() + v.size() || !(seconds >= 0.05) ||
            seconds > 600) {
            throw Failure{"--timeout: '" + v + "' is not a number of seconds from 0.05 to 600"};
        }
        o_.timeoutMs = static_cast<int>(std::lround(seconds * 1000));
        o_.timeoutGiven = true;
    } else {
        throw Failure{"unknown option '" + option + "' (see --help)"};
    }
}

CliOptions Parser::run() {
    bool optionsEnd = false;
    while (next_ < args_.size()) {
        std::string arg = args_[next_++];
        if (!optionsEnd && arg == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && arg.size() > 2 && arg.starts_with("--")) {
            if (const auto eq = arg.find('='); eq != std::string::npos) {
                inline_ = arg.substr(eq + 1);
                arg.resize(eq);
            }
            option(arg);
        } else if (!optionsEnd && arg == "-h") {
            o_.help = true;
        } else if (!optionsEnd && arg == "-V") {
            o_.version = true;
        } else if (!optionsEnd && arg.size() > 1 && arg.starts_with('-')) {
            throw Failure{"unknown option '" + arg + "' (see --help)"};
        } else if (o_.command.empty()) {
            o_.command = arg;
        } else {
            o_.args.push_back(arg);
        }
    }
    if (o_.command == "help") {
        // "help COMMAND" is "COMMAND --help".
        if (o_.args.size() > 1) {
            throw Failure{"help: unexpected argument '" + o_.args[1] + "' (help takes COMMAND)"};
        }
        o_.help = true;
        o_.command = o_.args.empty() ? "" : o_.args[0];
        o_.args.clear();
    }
    if (o_.version || (o_.help && o_.command.empty())) {
        return o_;
    }
    if (o_.command.empty()) {
        throw Failure{"no command given (see --help)"};
    }
    const CommandInfo* c = commandOf(o_.command);
    if (c == nullptr) {
        throw Failure{"unknown command '" + o_.command + "' (see --help)"};
    }
    if (o_.help) {
        return o_;
    }
    const std::string takes = *c->arguments != '\0' ? std::string("takes ") + c->arguments
                                                    : std::string("takes no arguments");
    const std::string usage =
        o_.command + " " + takes + "; see vantorell-cli " + o_.command + " --help";
    if (o_.args.size() < c->leastArgs) {
        throw Failure{o_.command + ": too few arguments (" + usage + ")"};
    }
    if (o_.args.size() > c->mostArgs) {
        throw Failure{o_.command + ": unexpected argument '" + o_.args[c->mostArgs] + "' (" +
                      usage + ")"};
    }
    if (o_.udevRule && (o_.command != "doctor" || o_.args.size() != 1)) {
        throw Failure{"--udev-rule: only as `doctor --udev-rule PORT`, for one port"};
    }
    if (o_.command == "write" && o_.profile.empty()) {
        throw Failure{"write: --profile FILE.vtl is needed"};
    }
    return o_;
}

} // namespace

ParsedCli parseCli(const std::vector<std::string>& args) {
    try {
        return {Parser(args).run(), {}};
    } catch (const Failure& f) {
        return {std::nullopt, f.text};
    }
}

std::string versionText() {
    return std::string("vantorell-cli ") + VANTORELL_VERSION + "\n";
}

std::string usageText() {
    return R"(Usage: vantorell-cli [OPTIONS] COMMAND ARGUMENTS...
Configures Vantorell Bluetooth serial modems from a terminal or a script.
`vantorell-cli COMMAND --help` (or `vantorell-cli help COMMAND`) shows one command in full.

Commands:
  ports                         the COM names with their devices (--probe: does a modem answer?)
  read PORT...                  the modem's address and every setting
  write PORT... --profile FILE  makes each modem match the profile (.vtl), in parallel;
                                an unknown section or key in it is an error
  set PORT... KEY=VALUE...      changes single settings (keys as in --json)
  reset PORT...                 factory settings
  pair MASTER SLAVE             programs and verifies a master/slave pair
  search PORT                   lists the devices the modem finds
  connect PORT ADDRESS          bonds the modem to ADDRESS with auto-connect on
  send PORT LINE...             sends raw command lines, prints the answers
  send --raw PORT TEXT...       sends TEXT as it is (no carriage return, no probe first) and
                                prints what comes back; "+++" gets a second of silence
                                before and after: a linked modem with its escape mode on
                                returns to command mode
  term PORT                     a terminal: typed lines go out, answers are printed
                                (--log FILE, --timestamps, --hex)
  find PORT                     finds a modem at unknown line settings (--fix: echo and
                                result codes back on)
  doctor [PORT...]              why a modem cannot be reached: port, rights, other programs,
                                locks, services, every speed and framing; ends with the cause,
                                its fix and the command line that opens the modem
                                (--udev-rule PORT: a udev rule for that adapter)

PORT is a COM name (COM7), a device path (/dev/ttyUSB0, /dev/serial/by-id/...) or
serial:NUMBER, the USB adapter's serial number (`ports` shows it), whatever socket it is in.
Keys: name pin bond role baud parity stop_bits echo result_codes discoverable
      auto_connect escape sleep flow_control

Options:
  --json              one JSON object per port, one per line
  --baud RATE         line speed (default: found by probing, 115200 first)
  --parity none|odd|even, --stop-bits 1|2   line framing (default none, 1)
  --log FILE          term: keeps both directions in FILE (appended)
  --timeout SECONDS   wait for a modem at --baud, and listen after a sent line (default 2);
                      given, also how long each speed and framing of a probe waits for an
                      answer (a slow modem; default: what the speed needs);
                      connect: how long to wait for the link (default 10)
  --paced             keep the window's pauses tick for tick, not only its sequences
  --trace             every line sent and received, with milliseconds, on standard error
  -h, --help          this text; after a command, that command's help
  -V, --version       the program's version
  --                  what follows is an argument even when it starts with '-'

Exit codes: 0 done and verified (doctor: a modem answers, nothing blocks it); 1 a modem did
not take a setting or failed verification (doctor: a problem was found);
2 usage or profile error; 3 a port could not be opened, no modem answered or the line
went away; 128 + n ended by signal n (130 Ctrl+C, 143 SIGTERM, 129 SIGHUP).
)";
}
