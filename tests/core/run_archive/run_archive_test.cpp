// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
// The run archive: what a run's record holds and how it comes back, its seal, the runs a forced
// end left open, a damaged or newer file, and the writer that keeps recording through a full disk,
// a removed folder or a damaged file.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <variant>

#include "core/archive/archive_writer.h"
#include "core/archive/sqlite_run_archive.h"
#include "tests/support/archived_run_fixture.h"

namespace lumas {
namespace {

using namespace std::chrono_literals;

const QDateTime kStart(QDate(2026, 12, 10), QTime(8, 0, 0), Qt::OffsetFromUTC, 3600);

using test::ArchivedRunFixture;
using test::ReadingSeries;

ArchivedRunFixture programmeRun() {
    return ArchivedRunFixture::programme(kStart, {{40.0, 10}, {45.5, 5}});
}

// `count` readings 1.5 s apart, the temperature rising a tenth each, half in each step, the link
// lost for the readings `gapFrom` to `gapTo`, both included.
ReadingSeries readingsOf(int count, int gapFrom = -1, int gapTo = -1) {
    ReadingSeries series;
    series.count = count;
    series.step = [count](std::int64_t k) { return static_cast<int>(1 + (k * 2) / count); };
    series.linkDown = [gapFrom, gapTo](std::int64_t k) { return k >= gapFrom && k <= gapTo; };
    return series;
}

class RunArchiveTest : public ::testing::Test {
  protected:
    QString path() const { return folder.filePath(QStringLiteral("Lumas/runs.sqlite")); }

    std::unique_ptr<SqliteRunArchive> openForWriting() {
        SqliteRunArchive::Opened opened =
            SqliteRunArchive::open(path(), SqliteRunArchive::Access::ReadWrite);
        EXPECT_FALSE(opened.problem.has_value()) << opened.problem->toStdString();
        return std::move(opened.archive);
    }

    QTemporaryDir folder;
};

TEST_F(RunArchiveTest, ARunsRecordComesBackAsItWasWrittenAndIsSealed) {
    auto archive = openForWriting();
    ASSERT_TRUE(archive);
    ArchiveBatch batch;
    programmeRun()
        .withReadings(readingsOf(100, 40, 45))
        .withEvents(
            {{0, QStringLiteral("run started"), QStringLiteral("Programme of 2 step(s)")},
             {61000, QStringLiteral("link lost"), QStringLiteral("No reply from the controller.")},
             {90000, QStringLiteral("cut-off"), QStringLiteral("Threshold: 280 °C.")}})
        .endedAfter(150'000, QStringLiteral("emergency cut-off"))
        .addTo(batch, 7);
    ASSERT_EQ(archive->write(batch), std::nullopt);
    const std::int64_t id = *archive->idOf(7);

    const std::vector<ArchivedRun> runs = archive->runs();
    ASSERT_EQ(runs.size(), 1u);
    const ArchivedRun& run = runs[0];
    EXPECT_EQ(run.id, id);
    EXPECT_EQ(run.started, kStart.toUTC());
    EXPECT_EQ(run.utcOffsetSeconds, 3600);
    EXPECT_EQ(run.ended, kStart.addSecs(150).toUTC());
    EXPECT_EQ(run.endReason, "emergency cut-off");
    EXPECT_EQ(run.kind, RunKind::Programme);
    ASSERT_TRUE(run.programme.has_value());
    EXPECT_EQ(run.programme->steps(), programmeRun().start.start.programme->steps());
    EXPECT_EQ(run.threshold, 280.0);
    EXPECT_EQ(run.blindStopSeconds, 120);
    EXPECT_EQ(run.port, "/dev/ttyUSB0");
    EXPECT_EQ(run.user, "tech");
    EXPECT_EQ(run.host, "lab-3");
    EXPECT_EQ(run.version, "3.0.3");
    EXPECT_EQ(run.readings, 100);
    EXPECT_EQ(run.minimum, 20.0);
    EXPECT_DOUBLE_EQ(*run.maximum, 29.9);
    EXPECT_EQ(run.alarms, 1) << "the cut-off";
    EXPECT_EQ(run.lastReading, kStart.addMSecs(99 * 1500).toUTC());
    EXPECT_EQ(run.seal.size(), 64);

    EXPECT_EQ(archive->readings(id), readingsOf(100, 40, 45).readings()) << "gaps stay gaps";
    EXPECT_EQ(archive->events(id).size(), 3u);
    EXPECT_EQ(archive->verify(id), true);

    // A record changed behind the program's back no longer gives its seal.
    QSqlDatabase db =
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tamper"));
    db.setDatabaseName(path());
    ASSERT_TRUE(db.open());
    QSqlQuery(db).exec(QStringLiteral("UPDATE readings SET temp = 250 WHERE t_ms = 3000"));
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("tamper"));
    EXPECT_EQ(archive->verify(id), false);
}

TEST_F(RunArchiveTest, ARunLeftOpenByAForcedEndIsClosedAtItsLastReading) {
    {
        auto archive = openForWriting();
        ArchiveBatch batch;
        programmeRun().withReadings(readingsOf(10, 8, 9)).addTo(batch, 1);
        ASSERT_EQ(archive->write(batch), std::nullopt);
    }  // the program ends without an end of the run
    auto archive = openForWriting();
    const std::vector<ArchivedRun> closed = archive->closeUnfinished();
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].endReason, kEndedUnexpectedly);
    EXPECT_EQ(closed[0].ended, kStart.addMSecs(7 * 1500).toUTC()) << "the last reading, not a gap";
    EXPECT_EQ(archive->verify(closed[0].id), true);
    EXPECT_TRUE(archive->closeUnfinished().empty());
}

