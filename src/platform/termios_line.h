#pragma once
// The termios form of line settings, for the Linux serial device and its tests.

#include "platform/serial_device.h"

#include <termios.h>

// Puts the settings into a termios record (raw mode); false for settings a line cannot take.
bool applyLineSettings(termios& t, const LineSettings& settings);
