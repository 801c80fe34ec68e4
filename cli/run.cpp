/*
 * Runs one command line from its arguments to an exit code. runCli parses, answers help and
 * version at once, then hooks up the interrupt flag and calls dispatch, which builds the
 * JobContext and picks the command. Commands that take several ports run one thread for each
 * through onEveryPort; the threads only fill in results, and report prints them afterwards in port
 * order, as text or JSON. Every job gets the same context, and through it the same trace sink and
 * interrupt flag.
 */
#include "cli/run.h"
#include "cli/options.h"

#include "cli/commands.h"
#include "cli/doctor.h"
#include "cli/found_text.h"
#include "cli/json.h"
#include "cli/printable.h"
#include "cli/produce.h"
#include "cli/settings_json.h"
#include "cli/terminal.h"
#include "engine/factory_settings.h"
#include "platform/device_map.h"
#include "platform/interrupts.h"
#include "platform/line_input.h"
#include "platform/port_identity.h"
#include "protocol/text.h"
#include "station/jobs.h"
#include "station/profile_input.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <ostream>
#include <thread>
#include <variant>

namespace {

// At file scope because runCli hands it to the interrupt handling and dispatch passes its address
// to the jobs; it has to outlive both.
std::atomic<bool> gInterrupted{false};

TraceSink traceSink(bool on) {
    if (!on) {
        return {};
    }
    // Taken once and copied into the sink, so the times of all ports count from the same moment
    // and can be compared.
    const auto start = std::chrono::steady_clock::now();
    return [start](const std::string& port, char mark, std::string_view text) {
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        // One call for the whole line, so that lines from different port threads do not run into
        // each other; on stderr, so that output on stdout stays fit for parsing.
        std::fprintf(stderr, "%10.1f ms %s %c %s\n", ms, port.c_str(), mark,
                     printable(text).c_str());
    };
}

// Runs job on every port at once; results in the order of the ports.
std::vector<PortResult> onEveryPort(const std::vector<std::string>& ports,
                                    const std::function<PortResult(const std::string&)>& job) {
    // Given its full size before a thread starts: each thread writes only its own element, so no
    // lock is needed and nothing moves in memory.
    std::vector<PortResult> results(ports.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < ports.size(); ++i) {
        // i is copied because the loop goes on changing it; the rest may be held by reference
        // since all threads are joined before the return. job must not throw: an exception leaving
        // a thread ends the whole program.
        threads.emplace_back([&, i] { results[i] = job(ports[i]); });
    }
    for (auto& t : threads) {
        t.join();
    }
    return results;
}

std::string settingsJson(const ModemSettings& s) {
    std::string out = "{";
    for (const Key key : allKeys()) {
        // The opening brace alone has size 1, so anything longer already holds a member and needs
        // a comma.
        out += std::string(out.size() > 1 ? "," : "") + "\"" + keyName(key) +
               "\":" + jsonValue(key, s);
    }
    return out + "}";
}

std::string lineJson(const LineSettings& line) {
    // Any stop bit count other than 2 is written as 1.
    return "{\"baud\":" + std::to_string(line.baudRate) + ",\"parity\":\"" +
           parityName(line.parity) + "\",\"stop_bits\":" + (line.stopBits == 2 ? "2" : "1") + "}";
}

std::string resultJson(const PortResult& r) {
    std::string out = "{\"port\":" + jsonString(r.port) + ",\"device\":" + jsonString(r.device) +
                      ",\"address\":" + addressJson(r.address) +
                      ",\"ok\":" + (r.exit == exitcode::kDone ? "true" : "false") +
                      ",\"ms\":" + std::to_string(r.ms);
    if (r.settings) {
        out += ",\"settings\":" + settingsJson(*r.settings);
    }
    if (r.programmed) {
        out += ",\"changed\":" + jsonList(r.changed);
        // A run that went to its end lists what failed. A stopped one has no such list, and
        // instead sorts the settings by how far they got: confirmed, sent without confirmation, or
        // not sent.
        if (r.stopped.empty()) {
            out += ",\"failed\":" + jsonList(r.failed);
        } else {
            out += ",\"stopped\":" + jsonString(r.stopped) +
                   ",\"confirmed\":" + jsonList(r.confirmed) +
                   ",\"unconfirmed\":" + jsonList(r.unconfirmed) +
                   ",\"not_sent\":" + jsonList(r.notSent);
        }
    }
    if (r.movedLine) {
        out += ",\"modem_line\":" + lineJson(*r.movedLine);
    }
    // foundJson gives members without braces, so the comma is added here, and only when there are
    // some.
    if (const std::string found = foundJson(r); !found.empty()) {
        out += "," + found;
    }
    if (!r.error.empty()) {
        out += ",\"error\":" + jsonString(r.error);
    }
    return out + "}";
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) {
        out += (out.empty() ? "" : ", ") + n;
    }
    return out.empty() ? "nothing" : out;
}

