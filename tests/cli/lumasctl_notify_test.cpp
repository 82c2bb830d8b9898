// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
// lumasctl program tells of an alarm and of the run's end by e-mail, through a mail server the
// test runs, and on the desktop, through a notification service on a bus of the test's own; each
// outcome is printed and joins the run's record.

#include <QDBusConnection>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include "core/archive/run_archive_opener.h"
#include "sim/simulated_controller.h"
#include "support/fake_notification_service.h"
#include "support/fake_smtp_server.h"
#include "support/private_session_bus.h"
#include "tests/cli/lumasctl_process.h"

namespace {

using lumas::test::CommandRun;
using lumas::test::LumasctlProcess;

TEST(LumasctlNotifications, AnAlarmAndTheRunsEndAreMailedShownPrintedAndRecorded) {
    lumas::test::PrivateSessionBus bus;
    if (bus.address().isEmpty()) {
        GTEST_SKIP() << "dbus-daemon could not be started";
    }
    QDBusConnection serviceBus =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("lumasctl-notify-service"));
    lumas::test::FakeNotificationService service;
    ASSERT_TRUE(service.registerOn(serviceBus));
    lumas::test::FakeSmtpServer mail;

    lumas::sim::SimulatedControllerOptions options;
    options.ambient = 60.0;
    options.timeScale = 0.0;
    lumas::sim::SimulatedController sim(options);
    QTemporaryDir config;
    const QString archive = config.filePath(QStringLiteral("runs.sqlite"));
    const QString port = QString::fromStdString(sim.portPath());

    qputenv("LUMAS_TEST_SESSION_BUS", bus.address().toUtf8());
    LumasctlProcess process(
        {"program", port, "--step", "59,2", "--time-scale", "60", "--alarm-high", "58,5",
         "--mail-to", "ops@lab.example", "--smtp",
         QStringLiteral("smtp://127.0.0.1:%1").arg(mail.port()), "--archive", archive},
        config.path());
    qunsetenv("LUMAS_TEST_SESSION_BUS");
    EXPECT_TRUE(process.waitServingEvents(30000));
    const CommandRun run = process.finish(1000);

    EXPECT_EQ(run.exitCode, 12) << run.out.toStdString() << run.err.toStdString();
    ASSERT_EQ(mail.messages().size(), 2) << run.out.toStdString();
    const QByteArray alarmSubject = mail.messages()[0].header("Subject");
    EXPECT_TRUE(alarmSubject.startsWith("Lumas: limit alarm on " + port.toUtf8()))
        << alarmSubject.toStdString();
    EXPECT_TRUE(
        mail.messages()[0].body().contains("High alarm: 60.0 \xC2\xB0"
                                           "C is above the high limit of 58.5 \xC2\xB0"
                                           "C."));
    EXPECT_EQ(mail.messages()[1].header("Subject"),
              "Lumas: run ended on " + port.toUtf8() + ", run 1");
    EXPECT_TRUE(mail.messages()[1].body().contains("The run ended: finished."));
    EXPECT_EQ(mail.messages()[1].to, QList<QByteArray>{"ops@lab.example"});
    ASSERT_EQ(service.calls().size(), 2U);
    EXPECT_EQ(service.calls()[1].summary, QString::fromUtf8(mail.messages()[1].header("Subject")));

    EXPECT_EQ(run.out.count(QStringLiteral("Notification: E-mail \"Lumas: ")), 2)
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(
        QStringLiteral(
            "Notification: E-mail \"Lumas: run ended on %1, run 1\" sent to ops@lab.example.")
            .arg(port)))
        << run.out.toStdString();
    EXPECT_EQ(run.out.count(QStringLiteral("Notification: Desktop notification \"Lumas: ")), 2);

    lumas::OpenedRunArchive opened =
        lumas::openRunArchive(archive, lumas::RunArchive::Access::ReadOnly);
    ASSERT_TRUE(opened.archive);
    const std::vector<lumas::ArchivedEvent> events = opened.archive->events(1);
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const lumas::ArchivedEvent& e) { return e.kind == "notification"; }),
              4);
    EXPECT_EQ(opened.archive->verify(1), true);
    QDBusConnection::disconnectFromBus(QStringLiteral("lumasctl-notify-service"));
}

}  // namespace
