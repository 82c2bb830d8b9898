// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#include "core/notify/run_notifications.h"

#include <QLocale>

#include <utility>

#include "core/archive/archive_writer.h"
#include "core/archive/run_recorder.h"
#include "core/control/chamber_control.h"
#include "core/control/run_texts.h"
#include "core/notify/notifier.h"
#include "core/texts/number_text.h"

namespace lumas {

RunNotifications::RunNotifications(Send send, std::chrono::milliseconds linkLostAfter)
    : send_(std::move(send)), linkLostAfter_(linkLostAfter) {
    linkLostTimer_.setSingleShot(true);
    linkLostTimer_.setTimerType(Qt::CoarseTimer);
    QObject::connect(&linkLostTimer_, &QTimer::timeout, [this] { linkLostTooLong(); });
    numberTimer_.setInterval(kNumberWait);
    QObject::connect(&numberTimer_, &QTimer::timeout,
                     [this] { sendNumbered(--numberTriesLeft_ <= 0); });
}

void RunNotifications::sendWaiting() {
    sendNumbered(true);
}

void RunNotifications::sendNumbered(bool all) {
    // In the order they were told: one that waits for its number holds up those after it.
    while (!unnumbered_.empty()) {
        Notice& next = unnumbered_.front();
        if (next.run.record && !next.run.number && runNumberOf) {
            next.run.number = runNumberOf(*next.run.record);
        }
        if (next.run.record && !next.run.number && runNumberOf && !all) {
            break;
        }
        send_(next);
        unnumbered_.pop_front();
    }
    if (unnumbered_.empty()) {
        numberTimer_.stop();
    }
}

void RunNotifications::tell(Notice::Kind kind, QString what, std::optional<double> reading,
                            QDateTime at) {
    Notice notice;
    notice.kind = kind;
    // Between runs the notice names the chamber alone: no run is concerned.
    notice.port = running_ && !runPort_.isEmpty() ? runPort_ : port();
    if (running_) {
        notice.run = currentRun();
    }
    notice.what = std::move(what);
    notice.reading = reading;
    notice.at = std::move(at);
    // In a run's first second the archive has not numbered it yet: the notice waits for its
    // number a little (the archive commits every second), then goes without it.
    unnumbered_.push_back(std::move(notice));
    sendNumbered(false);
    if (!unnumbered_.empty() && !numberTimer_.isActive()) {
        numberTriesLeft_ = kNumberTries;
        numberTimer_.start();
    }
}

void RunNotifications::runStarted(const RunStart& start) {
    running_ = true;
    runPort_ = start.devicePath;
    blindLimit_ = start.blindStopLimit;
    lastReading_.reset();
    stopNotConfirmedTold_ = false;
}

void RunNotifications::reading(const RunReading& reading) {
    if (reading.temperature) {
        lastReading_ = reading.temperature;
    }
}

void RunNotifications::stopAsked(RunEndReason) {
    stopNotConfirmedTold_ = false;
}

void RunNotifications::stopConfirmed() {
    stopNotConfirmedTold_ = false;
}

void RunNotifications::stopNotConfirmed() {
    if (std::exchange(stopNotConfirmedTold_, true)) {
        return;
    }
    tell(Notice::Kind::StopNotConfirmed,
         QStringLiteral("A Stop was sent several times and the controller does not report "
                        "Stopped: the chamber may still be running. Lumas keeps sending the Stop."),
         lastReading_, currentDateTime());
}

void RunNotifications::emergencyCutOff(double celsius, double threshold, const QDateTime& at) {
    tell(
        Notice::Kind::EmergencyCutOff,
        QStringLiteral("The emergency cut-off fired: %1 °C is above the threshold of %2 °C. "
                       "The controller is being stopped.")
            .arg(oneDecimalText(celsius, QLocale::c()), generalNumberText(threshold, QLocale::c())),
        celsius, at);
}

void RunNotifications::limitAlarm(const LimitAlarm& alarm) {
    tell(Notice::Kind::LimitAlarm,
         texts::limitAlarm(alarm, QLocale::c()) + QStringLiteral(" The run goes on."),
         alarm.reading, alarm.at);
}

void RunNotifications::runEnded(const RunEnd& end) {
    QString reason = runEndReasonText(end.reason, blindLimit_);
    if (end.reason == RunEndReason::StopNotConfirmed && end.stopAskedFor) {
        reason += QStringLiteral(" (the Stop was asked: ") +
                  runEndReasonText(*end.stopAskedFor, blindLimit_) + u')';
    }
    tell(Notice::Kind::RunEnded, QStringLiteral("The run ended: %1.").arg(reason), lastReading_,
         end.at.isValid() ? end.at : currentDateTime());
    running_ = false;
}

void RunNotifications::linkUp() {
    linkLostTimer_.stop();
}

void RunNotifications::linkLost(Loss why) {
    lostHow_ = why;
    lostAt_ = currentDateTime();
    linkLostTimer_.start(linkLostAfter_);
}

void RunNotifications::linkLostTooLong() {
    const QString minutes =
        texts::minutesText(static_cast<double>(linkLostAfter_.count()) / 60000.0, QLocale::c());
    const QString what =
        lostHow_ == Loss::NoReply
            ? QStringLiteral(
                  "No reply from the controller for %1 min (since %2); Lumas keeps "
                  "trying.")
            : QStringLiteral(
                  "The device went away %1 min ago (at %2) and has not come back; "
                  "Lumas keeps trying to open it.");
    tell(Notice::Kind::LinkLost,
         what.arg(minutes, lostAt_.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))), lastReading_,
         lostAt_);
}

void attachNotifications(RunNotifications& notifications, ChamberControl& chamber) {
    notifications.port = [&chamber] { return QString::fromStdString(chamber.devicePath()); };
    chamber.run().addObserver(&notifications);
    chamber.addLinkObserver(&notifications);
}

void detachNotifications(RunNotifications& notifications, ChamberControl& chamber) {
    chamber.run().removeObserver(&notifications);
    chamber.removeLinkObserver(&notifications);
    notifications.port = [] { return QString(); };
}

QMetaObject::Connection recordNotices(RunNotifications& notifications, Notifier& notifier,
                                      RunRecorder& recorder, ArchiveWriter& archive) {
    notifications.runNumberOf = [&archive](std::uint64_t record) { return archive.idOf(record); };
    notifications.currentRun = [&recorder, &archive] {
        NoticeRun run;
        run.record = recorder.recorded();
        if (run.record) {
            run.number = archive.idOf(*run.record);
        }
        return run;
    };
    return QObject::connect(
        &notifier, &Notifier::outcome, &notifier, [&recorder](const NotificationOutcome& outcome) {
            if (outcome.notice.run.record) {
                recorder.eventOfRun(*outcome.notice.run.record, QStringLiteral("notification"),
                                    texts::notificationOutcomeText(outcome));
            }
        });
}

}  // namespace lumas
