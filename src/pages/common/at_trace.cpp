/*
 * Gives a link a callback that logs its lines, or removes the one it had. The category is checked
 * at the call, so turning debug on later needs a new call.
 */
#include "pages/common/at_trace.h"

#include "engine/modem_link.h"
#include "protocol/text.h"

#include <QElapsedTimer>
#include <memory>

Q_LOGGING_CATEGORY(lcAt, "vantorell.at", QtWarningMsg)

void traceLink(ModemLink& link, const QString& portName) {
    if (!lcAt().isDebugEnabled()) {
        link.setTrace(nullptr);
        return;
    }
    // The callback outlives this function, so it shares ownership of the clock.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    link.setTrace([clock, portName](StepState::Direction direction, std::string_view line) {
        const char* arrow = direction == StepState::Direction::Sent ? ">" : "<";
        // The line is inserted last, so a "%4" inside it is not taken for a placeholder.
        qCDebug(lcAt).noquote() << QStringLiteral("%1 %2 ms %3 %4")
                                       .arg(portName)
                                       .arg(clock->elapsed(), 6)
                                       .arg(QLatin1String(arrow))
                                       .arg(QString::fromStdWString(fromBytes(line)));
    });
}
