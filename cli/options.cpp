/*
 * Turns the words of a command line into a CliOptions or one error text. The parser first sorts
 * every word into command, arguments and options, and only then checks them against each other,
 * because options may stand before the command they belong to. Produce options are also noted by
 * name, which lets the later checks refuse them elsewhere or in the wrong mode. A refusal is
 * thrown as a Failure from wherever it is found and becomes the error text in parseCli.
 */
#include "cli/options.h"

#include "cli/commands.h"

#include "args/arg_reader.h"
#include "protocol/baud.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <string_view>
#include <utility>

#ifndef VANTORELL_VERSION
// Stands in when the build defines no version; the version text is then "vantorell-cli 0".
#define VANTORELL_VERSION "0"
#endif

namespace {

using Failure = args::Error;

// Serves one command line: run() fills o_ while r_ moves through the words, so a parser is not for
// a second run.
class Parser {
public:
    explicit Parser(const std::vector<std::string>& words) : r_(words) {}
    CliOptions run();

private:
    std::string value(const std::string& option) { return r_.value(option); }
    bool flag(const std::string& option);
    bool produceOption(const std::string& option);
    void option(const std::string& option);

    args::Reader r_;
    CliOptions o_;
};

// Sets the member paired with the name and returns true, or returns false with nothing changed so
// that the caller can try other options. Repeating a flag does no harm. The array's length must
// equal its rows: a greater one leaves null names, which the comparison cannot take.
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

// Takes the options that belong to produce, whatever the command, since that may not have been
// read yet. Each one taken is added to produceOnly; false means the option is not of this group.
bool Parser::produceOption(const std::string& option) {
    const std::array<std::pair<const char*, bool CliOptions::*>, 6> flags{{
        {"--new-unit", &CliOptions::newUnit},
        {"--journal-on-share", &CliOptions::journalOnShare},
        {"--watch", &CliOptions::watch},
        {"--report", &CliOptions::report},
        {"--csv", &CliOptions::csv},
        {"--load", &CliOptions::load},
    }};
    for (const auto& [name, member] : flags) {
        if (option == name) {
            o_.*member = true;
            if (option == "--load") {
                // --load fills the same member as --units, so the two exclude each other. This
                // catches `--units a.csv --load b.csv`; the check under --units catches the other
                // order.
                if (!o_.units.empty()) {
                    throw Failure{"--load: --units already names the units table"};
                }
                o_.units = value(option); // the table it loads
            }
            o_.produceOnly.push_back(option);
            return true;
        }
    }
    const std::array<std::pair<const char*, std::string CliOptions::*>, 5> texts{{
        {"--units", &CliOptions::units},
        {"--journal", &CliOptions::journal},
        {"--name", &CliOptions::namePattern},
        {"--pin", &CliOptions::pin},
        {"--station", &CliOptions::station},
    }};
    for (const auto& [name, member] : texts) {
        if (option == name) {
            if (option == "--units" && o_.load) {
                throw Failure{"--units: --load already names the units table"};
            }
            o_.*member = value(option);
            // An empty text is how the later checks see an option that was not given, so an empty
            // value typed by the user must be refused here.
            if ((o_.*member).empty()) {
                throw Failure{option + " needs a value"};
            }
            o_.produceOnly.push_back(option);
            return true;
        }
    }
    if (option == "--count") {
        o_.count = r_.number(option, 1, 1'000'000, "a number of units");
    } else if (option == "--lease") {
        // The upper bound is one week, 604800 seconds, so the cast to int loses nothing.
        o_.leaseSeconds =
            static_cast<int>(r_.number(option, 10, 7 * 24 * 3600, "a number of seconds"));
    } else {
        // Leaves before the push_back below, or options of other groups would be noted as
        // produce's.
        return false;
    }
    o_.produceOnly.push_back(option);
    return true;
}

// What produce is asked to do must be one thing, with what that thing needs.
void checkProduce(const CliOptions& o) {
    // Asks for the typed name, not the value: --lease has a default of 600, so its member cannot
    // tell whether it was given.
    const auto given = [&](const char* option) {
        return std::find(o.produceOnly.begin(), o.produceOnly.end(), option) != o.produceOnly.end();
    };
    // Throws for the first listed option that was given, and for any port. --profile is tested by
    // its member because it is shared with other commands and so is not in produceOnly.
    const auto refuse = [&](const char* mode, std::initializer_list<const char*> options) {
        for (const char* option : options) {
            if (given(option) || (std::string_view(option) == "--profile" && !o.profile.empty())) {
                throw Failure{std::string(option) + ": not with " + mode};
            }
        }
        if (!o.args.empty()) {
            throw Failure{std::string("produce ") + mode + " takes no port ('" + o.args.front() +
                          "')"};
        }
    };
    if (o.report) {
        // --load must be refused before units is looked at: it fills units too, and `--report
        // --load t.csv` would otherwise pass as if --units had been given.
        refuse("--report", {"--load", "--name", "--pin", "--count", "--station", "--new-unit",
                            "--lease", "--watch", "--profile", "--journal-on-share"});
        if (o.csv && o.json) {
            throw Failure{"--csv: not with --json (one or the other)"};
        }
        if (!o.units.empty() && !o.journal.empty()) {
            throw Failure{"--report: give --journal or --units, not both"};
        }
        if (o.units.empty() && o.journal.empty()) {
            throw Failure{"--report needs --journal FILE|URL (or --units UNITS.csv, whose "
                          "journal lies beside it)"};
        }
        // A report needs no port and no profile, so it leaves before those checks.
        return;
    }
    if (o.csv) {
        throw Failure{"--csv: only with --report"};
    }
    // Empty means not given; otherwise "random" is the one value taken.
    if (!o.pin.empty() && o.pin != "random") {
        throw Failure{"--pin: '" + o.pin +
                      "' is not 'random' (a PIN for every unit goes in the profile or the units "
                      "table)"};
    }
    if (o.load) {
        // --name, --pin and --journal are not in this list and stay allowed when loading. Leaving
        // here also spares --load the port and profile checks.
        refuse("--load", {"--count", "--station", "--new-unit", "--lease", "--watch", "--profile"});
        return;
    }
    if (o.args.empty()) {
        throw Failure{"produce: no port given (see vantorell-cli produce --help)"};
    }
    if (o.profile.empty()) {
        throw Failure{"produce: --profile BASE.vtl is needed (the settings every unit gets)"};
    }
    // Unlike a report, a production run may give both.
    if (o.units.empty() && o.journal.empty()) {
        throw Failure{"produce: --units UNITS.csv or --journal FILE|URL is needed (where the "
                      "units come from)"};
    }
    // count is optional, so this tests whether --count was given, not its number.
    if (o.count && !o.units.empty()) {
        throw Failure{"--count: not with --units (the table's rows are the units)"};
    }
}

// Tries the produce group, then the plain flags, then the options with values below. A name that
// none of them knows is an error.
void Parser::option(const std::string& option) {
    if (produceOption(option)) {
        return;
    }
    if (flag(option)) {
        return;
    }
    if (option == "--profile") {
        o_.profile = value(option);
    } else if (option == "--log") {
        o_.log = value(option);
    } else if (option == "--baud") {
        const std::string v = value(option);
        // The range keeps the cast to uint32_t exact, and the rate is read only if the text was a
        // number. A number such as 12345 must still be found among the known rates.
        const auto rate = args::wholeNumber(v, 1, UINT32_MAX);
        if (!rate || !baudIndexOfRate(static_cast<uint32_t>(*rate))) {
            throw Failure{"--baud: '" + v + "' is not one of " + baudRatesText()};
        }
        o_.baud = static_cast<uint32_t>(*rate);
    } else if (option == "--parity") {
        const std::string v = value(option);
        if (v != "none" && v != "odd" && v != "even") {
            throw Failure{"--parity: '" + v + "' is not none, odd or even"};
        }
        // The check above leaves "even" as the only text for the last case.
        o_.parity = v == "none" ? 0 : v == "odd" ? 1 : 2;
    } else if (option == "--stop-bits") {
        const std::string v = value(option);
        if (v != "1" && v != "2") {
            throw Failure{"--stop-bits: '" + v + "' is not 1 or 2"};
        }
        // `--stop-bits 1` stores 0, which still differs from an unset optional: the user asked for
        // one stop bit rather than leaving it open.
        o_.stopBits = v == "2" ? 1 : 0;
    } else if (option == "--timeout") {
        const double seconds = r_.decimal(option, 0.05, 600, "a number of seconds");
        // The limits give 50 to 600000 ms, which fits an int. Rounding keeps a product just under
        // a whole number from losing a millisecond.
        o_.timeoutMs = static_cast<int>(std::lround(seconds * 1000));
        // Tells `--timeout 2` from the default, as both leave timeoutMs at 2000.
        o_.timeoutGiven = true;
    } else {
        throw args::unknownOption(option);
    }
}

// Sorts the words first, then checks the whole. `--json read COM7` and `read COM7 --json` both
// give command "read", args {"COM7"} and json set.
CliOptions Parser::run() {
    bool optionsEnd = false;
    while (!r_.done()) {
        const std::string arg = r_.word();
        if (!optionsEnd && arg == "--") {
            // Only the first "--" is dropped. In `send COM7 -- --x` the last word becomes an
            // argument, and so would a second "--".
            optionsEnd = true;
        } else if (!optionsEnd && arg.size() > 2 && arg.starts_with("--")) {
            const std::string name = r_.option(arg);
            // option() has to take the option's value, if it has one, before finish() is called
            // for that name.
            option(name);
            r_.finish(name);
        } else if (!optionsEnd && arg == "-h") {
            o_.help = true;
        } else if (!optionsEnd && arg == "-V") {
            o_.version = true;
        } else if (!optionsEnd && arg.size() > 1 && arg.starts_with('-')) {
            // A lone "-" has size 1 and passes as a plain word; a word like "-5" needs "--" before
            // it.
            throw args::unknownOption(arg);
        } else if (o_.command.empty()) {
            // The first plain word is the command and those after it are its arguments, so the
            // command's place among the options does not matter.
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
        // `help read` becomes command "read" with help set, and the argument must be copied before
        // args is cleared. `help` alone leaves the command empty, which the next check takes as
        // the general help.
        o_.command = o_.args.empty() ? "" : o_.args[0];
        o_.args.clear();
    }
    // Version and general help come before any check of the command, so `--version` works with no
    // command or an unknown one.
    if (o_.version || (o_.help && o_.command.empty())) {
        return o_;
    }
    if (o_.command.empty()) {
        throw Failure{"no command given (see --help)"};
    }
    // Looked up before the command's help is granted: `nosuch --help` is an error, not a help
    // text.
    const CommandInfo* c = commandOf(o_.command);
    if (c == nullptr) {
        throw Failure{"unknown command '" + o_.command + "' (see --help)"};
    }
    // Help leaves before the arguments are counted, so `read --help` needs no port.
    if (o_.help) {
        return o_;
    }
    const std::string takes = *c->arguments != '\0' ? std::string("takes ") + c->arguments
                                                    : std::string("takes no arguments");
    // For a command "read" whose arguments text is "PORT...", this reads "read takes PORT...; see
    // vantorell-cli read --help".
    const std::string usage =
        o_.command + " " + takes + "; see vantorell-cli " + o_.command + " --help";
    if (o_.args.size() < c->leastArgs) {
        throw Failure{o_.command + ": too few arguments (" + usage + ")"};
    }
    if (o_.args.size() > c->mostArgs) {
        // Indexing from 0, this is the first argument too many: with mostArgs 1 and three
        // arguments it names the second. The size check above makes sure it exists.
        throw Failure{o_.command + ": unexpected argument '" + o_.args[c->mostArgs] + "' (" +
                      usage + ")"};
    }
    if (o_.udevRule && (o_.command != "doctor" || o_.args.size() != 1)) {
        throw Failure{"--udev-rule: only as `doctor --udev-rule PORT`, for one port"};
    }
    // front() is the produce option typed first, so the message names one the user will recognise.
    if (o_.command != "produce" && !o_.produceOnly.empty()) {
        throw Failure{o_.produceOnly.front() + ": only for produce (see vantorell-cli produce " +
                      "--help)"};
    }
    if (o_.command == "produce") {
        checkProduce(o_);
    }
    if (o_.command == "write" && o_.profile.empty()) {
        throw Failure{"write: --profile FILE.vtl is needed"};
    }
    return o_;
}

} // namespace

// Exactly one side of the result is meaningful: options with an empty error, or no options and the
// failure's text. Exceptions of other types pass through to the caller.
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
    // The raw literal is given out as it stands, line ends included. It may hold quotes, as around
    // +++, but a closing parenthesis straight before a quote would end it. Defaults named here,
    // such as the 2 seconds of --timeout, repeat those in CliOptions and must change with them.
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
  produce PORT... --profile BASE.vtl --units UNITS.csv
                                production: every modem gets the profile and a unit of its
                                own from a journal (--watch: as modems come and go;
                                --report: counts per station)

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
