/*
 * Holds the command table of vantorell-cli as constant data and builds each command's help text
 * from its row. A caller finds a row by name with commandOf(), or walks them all through
 * commands(), and hands one to commandHelp(). That function joins usage, summary, details, line
 * options and example in a fixed order, and withKeys() puts the key names of the settings schema
 * where the details hold the {keys} mark. Nothing here changes after start-up: each help text is
 * built anew from the rows, and no call depends on an earlier one.
 */
#include "cli/commands.h"

#include "engine/settings_schema.h"

#include <array>

namespace {

// The values stand in the field order of CommandInfo. The count has to match the rows: one row too
// many does not compile, while one too few leaves a last entry with a null name, which commandOf()
// would then compare against. The two numbers are the least and most arguments, so "pair" with 2,
// 2 takes exactly two. Details end with a newline because commandHelp() goes on right after them.
// usesPort is true where it is left out; "term" sets it to false, as its own details list the line
// settings, with a fixed default speed instead of probing.
constexpr std::array<CommandInfo, 13> kCommands{{
    {"ports", 0, 0, "", "Lists the COM names with their devices and the adapters behind them.",
     "  --probe             ask each port whether a modem answers (and its address)\n"
     "  --json              one JSON object per port\n",
     "vantorell-cli ports --probe"},
    {"read", 1, kAnyNumber, "PORT...", "Reads each modem's address and every setting.",
     "  PORT...             COM names (COM7) or device paths (/dev/ttyUSB0), read at once\n"
     "  --json              one JSON object per port\n",
     "vantorell-cli read COM11 COM12 --json"},
    {"write", 1, kAnyNumber, "PORT... --profile FILE",
     "Makes each modem hold the settings of a profile (.vtl), in parallel.",
     "  PORT...             the modems to program\n"
     "  --profile FILE      a settings file; only the keys it holds are sent, and the whole\n"
     "                      file is checked first (an unknown section or key is an error)\n"
     "  --json              one JSON object per port\n",
     "vantorell-cli write COM11 COM12 --profile bench.vtl"},
    {"set", 2, kAnyNumber, "PORT... KEY=VALUE...", "Changes single settings.",
     "  PORT...             the modems to change\n"
     "  KEY=VALUE...        {keys}\n"
     "  --json              one JSON object per port\n",
     "vantorell-cli set COM11 name=Kitchen pin=1234 role=master"},
    {"reset", 1, kAnyNumber, "PORT...", "Writes the factory settings (the port follows the speed).",
     "  PORT...             the modems to reset\n"
     "  --json              one JSON object per port\n",
     "vantorell-cli reset COM11"},
    {"pair", 2, 2, "MASTER SLAVE", "Programs two modems as a bonded master/slave pair, verified.",
     "  MASTER              the port of the modem that becomes master\n"
     "  SLAVE               the port of the modem that becomes slave\n"
     "  --json              one JSON object per port\n",
     "vantorell-cli pair COM11 COM12"},
    {"search", 1, 1, "PORT", "Makes the modem search for devices and lists them.",
     "  PORT                the modem that searches (made master, auto-connect off)\n"
     "  --json              one JSON object, the devices with their addresses\n",
     "vantorell-cli search COM11"},
    {"connect", 2, 2, "PORT ADDRESS", "Bonds the modem to ADDRESS with auto-connect on.",
     "  PORT                the modem that connects\n"
     "  ADDRESS             12 hexadecimal digits, dashes allowed (0012-34-56789A)\n"
     "  --json              one JSON object\n",
     "vantorell-cli connect COM11 00123456789A"},
    {"send", 2, kAnyNumber, "PORT LINE...", "Sends raw command lines and prints the answers.",
     "  PORT                the modem\n"
     "  LINE...             command lines, sent one by one (after -- they may start with '-')\n"
     "  --json              one JSON object, each line with its answer\n",
     "vantorell-cli send COM11 AT ATI1"},
    {"term", 1, 1, "PORT", "A terminal: typed lines go out, answers are printed; Ctrl+D ends.",
     "  PORT                the modem\n"
     "  --log FILE          keeps both directions in FILE (appended)\n"
     "  --timestamps        milliseconds before each line\n"
     "  --hex               bytes in hexadecimal\n"
     "  --baud RATE         line speed (default 115200, not probed)\n"
     "  --parity none|odd|even, --stop-bits 1|2   line framing (default none, 1)\n",
     "vantorell-cli term COM11 --timestamps --log session.txt", false},
    {"find", 1, kAnyNumber, "PORT...",
     "Finds a modem at unknown line settings: speed, stop bits, parity, echo, result codes.",
     "  PORT...             the ports to look at\n"
     "  --fix               switch echo and result codes back on\n"
     "  --json              one JSON object per port\n",
     "vantorell-cli find COM11 --fix"},
    {"produce", 0, kAnyNumber, "PORT... --profile BASE.vtl --units UNITS.csv",
     "Production: each modem gets the base profile and a unit of values of its own, kept in a "
     "journal.",
     "  PORT...             the station's ports (COM names, paths, serial:NUMBER), side by side\n"
     "  --profile FILE      the base profile (.vtl) every unit gets\n"
     "  --units FILE        a units table (.csv): a header of keys (name,pin,...), one unit per\n"
     "                      row; its values override the profile's; checked whole first\n"
     "  --journal FILE|URL  where units are claimed and results kept: an SQLite file, or a\n"
     "                      postgresql://USER@HOST/DB server that several stations share\n"
     "                      (default: the units table's name ending in .journal, beside it)\n"
     "  --journal-on-share  use an SQLite journal on a network file system all the same (its\n"
     "                      locks cannot be trusted there: only for one station alone)\n"
     "  --name PATTERN      names from the unit number n: 'VT-{n:05}' gives VT-00017\n"
     "  --pin random        a random 4-digit PIN for every unit\n"
     "  --count N           without --units: how many units to make\n"
     "  --station NAME      this station's name in the journal (default: the host name)\n"
     "  --new-unit          a modem that is already done gets a new unit\n"
     "  --lease SECONDS     how long a claim holds before another station may take it (600);\n"
     "                      a unit whose write had begun is set aside instead, for its module\n"
     "  --watch             program each modem as it is plugged in, wait until it is gone, and\n"
     "                      so on until Ctrl-C or no units are left\n"
     "  --load FILE         only load the units table into an empty journal, then end\n"
     "  --report            the journal's counts per station and in total, and the units set\n"
     "                      aside with the module that may carry each\n"
     "  --csv               with --report: one row per unit\n"
     "  --json              one JSON object per unit (with --report: then a summary)\n"
     "Names and PINs are made when the units are loaded, and are in the journal before any\n"
     "modem gets them. A journal that holds units already is resumed as it is.\n"
     "Exit: 0 every modem passed (or was already done), 1 a modem failed or no unit was left,\n"
     "2 usage, 3 no modem answered, 130 Ctrl-C (a claim not written is given back).\n"
     "Two stations sharing a journal on a PostgreSQL server:\n"
     "  vantorell-cli produce --load units.csv --journal postgresql://line@db/run7 --pin random\n"
     "  (each station) vantorell-cli produce COM81 COM82 --profile base.vtl --watch \\\n"
     "                     --journal postgresql://line@db/run7\n",
     "vantorell-cli produce COM81 --profile base.vtl --units units.csv --name 'VT-{n:05}'"},
    {"doctor", 0, kAnyNumber, "[PORT...]",
     "Checks why a modem cannot be reached, step by step, and says what to do.",
     "  PORT...             the ports to check, side by side (none: every port `ports` lists)\n"
     "                      checks: the name, this user's rights, other programs and lock\n"
     "                      files, ModemManager and brltty, a stale lock, then the modem at\n"
     "                      every speed and framing (each reply classified, in hexadecimal);\n"
     "                      ends with the likely cause, its fix and the command that opens it\n"
     "  --udev-rule         print a udev rule for the one PORT's USB adapter instead\n"
     "  --json              one JSON object per check line\n"
     "Exit: 0 a modem answers and nothing blocks it, 1 a problem was found, 3 the port\n"
     "cannot be opened (missing, no rights, in use).\n",
     "vantorell-cli doctor COM11"},
}};

// Added to the help of every command whose usesPort is true, so an option listed here should not
// be listed in such a row as well. The last line ends with a newline, like the details, so that
// the example follows after one blank line.
constexpr const char* kLineOptions =
    "  --baud RATE         line speed (default: found by probing, 115200 first)\n"
    "  --parity none|odd|even, --stop-bits 1|2   line framing (default none, 1)\n"
    "  --timeout SECONDS   wait for a modem at --baud, and listen after a sent line (default 2)\n"
    "  --paced             keep the window's pauses tick for tick\n"
    "  --trace             every line sent and received on standard error\n";

// Where a help lists the setting keys: they come from the settings table, so a new setting is
// in the help without anyone listing it there.
constexpr std::string_view kKeysMark = "{keys}";
// The last column a key name may reach: the wrap test uses "greater than", so a line of exactly 80
// characters is kept.
constexpr size_t kHelpWidth = 80;

// The keys from `column` on, wrapped at the help's width and indented to `column`.
std::string keyList(size_t column) {
    std::string text;
    // Starts at `column`, not 0, because the text before the mark already fills that much of the
    // first line.
    size_t width = column;
    for (const Key key : allKeys()) {
        const std::string_view name = keyName(key);
        // The 1 is the space before the name. At width 75 a name of 4 letters ends at 80 and
        // stays, while one of 5 would reach 81 and moves down. A name that is the first on its
        // line is never wrapped, so one too long for the width runs over instead of leaving an
        // empty line above it.
        if (width > column && width + 1 + name.size() > kHelpWidth) {
            text += "\n" + std::string(column, ' ');
            // The indent has just been written, so the new line counts as filled up to `column`,
            // and the name follows without a joining space.
            width = column;
        } else if (width > column) {
            text += ' ';
            ++width;
        }
        text += name;
        width += name.size();
    }
    return text;
}

// Works on its own copy, so the table's text stays as it is. Only the first mark is replaced, and
// details without one come back unchanged.
std::string withKeys(std::string details) {
    if (const size_t at = details.find(kKeysMark); at != std::string::npos) {
        // The column is the distance from the last newline before the mark. In the details of
        // "set" that newline is at 42 and the mark at 65, so the keys start at 65 - 42 - 1 = 22,
        // in line with the other descriptions. With no newline before it, the mark's own position
        // is the column.
        const size_t newline = details.rfind('\n', at);
        const size_t column = newline == std::string::npos ? at : at - newline - 1;
        details.replace(at, kKeysMark.size(), keyList(column));
    }
    return details;
}

} // namespace

// The span looks into the static table, so it stays valid for the whole run and the caller has
// nothing to free.
std::span<const CommandInfo> commands() {
    return kCommands;
}

// The name has to match in full and in case: "Read" or "rea" finds nothing. The result points into
// the table, or is null for an unknown name, which the caller must check before using it.
const CommandInfo* commandOf(std::string_view name) {
    for (const CommandInfo& c : kCommands) {
        if (name == c.name) {
            return &c;
        }
    }
    return nullptr;
}

std::string commandHelp(const CommandInfo& c) {
    // The space before the arguments is left out when there are none, so "ports" reads "Usage:
    // vantorell-cli ports [OPTIONS]" without a double space. The first operand has to be a
    // std::string, since two C strings cannot be joined with +.
    std::string text = std::string("Usage: vantorell-cli ") + c.name +
                       (*c.arguments != '\0' ? " " : "") + c.arguments + " [OPTIONS]\n" +
                       c.summary + "\n\nArguments and options:\n" + withKeys(c.details);
    if (c.usesPort) {
        text += std::string("\nLine settings and timing:\n") + kLineOptions;
    }
    return text + "\nExample:\n  " + c.example + "\n";
}
