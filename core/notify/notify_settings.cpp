// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#include "core/notify/notify_settings.h"

#include <QSysInfo>
#include <QUrl>

#include "core/settings/ini_file.h"

namespace lumas {

namespace {

const QString kSection = QStringLiteral("Notify");

}  // namespace

QString NotifySettings::sender() const {
    if (!mailFrom.isEmpty()) {
        return mailFrom;
    }
    QString host = QSysInfo::machineHostName();
    if (mailAddressFault(QStringLiteral("lumas@") + host)) {
        host = QStringLiteral("localhost");
    }
    return QStringLiteral("lumas@") + host;
}

std::optional<QString> mailAddressFault(const QString& address) {
    const qsizetype at = address.indexOf(u'@');
    bool plain = !address.isEmpty();
    for (const QChar c : address) {
        const char16_t code = c.unicode();
        if (code <= 0x20 || code >= 0x7F || QStringView(u"\"<>(),;:[]\\").contains(c)) {
            plain = false;
        }
    }
    if (!plain || at <= 0 || at != address.lastIndexOf(u'@') || at == address.size() - 1) {
        return QStringLiteral("\"%1\" is not a mail address (name@host).").arg(address);
    }
    return std::nullopt;
}

std::optional<QString> smtpUrlFault(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() ||
        (scheme != QLatin1String("smtp") && scheme != QLatin1String("smtps")) ||
        parsed.host().isEmpty() || url.contains(u'\n') || url.contains(u'\r')) {
        return QStringLiteral("\"%1\" is not a mail server's address (smtp://host:port).").arg(url);
    }
    return std::nullopt;
}

QStringList splitMailAddresses(const QString& text) {
    QStringList addresses;
    for (const QString& part : text.split(u',')) {
        const QString address = part.trimmed();
        if (!address.isEmpty()) {
            addresses << address;
        }
    }
    return addresses;
}

NotifySettingsRead readNotifySettings(const QString& path) {
    NotifySettingsRead read;
    IniFile file(path);
    if (file.load() != IniFile::LoadResult::Loaded) {
        return read;
    }
    NotifySettings& settings = read.settings;
    const QString url = file.readString(kSection, QStringLiteral("SmtpUrl"), {});
    if (!url.isEmpty()) {
        if (const auto fault = smtpUrlFault(url)) {
            read.problems.push_back(
                QStringLiteral("Notify/SmtpUrl: %1 No mail is sent.").arg(*fault));
        } else {
            settings.smtpUrl = url;
        }
    }
    const QString from = file.readString(kSection, QStringLiteral("MailFrom"), {}).trimmed();
    if (!from.isEmpty()) {
        if (const auto fault = mailAddressFault(from)) {
            read.problems.push_back(QStringLiteral("Notify/MailFrom: %1").arg(*fault));
        } else {
            settings.mailFrom = from;
        }
    }
    for (const QString& address :
         splitMailAddresses(file.readString(kSection, QStringLiteral("MailTo"), {}))) {
        if (const auto fault = mailAddressFault(address)) {
            read.problems.push_back(
                QStringLiteral("Notify/MailTo: %1 No mail is sent to it.").arg(*fault));
        } else {
            settings.mailTo << address;
        }
    }
    if (file.hasKey(kSection, QStringLiteral("LinkLostMinutes"))) {
        const int minutes = file.readInteger(kSection, QStringLiteral("LinkLostMinutes"), -1);
        if (minutes < 1 || minutes > NotifySettings::kMaxLinkLostMinutes) {
            read.problems.push_back(
                QStringLiteral("Notify/LinkLostMinutes takes whole minutes from 1 to %1; %2 are "
                               "in force.")
                    .arg(NotifySettings::kMaxLinkLostMinutes)
                    .arg(NotifySettings::kDefaultLinkLost.count()));
        } else {
            settings.linkLostAfter = std::chrono::minutes(minutes);
        }
    }
    settings.desktop = file.readBool(kSection, QStringLiteral("Desktop"), true);
    return read;
}

}  // namespace lumas
