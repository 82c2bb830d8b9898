// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#pragma once

#include <QDBusConnection>

#include <QObject>
#include <QString>
#include <optional>

#include <chrono>
#include <cstdint>

namespace lumas {

// Shows desktop notifications through the freedesktop notification service on a D-Bus bus (the
// session bus, as a rule). The call does not wait for the service: what became of it comes with
// finished() on the owner's thread, after at most the call's time-out. No bus or no service is an
// outcome like any other, never an error.
class DesktopNotifier final : public QObject {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds kCallTimeout{5000};

    // Without `bus` (no session bus is set up for this login), every outcome says so; Qt's D-Bus
    // thread is then never started.
    explicit DesktopNotifier(std::optional<QDBusConnection> bus = sessionBusIfAny(),
                             std::chrono::milliseconds timeout = kCallTimeout);

    // The session bus, when the environment names one (DBUS_SESSION_BUS_ADDRESS, or the bus
    // socket in XDG_RUNTIME_DIR); nothing otherwise.
    static std::optional<QDBusConnection> sessionBusIfAny();

    // Asks the service to show `summary` and `body`; `urgent` ones stay until the user closes
    // them. The outcome comes later with finished(`ticket`).
    std::uint64_t show(const QString& summary, const QString& body, bool urgent);
    // Calls whose outcome has not been delivered yet.
    std::size_t outstanding() const { return outstanding_; }

  signals:
    void finished(std::uint64_t ticket, bool shown, const QString& detail);
    // A call that could not be made (no session bus), told from the event loop
    // (deliverWithoutBus()), as every outcome is.
    void withoutBus(std::uint64_t ticket);

  private:
    void deliver(std::uint64_t ticket, bool shown, const QString& detail);
    void deliverWithoutBus(std::uint64_t ticket);

    std::optional<QDBusConnection> bus_;
    std::chrono::milliseconds timeout_;
    std::uint64_t nextTicket_ = 1;
    std::size_t outstanding_ = 0;
};

}  // namespace lumas
