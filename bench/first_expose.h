#pragma once
// Shared by the start-up harnesses: once the first window has been exposed and painted, prints
// on stdout the wall-clock time (CLOCK_REALTIME, microseconds) and the processor time used so
// far, then, after the settle time, the resident memory, and ends the event loop. The caller's
// script takes the start time from its own clock just before each start.

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>

namespace bench {

inline long long wallMicros() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// "VmRSS" or "VmHWM" of this process, in KiB.
inline long memoryKiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

// Processor time used so far, all threads, in milliseconds: less at the mercy of other load on
// the machine than the wall-clock time.
inline long cpuMillis() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const timeval& u = usage.ru_utime;
    const timeval& s = usage.ru_stime;
    return (u.tv_sec + s.tv_sec) * 1000 + (u.tv_usec + s.tv_usec) / 1000;
}

// Resident memory is read this long after the first frame, once start-up work has settled.
// VT_BENCH_SETTLE_MS shortens it for profiling the start-up alone.
inline int settleMs() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("VT_BENCH_SETTLE_MS", &ok);
    return ok ? ms : 2000;
}

class FirstExpose : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWindow*>(watched);
        if (!seen_ && event->type() == QEvent::Expose && window != nullptr && window->isExposed()) {
            seen_ = true;
            // After the expose has been handled, that is, after the window was painted.
            QTimer::singleShot(0, [] {
                std::printf("shown_us %lld\ncpu_ms %ld\nrss_shown_kib %ld\n", wallMicros(),
                            cpuMillis(), memoryKiB("VmRSS"));
                std::fflush(stdout);
                if (settleMs() == 0) {
                    std::_Exit(0); // profiling the start-up alone: no tear-down either
                }
                QTimer::singleShot(settleMs(), [] {
                    std::printf("rss_kib %ld\nrss_peak_kib %ld\n", memoryKiB("VmRSS"),
                                memoryKiB("VmHWM"));
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                });
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};

} // namespace bench
