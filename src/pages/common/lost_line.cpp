/*
 * Ends a link's walk after its line has gone and builds the message for the user, adding the walk,
 * step name and step number if a step was current.
 */
#include "pages/common/lost_line.h"

#include "engine/modem_link.h"
#include "protocol/messages.h"

namespace {

QString toQString(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QString endLostLine(ModemLink& link, const QString& portName, const QString& side) {
    // Both are read before lineLost(), which ends the walk and with it the record of where it
    // stopped.
    const Walk* walk = link.walk();
    const Step* step = link.step();
    link.lineLost();
    QString text = side.isEmpty() ? QString::fromLatin1(msg::kLineLost).arg(portName)
                                  : QString::fromLatin1(msg::kSideLineLost).arg(side, portName);
    // The terminal's walk has no steps: a line sent is not a walk that stopped.
    if (walk != nullptr && step != nullptr) {
        text += QLatin1Char('\n') + QString::fromLatin1(msg::kLostAtStep)
                                        .arg(toQString(walk->name), toQString(stepName(step->id)))
                                        .arg(step->number);
    }
    return text;
}
