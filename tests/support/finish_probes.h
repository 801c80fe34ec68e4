#pragma once
// Port Open probes off the window's thread; a test that clicks it finishes the probe at once,
// so that the port is open (or the failure shown) before its next line, in no virtual time.

#include "pages/common/session_host.h"

#include <QObject>

inline void finishProbes(QObject* page) {
    for (SessionHost* host : page->findChildren<SessionHost*>()) {
        host->finishProbe();
    }
}
