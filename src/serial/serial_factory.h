#pragma once
// The production serial port and probe that pages own; tests hand in doubles instead.

#include "protocol/modem_port.h"
#include "protocol/modem_probe.h"

#include <memory>

std::unique_ptr<ModemPort> makeSerialPort();
std::unique_ptr<ModemProbe> makeModemProbe();
