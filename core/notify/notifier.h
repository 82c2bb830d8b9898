// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>

#include "core/notify/desktop_notifier.h"
#include "core/notify/mail_sender.h"
#include "core/notify/notice.h"
#include "core/notify/notify_settings.h"

namespace lumas {

// Tells each notice on every channel that is on (a desktop notification, an e-mail to the
// recipients) and reports what became of it on each channel with outcome(), on the owner's
// thread. Neither channel ever blocks the caller. Owner's thread only.
class Notifier final : public QObject {
    Q_OBJECT

  public:
    struct Channels {
        std::unique_ptr<DesktopNotifier> desktop;  // none: no desktop notifications
        std::unique_ptr<MailSender> mail;          // none: no mail
        QString mailFrom;
        QStringList mailTo;
    };
    // The channels `settings` switch on: the session bus's notification service, the SMTP server.
    static Channels channelsFor(const NotifySettings& settings);

    explicit Notifier(const NotifySettings& settings) : Notifier(channelsFor(settings)) {}
    explicit Notifier(Channels channels, QString host = defaultHost());

    void notify(const Notice& notice);
    // Notices told whose outcome on some channel has not come back yet.
    std::size_t outstanding() const;
    // On the owner's thread: serves its events until every outcome has come back, at most
    // `timeout`; whether they all came back.
    bool waitForOutcomes(std::chrono::milliseconds timeout);
    // For a front end that ends before every outcome has come back: reports each notice still
    // waiting on a channel as not delivered (still being tried), and forgets it.
    void giveUpUnfinished();
    bool anyChannel() const { return channels_.desktop || channels_.mail; }

    static QString defaultHost();

  signals:
    void outcome(const lumas::NotificationOutcome& outcome);

  private:
    void desktopFinished(std::uint64_t ticket, bool shown, const QString& detail);
    void mailFinished(std::uint64_t ticket, bool sent, const QString& detail);

    Channels channels_;
    QString host_;
    std::map<std::uint64_t, Notice> atDesktop_;  // by the desktop notifier's ticket
    std::map<std::uint64_t, Notice> inMail_;     // by the mail sender's ticket
};

}  // namespace lumas
