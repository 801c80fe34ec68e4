/*
 * Turns inotify events on /dev and on the ports folder into reports. The notifier wakes
 * readEvents, which splits what it read into single events; take filters them and passes arrival
 * and removal flags to burst. Both watches share one descriptor and are told apart by the event's
 * wd.
 */
#include "platform/device_watch.h"

#include "platform/device_burst.h"
#include "platform/device_map.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <string_view>

namespace {

constexpr uint32_t kArrivalMask = IN_CREATE | IN_MOVED_TO;
constexpr uint32_t kRemovalMask = IN_DELETE | IN_MOVED_FROM;

bool serialNodeName(std::string_view name) {
    return name.substr(0, 3) == "tty" || name.substr(0, 6) == "rfcomm";
}

} // namespace

struct DeviceWatch::Impl {
    explicit Impl(DeviceWatch& watch) : burst(watch) {}

    int fd = -1;
    int devWatch = -1;
    int portsWatch = -1;
    QSocketNotifier* notifier = nullptr;
    DeviceBurst burst;

    void watchPorts() {
        const std::string folder = device_map::ensurePortsFolder();
        if (!folder.empty()) {
            // With no folder, or when adding the watch fails, portsWatch stays negative, which
            // makes beforeReport try again.
            portsWatch = inotify_add_watch(fd, folder.c_str(), kArrivalMask | kRemovalMask);
        }
    }

    void take(const inotify_event& e) {
        if (e.mask & IN_IGNORED) {
            if (e.wd == portsWatch) {
                portsWatch = -1; // the folder went away; it is watched again once recreated
            }
            return;
        }
        const std::string_view name = e.len > 0 ? std::string_view(e.name) : std::string_view();
        // Only /dev is filtered by name, as it holds many other nodes; in the ports folder every
        // entry counts.
        if (e.wd == devWatch && !serialNodeName(name)) {
            return;
        }
        burst.take((e.mask & kArrivalMask) != 0, (e.mask & kRemovalMask) != 0);
    }

    void readEvents() {
        alignas(inotify_event) std::array<char, 4096> buffer;
        for (;;) {
            // The descriptor is non-blocking, so the loop drains the queue and ends when read
            // returns -1.
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n <= 0) {
                break;
            }
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                take(*e);
                // Events vary in length: e->len counts the name after the fixed part, padding
                // included.
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
    }
};

DeviceWatch::DeviceWatch(QObject* parent) : QObject(parent), impl_(new Impl(*this)) {
    impl_->burst.beforeReport = [this] {
        if (impl_->portsWatch < 0) {
            impl_->watchPorts();
        }
    };

    impl_->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (impl_->fd < 0) {
        return;
    }
    impl_->devWatch = inotify_add_watch(impl_->fd, "/dev", kArrivalMask | kRemovalMask);
    impl_->watchPorts();
    impl_->notifier = new QSocketNotifier(impl_->fd, QSocketNotifier::Read, this);
    connect(impl_->notifier, &QSocketNotifier::activated, this, [this] { impl_->readEvents(); });
}

DeviceWatch::~DeviceWatch() {
    // Deleted before its descriptor is closed, so that it never watches a closed number; this also
    // takes it off the parent's list of children, which would otherwise delete it later.
    delete impl_->notifier;
    if (impl_->fd >= 0) {
        ::close(impl_->fd);
    }
    delete impl_;
}
