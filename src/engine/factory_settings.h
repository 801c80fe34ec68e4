#pragma once
// The values a modem leaves the factory with: what Factory Reset writes.

#include "protocol/modem_settings.h"

// Sets every setting Factory Reset writes; the port, the address and atS are left alone.
void applyFactorySettings(ModemSettings& settings);
