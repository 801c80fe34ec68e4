#pragma once
// Bounded waiting for the real-time tests: runs the event loop (so the reader's hand-overs
// are delivered) until the condition holds or the limit passes.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

template <class Condition>
bool waitUntil(Condition&& condition, int limitMs = 2000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limitMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The same without running the event loop: hand-overs stay pending.
template <class Condition>
bool waitWithoutEvents(Condition&& condition, int limitMs = 2000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limitMs) {
            return false;
        }
        QThread::msleep(1);
    }
    return true;
}