TEST_F(RunArchiveTest, ADamagedFileIsSetAsideAndANewArchiveBegun) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path()).absolutePath()));
    QFile damaged(path());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(8192, 'x'));
    damaged.close();

    SqliteRunArchive::Opened opened =
        SqliteRunArchive::open(path(), SqliteRunArchive::Access::ReadWrite);
    ASSERT_TRUE(opened.archive);
    ASSERT_TRUE(opened.problem.has_value());
    EXPECT_TRUE(opened.problem->contains("was damaged")) << opened.problem->toStdString();
    EXPECT_EQ(opened.problemKind, ArchiveFailureKind::Damaged);
    EXPECT_TRUE(opened.begunAnew);
    const QStringList aside =
        QDir(QFileInfo(path()).absolutePath()).entryList({QStringLiteral("runs.sqlite.damaged-*")});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(QFileInfo(path()).absolutePath() + u'/' + aside[0]);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray(8192, 'x')) << "kept as it was";
    ArchiveBatch batch;
    programmeRun().addTo(batch, 1);
    EXPECT_EQ(opened.archive->write(batch), std::nullopt);
}

TEST_F(RunArchiveTest, AnArchiveOfANewerSchemaIsOpenedReadOnly) {
    openForWriting().reset();
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("newer"));
        db.setDatabaseName(path());
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("PRAGMA user_version = 9"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("newer"));
    SqliteRunArchive::Opened opened =
        SqliteRunArchive::open(path(), SqliteRunArchive::Access::ReadWrite);
    ASSERT_TRUE(opened.archive);
    EXPECT_TRUE(opened.archive->readOnly());
    ASSERT_TRUE(opened.problem.has_value());
    EXPECT_TRUE(opened.problem->contains("newer Lumas")) << opened.problem->toStdString();
    EXPECT_EQ(opened.problemKind, ArchiveFailureKind::ReadOnly);
    ArchiveBatch batch;
    programmeRun().addTo(batch, 1);
    const std::optional<ArchiveFailure> refused = opened.archive->write(batch);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->kind, ArchiveFailureKind::ReadOnly);
    EXPECT_TRUE(opened.archive->runs().empty()) << "what it holds can still be read";
}

