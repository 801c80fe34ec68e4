/*
 * Carries out the doctor command: it checks each port in a thread of its own and writes the
 * findings as aligned text or as one JSON object per line. doctorCommand() settles the list of
 * ports, and doctorPort() hands each finding to a callback that passes it to the Report all
 * threads share. The exit code is the largest of the ports' codes. With --udev-rule no check is
 * run; udevRuleCommand() looks up the one port and prints a rule for its device.
 */
#include "cli/doctor.h"

#include "cli/json.h"
#include "cli/printable.h"
#include "platform/device_map.h"
#include "platform/port_lookup.h"
#include "protocol/line_settings.h"
#include "station/doctor.h"
#include "station/udev_rule.h"

#include <algorithm>
#include <mutex>
#include <ostream>
#include <thread>

namespace {

std::string lineJson(const LineSettings& line) {
    return "{\"baud\":" + std::to_string(line.baudRate) + ",\"parity\":\"" +
           parityName(line.parity) + "\",\"stop_bits\":" + (line.stopBits == 2 ? "2" : "1") + "}";
}

// The result starts with a comma, so it can only follow an earlier member of the object. The name
// goes in unescaped and must be plain text; the value is written by its type.
std::string factJson(const DoctorFact& fact) {
    std::string value;
    if (const auto* text = std::get_if<std::string>(&fact.value)) {
        value = jsonString(*text);
    } else if (const auto* number = std::get_if<long long>(&fact.value)) {
        value = std::to_string(*number);
    } else if (const auto* yes = std::get_if<bool>(&fact.value)) {
        value = *yes ? "true" : "false";
    } else {
        value = lineJson(std::get<LineSettings>(fact.value));
    }
    return ",\"" + fact.name + "\":" + value;
}

// Lines of several ports come side by side: each is written whole, under one lock.
class Report {
public:
    Report(std::ostream& out, bool json) : out_(out), json_(json) {}

    void line(const std::string& port, const DoctorLine& l) {
        // Formatted before the lock is taken, so that threads hold one another up only for the
        // write itself.
        const std::string text = json_ ? jsonLine(port, l) : textLine(port, l);
        const std::lock_guard lock(mutex_);
        out_ << text;
        out_.flush();
    }

private:
    static std::string padded(std::string text, size_t width) {
        // Leaves at least one space after a long text: at width 7, "COM11" is filled up to 7,
        // while the 12 characters of "/dev/ttyUSB0" become 13.
        text.resize(std::max(width, text.size() + 1), ' ');
        return text;
    }
    static std::string textLine(const std::string& port, const DoctorLine& l) {
        const std::string status = l.status == "fail" ? "FAIL" : l.status;
        const std::string lead = padded(printable(port), 7) + padded(l.check, 9);
        std::string text = lead + padded(status, 5) + printable(l.text) + "\n";
        if (!l.fix.empty()) {
            // Indented by the real length of the lead, so the fix stays under the status even when
            // a long port name has pushed it right.
            text += std::string(lead.size(), ' ') + "fix: " + printable(l.fix) + "\n";
        }
        return text;
    }
    static std::string jsonLine(const std::string& port, const DoctorLine& l) {
        std::string text = "{\"port\":" + jsonString(port) + ",\"check\":" + jsonString(l.check) +
                           ",\"status\":" + jsonString(l.status) +
                           ",\"text\":" + jsonString(l.text);
        if (!l.fix.empty()) {
            text += ",\"fix\":" + jsonString(l.fix);
        }
        for (const DoctorFact& fact : l.facts) {
            text += factJson(fact);
        }
        return text + "}\n";
    }

    std::ostream& out_;
    bool json_;
    std::mutex mutex_;
};

int udevRuleCommand(const std::string& port, bool json, std::ostream& out, std::ostream& err) {
    const PortLookup found = lookUpPort(port);
    if (found.device.empty()) {
        printError(err, found.error);
        return exitcode::kNoModem;
    }
    const UdevRule rule = udevRuleFor(identifyDevice(found.device));
    if (json) {
        // A device without a rule still gets its object, with a null rule and the reason; the same
        // reason also goes to the error stream below.
        out << "{\"port\":" << jsonString(port) << ",\"device\":" << jsonString(found.device)
            << ",\"rule\":" << (rule.text.empty() ? "null" : jsonString(rule.text))
            << (rule.why.empty() ? "" : ",\"error\":" + jsonString(rule.why)) << "}\n";
    } else {
        out << printable(rule.text);
    }
    if (!rule.why.empty()) {
        printError(err, port + ": no udev rule: " + rule.why);
        return exitcode::kNotTaken;
    }
    return exitcode::kDone;
}

} // namespace

int doctorCommand(const CliOptions& o, const JobContext& ctx, std::ostream& out,
                  std::ostream& err) {
    if (o.udevRule) {
        if (o.args.size() != 1) {
            printError(err, "doctor --udev-rule takes one PORT");
            return exitcode::kUsage;
        }
        return udevRuleCommand(o.args[0], o.json, out, err);
    }
    std::vector<std::string> ports = o.args;
    if (ports.empty()) {
        for (const auto& p : device_map::listPorts()) {
            ports.push_back(p.name);
        }
    }
    Report report(out, o.json);
    if (ports.empty()) {
        report.line("-", {"port",
                          "fail",
                          "no serial ports here",
                          "plug the adapter in; `vantorell-cli ports` lists what the system has",
                          {}});
        return exitcode::kNoModem;
    }
    // Sized before any thread starts and not resized after, so each thread can write its own
    // element without a lock.
    std::vector<int> codes(ports.size(), exitcode::kDone);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < ports.size(); ++i) {
        // `i` is captured by value because the loop moves on while the thread runs; the rest can
        // be references, since all threads are joined before the function returns.
        threads.emplace_back([&, i] {
            codes[i] = doctorPort(ports[i], ctx,
                                  [&, i](const DoctorLine& l) { report.line(ports[i], l); });
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    // There is at least one code, as an empty port list has returned above. Codes 0, 3 and 1 give
    // 3.
    return *std::max_element(codes.begin(), codes.end());
}
