// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
// Desktop notifications on a D-Bus session bus of the test's own: the Notify call as a desktop's
// notification service receives it, and a clean outcome without a service or without a bus.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusError>
#include <QElapsedTimer>

#include <memory>

#include "core/notify/desktop_notifier.h"
#include "core/notify/notifier.h"
#include "support/event_wait.h"
#include "support/fake_notification_service.h"
#include "support/private_session_bus.h"

namespace lumas {
namespace {

using namespace std::chrono_literals;

class DesktopNotifierTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { bus_ = std::make_unique<test::PrivateSessionBus>(); }
    static void TearDownTestSuite() { bus_.reset(); }

    void SetUp() override {
        if (bus_->address().isEmpty()) {
            GTEST_SKIP() << "dbus-daemon could not be started";
        }
    }
    // A connection of its own to the test's bus, closed again by the test's end.
    QDBusConnection connection(const QString& name) {
        names_.push_back(name);
        return QDBusConnection::connectToBus(bus_->address(), name);
    }
    void TearDown() override {
        for (const QString& name : names_) {
            QDBusConnection::disconnectFromBus(name);
        }
    }

    static std::unique_ptr<test::PrivateSessionBus> bus_;
    std::vector<QString> names_;
};

std::unique_ptr<test::PrivateSessionBus> DesktopNotifierTest::bus_;

struct Shown {
    bool done = false;
    bool shown = false;
    QString detail;
};

void collect(DesktopNotifier& notifier, Shown& into) {
    QObject::connect(&notifier, &DesktopNotifier::finished,
                     [&into](std::uint64_t, bool shown, const QString& detail) {
                         into = {true, shown, detail};
                     });
}

TEST_F(DesktopNotifierTest, TheServiceReceivesSummaryBodyAndUrgency) {
    QDBusConnection serviceBus = connection(QStringLiteral("service"));
    test::FakeNotificationService service;
    ASSERT_TRUE(service.registerOn(serviceBus)) << serviceBus.lastError().message().toStdString();

    DesktopNotifier notifier(connection(QStringLiteral("client")));
    Shown outcome;
    collect(notifier, outcome);
    notifier.show(QStringLiteral("Lumas: emergency cut-off on /dev/ttyUSB0, run 7"),
                  QStringLiteral("The emergency cut-off fired: 281.0 °C."), true);
    ASSERT_TRUE(test::waitUntilAfterEvents([&] { return outcome.done; }, 8000));

    EXPECT_TRUE(outcome.shown) << outcome.detail.toStdString();
    ASSERT_EQ(service.calls().size(), 1U);
    const test::FakeNotificationService::Call& call = service.calls()[0];
    EXPECT_EQ(call.appName, QStringLiteral("Lumas"));
    EXPECT_EQ(call.summary, QStringLiteral("Lumas: emergency cut-off on /dev/ttyUSB0, run 7"));
    EXPECT_EQ(call.body, QStringLiteral("The emergency cut-off fired: 281.0 °C."));
    EXPECT_EQ(call.hints.value(QStringLiteral("urgency")).toInt(), 2);
    EXPECT_EQ(call.expireTimeout, 0);  // an urgent notice stays until it is closed
}

TEST_F(DesktopNotifierTest, WithoutAServiceTheOutcomeSaysSoAtOnce) {
    DesktopNotifier notifier(connection(QStringLiteral("client")));
    Shown outcome;
    collect(notifier, outcome);
    QElapsedTimer took;
    took.start();
    notifier.show(QStringLiteral("Lumas: run ended on /dev/ttyUSB0"), QStringLiteral("Finished."),
                  false);
    ASSERT_TRUE(test::waitUntilAfterEvents([&] { return outcome.done; }, 8000));

    EXPECT_FALSE(outcome.shown);
    EXPECT_EQ(outcome.detail, QStringLiteral("no notification service on the session bus."));
    EXPECT_LT(took.elapsed(), DesktopNotifier::kCallTimeout.count());
}

TEST_F(DesktopNotifierTest, WithoutABusTheOutcomeSaysSoAndNothingWaits) {
    names_.push_back(QStringLiteral("nowhere"));
    DesktopNotifier notifier(QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/lumas-bus"), QStringLiteral("nowhere")));
    Shown outcome;
    collect(notifier, outcome);
    notifier.show(QStringLiteral("Lumas: link lost on /dev/ttyUSB0"), QStringLiteral("No reply."),
                  true);
    EXPECT_FALSE(outcome.done);  // told later, as every outcome is
    ASSERT_TRUE(test::waitUntilAfterEvents([&] { return outcome.done; }, 2000));
    EXPECT_FALSE(outcome.shown);
    EXPECT_EQ(outcome.detail, QStringLiteral("no session bus."));
}

TEST_F(DesktopNotifierTest, TheNotifierReportsEachChannelsOutcomeWithItsNotice) {
    QDBusConnection serviceBus = connection(QStringLiteral("service"));
    test::FakeNotificationService service;
    ASSERT_TRUE(service.registerOn(serviceBus));
    Notifier::Channels channels;
    channels.desktop = std::make_unique<DesktopNotifier>(connection(QStringLiteral("client")));
    Notifier notifier(std::move(channels), QStringLiteral("lab-3"));
    std::vector<NotificationOutcome> outcomes;
    QObject::connect(&notifier, &Notifier::outcome,
                     [&](const NotificationOutcome& outcome) { outcomes.push_back(outcome); });

    Notice notice;
    notice.kind = Notice::Kind::RunEnded;
    notice.port = QStringLiteral("/dev/ttyUSB0");
    notice.run.number = 7;
    notice.what = QStringLiteral("The run ended: finished.");
    notice.at = QDateTime(QDate(2026, 5, 4), QTime(14, 5, 9));
    notifier.notify(notice);
    EXPECT_EQ(notifier.outstanding(), 1U);
    ASSERT_TRUE(test::waitUntilAfterEvents([&] { return !outcomes.empty(); }, 8000));

    EXPECT_EQ(notifier.outstanding(), 0U);
    EXPECT_EQ(outcomes[0].channel, NoticeChannel::Desktop);
    EXPECT_TRUE(outcomes[0].delivered);
    EXPECT_EQ(outcomes[0].notice.run.number, 7);
    ASSERT_EQ(service.calls().size(), 1U);
    EXPECT_EQ(service.calls()[0].summary,
              QStringLiteral("Lumas: run ended on /dev/ttyUSB0, run 7"));
    EXPECT_TRUE(service.calls()[0].body.contains(QStringLiteral("lab-3")));
    EXPECT_EQ(service.calls()[0].hints.value(QStringLiteral("urgency")).toInt(), 1);
    EXPECT_EQ(texts::notificationOutcomeText(outcomes[0]),
              QStringLiteral("Desktop notification \"Lumas: run ended on /dev/ttyUSB0, run 7\" "
                             "shown."));
}

}  // namespace
}  // namespace lumas
