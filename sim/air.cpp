/*
 * Keeps pointers to modems in joining order without owning them; a lookup returns the first match
 * that isn't gone, and a link check passes one time to each modem.
 */
#include "sim/air.h"

#include "sim/sim_modem.h"

#include <algorithm>

namespace sim {

void Air::join(SimModem* modem) {
    modems_.push_back(modem);
}

void Air::leave(SimModem* modem) {
    std::erase(modems_, modem);
}

SimModem* Air::find(std::string_view address) const {
    for (SimModem* modem : modems_) {
        if (!modem->gone() && modem->state().address == address) {
            return modem;
        }
    }
    return nullptr;
}

void Air::checkLinks(Micros now) {
    for (SimModem* modem : modems_) {
        modem->checkAutoConnect(now);
    }
}

} // namespace sim
