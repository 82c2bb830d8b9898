// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
// What a chamber's run and link events become as notices, and the outcome of a notice recorded in
// the record of its run after that run has ended.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

#include "core/archive/archive_writer.h"
#include "core/archive/run_archive_opener.h"
#include "core/archive/run_recorder.h"
#include "core/notify/notifier.h"
#include "core/notify/run_notifications.h"
#include "support/event_wait.h"

namespace lumas {
namespace {

using namespace std::chrono_literals;
using Loss = LinkObserver::Loss;

const QDateTime kStart(QDate(2026, 5, 4), QTime(14, 0, 0));

RunStart singleRunOn(const QString& port) {
    RunStart start;
    start.kind = RunKind::Single;
    start.singleSetPoint = 60.0;
    start.emergencyThreshold = 280.0;
    start.blindStopLimit = 120s;
    start.devicePath = port;
    start.startedAt = kStart;
    return start;
}

RunReading readingOf(double celsius) {
    RunReading reading;
    reading.at = kStart.addSecs(60);
    reading.temperature = celsius;
    reading.link = LinkHealth::State::Live;
    return reading;
}

struct Trigger {
    const char* name;
    std::function<void(RunNotifications&)> drive;  // after a run started and a reading of 58.2
    Notice::Kind kind;
    const char* what;  // what the notice says happened
    std::optional<double> reading;
    const char* subject;
};

class RunNotificationsTest : public ::testing::TestWithParam<Trigger> {};

TEST_P(RunNotificationsTest, TellsWhatHappenedWithTheChamberRunReadingAndTime) {
    std::vector<Notice> told;
    RunNotifications notifications([&](const Notice& notice) { told.push_back(notice); }, 50ms);
    notifications.currentRun = [] { return NoticeRun{11, 7}; };
    notifications.currentDateTime = [] { return kStart.addSecs(90); };
    notifications.runStarted(singleRunOn(QStringLiteral("/dev/ttyUSB0")));
    notifications.reading(readingOf(58.2));
    GetParam().drive(notifications);
    ASSERT_TRUE(test::waitUntilAfterEvents([&] { return !told.empty(); }, 5000));

    const Notice& notice = told.at(0);
    EXPECT_EQ(notice.kind, GetParam().kind);
    EXPECT_EQ(notice.port, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(notice.run.record, 11U);
    EXPECT_EQ(notice.run.number, 7);
    EXPECT_EQ(notice.what, QString::fromUtf8(GetParam().what));
    EXPECT_EQ(notice.reading, GetParam().reading);
    EXPECT_EQ(texts::noticeSubject(notice), QString::fromUtf8(GetParam().subject));
    const QString body = texts::noticeBody(notice, QStringLiteral("lab-3"));
    EXPECT_TRUE(body.startsWith(QStringLiteral("The chamber on /dev/ttyUSB0 at lab-3, run 7: ")))
        << body.toStdString();
    EXPECT_TRUE(body.contains(notice.what));
    EXPECT_TRUE(body.contains(notice.at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    if (notice.reading) {
        EXPECT_TRUE(
            body.contains(QStringLiteral("Reading: %1 °C").arg(*notice.reading, 0, 'f', 1)));
    }
    test::serveEventsFor(100);  // nothing more comes of one event
    EXPECT_EQ(told.size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(
    FiveTriggers, RunNotificationsTest,
    ::testing::Values(
        Trigger{"LimitAlarm",
                [](RunNotifications& n) {
                    n.limitAlarm({LimitAlarm::Kind::High, 61.3, 60.0, 0.0, 0, kStart.addSecs(80)});
                },
                Notice::Kind::LimitAlarm,
                "High alarm: 61.3 °C is above the high limit of 60.0 °C. The run goes on.", 61.3,
                "Lumas: limit alarm on /dev/ttyUSB0, run 7"},
        Trigger{"EmergencyCutOff",
                [](RunNotifications& n) { n.emergencyCutOff(281.4, 280.0, kStart.addSecs(85)); },
                Notice::Kind::EmergencyCutOff,
                "The emergency cut-off fired: 281.4 °C is above the threshold of 280 °C. The "
                "controller is being stopped.",
                281.4, "Lumas: emergency cut-off on /dev/ttyUSB0, run 7"},
        Trigger{"LinkLostLongerThanTheSetTime",
                [](RunNotifications& n) { n.linkLost(Loss::NoReply); }, Notice::Kind::LinkLost,
                "No reply from the controller for 0 min (since 2026-05-04 14:01:30); Lumas "
                "keeps trying.",
                58.2, "Lumas: link lost on /dev/ttyUSB0, run 7"},
        Trigger{"StopNotConfirmedOncePerStop",
                [](RunNotifications& n) {
                    n.stopAsked(RunEndReason::StoppedByOperator);
                    n.stopNotConfirmed();
                    n.stopNotConfirmed();
                },
                Notice::Kind::StopNotConfirmed,
                "A Stop was sent several times and the controller does not report Stopped: the "
                "chamber may still be running. Lumas keeps sending the Stop.",
                58.2, "Lumas: Stop not confirmed on /dev/ttyUSB0, run 7"},
        Trigger{"RunEnded",
                [](RunNotifications& n) {
                    n.runEnded({RunEndReason::StopNotConfirmed, RunEndReason::EmergencyCutOff,
                                kStart.addSecs(95), std::nullopt});
                },
                Notice::Kind::RunEnded,
                "The run ended: Stop not confirmed (the Stop was asked: emergency cut-off).", 58.2,
                "Lumas: run ended on /dev/ttyUSB0, run 7"}),
    [](const ::testing::TestParamInfo<Trigger>& info) { return std::string(info.param.name); });

TEST(RunNotifications, ALinkBackWithinTheSetTimeTellsNothing) {
    std::vector<Notice> told;
    RunNotifications notifications([&](const Notice& notice) { told.push_back(notice); }, 200ms);
    notifications.runStarted(singleRunOn(QStringLiteral("/dev/ttyUSB0")));
    notifications.linkLost(Loss::PortFailed);
    test::serveEventsFor(50);
    notifications.linkUp();
    test::serveEventsFor(400);
    EXPECT_TRUE(told.empty());

    // Lost again, and for longer: told once, naming how it was lost.
    notifications.linkLost(Loss::PortFailed);
    ASSERT_TRUE(test::waitUntilAfterEvents([&] { return !told.empty(); }, 5000));
    EXPECT_TRUE(told[0].what.startsWith(QStringLiteral("The device went away")));
}

TEST(RunNotifications, BetweenRunsANoticeNamesTheChamberAndNoRun) {
    std::vector<Notice> told;
    RunNotifications notifications([&](const Notice& notice) { told.push_back(notice); }, 20ms);
    notifications.currentRun = [] { return NoticeRun{3, 2}; };
    notifications.port = [] { return QStringLiteral("/dev/ttyACM0"); };
    notifications.runStarted(singleRunOn(QStringLiteral("/dev/ttyUSB0")));
    notifications.runEnded({RunEndReason::StoppedByOperator, std::nullopt, kStart, std::nullopt});
    notifications.linkLost(Loss::NoReply);
    ASSERT_TRUE(test::waitUntilAfterEvents([&] { return told.size() == 2; }, 5000));

    EXPECT_EQ(told[1].kind, Notice::Kind::LinkLost);
    EXPECT_EQ(told[1].port, QStringLiteral("/dev/ttyACM0"));
    EXPECT_FALSE(told[1].run.record);
    EXPECT_EQ(texts::noticeSubject(told[1]), QStringLiteral("Lumas: link lost on /dev/ttyACM0"));
}

// An alarm in a run's first second, before the archive has numbered the run, waits for the number
// (and holds up the notices after it, which keep their order); a number that never comes lets it
// go without one.
TEST(RunNotifications, ANoticeWaitsALittleForItsRunsNumber) {
    for (const bool numbered : {true, false}) {
        SCOPED_TRACE(numbered);
        std::vector<Notice> told;
        std::optional<std::int64_t> number;
        RunNotifications notifications([&](const Notice& notice) { told.push_back(notice); }, 5min);
        notifications.currentRun = [] { return NoticeRun{7, std::nullopt}; };
        notifications.runNumberOf = [&](std::uint64_t record) {
            return record == 7 ? number : std::nullopt;
        };
        notifications.runStarted(singleRunOn(QStringLiteral("/dev/ttyUSB0")));
        LimitAlarm alarm;
        alarm.reading = 61.0;
        alarm.limit = 60.0;
        alarm.at = kStart;
        notifications.limitAlarm(alarm);
        notifications.runEnded({RunEndReason::Finished, std::nullopt, kStart, std::nullopt});
        EXPECT_TRUE(told.empty()) << "waiting for the run's number";
        if (numbered) {
            number = 12;
        }
        ASSERT_TRUE(test::waitUntilAfterEvents([&] { return told.size() == 2; }, 10000));
        EXPECT_EQ(told[0].kind, Notice::Kind::LimitAlarm);
        EXPECT_EQ(told[1].kind, Notice::Kind::RunEnded);
        EXPECT_EQ(told[0].run.number, numbered ? std::optional<std::int64_t>(12) : std::nullopt);
        EXPECT_FALSE(notifications.waiting());
    }
}

TEST(RunNotifications, AnOutcomeThatComesAfterTheRunEndedJoinsItsRecord) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("runs.sqlite"));
    std::optional<std::int64_t> id;
    {
        ArchiveWriter archive(path);
        archive.recovered(5s);
        RunRecorder recorder(archive, QStringLiteral("tech"), QStringLiteral("lab-3"),
                             QStringLiteral("3.0.3"));
        // A desktop channel without a bus: its outcome comes back later, never at once.
        Notifier::Channels channels;
        channels.desktop = std::make_unique<DesktopNotifier>(QDBusConnection::connectToBus(
            QStringLiteral("unix:path=/nonexistent/lumas-bus"), QStringLiteral("nowhere")));
        Notifier notifier(std::move(channels), QStringLiteral("lab-3"));
        RunNotifications notifications([&](const Notice& notice) { notifier.notify(notice); },
                                       5min);
        recordNotices(notifications, notifier, recorder, archive);
        int outcomes = 0;
        QObject::connect(&notifier, &Notifier::outcome, [&] { ++outcomes; });

        for (RunObserver* observer :
             std::initializer_list<RunObserver*>{&recorder, &notifications}) {
            observer->runStarted(singleRunOn(QStringLiteral("/dev/ttyUSB0")));
        }
        ASSERT_TRUE(archive.flush(5s));
        const RunEnd end{RunEndReason::Finished, std::nullopt, kStart.addSecs(30), std::nullopt};
        recorder.runEnded(end);
        notifications.runEnded(end);
        ASSERT_TRUE(test::waitUntilAfterEvents([&] { return outcomes == 1; }, 5000));
        ASSERT_TRUE(archive.flush(5s));
        id = archive.idOf(*recorder.recorded());
        QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
    }
    ASSERT_TRUE(id);
    OpenedRunArchive opened = openRunArchive(path, RunArchive::Access::ReadOnly);
    ASSERT_TRUE(opened.archive);
    const std::vector<ArchivedEvent> events = opened.archive->events(*id);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, QStringLiteral("notification"));
    EXPECT_EQ(events.back().text,
              QStringLiteral("Desktop notification \"Lumas: run ended on /dev/ttyUSB0, run %1\" "
                             "not shown: no session bus.")
                  .arg(*id));
}

}  // namespace
}  // namespace lumas