void printText(const PortResult& r, bool listSettings, std::ostream& out) {
    // With no device there is nothing to head the text with; the error, if there is one, is still
    // printed by report.
    if (r.device.empty()) {
        return;
    }
    out << printable(r.port) << " (" << printable(r.device) << ")";
    if (!r.address.empty()) {
        out << " address " << printable(toUtf8(r.address));
    }
    out << ", " << r.ms << " ms\n";
    for (const auto& line : foundLines(r)) {
        out << "  " << printable(line) << "\n";
    }
    if (r.programmed && !r.stopped.empty()) {
        out << "  stopped (" << r.stopped << "), nothing verified\n"
            << "  sent and confirmed: " << joined(r.confirmed) << "\n"
            << "  sent, not confirmed: " << joined(r.unconfirmed) << "\n"
            << "  not sent: " << joined(r.notSent) << "\n";
    } else if (r.programmed) {
        out << "  changed: " << joined(r.changed) << "\n";
        if (!r.failed.empty()) {
            out << "  FAILED: " << joined(r.failed) << "\n";
        } else if (r.exit == exitcode::kDone) {
            // An empty failed list is not enough for this word: the exit code must be kDone as
            // well, so a run that ended in another error prints neither line.
            out << "  verified\n";
        }
    }
    if (r.movedLine) {
        out << "  line settings were sent: the modem uses " << describeLine(*r.movedLine)
            << " if it took them; open it with `" << reopenCommand(r.port, *r.movedLine) << "`\n";
    }
    if (listSettings && r.settings) {
        for (const Key key : allKeys()) {
            std::string name = keyName(key);
            // Pads the name to 14 characters so that the values line up: a four-letter key gets
            // ten spaces.
            name.resize(14, ' ');
            out << "  " << name << printable(textValue(key, *r.settings)) << "\n";
        }
    }
}

int report(const std::vector<PortResult>& results, const CliOptions& o, bool listSettings,
           std::ostream& out, std::ostream& err) {
    int code = exitcode::kDone;
    for (const PortResult& r : results) {
        if (o.json) {
            out << resultJson(r) << "\n";
        } else {
            printText(r, listSettings, out);
        }
        // Goes to err in JSON mode too, where the object already holds the same text, so a person
        // watching sees it even when out is redirected.
        if (!r.error.empty()) {
            printError(err, r.error);
        }
        // The highest code wins, whatever the order of the ports: 0, 3 and 1 give 3. An empty list
        // of results gives kDone.
        code = std::max(code, r.exit);
    }
    out.flush();
    return code;
}

int usageError(const std::string& text, std::ostream& err) {
    printError(err, text);
    return exitcode::kUsage;
}

// A probed port's state in a few words: a modem, a port that could not be looked at, a link, or
// what was tried without an answer.
std::string probeState(const PortResult& r) {
    if (r.exit == exitcode::kDone) {
        return "modem " + toUtf8(r.address) + (r.linked ? " (linked)" : "");
    }
    if (!r.cannotOpen.empty()) {
        return "cannot open: " + r.cannotOpen;
    }
    // Asked before the plain no-answer case, so that a linked port does not get the hint to try
    // find.
    if (r.linked) {
        return r.noAnswer;
    }
    if (!r.noAnswer.empty()) {
        return r.noAnswer + " (try find)";
    }
    return r.error;
}

