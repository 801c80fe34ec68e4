#pragma once
// What each page side remembers of the last port it opened: the adapter behind the COM name,
// as stably as the system names it, and the line settings that opened it. At start the side
// chooses them again when that adapter is present; otherwise it keeps its defaults.
//
// Kept in the user's settings (QSettings, under the application's names), one group per side.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class QComboBox;

// Who a port in a port list is.
struct PortKey {
    QString comName;
    QString stablePath; // /dev/serial/by-id/...; on Windows the device instance id
    QString serialNumber;
    QString vendorId;
    QString productId;
    bool operator==(const PortKey&) const = default;
};

struct RememberedPort {
    PortKey port;
    uint8_t baudIndex = 0; // into kBaudList
    uint8_t parity = 0;    // 0 none, 1 odd, 2 even
    uint8_t stopBits = 0;  // 0 one, 1 two
    bool flowControl = false;
};

// The candidate that is the remembered adapter, or -1. An adapter known by a stable path or a
// USB serial number is found by it whatever name it has now, and a different adapter that took
// its old name is not it; only a port the system knows nothing stable of goes by its COM name.
int findRememberedPort(const PortKey& remembered, const std::vector<PortKey>& candidates);

// The keys of a port list's items (port_list fills them in).
std::vector<PortKey> portKeys(const QComboBox* combo);

// Nothing when the side has remembered nothing, or what is kept is not a usable choice.
std::optional<RememberedPort> loadRememberedPort(const QString& side);
void saveRememberedPort(const QString& side, const RememberedPort& port);
