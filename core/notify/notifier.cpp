// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#include "core/notify/notifier.h"

#include <QEventLoop>
#include <QSysInfo>
#include <QTimer>

#include <utility>

#include "core/notify/mail_message.h"

namespace lumas {

namespace {

bool urgent(Notice::Kind kind) {
    return kind != Notice::Kind::RunEnded;
}

}  // namespace

Notifier::Channels Notifier::channelsFor(const NotifySettings& settings) {
    Channels channels;
    if (settings.desktop) {
        channels.desktop = std::make_unique<DesktopNotifier>();
    }
    if (settings.mailOn()) {
        channels.mail =
            std::make_unique<MailSender>(MailSender::Server{settings.smtpUrl, settings.sender()});
        channels.mailFrom = settings.sender();
        channels.mailTo = settings.mailTo;
    }
    return channels;
}

QString Notifier::defaultHost() {
    return QSysInfo::machineHostName();
}

Notifier::Notifier(Channels channels, QString host)
    : channels_(std::move(channels)), host_(std::move(host)) {
    if (channels_.desktop) {
        connect(channels_.desktop.get(), &DesktopNotifier::finished, this,
                &Notifier::desktopFinished);
    }
    if (channels_.mail) {
        connect(channels_.mail.get(), &MailSender::finished, this, &Notifier::mailFinished);
    }
}

void Notifier::notify(const Notice& notice) {
    const QString subject = texts::noticeSubject(notice);
    const QString body = texts::noticeBody(notice, host_);
    if (channels_.desktop) {
        atDesktop_[channels_.desktop->show(subject, body, urgent(notice.kind))] = notice;
    }
    if (channels_.mail) {
        MailMessage message{channels_.mailFrom,           channels_.mailTo,   subject, body,
                            QDateTime::currentDateTime(), newMessageId(host_)};
        inMail_[channels_.mail->send(std::move(message))] = notice;
    }
}

std::size_t Notifier::outstanding() const {
    return atDesktop_.size() + inMail_.size();
}

bool Notifier::waitForOutcomes(std::chrono::milliseconds timeout) {
    if (outstanding() == 0) {
        return true;
    }
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &Notifier::outcome, &loop, [this, &loop] {
        if (outstanding() == 0) {
            loop.quit();
        }
    });
    deadline.start(timeout);
    loop.exec();
    return outstanding() == 0;
}

void Notifier::giveUpUnfinished() {
    std::vector<NotificationOutcome> left;
    for (auto& [ticket, notice] : std::exchange(atDesktop_, {})) {
        left.push_back({std::move(notice), NoticeChannel::Desktop, false,
                        QStringLiteral("the notification service had not answered when the "
                                       "program ended.")});
    }
    for (auto& [ticket, notice] : std::exchange(inMail_, {})) {
        left.push_back({std::move(notice), NoticeChannel::Mail, false,
                        QStringLiteral("it was still being tried when the program ended.")});
    }
    for (const NotificationOutcome& told : left) {
        emit outcome(told);
    }
}

void Notifier::desktopFinished(std::uint64_t ticket, bool shown, const QString& detail) {
    const auto found = atDesktop_.find(ticket);
    if (found == atDesktop_.end()) {
        return;
    }
    const NotificationOutcome told{std::move(found->second), NoticeChannel::Desktop, shown, detail};
    atDesktop_.erase(found);
    emit outcome(told);
}

void Notifier::mailFinished(std::uint64_t ticket, bool sent, const QString& detail) {
    const auto found = inMail_.find(ticket);
    if (found == inMail_.end()) {
        return;
    }
    const NotificationOutcome told{std::move(found->second), NoticeChannel::Mail, sent, detail};
    inMail_.erase(found);
    emit outcome(told);
}

}  // namespace lumas
