// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace lumas {

// The run a notice is about: the recorder's key (to record the notice's outcome in the run's
// record, even once the run has ended) and the archive's run number, where there is one.
struct NoticeRun {
    std::optional<std::uint64_t> record;
    std::optional<std::int64_t> number;
};

// Something that happened to a chamber that a person away from the PC is told of.
struct Notice {
    enum class Kind { LimitAlarm, EmergencyCutOff, LinkLost, StopNotConfirmed, RunEnded };
    Kind kind = Kind::RunEnded;
    QString port;  // the chamber's device path ("/dev/ttyUSB0"); may be empty
    NoticeRun run;
    QString what;                   // one or two sentences: what happened
    std::optional<double> reading;  // the reading it concerns (°C), none without one
    QDateTime at;                   // when it happened, local time
};

// Where a notice goes.
enum class NoticeChannel { Desktop, Mail };

// What became of one notice on one channel, reported on the owner's thread.
struct NotificationOutcome {
    Notice notice;
    NoticeChannel channel = NoticeChannel::Desktop;
    bool delivered = false;
    // Where it went (the recipients of a mail), or why it was not delivered.
    QString detail;
};

namespace texts {
// "limit alarm", "emergency cut-off", "link lost", "Stop not confirmed", "run ended".
QString noticeKindName(Notice::Kind kind);
// "Lumas: limit alarm on /dev/ttyUSB0, run 7" (without the run where it has no number).
QString noticeSubject(const Notice& notice);
// The message: the chamber, the run, what happened, the reading and the time, on `host`.
QString noticeBody(const Notice& notice, const QString& host);
// The outcome as the run's record and lumasctl tell it: 'E-mail "Lumas: limit alarm on
// /dev/ttyUSB0, run 7" sent to a@lab.example.', 'Desktop notification "Lumas: run ended on
// /dev/ttyUSB0" not shown: no session bus.'.
QString notificationOutcomeText(const NotificationOutcome& outcome);
}  // namespace texts

}  // namespace lumas
