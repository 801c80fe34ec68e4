#pragma once
// One simulated Vantorell modem.
//
// Principles of operation. The caller owns the clock: every call passes the current time
// (`now`, microseconds), and the modem first runs whatever fell due up to then. Nothing sleeps
// and nothing runs on its own thread; nextDue() says when the caller should come back.
//
// Bytes from the computer arrive with receive(), together with the line settings the computer
// uses at that moment. The modem understands them only when those agree with its own serial
// settings (rate of "ATL", stop bits of "ATK", parity of "ATM" where the computer's parity can
// be seen); otherwise they are noise and it stays silent.
//
// Command mode: bytes collect into a line up to a carriage return (line feeds and NULs are
// ignored, backspace removes a byte, a line of more than kMaxLineBytes is discarded). A line
// that does not begin with "AT" is ignored without a word, as the attention prefix is what a
// modem listens for. Otherwise the modem echoes the line with CR LF when echo is on (the setting
// before the command), then answers: "ATI1", "ATB?" and "ATF?" with their text; a malformed or
// unknown command, and "ATF?" in the slave role, with "ERROR" and no change. When result codes are
// on (Q0, judged after the command, so "ATQ0" is confirmed and "ATQ1" is not) every accepted
// command ends with "OK", the texts included; with Q1 neither "OK" nor "ERROR" is sent. A new
// command line cancels a device search still in progress.
//
// Replies leave after the configured latency, at the pace of the modem's line. After "ATL",
// "ATK" or "ATM" the answer still goes out with the old settings; the new ones apply from the
// next byte on, so the computer must reopen its port with them (and finds them by probing).
//
// Data mode: a master with auto-connect on ("ATO0") and a bond address links to that slave when
// the slave is on the same air, not linked, bonded to nobody or to this master, and has the
// same PIN code; the link comes up connectDelay later. Both modems then pass every byte
// through to the other side (after airLatency) and answer no commands. With escape mode on
// ("ATX1"), "+++" framed by escapeGuard of silence on both sides returns a modem to command
// mode with the link kept ("OK" when result codes are on; what the peer sends meanwhile is
// dropped). "ATD", "ATO" and "ATR" drop the link; a master whose conditions still hold links
// again after connectDelay.

#include "sim/modem_state.h"
#include "sim/sim_types.h"
#include "sim/transmitter.h"

#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace sim {

class Air;

// Faults to put on a modem, for tests of what the tool does with a bad modem.
struct Faults {
    bool silent = false;            // hears nothing and says nothing
    int dropEveryNthLine = 0;       // when > 0, every n-th line it sends is lost
    int truncateListingAfter = 0;   // when > 0, the settings listing stops after so many lines
    int garbageBytes = 0;           // when > 0, so many noise bytes before every reply
    bool oneByteReplies = false;    // every reply is cut to its first byte
    std::optional<Micros> vanishAt; // the modem is gone from then on (its port closes)
    std::string ignoredCommands;    // letters of settings commands answered but not taken
};

struct ModemConfig {
    ModemState state;                  // initial memory; factory values unless changed
    Micros latency = ms(5);            // from a command's carriage return to its answer
    Micros inquiryDuration = ms(4000); // "Inquiry Results:" to "Inquiry End."
    Micros connectDelay = ms(2000);    // from the link's conditions holding to the link
    Micros airLatency = ms(20);        // data through the link
    Micros escapeGuard = ms(1000);     // silence around "+++"
    uint32_t seed = 1;                 // noise bytes of the garbage fault
    Faults faults;
};

class SimModem {
public:
    static constexpr size_t kMaxLineBytes = 80;

    explicit SimModem(ModemConfig config = {}, Air* air = nullptr);
    ~SimModem();
    SimModem(const SimModem&) = delete;
    SimModem& operator=(const SimModem&) = delete;

    // Bytes from the computer, framed with `computer`.
    void receive(std::string_view bytes, const LineSettings& computer, Micros now);
    // Bytes that have reached the computer's side by `now` and that a reader with `computer`
    // settings can read; nothing for a closed port (the bytes are lost).
    std::string takeOutput(Micros now, const std::optional<LineSettings>& computer);
    // Runs what fell due: links coming up, escapes, searches, disappearance.
    void advance(Micros now);
    std::optional<Micros> nextDue() const;

    // Forces command mode with the link kept, as a module's command pin does.
    void enterCommandMode(Micros now);
    void dropLink(Micros now);

    const ModemState& state() const { return state_; }
    ModemState& state() { return state_; }
    Faults& faults() { return config_.faults; }
    const ModemConfig& config() const { return config_; }
    LineSettings line() const { return modemLine(state_); }
    bool gone() const { return gone_; }
    bool linked() const { return peer_ != nullptr; }
    bool inDataMode() const { return peer_ != nullptr && dataMode_; }
    const SimModem* peer() const { return peer_; }
    Air* air() const { return air_; }

    // Reports link changes, escapes and (when traceCommands) each command with its answer.
    void setLog(std::function<void(std::string_view)> log) { log_ = std::move(log); }
    bool traceCommands = false;

    // Used by the air ------------------------------------------------------------------------
    // Would this slave take a link from `master`?
    bool acceptsLinkFrom(const SimModem& master) const;
    void checkAutoConnect(Micros now);
    void fromAir(std::string_view bytes, Micros ready);

private:
    struct Answer;

    void commandByte(char byte, Micros now);
    void finishLine(Micros now);
    Answer answer(std::string_view body);
    std::string listingText() const;
    void startSearch(Micros now);
    void send(std::string text, Micros ready, const LineSettings& framing, bool droppable = false);
    std::string applyFaults(std::string text);
    void note(std::string_view text) const;
    SimModem* linkTarget() const;
    void linkUp(SimModem& slave);
    void dataBytes(std::string_view bytes, Micros now);
    void endEscapeGuard(Micros at);
    void resetEscape();
    void vanish(Micros at);

    ModemConfig config_;
    ModemState state_;
    Air* air_;
    Transmitter tx_;
    std::string lineBuffer_;
    bool lineOverflow_ = false;
    bool gone_ = false;
    Micros lastNow_ = 0;

    SimModem* peer_ = nullptr;
    bool dataMode_ = false;
    std::optional<Micros> connectAt_;
    // Escape detection in data mode: '+' bytes held back since a guard of silence.
    std::optional<Micros> lastDataAt_;
    int heldPlus_ = 0;
    std::optional<Micros> escapeCheckAt_;

    int linesSent_ = 0;
    std::mt19937 noise_;
    std::function<void(std::string_view)> log_;
};

} // namespace sim
