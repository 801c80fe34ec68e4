#pragma once
// The command-line program's own way of talking to a modem: each command waits for the reply it
// can count on instead of the window's fixed pauses, within a time limit. The line buffer,
// the receive rules and the parsers are the engine's (StepState), so a listing reads exactly as
// in the window.

#include "cli/serial_line.h"
#include "engine/probe_rule.h"
#include "protocol/modem_settings.h"
#include "protocol/step_state.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Where --trace lines go: every line sent and received, with milliseconds since the start.
using TraceSink =
    std::function<void(const std::string& port, StepState::Direction, std::string_view)>;

class Conversation {
public:
    Conversation(SerialLine& line, int limitMs, const TraceSink& trace,
                 const std::atomic<bool>* interrupted = nullptr);

    // Sends one line and reads lines until onLine() returns true (true) or the limit passes in
    // silence (false).
    bool exchange(std::string_view command, const std::function<bool(std::string_view)>& onLine,
                  int limitMs);
    // Reads what comes within limitMs without sending; false when the line went away.
    bool listen(const std::function<void(std::string_view)>& onLine, int limitMs);

    // The modem's address to "ATB?", which every modem answers whatever its echo and result
    // codes: the quickest sign of life, and the confirmation after a command without a reply.
    std::optional<std::wstring> address(int limitMs);
    bool confirm() { return address(limitMs_).has_value(); }
    // The settings listing into `record`; false when none came.
    bool listing(ModemSettings& record);
    // "AT" as the probe sends it: what the reply says about echo and result codes.
    ProbeReply attention(int limitMs);

    // Sends a command without waiting for anything.
    void send(std::string_view command) { steps_.sendCommand(command); }
    void sendText(std::wstring_view command) { steps_.sendCommandText(command); }

    SerialLine& line() { return line_; }
    int limitMs() const { return limitMs_; }
    bool interrupted() const { return interrupted_ != nullptr && interrupted_->load(); }
    bool lineGone() const { return gone_; }

private:
    bool pump(const std::function<bool(std::string_view)>& onLine, int limitMs);

    SerialLine& line_;
    StepState steps_;
    int limitMs_;
    const std::atomic<bool>* interrupted_;
    bool gone_ = false;
};

// The address at the start of a line, if the line holds one.
std::optional<std::wstring> addressIn(std::string_view line);