TEST_F(RunArchiveTest, AReadingTakesAtMostFortyBytesOnDisk) {
    auto archive = openForWriting();
    ArchiveBatch batch;
    programmeRun().withReadings(readingsOf(100000)).addTo(batch, 1);
    ASSERT_EQ(archive->write(batch), std::nullopt);
    archive.reset();
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("size"));
        db.setDatabaseName(path());
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("size"));
    const double perReading = static_cast<double>(QFileInfo(path()).size()) / 100000.0;
    RecordProperty("bytes_per_reading", QString::number(perReading, 'f', 1).toStdString());
    EXPECT_LE(perReading, 40.0);
}

// The writer keeps the record of a run through a folder that cannot be written and a removed
// archive, tells of each once, and catches up.
TEST_F(RunArchiveTest, TheWriterCatchesUpAfterTheArchiveCouldNotBeWritten) {
    ArchiveWriter writer(path());
    EXPECT_TRUE(writer.recovered(5s).empty());
    const std::uint64_t run = writer.beginRun(programmeRun().start);
    const std::vector<ArchivedReading> all = readingsOf(30).readings();
    for (int k = 0; k < 10; ++k) {
        writer.addReading(run, all[static_cast<std::size_t>(k)]);
    }
    ASSERT_TRUE(writer.flush(5s));

    // The archive removed with its folder under the recording: begun anew, the run goes on in it.
    ASSERT_TRUE(QDir(QFileInfo(path()).absolutePath()).removeRecursively());
    for (int k = 10; k < 20; ++k) {
        writer.addReading(run, all[static_cast<std::size_t>(k)]);
    }
    ASSERT_TRUE(writer.flush(5s));
    std::vector<QString> told = writer.takeProblems();
    ASSERT_FALSE(told.empty());
    EXPECT_TRUE(told[0].contains("was removed")) << told[0].toStdString();
    for (int k = 20; k < 30; ++k) {
        writer.addReading(run, all[static_cast<std::size_t>(k)]);
    }
    writer.endRun(run, QStringLiteral("finished"), kStart.addSecs(60));
    ASSERT_TRUE(writer.flush(5s));
    SqliteRunArchive::Opened reread =
        SqliteRunArchive::open(path(), SqliteRunArchive::Access::ReadOnly);
    ASSERT_TRUE(reread.archive);
    const std::vector<ArchivedRun> runs = reread.archive->runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].readings, 20) << "recorded again from the moment it was removed";
    EXPECT_EQ(runs[0].endReason, "finished");
}

// An archive kept in memory whose next write fails as the test says: the writer's choices rest on
// the failure's kind alone.
struct ScriptedStore {
    std::mutex mutex;
    std::optional<ArchiveFailure> failNext;
    std::vector<ArchiveBatch::Operation> written;
};

class ScriptedArchive final : public RunArchive {
  public:
    explicit ScriptedArchive(ScriptedStore& store) : store_(store) {}

    bool readOnly() const override { return false; }
    const QString& path() const override { return path_; }
    std::optional<ArchiveFailure> write(const ArchiveBatch& batch) override {
        const std::lock_guard<std::mutex> lock(store_.mutex);
        if (store_.failNext) {
            return std::exchange(store_.failNext, std::nullopt);
        }
        for (const ArchiveBatch::Operation& operation : batch.operations) {
            if (const auto* begin = std::get_if<ArchiveBatch::Begin>(&operation)) {
                ids_[begin->key] = static_cast<std::int64_t>(ids_.size()) + 1;
            }
            store_.written.push_back(operation);
        }
        return std::nullopt;
    }
    const std::map<std::uint64_t, std::int64_t>& ids() const override { return ids_; }
    void adoptIds(std::map<std::uint64_t, std::int64_t> ids) override { ids_ = std::move(ids); }
    bool removed() const override { return false; }
    std::vector<ArchivedRun> closeUnfinished() override { return {}; }
    std::vector<ArchivedRun> runs() override { return {}; }
    std::optional<ArchivedRun> run(std::int64_t) override { return std::nullopt; }
    std::vector<ArchivedReading> readings(std::int64_t) override { return {}; }
    std::vector<ArchivedEvent> events(std::int64_t) override { return {}; }
    std::optional<ProgrammePosition> lastProgrammePosition(std::int64_t) override {
        return std::nullopt;
    }
    std::optional<bool> verify(std::int64_t) override { return std::nullopt; }
    const std::optional<QString>& readFailure() const override { return readFailure_; }

