// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace lumas::test {

// The freedesktop notification service as a desktop offers it, on a bus of the test's own: it
// keeps every Notify call it is sent.
class FakeNotificationService final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

  public:
    struct Call {
        QString appName;
        QString summary;
        QString body;
        QVariantMap hints;
        int expireTimeout = 0;
    };

    // Registers the service and its object on `bus`; false when that failed.
    bool registerOn(QDBusConnection& bus) {
        return bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                  QDBusConnection::ExportAllSlots) &&
               bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    const std::vector<Call>& calls() const { return calls_; }

  public slots:
    uint Notify(const QString& appName, uint /*replacesId*/, const QString& /*appIcon*/,
                const QString& summary, const QString& body, const QStringList& /*actions*/,
                const QVariantMap& hints, int expireTimeout) {
        calls_.push_back({appName, summary, body, hints, expireTimeout});
        return static_cast<uint>(calls_.size());
    }

  private:
    std::vector<Call> calls_;
};

}  // namespace lumas::test
