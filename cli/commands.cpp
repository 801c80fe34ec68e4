#include "cli/commands.h"

#include <array>

namespace {

constexpr std::array<CommandInfo, 12> kCommands{{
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
     "  KEY=VALUE...        name pin bond role baud parity stop_bits echo result_codes\n"
     "                      discoverable auto_connect escape sleep flow_control\n"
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

constexpr const char* kLineOptions =
    "  --baud RATE         line speed (default: found by probing, 115200 first)\n"
    "  --parity none|odd|even, --stop-bits 1|2   line framing (default none, 1)\n"
    "  --timeout SECONDS   wait for a modem at --baud, and listen after a sent line (default 2)\n"
    "  --paced             keep the window's pauses tick for tick\n"
    "  --trace             every line sent and received on standard error\n";

} // namespace

std::span<const CommandInfo> commands() {
    return kCommands;
}

const CommandInfo* commandOf(std::string_view name) {
    for (const CommandInfo& c : kCommands) {
        if (name == c.name) {
            return &c;
        }
    }
    return nullptr;
}

std::string commandHelp(const CommandInfo& c) {
    std::string text = std::string("Usage: vantorell-cli ") + c.name +
                       (*c.arguments != '\0' ? " " : "") + c.arguments + " [OPTIONS]\n" +
                       c.summary + "\n\nArguments and options:\n" + c.details;
    if (c.usesPort) {
        text += std::string("\nLine settings and timing:\n") + kLineOptions;
    }
    return text + "\nExample:\n  " + c.example + "\n";
}
