// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#include "core/notify/notice.h"

#include <QLocale>

#include "core/texts/number_text.h"

namespace lumas::texts {

namespace {

QString chamberName(const Notice& notice) {
    return notice.port.isEmpty() ? QStringLiteral("the chamber")
                                 : QStringLiteral("the chamber on %1").arg(notice.port);
}

QString timeText(const QDateTime& at) {
    return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

QString noticeKindName(Notice::Kind kind) {
    switch (kind) {
        case Notice::Kind::LimitAlarm:
            return QStringLiteral("limit alarm");
        case Notice::Kind::EmergencyCutOff:
            return QStringLiteral("emergency cut-off");
        case Notice::Kind::LinkLost:
            return QStringLiteral("link lost");
        case Notice::Kind::StopNotConfirmed:
            return QStringLiteral("Stop not confirmed");
        case Notice::Kind::RunEnded:
            return QStringLiteral("run ended");
    }
    return {};
}

QString noticeSubject(const Notice& notice) {
    QString subject = QStringLiteral("Lumas: ") + noticeKindName(notice.kind);
    if (!notice.port.isEmpty()) {
        subject += QStringLiteral(" on ") + notice.port;
    }
    if (notice.run.number) {
        subject += QStringLiteral(", run %1").arg(*notice.run.number);
    }
    return subject;
}

QString noticeBody(const Notice& notice, const QString& host) {
    QString chamber = chamberName(notice);
    chamber[0] = chamber[0].toUpper();
    if (!host.isEmpty()) {
        chamber += QStringLiteral(" at ") + host;
    }
    if (notice.run.number) {
        chamber += QStringLiteral(", run %1").arg(*notice.run.number);
    }
    QString body = QStringLiteral("%1: %2.\n").arg(chamber, noticeKindName(notice.kind));
    body += notice.what + u'\n';
    if (notice.reading) {
        body += QStringLiteral("Reading: %1 °C at %2.\n")
                    .arg(oneDecimalText(*notice.reading, QLocale::c()), timeText(notice.at));
    } else {
        body += QStringLiteral("No reading. Time: %1.\n").arg(timeText(notice.at));
    }
    return body;
}

QString notificationOutcomeText(const NotificationOutcome& outcome) {
    const QString channel = outcome.channel == NoticeChannel::Mail
                                ? QStringLiteral("E-mail")
                                : QStringLiteral("Desktop notification");
    const QString subject = QStringLiteral("%1 \"%2\"").arg(channel, noticeSubject(outcome.notice));
    if (outcome.delivered) {
        return outcome.channel == NoticeChannel::Mail
                   ? QStringLiteral("%1 sent to %2.").arg(subject, outcome.detail)
                   : QStringLiteral("%1 shown.").arg(subject);
    }
    return outcome.channel == NoticeChannel::Mail
               ? QStringLiteral("%1 not sent: %2").arg(subject, outcome.detail)
               : QStringLiteral("%1 not shown: %2").arg(subject, outcome.detail);
}

}  // namespace lumas::texts
