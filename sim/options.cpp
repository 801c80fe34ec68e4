/*
 * Turns the command line into one Options value or one error text. Each word goes through three
 * groups of options in turn, and the first that knows it takes its value and stores the result.
 * Faults are only collected on the way and are applied after the last word, when the number of
 * modems is settled. Helpers report a bad value by throwing, and parseOptions turns that into the
 * error text. The texts for help, version and line settings are built here too.
 */
#include "sim/options.h"

#include "args/arg_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <sstream>

namespace sim {
namespace {

constexpr int kMaxModems = 8;
constexpr int kFirstComNumber = 1;
constexpr int kLastComNumber = 99;
constexpr int kMaxStrangers = 8;
// Ten minutes in milliseconds. parseFault applies it to every fault value, so counts of lines and
// bytes share this limit and fit the int they are cast to.
constexpr int64_t kMaxMillis = 600'000;

using OptionError = args::Error;

uint8_t switchValue(const std::string& option, std::string_view text) {
    if (text == "1" || text == "on") {
        return 1;
    }
    if (text == "0" || text == "off") {
        return 0;
    }
    throw OptionError{option + ": '" + std::string(text) + "' is neither on nor off"};
}

char baudCodeOf(const std::string& option, std::string_view text) {
    const auto rate = args::numberIn(option, text, 1, 10'000'000);
    // The modem's table maps codes to rates, so the reverse is found by trying each code: 9600
    // matches at '1'. A rate added to that table is refused here until its code joins this string
    // and the message below.
    for (char code : std::string_view("*#012345678")) {
        if (rateOfBaudCode(code) == rate) {
            return code;
        }
    }
    throw OptionError{option + ": " + std::string(text) +
                      " is not one of 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, "
                      "230400, 460800, 921600"};
}

int comNumber(const std::string& option, std::string_view text) {
    // The length test leaves a bare "COM" whole, so it fails as a number instead of becoming an
    // empty text. "COM7" and "com7" both leave "7"; a mixed-case "Com7" is not stripped.
    if (text.size() > 3 && (text.substr(0, 3) == "COM" || text.substr(0, 3) == "com")) {
        text.remove_prefix(3);
    }
    if (auto n = args::wholeNumber(text, kFirstComNumber, kLastComNumber)) {
        return static_cast<int>(*n);
    }
    throw OptionError{option + ": '" + std::string(text) + "' is not a name COM1 ... COM99"};
}

std::string textSetting(const std::string& option, const std::string& letter, std::string_view text,
                        std::string ModemState::*field) {
    // The text is run through the modem's own settings command on a throwaway state, so the option
    // accepts exactly what ATN= or ATP= would. The letter and the field must belong together: with
    // the wrong field, the caller would get that field's default back.
    ModemState probe;
    if (!applySetting(probe, letter + "=" + std::string(text))) {
        throw OptionError{option + ": '" + std::string(text) +
                          "' is not accepted by the modem (length, comma or control "
                          "characters)"};
    }
    return probe.*field;
}

// --fault KIND[=VALUE][@MODEM]
struct FaultRequest {
    std::string kind;
    // Empty means the fallback that applyFault picks for the kind; a given 0 stays distinct from
    // that.
    std::optional<int64_t> value;
    int modem = 0; // 0: every modem
};

FaultRequest parseFault(const std::string& option, std::string_view text) {
    FaultRequest request;
    // The modem is cut off first, since otherwise it would end up in the value. "drop-lines=5@2"
    // gives modem 2, then value 5, then kind "drop-lines". The modem is only held to kMaxModems
    // here, because a later --modems or --port can still change the count; run() checks it against
    // the real one.
    if (const auto at = text.find('@'); at != std::string_view::npos) {
        request.modem =
            static_cast<int>(args::numberIn(option, text.substr(at + 1), 1, kMaxModems));
        text = text.substr(0, at);
    }
    if (const auto eq = text.find('='); eq != std::string_view::npos) {
        request.value = args::numberIn(option, text.substr(eq + 1), 0, kMaxMillis);
        text = text.substr(0, eq);
    }
    request.kind = std::string(text);
    return request;
}

void applyFault(const std::string& option, const FaultRequest& request, Faults& f) {
    const auto valueOr = [&](int64_t fallback) {
        return static_cast<int>(request.value.value_or(fallback));
    };
    if (request.kind == "silent") {
        f.silent = true;
    } else if (request.kind == "drop-lines") {
        // The fallback applies only when no value was given; a given 0 is raised to 1, so the
        // count stored for this fault is at least 1. The two counts below work the same way.
        f.dropEveryNthLine = std::max(1, valueOr(3));
    } else if (request.kind == "truncate-listing") {
        f.truncateListingAfter = std::max(1, valueOr(10));
    } else if (request.kind == "garbage") {
        f.garbageBytes = std::max(1, valueOr(8));
    } else if (request.kind == "one-byte") {
        f.oneByteReplies = true;
    } else if (request.kind == "vanish") {
        f.vanishAt = ms(request.value.value_or(0));
    } else if (request.kind.size() == 8 && request.kind.starts_with("ignore-") &&
               std::isalpha(static_cast<unsigned char>(request.kind[7])) != 0) {
        // Letters add up over several requests, unlike the numeric faults, where the last one
        // wins: "ignore-e" then "ignore-G" appends "EG". The length of 8 is the seven characters
        // of "ignore-" plus one letter.
        f.ignoredCommands +=
            static_cast<char>(std::toupper(static_cast<unsigned char>(request.kind[7])));
    } else {
        throw OptionError{
            option + ": unknown fault '" + request.kind +
            "' (silent, drop-lines, truncate-listing, garbage, one-byte, vanish, ignore-LETTER)"};
    }
}

std::string oneOf(const std::string& option, const std::string& text,
                  std::initializer_list<const char*> choices) {
    std::string list;
    for (const char* choice : choices) {
        if (text == choice) {
            return text;
        }
        // The list grows as choices fail to match, so by the time of the throw it names them all,
        // as in "none, odd, even".
        list += list.empty() ? "" : ", ";
        list += choice;
    }
    throw OptionError{option + ": '" + text + "' is not one of " + list};
}

class Parser {
public:
    explicit Parser(const std::vector<std::string>& words) : r_(words) {}
    Options run();

private:
    std::string value(const std::string& option) { return r_.value(option); }
    void handle(const std::string& option);
    bool modemOption(const std::string& option);
    bool settingOption(const std::string& option);
    bool behaviourOption(const std::string& option);

