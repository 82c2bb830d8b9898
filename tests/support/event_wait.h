// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

#include "threading/event_wait.h"

namespace lumas::test {

// Runs the UI thread's event loop until `done()` holds or `timeoutMs` has passed; returns
// whether `done()` held (see serveEventsUntil).
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    return serveEventsUntil(done, std::chrono::milliseconds(timeoutMs));
}

// Serves the UI thread's events until `done()` holds or `timeoutMs` has passed, testing `done()`
// after every event served (a timer, a queued call, a socket), not only after hand-overs; returns
// whether `done()` held. Blocks while no event comes.
inline bool waitUntilAfterEvents(const std::function<bool()>& done, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    QTimer wake;  // wakes the wait at the deadline
    wake.setSingleShot(true);
    wake.start(timeoutMs);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return done();
}

// Runs the UI thread's event loop for `ms` milliseconds.
inline void serveEventsFor(int ms) {
    lumas::serveEventsFor(std::chrono::milliseconds(ms));
}

}  // namespace lumas::test
