#pragma once
// The radio space several simulated modems share: a search finds the discoverable others and
// a few strangers (phones and the like), and a master finds its bonded slave here.

#include "sim/sim_types.h"

#include <string>
#include <string_view>
#include <vector>

namespace sim {

class SimModem;

class Air {
public:
    // A device in range that is not a modem of ours. It is found by searches and never links.
    struct Stranger {
        std::string address; // form 0000-00-000000
        std::string name;
        bool offersLink = false; // listed with 'S' instead of 'N'
    };

    void addStranger(Stranger stranger) { strangers_.push_back(std::move(stranger)); }
    const std::vector<Stranger>& strangers() const { return strangers_; }

    // Modems join when they are made with this air and leave when they are destroyed; the air
    // must outlive them.
    void join(SimModem* modem);
    void leave(SimModem* modem);
    const std::vector<SimModem*>& modems() const { return modems_; }

    // A modem that is present (not gone) with this address.
    SimModem* find(std::string_view address) const;

    // Every modem re-checks its link conditions; called after anything that may change them.
    void checkLinks(Micros now);

private:
    std::vector<SimModem*> modems_;
    std::vector<Stranger> strangers_;
};

} // namespace sim