  private:
    ScriptedStore& store_;
    QString path_ = QStringLiteral("memory");
    std::map<std::uint64_t, std::int64_t> ids_;
    std::optional<QString> readFailure_;
};

// A write that fails as damaged or gone makes the writer open the archive again (a new one, where
// the run going on is begun again); a full or read-only one is kept and written to once it can be.
TEST(ArchiveWriterTest, AFailedWriteIsMetByItsKind) {
    const struct {
        ArchiveFailureKind kind;
        bool opensAgain;
    } cases[] = {
        {ArchiveFailureKind::Damaged, true}, {ArchiveFailureKind::Missing, true},
        {ArchiveFailureKind::Full, false},   {ArchiveFailureKind::ReadOnly, false},
        {ArchiveFailureKind::Other, false},
    };
    for (const auto& scripted : cases) {
        SCOPED_TRACE(static_cast<int>(scripted.kind));
        std::vector<std::unique_ptr<ScriptedStore>> stores;
        std::mutex openings;
        const RunArchiveOpener opener = [&](const QString&, RunArchive::Access) {
            const std::lock_guard<std::mutex> lock(openings);
            stores.push_back(std::make_unique<ScriptedStore>());
            OpenedRunArchive opened;
            opened.archive = std::make_unique<ScriptedArchive>(*stores.back());
            opened.begunAnew = stores.size() > 1;
            return opened;
        };
        ArchiveWriter writer(QStringLiteral("memory"), opener);
        const std::uint64_t run = writer.beginRun(programmeRun().start);
        writer.addReading(run, readingsOf(1).readings()[0]);
        ASSERT_TRUE(writer.flush(5s));
        {
            const std::lock_guard<std::mutex> lock(stores.front()->mutex);
            stores.front()->failNext = ArchiveFailure{scripted.kind, QStringLiteral("no")};
        }
        writer.addReading(run, readingsOf(2).readings()[1]);
        ASSERT_TRUE(writer.flush(5s)) << "written after the failure, at the next commit";

        const std::lock_guard<std::mutex> lock(openings);
        ASSERT_EQ(stores.size(), scripted.opensAgain ? 2u : 1u);
        const ScriptedStore& last = *stores.back();
        const auto& written = last.written;
        const auto begunAgain =
            std::count_if(written.begin(), written.end(), [](const ArchiveBatch::Operation& op) {
                const auto* events = std::get_if<ArchiveBatch::Events>(&op);
                return events != nullptr &&
                       events->events.front().kind == QLatin1String("archive begun again");
            });
        EXPECT_EQ(begunAgain, scripted.opensAgain ? 1 : 0);
        EXPECT_EQ(writer.lost(), scripted.opensAgain);
        const auto* readings = std::get_if<ArchiveBatch::Readings>(&written.back());
        ASSERT_NE(readings, nullptr);
        EXPECT_EQ(readings->readings.back(), readingsOf(2).readings()[1])
            << "what waited is written";
        const std::vector<QString> told = writer.takeProblems();
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told[0],
                  QStringLiteral("The run archive memory cannot be written (no). The run goes on; "
                                 "its record is kept and written when it can be."));
    }
}

}  // namespace
}  // namespace lumas
