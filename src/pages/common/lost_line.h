#pragma once
// What a page does with a line that went away under an open port (unplugged, hung up, gone
// from the device list): the link's walk ends where it was, and the user is told which port
// was lost and, when a walk was running, where it stopped. The page closes the port itself.

#include <QString>

class ModemLink;

// Ends the link's walk as lost (its observer hears Outcome::LineLost) and returns the message
// for the box. `side` names the modem on a page with two ("Master role"), or is empty.
QString endLostLine(ModemLink& link, const QString& portName, const QString& side = {});
