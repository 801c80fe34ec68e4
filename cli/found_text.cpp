/*
 * Turns what a job found into output: foundLines gives text lines for people, foundJson gives
 * object members for the caller to place between braces. Both read the same optional parts of a
 * PortResult and skip those that are not set, so one pair of functions serves different jobs.
 * Strings from the modem are escaped on the JSON side only.
 */
#include "cli/found_text.h"

#include "cli/json.h"
#include "protocol/text.h"
#include "station/serial_line.h"

namespace {

// Empty when there is no link to report. Down and Unknown look the same in text, whereas foundJson
// tells them apart.
std::string linkLine(const PortResult& r) {
    switch (r.link) {
    case LinkSeen::CommandMode:
        return "linked: its link to another modem is up (the modem is in command mode)";
    case LinkSeen::Up: return "linked to " + toUtf8(dashedAddress(fromBytes(r.linkedTo)));
    case LinkSeen::ThroughPeer: return "linked: its listing request reached the other modem";
    case LinkSeen::Unknown:
    case LinkSeen::Down: break;
    }
    return {};
}

// Puts commas between members that are already valid JSON: {"1", "2"} becomes 1,2. The members
// must not be empty, as the comma depends on text already being there.
std::string joinedJson(const std::vector<std::string>& members) {
    std::string out;
    for (const std::string& m : members) {
        out += (out.empty() ? "" : ",") + m;
    }
    return out;
}

} // namespace

std::vector<std::string> foundLines(const PortResult& r) {
    std::vector<std::string> lines;
    if (r.sent) {
        for (const SentLine& s : *r.sent) {
            lines.push_back("> " + s.text);
            for (const std::string& a : s.answer) {
                lines.push_back("< " + a);
            }
        }
    }
    if (r.devices) {
        for (const FoundDevice& d : *r.devices) {
            lines.push_back(d.line);
        }
    }
    if (r.foundAt) {
        lines.push_back("found at " + describeLine(r.foundAt->line) + ", echo " +
                        (r.foundAt->echo ? "on" : "off") + ", result codes " +
                        (r.foundAt->resultCodes ? "on" : "off"));
    }
    if (const std::string link = linkLine(r); !link.empty()) {
        lines.push_back(link);
    }
    return lines;
}

std::string foundJson(const PortResult& r) {
    std::vector<std::string> members;
    // A list that is set but empty still gives "sent":[], so a reader can tell it from a job that
    // sent nothing by design.
    if (r.sent) {
        std::vector<std::string> sent;
        for (const SentLine& s : *r.sent) {
            sent.push_back("{\"line\":" + jsonString(s.text) + ",\"answer\":" + jsonList(s.answer) +
                           "}");
        }
        members.push_back("\"sent\":[" + joinedJson(sent) + "]");
    }
    if (r.devices) {
        std::vector<std::string> devices;
        for (const FoundDevice& d : *r.devices) {
            devices.push_back("{\"line\":" + jsonString(d.line) +
                              ",\"address\":" + jsonString(d.address) + "}");
        }
        members.push_back("\"devices\":[" + joinedJson(devices) + "]");
    }
    if (r.foundAt) {
        const LineSettings& line = r.foundAt->line;
        members.push_back("\"line\":{\"baud\":" + std::to_string(line.baudRate) + ",\"parity\":\"" +
                          parityName(line.parity) +
                          "\",\"stop_bits\":" + (line.stopBits == 2 ? "2" : "1") +
                          "},\"echo\":" + (r.foundAt->echo ? "true" : "false") +
                          ",\"result_codes\":" + (r.foundAt->resultCodes ? "true" : "false"));
    }
    // Down is a known answer and is written as false; for Unknown the member is left out.
    if (r.link != LinkSeen::Unknown) {
        members.push_back(std::string("\"linked\":") +
                          (r.link == LinkSeen::Down ? "false" : "true"));
    }
    return joinedJson(members);
}
