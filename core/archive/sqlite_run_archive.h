// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#pragma once

#include <QSqlDatabase>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "core/archive/run_archive.h"

namespace lumas {

// The run archive in one SQLite database (Qt SQL's driver), in WAL mode, so that a reader (the
// Runs window, lumasctl runs) never waits for the recording and a power cut loses at most what was
// not yet committed. The schema carries a version (PRAGMA user_version) and is migrated forward
// on open; a database of a newer version is opened read-only. A damaged database is set aside
// under a name of its own and a new one begun, never overwritten.
//
// Schema 1:
//   runs(id, started_utc, utc_offset_s, ended_utc, end_reason, last_reading_utc, kind,
//        single_set_point, programme, threshold, blind_stop_s, port, user_name, host, version,
//        continues, min_temp, max_temp, alarms, readings, seal)
//   readings(run, t_ms, temp, sp, step, link)  -- WITHOUT ROWID, key (run, t_ms); temperatures in
//                                                 tenths of a degree, NULL when there was none
//   events(run, t_ms, kind, text)
// Schema 2 adds runs.alarm_low, runs.alarm_high and readings.step_ms; schema 3 adds
// events.seq (an event's place among its run's events as they were recorded, from 1) and
// runs.seal_form (the form of the run's seal: NULL for form 1, the seal of SQLite's rendering of
// the rows; 2 for the canonical form of RunSeal).
//
// Failures carry their kind from SQLite's result codes (QSqlError::nativeErrorCode) and from the
// checks of the file it makes itself. One object is one connection, used on the thread that made
// it.
class SqliteRunArchive final : public RunArchive {
  public:
    static constexpr int kSchemaVersion = 3;

    struct Opened {
        std::unique_ptr<SqliteRunArchive> archive;  // none when it could not be opened at all
        // What the operator is to be told: why it is read-only, or that a damaged file was set
        // aside, or why it could not be opened.
        std::optional<QString> problem;
        std::optional<ArchiveFailureKind> problemKind;  // as OpenedRunArchive's
        bool begunAnew = false;                         // as OpenedRunArchive's
    };

    // Opens (and, for ReadWrite, creates with its folder) the archive at `path`.
    static Opened open(const QString& path, Access access);

    ~SqliteRunArchive() override;
    SqliteRunArchive(const SqliteRunArchive&) = delete;
    SqliteRunArchive& operator=(const SqliteRunArchive&) = delete;

    bool readOnly() const override { return readOnly_; }
    const QString& path() const override { return path_; }

    // Writes `batch` in one transaction; on failure nothing of it is kept and the reason is
    // returned (the caller keeps the batch and tries again).
    std::optional<ArchiveFailure> write(const ArchiveBatch& batch) override;
    // The database id of the run the writer named `key`, once a batch that began it was written.
    std::optional<std::int64_t> idOf(std::uint64_t key) const;
    const std::map<std::uint64_t, std::int64_t>& ids() const override { return ids_; }
    // The writer's keys of runs this file already holds, from an earlier connection to it.
    void adoptIds(std::map<std::uint64_t, std::int64_t> ids) override { ids_ = std::move(ids); }
    // Whether its file is no longer where it was opened (a connection goes on writing a removed
    // file unawares).
    bool removed() const override;

    // Runs without an end (the program ended by force while recording) end as "ended
    // unexpectedly" at their last reading, and are sealed. Returns them.
    std::vector<ArchivedRun> closeUnfinished() override;

    // Newest first.
    std::vector<ArchivedRun> runs() override;
    std::optional<ArchivedRun> run(std::int64_t id) override;
    std::vector<ArchivedReading> readings(std::int64_t id) override;
    std::vector<ArchivedEvent> events(std::int64_t id) override;
    std::optional<ProgrammePosition> lastProgrammePosition(std::int64_t id) override;
    // Whether the run's rows still give its seal: nothing for a run without a seal (or none), or
    // when its rows could not be read (readFailure() says why).
    std::optional<bool> verify(std::int64_t id) override;
    // Why the last of the reads above came back empty or short (the database's error), or nothing
    // when it was read whole: a run that is not there and a file that cannot be read look the same
    // otherwise.
    const std::optional<QString>& readFailure() const override { return readFailure_; }

  private:
    SqliteRunArchive(QString path, QString connection, bool readOnly);

    std::optional<ArchiveFailure> migrate();
    std::optional<ArchiveFailure> apply(const ArchiveBatch::Operation& operation,
                                        std::map<std::uint64_t, std::int64_t>& ids);
    // Adds `events` to run `run`; a run already sealed is sealed again with them.
    std::optional<ArchiveFailure> insertEvents(std::int64_t run,
                                               const std::vector<ArchivedEvent>& events);
    // Seals run `id` in the canonical form.
    std::optional<ArchiveFailure> seal(std::int64_t id);
    // The seal of run `id` as its rows give it now, in the canonical form (RunSeal) or in form 1
    // (SQLite's rendering of each column, hashed with separators), of the runs sealed before
    // schema 3; a failure when the rows cannot be read.
    std::variant<QByteArray, ArchiveFailure> canonicalSealOf(std::int64_t id);
    std::variant<QByteArray, ArchiveFailure> firstFormSealOf(std::int64_t id);
    QSqlDatabase database() const;
    // `names`, columns added by schema `schema`, as a query of this archive's schema selects them:
    // NULL where the schema has none.
    QString laterColumns(int schema, std::initializer_list<const char*> names) const;

    QString path_;
    QString connection_;
    bool readOnly_ = false;
    int schema_ = kSchemaVersion;                // the schema the file is read with
    std::map<std::uint64_t, std::int64_t> ids_;  // the writer's keys and the runs' ids
    std::optional<QString> readFailure_;         // of the last read
};

}  // namespace lumas