    args::Reader r_;
    Options o_;
    // Tells a --modems on the command line from the default count, which must not make a longer
    // list of ports an error.
    bool modemsGiven_ = false;
    // Kept in command-line order until run() knows the modem count; when two requests set the same
    // number on one modem, the later one stands.
    std::vector<FaultRequest> faults_;
};

void Parser::handle(const std::string& option) {
    if (option == "--help") {
        o_.help = true;
    } else if (option == "--version") {
        o_.version = true;
    } else if (option == "--verbose") {
        // Each group returns false only for an option it doesn't know and throws on a bad value,
        // so the chain stops at the first group that took the option. A new option belongs in
        // exactly one group.
        o_.verbose = true;
    } else if (!modemOption(option) && !settingOption(option) && !behaviourOption(option)) {
        throw args::unknownOption(option);
    }
}

// How many modems, and under which names.
bool Parser::modemOption(const std::string& option) {
    if (option == "--modems") {
        o_.modems = static_cast<int>(r_.number(option, 1, kMaxModems));
        modemsGiven_ = true;
    } else if (option == "--port") {
        const int n = comNumber(option, value(option));
        // Ports keep the order given, and a number may appear once: "COM12" and "com12" count as
        // the same port.
        if (std::find(o_.ports.begin(), o_.ports.end(), n) != o_.ports.end()) {
            throw OptionError{option + ": COM" + std::to_string(n) + " given twice"};
        }
        o_.ports.push_back(n);
    } else if (option == "--ports-dir") {
        const std::string folder = value(option);
        if (folder.empty()) {
            throw OptionError{option + " needs a folder"};
        }
        o_.portsDir = std::filesystem::absolute(folder).lexically_normal().string();
        // Normalizing keeps a trailing slash, so "/tmp/ports/" is cut to "/tmp/ports". The size
        // test spares the root folder "/", which would otherwise become empty.
        if (o_.portsDir.size() > 1 && o_.portsDir.back() == '/') {
            o_.portsDir.pop_back();
        }
    } else if (option == "--seed") {
        o_.seed = static_cast<uint32_t>(r_.number(option, 0, UINT32_MAX));
    } else {
        return false;
    }
    return true;
}

// The modems' starting memory.
bool Parser::settingOption(const std::string& option) {
    ModemState& s = o_.state;
    if (option == "--baud") {
        s.atL = baudCodeOf(option, value(option));
    } else if (option == "--stop-bits") {
        // The modem stores 0 for one stop bit and 1 for two, and modemLine turns that back into 1
        // or 2.
        s.atK = static_cast<uint8_t>(r_.number(option, 1, 2) - 1);
    } else if (option == "--parity") {
        const std::string v = oneOf(option, value(option), {"none", "odd", "even"});
        s.atM = v == "none" ? 0 : v == "odd" ? 1 : 2;
    } else if (option == "--echo") {
        s.atE = switchValue(option, value(option));
    } else if (option == "--quiet") {
        // On is stored as 1, which means result codes off, so the option and the field agree
        // without inverting.
        s.atQ = switchValue(option, value(option));
    } else if (option == "--escape") {
        s.atX = switchValue(option, value(option));
    } else if (option == "--role") {
        s.atR = oneOf(option, value(option), {"master", "slave"}) == "master" ? 0 : 1;
    } else if (option == "--name") {
        s.name = textSetting(option, "N", value(option), &ModemState::name);
    } else if (option == "--pin") {
        s.pinCode = textSetting(option, "P", value(option), &ModemState::pinCode);
    } else {
        return false;
    }
    return true;
}

// Timing, the air and faults.
bool Parser::behaviourOption(const std::string& option) {
    const auto millis = [&] {
        return ms(r_.number(option, 0, kMaxMillis));
    };
    if (option == "--latency") {
        o_.timing.latency = millis();
    } else if (option == "--search-time") {
        o_.timing.inquiryDuration = millis();
    } else if (option == "--connect-time") {
        o_.timing.connectDelay = millis();
    } else if (option == "--strangers") {
        o_.strangers = static_cast<int>(r_.number(option, 0, kMaxStrangers));
    } else if (option == "--fault") {
        faults_.push_back(parseFault(option, value(option)));
    } else {
        return false;
    }
    return true;
}

Options Parser::run() {
    while (!r_.done()) {
        // The handler takes its value from the reader between option() and finish(), so this order
        // has to stay.
        const std::string option = r_.option(r_.word());
        handle(option);
        r_.finish(option);
    }
    const int asked = static_cast<int>(o_.ports.size());
    if (modemsGiven_ && asked > o_.modems) {
        throw OptionError{"--port given " + std::to_string(asked) + " times for " +
                          std::to_string(o_.modems) + " modems"};
    }
    // Without --modems, three --port options raise the count to at least three. With --modems 4
    // and two ports it stays 4, and the remaining modems have no requested name.
    o_.modems = std::max(o_.modems, asked);
    // Must follow the final count: the list gets one fresh entry per modem, and the loop below
    // indexes it up to that count.
    o_.faults.assign(static_cast<size_t>(o_.modems), Faults{});
    for (const auto& request : faults_) {
        if (request.modem > o_.modems) {
            throw OptionError{"--fault: there is no modem " + std::to_string(request.modem)};
        }
        for (int i = 0; i < o_.modems; ++i) {
            // Modems are numbered from 1 on the command line and from 0 in the list, so @2 reaches
            // entry 1.
            if (request.modem == 0 || request.modem == i + 1) {
                applyFault("--fault", request, o_.faults[static_cast<size_t>(i)]);
            }
        }
    }
    return o_;
}

} // namespace

ParsedOptions parseOptions(const std::vector<std::string>& args) {
    try {
        // Exactly one half of the result carries meaning: options on success, the text on failure.
        // Callers test options first, as only its presence tells the two apart.
        return {Parser(args).run(), {}};
    } catch (const OptionError& e) {
        return {std::nullopt, e.text};
    }
}

std::string versionText() {
    // The macro has to be a string literal, since it is joined to its neighbours at compile time.
    return "vantorell-sim " VANTORELL_VERSION "\n";
}

std::string describeLine(const LineSettings& line) {
    std::ostringstream out;
    // 9600 bit/s with 8 data bits, parity 2 and one stop bit gives "9600 8E1". An unset parity
    // shows as '?', while a set value other than 1 or 2 shows as N. The casts make the bit counts
    // print as numbers even if their type is a character type.
    out << line.baud << ' ' << static_cast<int>(line.dataBits)
        << (!line.parity        ? '?'
            : *line.parity == 1 ? 'O'
            : *line.parity == 2 ? 'E'
                                : 'N')
        << static_cast<int>(line.stopBits);
    return out.str();
}

std::string usageText() {
    // The limits and defaults in this text are typed by hand, so a change to the constants, to
    // ModemState or to the fallbacks in applyFault must be repeated here. A closing parenthesis
    // directly followed by a double quote would end the raw string early.
    return R"(Usage: vantorell-sim [options]

Simulated Vantorell modems on pseudo-terminals, registered as COM names for the
Vantorell Configuration Tool. Runs until Ctrl+C (SIGINT) or SIGTERM.

Modems
  --modems N            number of modems, 1 to 8 (default 1, or one per --port)
  --port COMn           COM name of the next modem (repeatable); others get the
                        first free names from COM11 on
  --ports-dir DIR       where to register the names (default
                        $XDG_RUNTIME_DIR/vantorell/ports, else /tmp/vantorell-UID/ports)

Starting settings of every modem (factory values unless given)
  --baud RATE           serial rate, 1200 ... 921600 (default 115200)
  --stop-bits 1|2       stop bits (default 1)
  --parity none|odd|even  parity (default none; a pty cannot show it, so only
                        the listing reflects it)
  --echo on|off         echo of commands (default on)
  --quiet on|off        no result codes (default on: no "OK")
  --role master|slave   role (default slave)
  --escape on|off       "+++" escape from a link (default off)
  --name TEXT           device name (default VANTORELL)
  --pin TEXT            PIN code (default 5827)

Behaviour
  --latency MS          from a command to its answer (default 5)
  --search-time MS      length of a device search (default 4000)
  --connect-time MS     from the link's conditions holding to the link (default 2000)
  --strangers N         other devices (phones and the like) found by searches (default 2)
  --seed N              picks the addresses (default 1; the same seed gives the same ones)
  --fault KIND[=N][@M]  put a fault on every modem, or on modem M only:
                          silent            hears and says nothing
                          drop-lines[=N]    loses every N-th line it sends (3)
                          truncate-listing[=N]  listing stops after N lines (10)
                          garbage[=N]       N noise bytes before every reply (8)
                          one-byte          every reply cut to its first byte
                          vanish=MS         the modem disappears (its pty closes)
                          ignore-X          answers the settings command ATX... as
                                            usual but does not take it (X: a letter)
  --verbose             print every command and answer
  --help                this text
  --version             the version

Signals: SIGUSR1 puts every linked modem back into command mode (link kept),
as a module's command pin would.
)";
}

} // namespace sim
