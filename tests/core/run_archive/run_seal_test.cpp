// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
// A run's seal: the canonical encoding of a small run byte for byte (so that another
// implementation can be checked against it), the archive sealing in it, a change of any one field
// or of the events' order breaking it, and runs sealed in the first form still holding theirs.

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>

#include "core/archive/run_seal.h"
#include "core/archive/sqlite_run_archive.h"

namespace lumas {
namespace {

using namespace std::chrono_literals;

const QDateTime kStart(QDate(2026, 12, 10), QTime(8, 0, 0), Qt::OffsetFromUTC, 3600);

// The small run below, encoded by hand.
// clang-format off
const char* const kSmallRunRecord =
    "54" "0000000000000010" "6c756d61732072756e207265636f7264" // T "lumas run record"
    "49" "0000000000000002"                                    // I 2: the form
    "49" "0000000000000001"                                    // id
    "49" "000001a25ec07180"                                    // started 2026-12-10T07:00:00Z
    "49" "0000000000000e10"                                    // UTC offset 3600 s
    "49" "000001a25ec15be0"                                    // ended 60 s later
    "54" "0000000000000008" "66696e6973686564"                 // end reason "finished"
    "49" "000001a25ec0775c"                                    // last reading at 1.5 s
    "54" "0000000000000006" "73696e676c65"                     // kind "single"
    "52" "4044000000000000"                                    // set point 40.0
    "4e"                                                       // no programme
    "52" "4071800000000000"                                    // threshold 280.0
    "49" "0000000000000078"                                    // blind stop 120 s
    "54" "000000000000000c" "2f6465762f74747955534230"         // port "/dev/ttyUSB0"
    "54" "0000000000000004" "74656368"                         // user "tech"
    "54" "0000000000000005" "6c61622d33"                       // host "lab-3"
    "54" "0000000000000005" "332e302e33"                       // version "3.0.3"
    "4e"                                                       // continues no run
    "52" "4034800000000000"                                    // minimum 20.5
    "52" "4034800000000000"                                    // maximum 20.5
    "49" "0000000000000000"                                    // alarms 0
    "49" "0000000000000001"                                    // readings 1
    "4e"                                                       // no low alarm limit
    "4e"                                                       // no high alarm limit
    "72"                                                       // 'r': a reading
    "49" "00000000000005dc"                                    // at 1500 ms
    "49" "00000000000000cd"                                    // 205 tenths
    "49" "0000000000000190"                                    // set point 400 tenths
    "49" "0000000000000000"                                    // step 0
    "49" "0000000000000002"                                    // link live
    "4e"                                                       // no step time
    "65"                                                       // 'e': an event
    "49" "0000000000000000"                                    // at 0 ms
    "54" "000000000000000b" "72756e2073746172746564"           // "run started"
    "54" "0000000000000011" "53657420706f696e7420343020c2b0432e" // "Set point 40 °C."
    "65"                                                       // 'e'
    "49" "00000000000005dc"                                    // at 1500 ms
    "54" "0000000000000006" "6e6f74696365"                     // "notice"
    "54" "0000000000000002" "6162"                             // "ab"
    "65"                                                       // 'e'
    "49" "00000000000005dc"                                    // at 1500 ms, recorded after
    "54" "0000000000000006" "6e6f74696365"                     // "notice"
    "54" "0000000000000001" "63";                              // "c"
// clang-format on
// Its SHA-256 (sha256sum of the bytes above).
const QString kSmallRunSeal =
    QStringLiteral("57785c12339a7b52021a1166ff0a63a407a60c970ccf860296fa6c412d717c42");
// The same run's seal in the first form, as the archive sealed runs before schema 3.
const QString kSmallRunFirstFormSeal =
    QStringLiteral("3bb98f66f1f7dffafbf8dd46fd38ca12fe575b55ba13ec4086004921981143a4");

SealedRun smallSealedRun() {
    SealedRun run;
    run.id = 1;
    run.startedMs = kStart.toMSecsSinceEpoch();
    run.utcOffsetSeconds = 3600;
    run.endedMs = run.startedMs + 60'000;
    run.endReason = QStringLiteral("finished");
    run.lastReadingMs = run.startedMs + 1500;
    run.kind = QStringLiteral("single");
    run.singleSetPoint = 40.0;
    run.threshold = 280.0;
    run.blindStopSeconds = 120;
    run.port = QStringLiteral("/dev/ttyUSB0");
    run.user = QStringLiteral("tech");
    run.host = QStringLiteral("lab-3");
    run.version = QStringLiteral("3.0.3");
    run.minimum = 20.5;
    run.maximum = 20.5;
    run.readings = 1;
    return run;
}

const std::vector<ArchivedEvent> kSmallRunEvents{
    {0, QStringLiteral("run started"), QStringLiteral("Set point 40 °C.")},
    {1500, QStringLiteral("notice"), QStringLiteral("ab")},
    {1500, QStringLiteral("notice"), QStringLiteral("c")},
};

// The same run as the recording hands it to the archive.
ArchiveBatch smallRunBatch() {
    ArchivedRunStart record;
    record.start.kind = RunKind::Single;
    record.start.singleSetPoint = 40.0;
    record.start.emergencyThreshold = 280.0;
    record.start.blindStopLimit = 120s;
    record.start.devicePath = QStringLiteral("/dev/ttyUSB0");
    record.start.startedAt = kStart;
    record.user = QStringLiteral("tech");
    record.host = QStringLiteral("lab-3");
    record.version = QStringLiteral("3.0.3");
    ArchiveBatch batch;
    batch.operations.emplace_back(ArchiveBatch::Begin{1, record});
    batch.operations.emplace_back(
        ArchiveBatch::Readings{1, {{1500, 20.5, 40.0, 0, LinkHealth::State::Live}}});
    batch.operations.emplace_back(ArchiveBatch::Events{1, kSmallRunEvents});
    batch.operations.emplace_back(
        ArchiveBatch::End{1, QStringLiteral("finished"), kStart.addSecs(60)});
    return batch;
}

TEST(RunSealTest, TheCanonicalRecordOfASmallRunIsExactlyItsBytes) {
    const std::vector<SealedReading> readings{{1500, 205, 400, 0, 2, std::nullopt}};
    // Given out of order: the encoding orders the events by time, then by sequence.
    const std::vector<SealedEvent> events{
        {1500, 3, QStringLiteral("notice"), QStringLiteral("c")},
        {0, 1, QStringLiteral("run started"), QStringLiteral("Set point 40 °C.")},
        {1500, 2, QStringLiteral("notice"), QStringLiteral("ab")},
    };
    const QByteArray record = canonicalRunRecord(smallSealedRun(), readings, events);
    EXPECT_EQ(record.toHex(), QByteArray(kSmallRunRecord));

    RunSeal seal(smallSealedRun());
    seal.add(readings[0]);
    seal.add(events[1]);
    seal.add(events[2]);
    seal.add(events[0]);
    EXPECT_EQ(QString::fromLatin1(seal.hex()), kSmallRunSeal);
}

class ArchivedSealTest : public ::testing::Test {
  protected:
    QString path() const { return folder.filePath(name); }

