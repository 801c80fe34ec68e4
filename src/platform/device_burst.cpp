/*
 * Collects notices as two flags until a single-shot timer fires, then emits the removal before the
 * arrival.
 */
#include "platform/device_burst.h"

DeviceBurst::DeviceBurst(DeviceWatch& watch) {
    timer_.setSingleShot(true);
    timer_.setInterval(kGatherMs);
    QObject::connect(&timer_, &QTimer::timeout, &watch, [this, &watch] { report(watch); });
}

void DeviceBurst::take(bool arrived, bool removed) {
    arrived_ = arrived_ || arrived;
    removed_ = removed_ || removed;
    // A running timer is not restarted, so steady notices cannot postpone the report.
    if ((arrived_ || removed_) && !timer_.isActive()) {
        timer_.start();
    }
}

void DeviceBurst::report(DeviceWatch& watch) {
    const bool arrived = arrived_;
    const bool removed = removed_;
    // Cleared before the callbacks, so a notice taken during them starts a new burst.
    arrived_ = removed_ = false;
    if (beforeReport) {
        beforeReport();
    }
    if (removed) {
        emit watch.deviceChange(DeviceWatch::kDeviceRemoveComplete);
    }
    if (arrived) {
        emit watch.deviceChange(DeviceWatch::kDeviceArrival);
    }
}
