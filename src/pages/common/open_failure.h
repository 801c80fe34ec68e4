#pragma once
// What a page tells the user when a port would not open: the fixed text of the message box,
// and the reason on stderr, where a user who wonders why can find it.

#include "protocol/port_error.h"

#include <QString>
#include <string>

// The box for a failed prepare or open of the page's port.
const char* openFailureMessage(const PortError& error);
// The second line of the box: why the open failed and what the user can do, from what the
// system tells (the device's group, the processes holding it, services known to grab serial
// devices). Empty when there is nothing to add.
QString openFailureReason(const std::string& portName, const PortError& error);
// "vantorell: COM5 (/dev/ttyUSB0): <reason>" on stderr.
void reportOpenFailure(const std::string& portName, const PortError& error);
