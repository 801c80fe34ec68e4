/*
 * Turns a failed open into words: a fixed message for the box, a reason for its second line, and a
 * line on stderr. The fixed message depends on the error's kind alone, while the reason also draws
 * on what the system reports about the device, such as a lock, the processes using it or a refused
 * permission. Kinds without an explanation of their own fall back to the error's own text.
 */
#include "pages/common/open_failure.h"

#include "platform/device_access.h"
#include "platform/device_map.h"
#include "platform/host.h"
#include "protocol/messages.h"
#include "serial/open_error.h"

#include <QStringList>

#include <cstdio>

// Several kinds share one message: CannotConfigure reads as a thread failure, and whatever has no
// case of its own reads as a failed file creation. openFailureReason() makes the finer
// distinction.
const char* openFailureMessage(const PortError& error) {
    switch (error.kind) {
    case PortErrorKind::NoEvents: return msg::kFailCreateCommInfo;
    case PortErrorKind::CannotConfigure:
    case PortErrorKind::ThreadFailed: return msg::kFailThread;
    case PortErrorKind::None:
    case PortErrorKind::NoSuchPort:
    case PortErrorKind::NoSuchDevice:
    case PortErrorKind::Busy:
    case PortErrorKind::AccessDenied:
    case PortErrorKind::CannotOpen: break;
    }
    return msg::kFailCreateFile;
}

namespace {

QString text(const char* message) {
    return QString::fromLatin1(message);
}

QString holdersText(const std::vector<device_users::Holder>& holders) {
    QStringList names;
    for (const auto& holder : holders) {
        // This process can be among the holders; it is then listed by a fixed phrase instead of
        // its process name.
        names << (holder.pid == processId()
                      ? text(msg::kWhyThisProgram)
                      : QString::fromStdString(device_access::holderName(holder)));
    }
    return names.join(QStringLiteral(", "));
}

QString busyReason(const QString& device, const device_access::OpenFailure& facts) {
    // A lock names its owner outright, so it ends the search; users and grabbers are mentioned
    // only without one.
    if (facts.lock) {
        return text(msg::kWhyLocked)
            .arg(device, QString::fromStdString(port_lock::describe(*facts.lock)));
    }
    QString reason = facts.users.empty()
                         ? text(msg::kWhyBusy).arg(device)
                         : text(msg::kWhyBusyBy).arg(device, holdersText(facts.users));
    // Each grabber adds a sentence, whether or not any user of the device was found.
    for (const std::string& grabber : facts.grabbers) {
        reason += QLatin1Char(' ') + text(msg::kWhyGrabber).arg(QString::fromStdString(grabber));
    }
    return reason;
}

} // namespace

QString openFailureReason(const std::string& portName, const PortError& error) {
    const QString device = QString::fromStdString(error.device.empty() ? portName : error.device);
    // The box is read by a person deciding what to close: it names the programs.
    const auto facts =
        device_access::openFailure(error.device, error.kind, device_access::Users::List);
    switch (error.kind) {
    case PortErrorKind::None: return {};
    case PortErrorKind::NoSuchPort: {
        const std::string distrust = device_map::portsFolderDistrust();
        return distrust.empty() ? text(msg::kWhyNoSuchPort).arg(device)
                                : text(msg::kWhyNoSuchPortDistrust)
                                      .arg(device, QString::fromStdString(distrust));
    }
    case PortErrorKind::NoSuchDevice: return text(msg::kWhyGone).arg(device);
    case PortErrorKind::AccessDenied:
        return facts.denied.empty()
                   ? text(msg::kWhyDeniedNoFacts).arg(device)
                   : text(msg::kWhyDenied).arg(QString::fromStdString(facts.denied));
    case PortErrorKind::Busy: return busyReason(device, facts);
    case PortErrorKind::CannotConfigure:
        // Only this text has a message of its own; other configuration errors leave the switch and
        // show error.text.
        if (error.text == kNotSerial) {
            return text(msg::kWhyNotSerial).arg(device);
        }
        break;
    case PortErrorKind::NoEvents:
    case PortErrorKind::CannotOpen:
    case PortErrorKind::ThreadFailed: break;
    }
    // An empty text gives an empty reason, and the box then has no second line.
    return QString::fromStdString(error.text);
}

void reportOpenFailure(const std::string& portName, const PortError& error) {
    if (error.device.empty()) {
        std::fprintf(stderr, "vantorell: %s: %s\n", portName.c_str(), error.text.c_str());
        return;
    }
    std::fprintf(stderr, "vantorell: %s (%s): %s\n", portName.c_str(), error.device.c_str(),
                 error.text.c_str());
}
