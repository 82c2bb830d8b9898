// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#pragma once

#include <QDateTime>
#include <QMetaObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "core/control/link_events.h"
#include "core/control/run_events.h"
#include "core/notify/notice.h"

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
    // The archive's number of a recorded run once it has one (see recordNotices); none: notices
    // go at once.
    std::function<std::optional<std::int64_t>(std::uint64_t)> runNumberOf;
    // How long a notice of a run not yet numbered waits for its number, in all.
    static constexpr std::chrono::milliseconds kNumberWait{500};
    static constexpr int kNumberTries = 6;
    // Sends the notices that wait for their run's number now, without it (before the end).
    void sendWaiting();
    bool waiting() const { return !unnumbered_.empty(); }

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
    // Sends the waiting notices whose run has its number, in order (`all`: every one; the timer
    // gives up on the number after kNumberTries).
    void sendNumbered(bool all);

    Send send_;
    std::chrono::milliseconds linkLostAfter_;
    QTimer linkLostTimer_;
    std::deque<Notice> unnumbered_;  // told, waiting for their run's number, oldest first
    QTimer numberTimer_;
    int numberTriesLeft_ = 0;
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
