// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#pragma once

#include <QDateTime>
#include <QMetaObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

#include "core/link_events.h"
#include "core/notify/notice.h"
#include "core/run_events.h"

namespace lumas {

class ArchiveWriter;
class ChamberControl;
class Notifier;
class RunRecorder;

// Turns what happens to a chamber into notices for a person away from the PC: a limit alarm, the
// emergency cut-off, a Stop the controller does not confirm (once per Stop), a run's end, and a
// link lost for longer than `linkLostAfter` (a link back within it tells nothing). It listens to
// the chamber's run and link events, as the recorder does, on the UI thread.
class RunNotifications final : public RunObserver, public LinkObserver {
  public:
    using Send = std::function<void(const Notice&)>;

    RunNotifications(Send send, std::chrono::milliseconds linkLostAfter);

    // The chamber's device path while no run names it (a link lost between runs).
    std::function<QString()> port = [] { return QString(); };
    // The run a notice is about, as the recorder and the archive name it (see recordNotices).
    std::function<NoticeRun()> currentRun = [] { return NoticeRun{}; };
    // The local date and time of events without a time of their own; replaceable for tests.
    std::function<QDateTime()> currentDateTime = [] { return QDateTime::currentDateTime(); };

    void runStarted(const RunStart& start) override;
    void reading(const RunReading& reading) override;
    void stopAsked(RunEndReason why) override;
    void stopConfirmed() override;
    void stopNotConfirmed() override;
    void emergencyCutOff(double celsius, double threshold, const QDateTime& at) override;
    void limitAlarm(const LimitAlarm& alarm) override;
    void runEnded(const RunEnd& end) override;

    void linkUp() override;
    void linkLost(Loss why) override;

  private:
    void tell(Notice::Kind kind, QString what, std::optional<double> reading, QDateTime at);
    void linkLostTooLong();

    Send send_;
    std::chrono::milliseconds linkLostAfter_;
    QTimer linkLostTimer_;
    QString runPort_;  // the port of the run going on, or of the last one
    bool running_ = false;
    std::chrono::seconds blindLimit_{0};
    std::optional<double> lastReading_;  // the last valid temperature, °C
    bool stopNotConfirmedTold_ = false;  // for the Stop going out now
    Loss lostHow_ = Loss::NoReply;
    QDateTime lostAt_;
};

// Has `notifications` follow `chamber`'s runs and link, naming its port. Detach before either goes.
void attachNotifications(RunNotifications& notifications, ChamberControl& chamber);
void detachNotifications(RunNotifications& notifications, ChamberControl& chamber);

// Names each notice's run by `recorder`'s key and `archive`'s run number, and records every
// outcome `notifier` reports as an event of kind "notification" in the record of the run it is
// about, also once that run has ended. The recorder must outlive the returned connection (or the
// notifier).
QMetaObject::Connection recordNotices(RunNotifications& notifications, Notifier& notifier,
                                      RunRecorder& recorder, ArchiveWriter& archive);

}  // namespace lumas
