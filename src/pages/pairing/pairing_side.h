#pragma once
// One side of the pairing page: its serial port, its command traffic, its pair of settings and
// its controls. The master side and the slave side run the same steps, each on its own timer,
// and share nothing but the page.

#include "pages/common/port_settings_group.h"
#include "pages/pairing/pairing_lists.h"
#include "protocol/modem_port.h"
#include "protocol/modem_settings.h"
#include "protocol/step_state.h"

#include <QBasicTimer>
#include <memory>
#include <vector>

class QLineEdit;

// Steps of a side's sequence beyond the read-back's 1-7 and 30: programming, then the check.
inline constexpr uint8_t kStepProgram = 10;
inline constexpr uint8_t kStepProgramEnd = 15;
inline constexpr uint8_t kStepCheckSend = 40;
inline constexpr uint8_t kStepCheckListing = 41;
inline constexpr uint8_t kStepWatchLink = 42; // the slave side, while the master is checked

// How a modem came out of the check that follows pairing.
enum class CheckResult {
    Pending,
    Took,      // its listing shows every setting of the pairing
    Linked,    // it passes data to the other modem: bonded and in its role
    NotTaken,  // its listing lacks some settings (see `notTaken`)
    Unreadable // no listing came
};

struct PairingSide {
    PairingSide(PairingRole sideRole, std::unique_ptr<ModemPort> sidePort,
                ModemSettings& sideWanted, ModemSettings& sideRead)
        : role(sideRole), port(std::move(sidePort)), steps(*port), wanted(sideWanted),
          read(sideRead) {}

    bool isMaster() const { return role == PairingRole::Master; }
    bool portOpened() const { return group->portOpened; }
    // Programming, checking, or watching for the master's link.
    bool inPairing() const {
        return (steps.step >= kStepProgram && steps.step <= kStepProgramEnd) ||
               steps.step >= kStepCheckSend;
    }
    ListingVariant listingVariant() const {
        return isMaster() ? ListingVariant::MasterSide : ListingVariant::Standard;
    }

    PairingRole role;
    std::unique_ptr<ModemPort> port;
    StepState steps;
    ModemSettings& wanted;
    ModemSettings& read;
    PortSettingsGroup* group = nullptr;
    QLineEdit* addressEdit = nullptr;
    QLineEdit* nameEdit = nullptr;
    QBasicTimer timer;
    uint8_t readRetries = 0;
    bool readBackDone = false;
    CheckResult check = CheckResult::Pending;
    std::vector<const char*> notTaken;
};
