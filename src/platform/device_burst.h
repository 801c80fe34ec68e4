#pragma once
// What both systems' device watchers share: notices that come in a burst (a hub with several
// adapters, a link and its lock file) are gathered for a short time and reported as at most
// one removal and then one arrival, so the port lists are read once.

#include "platform/device_watch.h"

#include <QTimer>
#include <functional>

class DeviceBurst {
public:
    static constexpr int kGatherMs = 150;

    // Reports through `watch`'s deviceChange signal, which must outlive this object.
    explicit DeviceBurst(DeviceWatch& watch);

    // Notes a notice; the first of a burst starts the gathering time.
    void take(bool arrived, bool removed);

    // Runs when the time is up, before anything is reported.
    std::function<void()> beforeReport;

private:
    void report(DeviceWatch& watch);

    bool arrived_ = false;
    bool removed_ = false;
    QTimer timer_;
};
