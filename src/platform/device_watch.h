#pragma once
// Reports serial devices arriving and leaving (and COM links registered or removed in the
// ports folder) as the main window's device-change notice. Bursts are coalesced.

#include <QObject>

class DeviceWatch : public QObject {
    Q_OBJECT
public:
    // Event codes of the notice; the main window refreshes its port lists only for these two.
    static constexpr unsigned kDeviceArrival = 0x8000;
    static constexpr unsigned kDeviceRemoveComplete = 0x8004;

    explicit DeviceWatch(QObject* parent = nullptr);
    ~DeviceWatch() override;

signals:
    void deviceChange(unsigned event);

private:
    struct Impl;
    Impl* impl_ = nullptr;
};