    // Writes the small run into a new archive.
    void writeSmallRun() {
        SqliteRunArchive::Opened opened =
            SqliteRunArchive::open(path(), SqliteRunArchive::Access::ReadWrite);
        ASSERT_TRUE(opened.archive);
        ASSERT_EQ(opened.archive->write(smallRunBatch()), std::nullopt);
    }

    std::unique_ptr<SqliteRunArchive> reopened(SqliteRunArchive::Access access) {
        SqliteRunArchive::Opened opened = SqliteRunArchive::open(path(), access);
        EXPECT_FALSE(opened.problem) << opened.problem->toStdString();
        return std::move(opened.archive);
    }

    // Runs `statements` on the file behind the archive's back.
    void change(const QStringList& statements) {
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("change"));
            db.setDatabaseName(path());
            ASSERT_TRUE(db.open());
            QSqlQuery query(db);
            for (const QString& statement : statements) {
                ASSERT_TRUE(query.exec(statement)) << statement.toStdString();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("change"));
    }

    QTemporaryDir folder;
    QString name = QStringLiteral("runs.sqlite");
};

TEST_F(ArchivedSealTest, TheArchiveSealsARunInTheCanonicalForm) {
    writeSmallRun();
    auto archive = reopened(SqliteRunArchive::Access::ReadOnly);
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->run(1)->seal, kSmallRunSeal);
    EXPECT_EQ(archive->verify(1), true);
}

