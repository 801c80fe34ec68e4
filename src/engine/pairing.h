#pragma once
// What two modems must hold to be a bonded pair: each bonded to the other's address, both
// discoverable, the slave with the master's PIN code, the master connecting by itself.

#include "protocol/modem_settings.h"

// Sets the pair's targets into the records each side will program (names stay as they are),
// from what the two modems reported, their own addresses included.
void applyPairingTargets(ModemSettings& master, ModemSettings& slave,
                         const ModemSettings& masterRead, const ModemSettings& slaveRead);