// The adapter behind a port as JSON members: null where the system does not say.
std::string identityJson(const PortIdentity& id) {
    const auto textOrNull = [](const std::string& t) {
        return t.empty() ? "null" : jsonString(t);
    };
    std::string usb = "null";
    if (id.usb()) {
        usb = "{\"vendor_id\":" + jsonString(id.vendorId) +
              ",\"product_id\":" + jsonString(id.productId) +
              ",\"manufacturer\":" + textOrNull(id.manufacturer) +
              ",\"product\":" + textOrNull(id.product) + "}";
    }
    // Starts with a comma because it continues an object that portsCommand has already opened.
    return ",\"usb\":" + usb + ",\"serial_number\":" + textOrNull(id.serialNumber) +
           ",\"driver\":" + textOrNull(id.driver) +
           ",\"stable_path\":" + textOrNull(id.stablePath) +
           ",\"simulated\":" + (id.simulated ? "true" : "false");
}

int portsCommand(const CliOptions& o, const JobContext& ctx, std::ostream& out, std::ostream& err) {
    // Only a warning: the ports are listed all the same, and it goes to err so that the listing
    // stays clean for a parser.
    if (const std::string distrust = device_map::portsFolderDistrust(); !distrust.empty()) {
        err << "vantorell-cli: " << distrust << "\n";
    }
    const auto ports = device_map::listPorts();
    std::vector<std::string> names;
    for (const auto& p : ports) {
        names.push_back(p.name);
    }
    std::vector<PortResult> probed;
    if (o.probe) {
        // All ports are probed before the first line is printed. names follows ports, so probed[i]
        // belongs to ports[i] below.
        probed = onEveryPort(names, [&](const std::string& port) { return readJob(port, ctx); });
    }
    for (size_t i = 0; i < ports.size(); ++i) {
        const auto& p = ports[i];
        // Null without a probe, and the fields about answers are then left out altogether instead
        // of being printed as false.
        const PortResult* r = o.probe ? &probed[i] : nullptr;
        const bool answers = r != nullptr && r->exit == exitcode::kDone;
        const std::string state = r == nullptr ? "" : probeState(*r);
        const PortIdentity id = identifyDevice(p.device);
        if (o.json) {
            out << "{\"port\":" << jsonString(p.name) << ",\"device\":" << jsonString(p.device)
                << ",\"registered\":" << (p.registered ? "true" : "false") << identityJson(id);
            if (r != nullptr) {
                out << ",\"answers\":" << (answers ? "true" : "false")
                    << ",\"address\":" << addressJson(r->address);
                if (r->linked) {
                    out << ",\"linked\":true";
                }
                if (!answers) {
                    out << ",\"error\":" << jsonString(state);
                }
            }
            out << "}\n";
        } else {
            const std::string adapter = describeIdentity(id);
            out << printable(p.name) << "\t" << printable(p.device) << "\t"
                << (adapter.empty() ? "-" : printable(adapter))
                << (p.registered ? "\t(registered)" : "");
            if (r != nullptr) {
                out << "\t" << state;
            }
            out << "\n";
        }
    }
    // A port that does not answer is a finding of the listing, not a failure, so the probe results
    // do not change the exit code.
    return exitcode::kDone;
}

std::variant<Target, std::string> settingsFromArgs(const CliOptions& o,
                                                   std::vector<std::string>& ports) {
    Target target;
    for (const auto& arg : o.args) {
        // Only the first = splits, so a value may contain more of them: name=a=b sets name to a=b.
        // An argument without = is a port, and ports and settings may come in any order.
        const auto eq = arg.find('=');
        if (eq == std::string::npos) {
            ports.push_back(arg);
            continue;
        }
        const auto key = keyOf(arg.substr(0, eq));
        if (!key) {
            return "set: unknown key '" + arg.substr(0, eq) + "' (see --help)";
        }
        if (auto why = setValue(target, *key, arg.substr(eq + 1))) {
            return "set: " + arg + ": " + keyName(*key) + " takes " + *why;
        }
    }
    // Checked after the loop, so a wrong key or value is reported before a missing port. Both
    // checks come before anything is sent.
    if (ports.empty() || target.keys.empty()) {
        return std::string("set: needs a port and a KEY=VALUE");
    }
    return target;
}

Target factoryTarget() {
    Target target;
    applyFactorySettings(target.values);
    // A Target holds values and the set of keys that are wanted; filling in the values alone would
    // select nothing, so each key is marked as well.
    for (const Key key : allKeys()) {
        target.set(key);
    }
    return target;
}

