/*
 * Saves and reloads one port choice per page side, and finds the remembered adapter again in a
 * refilled port list. portKeys() turns the combo's items into candidates, and findRememberedPort()
 * returns an index into them that is also the combo's index. Loading checks the stored values
 * before handing them out, so callers may index kBaudList with the baud index.
 */
#include "pages/common/port_memory.h"

#include "pages/common/port_list.h"
#include "protocol/baud.h"

#include <QComboBox>
#include <QSettings>
#include <QStringList>

namespace {

const QString kGroup = QStringLiteral("LastPort/");

// The lowest matching index wins when several candidates match.
template <class Same>
int findFirst(const std::vector<PortKey>& candidates, Same same) {
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (same(candidates[i])) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace

// Identities are tried from the strongest to the weakest. If the remembered port was COM5 with a
// stable path, and COM5 now belongs to an adapter with another path, the path search fails, the
// serial number is tried if there is one, and the result is otherwise -1 rather than the new COM5.
int findRememberedPort(const PortKey& remembered, const std::vector<PortKey>& candidates) {
    if (!remembered.stablePath.isEmpty()) {
        const int found = findFirst(
            candidates, [&](const PortKey& c) { return c.stablePath == remembered.stablePath; });
        if (found >= 0) {
            return found;
        }
    }
    if (!remembered.serialNumber.isEmpty()) {
        return findFirst(candidates, [&](const PortKey& c) {
            return c.serialNumber == remembered.serialNumber && c.vendorId == remembered.vendorId &&
                   c.productId == remembered.productId;
        });
    }
    // A stable path that was not found rules out the COM name, which may have passed to another
    // adapter.
    if (!remembered.stablePath.isEmpty() || remembered.comName.isEmpty()) {
        return -1;
    }
    return findFirst(candidates, [&](const PortKey& c) { return c.comName == remembered.comName; });
}

std::vector<PortKey> portKeys(const QComboBox* combo) {
    std::vector<PortKey> keys;
    for (int i = 0; i < combo->count(); ++i) {
        QStringList adapter = combo->itemData(i, kAdapterKeyRole).toStringList();
        // An item without adapter data yields an empty list; padding it to four strings keeps the
        // indexing below in range.
        while (adapter.size() < 4) {
            adapter << QString();
        }
        keys.push_back({combo->itemText(i), adapter[0], adapter[1], adapter[2], adapter[3]});
    }
    return keys;
}

std::optional<RememberedPort> loadRememberedPort(const QString& side) {
    QSettings settings;
    settings.beginGroup(kGroup + side);
    RememberedPort port;
    port.port = {settings.value("comName").toString(), settings.value("stablePath").toString(),
                 settings.value("serialNumber").toString(), settings.value("vendorId").toString(),
                 settings.value("productId").toString()};
    bool baudOk = false;
    bool parityOk = false;
    bool stopOk = false;
    const uint baud = settings.value("baudIndex").toUInt(&baudOk);
    const uint parity = settings.value("parity").toUInt(&parityOk);
    const uint stop = settings.value("stopBits").toUInt(&stopOk);
    // A hand-edited or damaged entry chooses nothing rather than a setting the page cannot show.
    if (port.port == PortKey{} || !baudOk || baud >= kBaudList.size() || !parityOk || parity > 2 ||
        !stopOk || stop > 1) {
        // A side that was never saved ends here too, because converting its missing numbers fails.
        return std::nullopt;
    }
    port.baudIndex = static_cast<uint8_t>(baud);
    port.parity = static_cast<uint8_t>(parity);
    port.stopBits = static_cast<uint8_t>(stop);
    port.flowControl = settings.value("flowControl").toBool();
    return port;
}

void saveRememberedPort(const QString& side, const RememberedPort& port) {
    QSettings settings;
    settings.remove(kGroup + side); // no key of an earlier adapter may stay behind
    settings.beginGroup(kGroup + side);
    settings.setValue("comName", port.port.comName);
    settings.setValue("stablePath", port.port.stablePath);
    settings.setValue("serialNumber", port.port.serialNumber);
    settings.setValue("vendorId", port.port.vendorId);
    settings.setValue("productId", port.port.productId);
    settings.setValue("baudIndex", port.baudIndex);
    settings.setValue("parity", port.parity);
    settings.setValue("stopBits", port.stopBits);
    settings.setValue("flowControl", port.flowControl);
    settings.endGroup();
    // Writing out now lets status() report a failed write, which costs only a warning since the
    // port itself is already chosen.
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        qWarning("cannot remember the last port in %s", qPrintable(settings.fileName()));
    }
}
