#pragma once
// Runs the event loop until a watcher has reported `count` notices into `events`, or the time is
// up; true when they came.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <vector>

inline bool waitForEvents(const std::vector<unsigned>& events, size_t count, int ms = 2000) {
    QElapsedTimer clock;
    clock.start();
    while (events.size() < count && clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return events.size() >= count;
}
