// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#include "core/notify/desktop_notifier.h"

#include <QFileInfo>

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include <utility>

namespace lumas {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// Why a call did not show the notification, in the operator's words.
QString failureText(const QDBusError& error) {
    if (error.type() == QDBusError::ServiceUnknown) {
        return QStringLiteral("no notification service on the session bus.");
    }
    if (error.name().startsWith(QStringLiteral("org.freedesktop.DBus.Error.Spawn."))) {
        return QStringLiteral("the notification service could not be started (%1).")
            .arg(error.message());
    }
    if (error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout) {
        return QStringLiteral("the notification service did not answer.");
    }
    return QStringLiteral("the notification service refused it (%1).").arg(error.message());
}

}  // namespace

std::optional<QDBusConnection> DesktopNotifier::sessionBusIfAny() {
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
        (runtimeDir.isEmpty() || !QFileInfo::exists(runtimeDir + QStringLiteral("/bus")))) {
        return std::nullopt;
    }
    return QDBusConnection::sessionBus();
}

DesktopNotifier::DesktopNotifier(std::optional<QDBusConnection> bus,
                                 std::chrono::milliseconds timeout)
    : bus_(std::move(bus)), timeout_(timeout) {
    connect(this, &DesktopNotifier::withoutBus, this, &DesktopNotifier::deliverWithoutBus,
            Qt::QueuedConnection);
}

void DesktopNotifier::deliverWithoutBus(std::uint64_t ticket) {
    deliver(ticket, false, QStringLiteral("no session bus."));
}

std::uint64_t DesktopNotifier::show(const QString& summary, const QString& body, bool urgent) {
    const std::uint64_t ticket = nextTicket_++;
    ++outstanding_;
    if (!bus_ || !bus_->isConnected()) {
        emit withoutBus(ticket);  // told later all the same, as every outcome is
        return ticket;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"),
                 QVariant::fromValue(static_cast<uchar>(urgent ? 2 : 1)));
    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout)
    call << QStringLiteral("Lumas") << 0U << QString() << summary << body << QStringList() << hints
         << (urgent ? 0 : -1);
    auto* watcher = new QDBusPendingCallWatcher(
        bus_->asyncCall(call, static_cast<int>(timeout_.count())), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, ticket](QDBusPendingCallWatcher* done) {
                const QDBusPendingReply<uint> reply = *done;
                done->deleteLater();
                if (reply.isError()) {
                    deliver(ticket, false, failureText(reply.error()));
                } else {
                    deliver(ticket, true, {});
                }
            });
    return ticket;
}

void DesktopNotifier::deliver(std::uint64_t ticket, bool shown, const QString& detail) {
    --outstanding_;
    emit finished(ticket, shown, detail);
}

}  // namespace lumas
