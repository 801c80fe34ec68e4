#pragma once
// Fills COM port combo boxes with the machine's serial ports (COM names from device_map),
// keeping a choice that is still present.

#include "platform/device_map.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <qnamespace.h>
#include <vector>

class QComboBox;

// Each item's adapter, as a list of strings: stable path, USB serial number, vendor id, product
// id (each empty when the system does not know it).
inline constexpr int kAdapterKeyRole = Qt::UserRole + 1;

// One of the machine's ports as the lists show it, for a list of another kind.
struct ListedPort {
    QString name;
    QString adapter;     // the adapter's identity in a few words, or empty
    QString description; // the tooltip: device, adapter, stable path
    QStringList adapterKey;
};
// In the combos' order.
std::vector<ListedPort> listedPorts();

void refreshPortList(QComboBox* combo);
// The pairing page's two lists: same entries, each keeps its own choice.
void refreshPortLists(QComboBox* first, QComboBox* second);

// Where the lists' ports come from: the machine's (device_map::listPorts) unless a test names
// its own, on a system where it cannot make port names (Windows). Empty: the machine's again.
void setPortSource(std::function<std::vector<device_map::PortName>()> source);

// While one lives, every refresh fills its lists from one look at the machine's devices: the
// main window refreshes all three pages at once.
class OnePortListing {
public:
    OnePortListing();
    ~OnePortListing();
    OnePortListing(const OnePortListing&) = delete;
    OnePortListing& operator=(const OnePortListing&) = delete;
};
