#pragma once
// The window's probe in its own pacing: before a page opens its port, find out whether a modem
// answers at the chosen speed, or at which fallback speed it does. Each try opens the port
// afresh, sends one request, lets the modem settle and reads a little, then a little more
// every retry until the reply is enough, and closes the port. "AT" goes first at the requested
// speed, then at each fallback; a modem with echo and result codes both off is silent to it,
// so when nothing answered a second pass asks every speed for the address instead.
//
// The probe only says what to do next; its caller opens, writes, waits, reads and closes, and
// tells how each went. So the same steps run on a blocking thread or from any event loop.

#include "protocol/line_settings.h"
#include "protocol/modem_probe.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class PacedProbe {
public:
    // The most one read takes: room for an address line with the line ends around it.
    static constexpr uint32_t kAddressRead = 24;
    // A lone byte stays queued until a second one comes: half a line end tells nothing yet.
    static constexpr uint32_t kLeastRead = 2;

    enum class Do : uint8_t {
        Open,  // open the port at `line`, RTS on, no flow control; then opened()
        Send,  // write `bytes`; then sent()
        Read,  // wait `waitMs`, then read up to `most` bytes when at least kLeastRead wait; read()
        Close, // close the port; then closed()
        Done,  // result() holds the answer
    };
    struct Step {
        Do what = Do::Done;
        LineSettings line;
        std::string_view bytes;
        int waitMs = 0;
        uint32_t most = 0;
    };

    // Stop-bit code 0 one, 2 two; parity code 0 none, 1 odd, 2 even.
    PacedProbe(uint32_t requestedRate, uint8_t stopBits, uint8_t parity);

    Step next() const;
    void opened(const PortError& error);
    void sent(bool whole);
    void read(std::string_view bytes);
    void closed();

    const ProbeResult& result() const { return *result_; }

private:
    enum class Stage : uint8_t { Open, Send, Read, Close, Done };
    bool asksAddress() const { return pass_ == 1; }
    bool enough() const;
    void advance();

    uint32_t requested_;
    uint8_t stopBits_;
    uint8_t parity_;
    Stage stage_ = Stage::Open;
    int pass_ = 0;  // 0 "AT", 1 the address request
    int rate_ = -1; // -1 the requested speed, else the index in kProbeRates
    int reads_ = 0;
    std::string reply_;
    std::optional<ProbeResult> result_;
};
