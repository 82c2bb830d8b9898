// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <vector>

namespace lumas {

// Who is told of alarms, the emergency cut-off, a lost link, an unconfirmed Stop and a run's end
// (the settings file's [Notify] section). Mail is off unless a server and a recipient are set.
struct NotifySettings {
    static constexpr std::chrono::minutes kDefaultLinkLost{5};
    static constexpr int kMaxLinkLostMinutes = 1440;

    QString smtpUrl;     // SmtpUrl: smtp://host:port or smtps://host:port
    QString mailFrom;    // MailFrom: the sender's address; empty: lumas@ this host
    QStringList mailTo;  // MailTo: one or more addresses, comma separated
    std::chrono::minutes linkLostAfter = kDefaultLinkLost;  // LinkLostMinutes
    bool desktop = true;                                    // Desktop: 1 or 0

    bool mailOn() const { return !smtpUrl.isEmpty() && !mailTo.isEmpty(); }
    // MailFrom, or lumas@ this host when it is not set.
    QString sender() const;
};

// The [Notify] settings read from a settings file, and what of them could not be used (one
// sentence each, for the operator). A missing file, section or key leaves the default; a value
// that cannot be used leaves the default too, and is named.
struct NotifySettingsRead {
    NotifySettings settings;
    std::vector<QString> problems;
};
NotifySettingsRead readNotifySettings(const QString& path);

// Why `address` is no mail address this program sends to ("name@host", printable ASCII without
// blanks, quotes, brackets, commas or semicolons, so that it can go into a header as it is);
// nothing when it is one.
std::optional<QString> mailAddressFault(const QString& address);
// Why `url` is no mail server's address (smtp:// or smtps:// with a host); nothing when it is one.
std::optional<QString> smtpUrlFault(const QString& url);
// The addresses of a comma-separated list, blanks around each removed, empty ones left out.
QStringList splitMailAddresses(const QString& text);

}  // namespace lumas
