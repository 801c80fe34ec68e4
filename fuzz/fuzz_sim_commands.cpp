// Command lines to the simulated modem, whatever the computer sends: its parser and replies
// must hold, as the tests trust its answers.
#include "sim/modem_state.h"
#include "sim/sim_modem.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    sim::ModemState state;
    (void)sim::applySetting(state, bytes);
    sim::SimModem modem;
    const sim::LineSettings line = modem.line();
    sim::Micros now = 0;
    for (size_t at = 0; at < bytes.size(); at += 16) {
        modem.receive(bytes.substr(at, 16), line, now);
        now += sim::ms(1);
        (void)modem.takeOutput(now, line);
    }
    (void)modem.takeOutput(now + sim::ms(10000), line);
    return 0;
}
