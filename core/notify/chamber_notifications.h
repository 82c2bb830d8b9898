// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "core/notify/notifier.h"
#include "core/notify/notify_settings.h"
#include "core/notify/run_notifications.h"

namespace lumas {

class ArchiveWriter;
class ChamberControl;
class RunRecorder;

// Who is told of what happens to one chamber while it is watched: the notices made from its run
// and link events, and the channels they go out on. Attached to the chamber for its life; it must
// go before the chamber does. UI thread only.
class ChamberNotifications {
  public:
    ChamberNotifications(ChamberControl& chamber, const NotifySettings& settings);
    ~ChamberNotifications();
    ChamberNotifications(const ChamberNotifications&) = delete;
    ChamberNotifications& operator=(const ChamberNotifications&) = delete;

    // Records every outcome in the record of the run it is about, from now on. The recorder and
    // the archive must outlive this object.
    void recordIn(RunRecorder& recorder, ArchiveWriter& archive);
    // Runs `told` with a sentence for the operator the first time an e-mail is not sent, and again
    // only after one has been sent since (a mail server that is down is told once, not at every
    // notice).
    void onFailure(std::function<void(const QString&)> told);

    Notifier& notifier() { return notifier_; }

  private:
    void outcome(const NotificationOutcome& outcome);

    ChamberControl& chamber_;
    Notifier notifier_;
    RunNotifications notices_;
    QMetaObject::Connection recorded_;
    std::function<void(const QString&)> told_;
    bool mailFailing_ = false;
};

}  // namespace lumas
