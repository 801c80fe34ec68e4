#pragma once
// One side of the pairing page: its serial port, its link (command traffic and the pair of
// settings of the modem on it) and its controls. The master side and the slave side run the
// same walks, each on its own timer, and share nothing but the page.

#include "engine/modem_link.h"
#include "pages/common/port_settings_group.h"
#include "protocol/modem_port.h"
#include "protocol/modem_settings.h"

#include <QBasicTimer>
#include <functional>
#include <memory>
#include <vector>

class QLineEdit;

enum class PairingRole { Master, Slave };

// How a modem came out of the check that follows pairing.
enum class CheckResult {
    Pending,
    Took,       // its listing shows every setting of the pairing
    Linked,     // it passes data to the other modem: bonded and in its role
    NotTaken,   // its listing lacks some settings (see the link's notTaken())
    Unreadable, // no listing came
    NotChecked  // closed by the user after its programming: not read back
};

struct PairingSide : LinkObserver {
    PairingSide(PairingRole sideRole, std::unique_ptr<ModemPort> sidePort)
        : role(sideRole), port(std::move(sidePort)),
          link(*port,
               LinkConfig{.variant = sideRole == PairingRole::Master ? ListingVariant::MasterSide
                                                                     : ListingVariant::Standard}),
          steps(link.steps()), wanted(link.wanted()), read(link.read()) {
        link.setObserver(this);
    }

    bool isMaster() const { return role == PairingRole::Master; }
    bool portOpened() const { return group->portOpened; }
    // Programming, checking, or watching for the master's link.
    bool inPairing() const {
        return link.running(walks::kProgramMaster) || link.running(walks::kProgramSlave) ||
               link.running(walks::kCheck) || link.running(walks::kWatchLink);
    }
    const Walk& programWalk() const {
        return isMaster() ? walks::kProgramMaster : walks::kProgramSlave;
    }

    void stepEnded(const StepEvent& event) override { onStepEnded(*this, event); }

    PairingRole role;
    std::unique_ptr<ModemPort> port;
    ModemLink link;
    StepState& steps;
    ModemSettings& wanted;
    ModemSettings& read;
    std::function<void(PairingSide&, const StepEvent&)> onStepEnded;
    PortSettingsGroup* group = nullptr;
    QLineEdit* addressEdit = nullptr;
    QLineEdit* nameEdit = nullptr;
    QBasicTimer timer;
    bool readBackDone = false;
    CheckResult check = CheckResult::Pending;
};
