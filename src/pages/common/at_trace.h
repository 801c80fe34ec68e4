#pragma once
// The AT trace: every line a link sends and receives, with milliseconds since its port opened,
// through the logging category "vantorell.at" (off unless asked for, for example with
// QT_LOGGING_RULES="vantorell.at.debug=true"). The first thing to look at when a modem
// misbehaves.

#include <QLoggingCategory>
#include <QString>

class ModemLink;

Q_DECLARE_LOGGING_CATEGORY(lcAt)

// Starts the trace of `link` for the port just opened; the clock starts now.
void traceLink(ModemLink& link, const QString& portName);
