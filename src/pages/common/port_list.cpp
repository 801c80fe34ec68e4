#include "pages/common/port_list.h"

#include "platform/device_map.h"
#include "platform/port_identity.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QStringList>
#include <algorithm>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace {

// The device, and the adapter behind it when the system knows it: a tooltip and what a screen
// reader says of the item.
QString describePort(const device_map::PortName& port, const PortIdentity& id) {
    QString text = QString::fromStdString(port.device);
    if (const std::string adapter = describeIdentity(id); !adapter.empty()) {
        text += "\n" + QString::fromStdString(adapter);
    }
    if (!id.stablePath.empty()) {
        text += "\n" + QString::fromStdString(id.stablePath);
    }
    return text;
}

struct PortItem {
    QString description;
    QStringList adapterKey;
    QString adapter;
};

// The tooltip, and the key by which a remembered port is found again.
PortItem describeItem(const device_map::PortName& port) {
    const PortIdentity id = identifyDevice(port.device);
    return {describePort(port, id),
            {QString::fromStdString(id.stablePath), QString::fromStdString(id.serialNumber),
             QString::fromStdString(id.vendorId), QString::fromStdString(id.productId)},
            QString::fromStdString(describeIdentity(id))};
}

bool sortsBefore(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

// The combos behave as sorted combo boxes: each name goes in front of the first entry that
// compares greater, case-insensitively, so COM10 comes before COM3.
void insertSorted(QComboBox* combo, const QString& name, const PortItem& item) {
    int at = combo->count();
    for (int i = 0; i < combo->count(); ++i) {
        if (QString::compare(combo->itemText(i), name, Qt::CaseInsensitive) > 0) {
            at = i;
            break;
        }
    }
    combo->insertItem(at, name);
    combo->setItemData(at, item.description, Qt::ToolTipRole);
    combo->setItemData(at, item.description, Qt::AccessibleDescriptionRole);
    combo->setItemData(at, item.adapterKey, kAdapterKeyRole);
}

void showChoice(QComboBox* combo, const QString& remembered, bool stillPresent) {
    const int index =
        stillPresent ? combo->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive) : -1;
    combo->setCurrentIndex(index);
    if (combo->isEditable()) {
        combo->setEditText(index >= 0 ? remembered : QString());
    }
}

int listingScopes = 0;
std::optional<std::vector<device_map::PortName>> sharedListing;
std::function<std::vector<device_map::PortName>()> portSource;

std::vector<device_map::PortName> machinePorts() {
    return portSource ? portSource() : device_map::listPorts();
}

std::vector<device_map::PortName> currentPorts() {
    if (listingScopes == 0) {
        return machinePorts();
    }
    if (!sharedListing) {
        sharedListing = machinePorts();
    }
    return *sharedListing;
}

// Refills every combo with the same entries; each keeps its own choice if it is still listed.
// Refilling is not a user choice, so the combos emit no change signals for it.
void refill(std::initializer_list<QComboBox*> combos) {
    const auto ports = currentPorts();
    std::vector<PortItem> items;
    for (const auto& port : ports) {
        items.push_back(describeItem(port));
    }
    for (QComboBox* combo : combos) {
        const QSignalBlocker blocker(combo);
        const QString remembered = combo->currentText();
        combo->clear();
        bool stillPresent = false;
        for (size_t i = 0; i < ports.size(); ++i) {
            const QString name = QString::fromStdString(ports[i].name);
            insertSorted(combo, name, items[i]);
            stillPresent = stillPresent || name == remembered;
        }
        showChoice(combo, remembered, stillPresent);
    }
}

} // namespace

std::vector<ListedPort> listedPorts() {
    std::vector<ListedPort> listed;
    for (const auto& port : currentPorts()) {
        PortItem item = describeItem(port);
        listed.push_back({QString::fromStdString(port.name), std::move(item.adapter),
                          std::move(item.description), std::move(item.adapterKey)});
    }
    std::stable_sort(listed.begin(), listed.end(), [](const ListedPort& a, const ListedPort& b) {
        return sortsBefore(a.name, b.name);
    });
    return listed;
}

void setPortSource(std::function<std::vector<device_map::PortName>()> source) {
    portSource = std::move(source);
}

void refreshPortList(QComboBox* combo) {
    refill({combo});
}

void refreshPortLists(QComboBox* first, QComboBox* second) {
    refill({first, second});
}

OnePortListing::OnePortListing() {
    ++listingScopes;
}

OnePortListing::~OnePortListing() {
    if (--listingScopes == 0) {
        sharedListing.reset();
    }
}