TEST_F(ArchivedSealTest, ChangingOneFieldOrTheEventsOrderBreaksTheSeal) {
    const struct {
        const char* what;
        QStringList statements;
    } changes[] = {
        {"a reading", {QStringLiteral("UPDATE readings SET temp = 206")}},
        {"a reading's link", {QStringLiteral("UPDATE readings SET link = 3")}},
        {"an event's text",
         {QStringLiteral("UPDATE events SET text = 'Set point 41 °C.' "
                         "WHERE seq = 1")}},
        {"text moved from one event to the next",
         {QStringLiteral("UPDATE events SET text = 'a' WHERE seq = 2"),
          QStringLiteral("UPDATE events SET text = 'bc' WHERE seq = 3")}},
        {"two events of one millisecond swapped",
         {QStringLiteral("UPDATE events SET seq = 5 - seq WHERE seq IN (2, 3)")}},
        {"the threshold", {QStringLiteral("UPDATE runs SET threshold = 280.5")}},
        {"no programme made an empty one", {QStringLiteral("UPDATE runs SET programme = ''")}},
        {"the end", {QStringLiteral("UPDATE runs SET ended_utc = '2026-12-10T07:01:00.001Z'")}},
    };
    for (const auto& changed : changes) {
        SCOPED_TRACE(changed.what);
        name = QString::fromLatin1(changed.what) + QStringLiteral(".sqlite");
        writeSmallRun();
        change(changed.statements);
        auto archive = reopened(SqliteRunArchive::Access::ReadOnly);
        ASSERT_TRUE(archive);
        EXPECT_EQ(archive->verify(1), false);
    }
}

// A run sealed in the first form, in an archive of schema 2, holds its seal as it is read, once
// the archive is migrated, and is sealed anew in the canonical form when an event joins it.
TEST_F(ArchivedSealTest, ARunSealedInTheFirstFormStillHoldsItsSeal) {
    writeSmallRun();
    change({QStringLiteral("ALTER TABLE events DROP COLUMN seq"),
            QStringLiteral("ALTER TABLE runs DROP COLUMN seal_form"),
            QStringLiteral("UPDATE runs SET seal = '%1'").arg(kSmallRunFirstFormSeal),
            QStringLiteral("PRAGMA user_version = 2")});
    EXPECT_EQ(reopened(SqliteRunArchive::Access::ReadOnly)->verify(1), true) << "schema 2";

    auto archive = reopened(SqliteRunArchive::Access::ReadWrite);
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->verify(1), true) << "migrated to schema 3";
    EXPECT_EQ(archive->events(1), kSmallRunEvents) << "in the order they were recorded";

    ArchiveBatch late;
    late.operations.emplace_back(ArchiveBatch::LateEvent{
        0, 1, {1500, QStringLiteral("acknowledged"), QStringLiteral("seen")}});
    ASSERT_EQ(archive->write(late), std::nullopt);
    const QString resealed = archive->run(1)->seal;
    EXPECT_NE(resealed, kSmallRunFirstFormSeal);
    EXPECT_EQ(archive->verify(1), true);

    // The late event comes after the two of its millisecond: changing its place breaks the seal.
    change({QStringLiteral("UPDATE events SET seq = 0 WHERE kind = 'acknowledged'")});
    EXPECT_EQ(archive->verify(1), false);

    // The first form still finds a changed record.
    change({QStringLiteral("UPDATE events SET seq = 4 WHERE kind = 'acknowledged'"),
            QStringLiteral("UPDATE runs SET seal = '%1', seal_form = NULL")
                .arg(kSmallRunFirstFormSeal),
            QStringLiteral("DELETE FROM events WHERE kind = 'acknowledged'")});
    EXPECT_EQ(archive->verify(1), true);
    change({QStringLiteral("UPDATE readings SET temp = 206")});
    EXPECT_EQ(archive->verify(1), false);
}

}  // namespace
}  // namespace lumas