int program(const std::vector<std::string>& ports, const Target& target, const CliOptions& o,
            const JobContext& ctx, std::ostream& out, std::ostream& err,
            const Walk& walk = walks::kSave) {
    // The threads share one target and one walk by reference, which holds because onEveryPort
    // joins them before it returns.
    const auto results = onEveryPort(
        ports, [&](const std::string& port) { return programJob(port, target, ctx, walk); });
    return report(results, o, false, out, err);
}

int dispatch(const CliOptions& o, std::ostream& out, std::ostream& err) {
    // Filled by position, so this list must follow the order of the fields in JobOptions.
    const JobOptions jobOptions{o.baud,         o.parity, o.stopBits, o.timeoutMs,
                                o.timeoutGiven, o.paced,  o.fix};
    const JobContext ctx{jobOptions, traceSink(o.trace), &gInterrupted};
    const std::string& c = o.command;
    if (c == "ports") {
        return portsCommand(o, ctx, out, err);
    }
    if (c == "read") {
        const auto results =
            onEveryPort(o.args, [&](const std::string& port) { return readJob(port, ctx); });
        return report(results, o, true, out, err);
    }
    if (c == "write") {
        // Read in full before a port is touched, so a bad profile ends here with the modems
        // unchanged.
        auto profile = readProfile(o.profile);
        if (auto* e = std::get_if<ProfileError>(&profile)) {
            return usageError(e->text + "; nothing was sent", err);
        }
        return program(o.args, std::get<Target>(profile), o, ctx, out, err);
    }
    if (c == "set") {
        // settingsFromArgs fills this while it sorts the arguments, so it may be used only after
        // the error check.
        std::vector<std::string> ports;
        auto target = settingsFromArgs(o, ports);
        if (auto* e = std::get_if<std::string>(&target)) {
            return usageError(*e, err);
        }
        return program(ports, std::get<Target>(target), o, ctx, out, err);
    }
    if (c == "reset") {
        return program(o.args, factoryTarget(), o, ctx, out, err, walks::kFactoryReset);
    }
    if (c == "send") {
        // The first argument is the port and the rest are the lines to send. This branch and those
        // below index args directly, so the number of arguments must be right before dispatch is
        // called.
        const std::vector<std::string> lines(o.args.begin() + 1, o.args.end());
        return report({o.raw ? rawJob(o.args[0], lines, ctx) : sendJob(o.args[0], lines, ctx)}, o,
                      false, out, err);
    }
    if (c == "find") {
        const auto results =
            onEveryPort(o.args, [&](const std::string& port) { return findJob(port, ctx); });
        return report(results, o, false, out, err);
    }
    if (c == "search") {
        return report({searchJob(o.args[0], ctx)}, o, false, out, err);
    }
    if (c == "connect") {
        return report({connectJob(o.args[0], o.args[1], ctx)}, o, false, out, err);
    }
    if (c == "pair") {
        // pairJob's result is passed on as the list itself, unlike the single results put in
        // braces above.
        return report(pairJob(o.args[0], o.args[1], ctx), o, false, out, err);
    }
    if (c == "doctor") {
        return doctorCommand(o, ctx, out, err);
    }
    if (c == "produce") {
        return produceCommand(o, ctx, out, err);
    }
    if (c == "term") {
        // Kept in a local so that the input lives until runTerminal returns.
        const auto typed = standardInput();
        return runTerminal(o.args[0], o, ctx, *typed, out, err);
    }
    // Reached by a command that none of the branches above handles.
    return usageError(c + ": not available in this build", err);
}

} // namespace

int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const ParsedCli parsed = parseCli(args);
    if (!parsed.options) {
        return usageError(parsed.error, err);
    }
    const CliOptions& o = *parsed.options;
    // Help and version return before the interrupt handling is set up and before any port is used;
    // help comes first if both are asked for.
    if (o.help) {
        const CommandInfo* command = commandOf(o.command);
        out << (command != nullptr ? commandHelp(*command) : usageText());
        return exitcode::kDone;
    }
    if (o.version) {
        out << versionText();
        return exitcode::kDone;
    }
    // Has to come before dispatch, so that an interrupt during a job reaches the flag the job was
    // given.
    raiseOnInterrupt(gInterrupted);
    const int code = dispatch(o, out, err);
    // However far the command got, an interrupted run says so the way shells do.
    const int signal = interruptSignal();
    // An interrupt replaces the command's own code, even kDone: signal 2 gives 130.
    return signal != 0 ? 128 + signal : code;
}
