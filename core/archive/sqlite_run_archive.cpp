// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#include "core/archive/sqlite_run_archive.h"

#include "core/archive/run_seal.h"
#include "core/programme/programme_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <span>
#include <string_view>
#include <utility>

namespace lumas {

namespace {

std::atomic<int> connectionSerial{0};

QString utcText(const QDateTime& at) {
    return at.toUTC().toString(Qt::ISODateWithMs);
}

// The two digits of `text` at `at`, or -1.
int twoDigits(std::string_view text, std::size_t at) {
    const auto digit = [&](std::size_t k) {
        const char c = text[at + k];
        return c >= '0' && c <= '9' ? c - '0' : -100;
    };
    const int value = digit(0) * 10 + digit(1);
    return value < 0 ? -1 : value;
}

// A UTC time as the archive writes it (2026-12-10T07:00:01.500Z), read without the general ISO
// parser (the list reads three for every run); any other form through that parser.
QDateTime fromUtcText(const QVariant& value) {
    const QByteArray bytes = value.toByteArray();
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (text.size() == 24 && text[4] == '-' && text[7] == '-' && text[10] == 'T' &&
        text[13] == ':' && text[16] == ':' && text[19] == '.' && text[23] == 'Z') {
        const int century = twoDigits(text, 0);
        const int year = twoDigits(text, 2);
        const int msHigh = twoDigits(text, 20);
        const int msLow = text[22] >= '0' && text[22] <= '9' ? text[22] - '0' : -1;
        const QDate date(century * 100 + year, twoDigits(text, 5), twoDigits(text, 8));
        const QTime time(twoDigits(text, 11), twoDigits(text, 14), twoDigits(text, 17),
                         msHigh * 10 + msLow);
        if (century >= 0 && year >= 0 && msHigh >= 0 && msLow >= 0 && date.isValid() &&
            time.isValid()) {
            return QDateTime(date, time, Qt::UTC);
        }
    }
    QDateTime at = QDateTime::fromString(QString::fromUtf8(bytes), Qt::ISODateWithMs);
    at.setTimeSpec(Qt::UTC);
    return at;
}

QVariant tenthsOf(const std::optional<double>& celsius) {
    if (!celsius) {
        return QVariant(QMetaType(QMetaType::LongLong));  // NULL
    }
    return QVariant(static_cast<qlonglong>(std::llround(*celsius * 10.0)));
}

QVariant optionalReal(const std::optional<double>& value) {
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::Double));
}

// Text as the archive keeps it: never NULL (an empty text stays empty).
QVariant textOf(const QString& text) {
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

QString kindText(RunKind kind) {
    return kind == RunKind::Programme ? QStringLiteral("programme") : QStringLiteral("single");
}

// A programme as the archive keeps it: the programme file's compact form, as written (name, rows
// with their ramps, bands and repeats, end).
QString programmeJson(const Programme& programme) {
    return QString::fromUtf8(programmeCompactJson(programme.document()));
}

// Reads the number at `at` in `text` and moves past it.
std::optional<double> numberAt(std::string_view text, std::size_t& at) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    if (error != std::errc()) {
        return std::nullopt;
    }
    at = static_cast<std::size_t>(end - text.data());
    return value;
}

bool skip(std::string_view text, std::size_t& at, std::string_view expected) {
    if (text.substr(at, expected.size()) != expected) {
        return false;
    }
    at += expected.size();
    return true;
}

// The compact text of a plain programme (unnamed, steps of a temperature and a hold, ending with a
// Stop) in one exact layout: what comes before the steps, the fields of a step in their order, and
// what comes after the steps.
struct PlainForm {
    std::string_view head;
    std::string_view firstField;   // "{\"hold\":"
    std::string_view secondField;  // ",\"temperature\":"
    bool holdFirst = true;
    std::string_view tail;
};

// The form the archive wrote before programmes had names, ramps and repeats (QJsonDocument's
// compact form, keys sorted); runs recorded then are kept in it.
constexpr PlainForm kEarlierForm{R"({"end":"stop","format":"lumas-programme","steps":[)",
                                 R"({"hold":)", R"(,"temperature":)", true, R"(],"version":1})"};
// programmeCompactJson() of a plain programme.
constexpr PlainForm kFileForm{R"({"format":"lumas-programme","version":1,"name":"","steps":[)",
                              R"({"temperature":)", R"(,"hold":)", false, R"(],"end":"stop"})"};

// The steps of a plain programme written in `form`, read without building a JSON document: the
// list of runs reads every run's programme, and a document costs several microseconds each.
// Nothing when the text has another form (the caller reads it as a programme file then).
std::optional<std::vector<ProgrammeStep>> stepsInOwnForm(std::string_view json,
                                                         const PlainForm& form) {
    std::size_t at = 0;
    if (!skip(json, at, form.head)) {
        return std::nullopt;
    }
    std::vector<ProgrammeStep> steps;
    const auto ends = [&] { return skip(json, at, form.tail) && at == json.size(); };
    if (ends()) {
        return steps;
    }
    for (;;) {
        if (!skip(json, at, form.firstField)) {
            return std::nullopt;
        }
        const std::optional<double> first = numberAt(json, at);
        if (!first || !skip(json, at, form.secondField)) {
            return std::nullopt;
        }
        const std::optional<double> second = numberAt(json, at);
        if (!second || !skip(json, at, "}")) {
            return std::nullopt;
        }
        steps.push_back(form.holdFirst ? ProgrammeStep{*second, *first}
                                       : ProgrammeStep{*first, *second});
        if (ends()) {
            return steps;
        }
        if (!skip(json, at, ",")) {
            return std::nullopt;
        }
    }
}

std::optional<Programme> programmeFrom(const QByteArray& json) {
    if (json.isEmpty()) {
        return std::nullopt;
    }
    ProgrammeLimits any;
    any.minTemperature = -1e9;
    any.maxTemperature = 1e9;
    any.tenthsOnly = false;
    const std::string_view text(json.constData(), static_cast<std::size_t>(json.size()));
    for (const PlainForm* form : {&kEarlierForm, &kFileForm}) {
        if (auto own = stepsInOwnForm(text, *form)) {
            // A step of a fraction of a minute or a hold of 0 is no step make() takes: the
            // programme file's reader below takes it.
            auto made = Programme::make(std::move(*own), any);
            if (auto* programme = std::get_if<Programme>(&made)) {
                return std::move(*programme);
            }
            break;
        }
    }
    const ProgrammeRead read = parseProgrammeJson(json);
    const auto* document = std::get_if<ProgrammeDocument>(&read);
    if (document == nullptr) {
        return std::nullopt;
    }
    auto made = Programme::fromDocument(*document, any);
    if (auto* programme = std::get_if<Programme>(&made)) {
        return std::move(*programme);
    }
    return std::nullopt;
}

constexpr qsizetype kSealBlockBytes = qsizetype{64} * 1024;

void appendNumber(QByteArray& to, qlonglong value) {
    char digits[24];
    const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), value);
    to.append(digits, end - digits);
}

// A value of a reading as the seal takes it: "-" for none, an integer in decimal digits, anything
// else (a value that is no integer) as its text.
void appendValue(QByteArray& to, const QVariant& value) {
    if (value.isNull()) {
        to += '-';
    } else if (value.typeId() == QMetaType::LongLong) {
        appendNumber(to, value.toLongLong());
    } else {
        to += value.toString().toUtf8();
    }
}

// A reading's temperature, set point, step and link state packed into one integer by the query
// of readings(): the query's columns cost about as much as its rows, and a week's run has 403,200
// rows. Temperatures in tenths offset by kTenthsOffset (so 0 is none, and 0 °C is not), 24 bits
// each, then 8 bits of step and 4 of link state. A value beyond ±838,860.7 °C reads as none.
constexpr qint64 kTenthsOffset = 1 << 23;
const QString kPackedReadings = QStringLiteral(
    "SELECT t_ms,"
    " (CASE WHEN temp BETWEEN -8388607 AND 8388607 THEN temp + 8388608 ELSE 0 END << 36)"
    " | (CASE WHEN sp BETWEEN -8388607 AND 8388607 THEN sp + 8388608 ELSE 0 END << 12)"
    " | ((step & 255) << 4) | (link & 15)"
    " FROM readings WHERE run = ? ORDER BY t_ms");

std::optional<double> unpackedCelsius(qint64 field) {
    if (field == 0) {
        return std::nullopt;
    }
    return static_cast<double>(field - kTenthsOffset) / 10.0;
}

ArchivedReading unpackedReading(qint64 atMs, qint64 packed) {
    return {atMs, unpackedCelsius((packed >> 36) & 0xFFFFFF),
            unpackedCelsius((packed >> 12) & 0xFFFFFF), static_cast<int>((packed >> 4) & 0xFF),
            static_cast<LinkHealth::State>(packed & 0xF)};
}

// After the last row of a read: the error that ended it early, or nothing when all rows came.
std::optional<QString> readEnd(const QSqlQuery& query) {
    if (query.lastError().isValid()) {
        return query.lastError().text();
    }
    return std::nullopt;
}

// SQLite's result codes (sqlite3.h) that say what kind of failure it met. The driver gives the
// primary code, or an extended one whose low byte is the primary.
constexpr int kSqlitePerm = 3;
constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteFull = 13;
constexpr int kSqliteNotADatabase = 26;
constexpr int kSqliteReadOnlyDbMoved = kSqliteReadOnly | (4 << 8);

ArchiveFailureKind failureKindOf(const QSqlError& error) {
    bool known = false;
    const int code = error.nativeErrorCode().toInt(&known);
    if (!known) {
        return ArchiveFailureKind::Other;
    }
    if (code == kSqliteReadOnlyDbMoved) {
        return ArchiveFailureKind::Missing;
    }
    switch (code & 0xFF) {
        case kSqliteCorrupt:
        case kSqliteNotADatabase:
            return ArchiveFailureKind::Damaged;
        case kSqliteReadOnly:
        case kSqlitePerm:
            return ArchiveFailureKind::ReadOnly;
        case kSqliteFull:
            return ArchiveFailureKind::Full;
        default:
            return ArchiveFailureKind::Other;
    }
}

ArchiveFailure failureOf(const QSqlError& error) {
    return {failureKindOf(error), error.text()};
}

std::optional<ArchiveFailure> failed(const QSqlQuery& query) {
    return failureOf(query.lastError());
}

// BEGIN or COMMIT of a write, as the driver's transaction() and commit() run them and in their
// words, but keeping SQLite's result code, which those drop.
std::optional<ArchiveFailure> transactionStep(const QSqlDatabase& db, const QString& statement,
                                              const QString& driverText) {
    QSqlQuery step(db);
    if (step.exec(statement)) {
        return std::nullopt;
    }
    return failureOf(QSqlError(driverText, step.lastError().databaseText(),
                               QSqlError::TransactionError, step.lastError().nativeErrorCode()));
}

std::optional<ArchiveFailure> begin(const QSqlDatabase& db) {
    return transactionStep(db, QStringLiteral("BEGIN"),
                           QStringLiteral("Unable to begin transaction"));
}

std::optional<ArchiveFailure> commit(const QSqlDatabase& db) {
    return transactionStep(db, QStringLiteral("COMMIT"),
                           QStringLiteral("Unable to commit transaction"));
}

}  // namespace

bool SqliteRunArchive::removed() const {
    return !QFileInfo::exists(path_);
}

SqliteRunArchive::SqliteRunArchive(QString path, QString connection, bool readOnly)
    : path_(std::move(path)), connection_(std::move(connection)), readOnly_(readOnly) {}

SqliteRunArchive::~SqliteRunArchive() {
    {
        QSqlDatabase db = database();
        if (db.isOpen()) {
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection_);
}

QSqlDatabase SqliteRunArchive::database() const {
    return QSqlDatabase::database(connection_, false);
}

SqliteRunArchive::Opened SqliteRunArchive::open(const QString& path, Access access) {
    Opened result;
    const bool writing = access == Access::ReadWrite;
    const auto fail = [&](ArchiveFailureKind kind, QString problem) {
        result.archive.reset();
        result.problem = std::move(problem);
        result.problemKind = kind;
        return std::move(result);
    };
    if (writing && !QDir().mkpath(QFileInfo(path).absolutePath())) {
        return fail(ArchiveFailureKind::Other,
                    QStringLiteral("The folder of the run archive %1 cannot be made.").arg(path));
    }
    if (!writing && !QFileInfo::exists(path)) {
        return fail(ArchiveFailureKind::Missing,
                    QStringLiteral("There is no run archive at %1.").arg(path));
    }
    const auto cannotOpen = [&](const ArchiveFailure& failure) {
        return fail(
            failure.kind,
            QStringLiteral("The run archive %1 cannot be opened: %2.").arg(path, failure.text));
    };
    const auto connect = [&](bool readOnly) {
        const QString name = QStringLiteral("lumas-archive-%1").arg(++connectionSerial);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(readOnly
                                 ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000")
                                 : QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
        std::unique_ptr<SqliteRunArchive> archive(new SqliteRunArchive(path, name, readOnly));
        if (!db.open()) {
            return std::pair{std::unique_ptr<SqliteRunArchive>(), failureOf(db.lastError())};
        }
        return std::pair{std::move(archive), ArchiveFailure{}};
    };

    auto [archive, error] = connect(!writing);
    if (!archive) {
        return cannotOpen(error);
    }
    bool healthy = false;
    // The check could not run at all (a full disk, a lock), not for damage.
    std::optional<ArchiveFailure> checkFailure;
    {
        // The writer checks every page (its cost grows with the archive), so that a damaged file
        // is set aside before it is written to. A reader reads the schema only, so that the list
        // of a large archive comes at once: a file that is no database at all is refused here,
        // damage further in is found by the read that meets it.
        QSqlQuery check(archive->database());
        const bool ran = check.exec(writing ? QStringLiteral("PRAGMA quick_check")
                                            : QStringLiteral("SELECT count(*) FROM sqlite_master"));
        if (ran) {
            healthy =
                check.next() && (!writing || check.value(0).toString() == QLatin1String("ok"));
        } else if (failureKindOf(check.lastError()) != ArchiveFailureKind::Damaged) {
            checkFailure = failureOf(check.lastError());
        }
    }
    if (checkFailure) {
        archive.reset();
        return cannotOpen(*checkFailure);
    }
    if (!healthy) {
        archive.reset();
        if (!writing) {
            return fail(
                ArchiveFailureKind::Damaged,
                QStringLiteral("The run archive %1 is damaged and cannot be read.").arg(path));
        }
        const QString aside =
            path + QStringLiteral(".damaged-") +
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        if (!QFile::rename(path, aside)) {
            return fail(ArchiveFailureKind::Damaged, QStringLiteral("The run archive %1 is damaged "
                                                                    "and could not be set "
                                                                    "aside; runs are not recorded.")
                                                         .arg(path));
        }
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        result.problem = QStringLiteral(
                             "The run archive %1 was damaged; it is kept as %2 and a new "
                             "one was begun.")
                             .arg(path, aside);
        result.problemKind = ArchiveFailureKind::Damaged;
        result.begunAnew = true;
        auto [fresh, freshError] = connect(false);
        if (!fresh) {
            return cannotOpen(freshError);
        }
        archive = std::move(fresh);
    }

    QSqlQuery version(archive->database());
    int found = 0;
    if (version.exec(QStringLiteral("PRAGMA user_version")) && version.next()) {
        found = version.value(0).toInt();
    }
    version = QSqlQuery();
    if (found > kSchemaVersion) {
        if (writing) {
            archive.reset();
            auto [readOnly, readError] = connect(true);
            if (!readOnly) {
                return cannotOpen(readError);
            }
            archive = std::move(readOnly);
        }
        result.problem = QStringLiteral(
                             "The run archive %1 was written by a newer Lumas (schema %2; "
                             "this one knows %3): it is opened read-only and runs are "
                             "not recorded in it.")
                             .arg(path)
                             .arg(found)
                             .arg(kSchemaVersion);
        result.problemKind = ArchiveFailureKind::ReadOnly;
        result.archive = std::move(archive);
        return result;
    }
    if (writing) {
        if (const auto failure = archive->migrate()) {
            return fail(failure->kind, QStringLiteral("The run archive %1 cannot be set up: %2.")
                                           .arg(path, failure->text));
        }
        archive->schema_ = kSchemaVersion;
        // A file without the tables holds no runs: it was made now, or left empty.
        result.begunAnew = result.begunAnew || found == 0;
    } else if (found == 0) {
        return fail(ArchiveFailureKind::Other,
                    QStringLiteral("The run archive %1 has not been set up yet.").arg(path));
    } else {
        archive->schema_ = found;  // an older schema is read as it is
    }
    result.archive = std::move(archive);
    return result;
}

std::optional<ArchiveFailure> SqliteRunArchive::migrate() {
    QSqlDatabase db = database();
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA journal_mode=WAL"))) {
        return failed(query);
    }
    query.finish();
    // Each commit reaches the disk before it counts as written: under NORMAL, WAL mode syncs only
    // at a checkpoint, and a power cut could take every commit since the last one (minutes of a
    // run), where the recording promises at most the last commit's interval.
    query.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    query.finish();
    int found = 0;
    if (query.exec(QStringLiteral("PRAGMA user_version")) && query.next()) {
        found = query.value(0).toInt();
    }
    query.finish();
    if (found >= kSchemaVersion) {
        return std::nullopt;
    }
    if (auto failure = begin(db)) {
        return failure;
    }
    // Schema 0 → 1: the tables.
    const char* const kSchema1[] = {
        "CREATE TABLE runs ("
        " id INTEGER PRIMARY KEY,"
        " started_utc TEXT NOT NULL,"
        " utc_offset_s INTEGER NOT NULL,"
        " ended_utc TEXT,"
        " end_reason TEXT,"
        " last_reading_utc TEXT,"
        " kind TEXT NOT NULL,"
        " single_set_point REAL,"
        " programme TEXT,"
        " threshold REAL NOT NULL,"
        " blind_stop_s INTEGER NOT NULL,"
        " port TEXT NOT NULL,"
        " user_name TEXT NOT NULL,"
        " host TEXT NOT NULL,"
        " version TEXT NOT NULL,"
        " continues INTEGER REFERENCES runs(id),"
        " min_temp REAL,"
        " max_temp REAL,"
        " alarms INTEGER NOT NULL DEFAULT 0,"
        " readings INTEGER NOT NULL DEFAULT 0,"
        " seal TEXT)",
        "CREATE TABLE readings ("
        " run INTEGER NOT NULL,"
        " t_ms INTEGER NOT NULL,"
        " temp INTEGER,"
        " sp INTEGER,"
        " step INTEGER NOT NULL,"
        " link INTEGER NOT NULL,"
        " PRIMARY KEY (run, t_ms)) WITHOUT ROWID",
        "CREATE TABLE events ("
        " run INTEGER NOT NULL,"
        " t_ms INTEGER NOT NULL,"
        " kind TEXT NOT NULL,"
        " text TEXT NOT NULL)",
        "CREATE INDEX events_of_run ON events(run, t_ms)",
        "PRAGMA user_version = 1",
    };
    // Schema 1 → 2: a run's alarm limits, and where its programme stood at each reading (the
    // minutes of its step done, in milliseconds), from which a run that ended unexpectedly is
    // resumed. Both are NULL for the runs recorded before.
    const char* const kSchema2[] = {
        "ALTER TABLE runs ADD COLUMN alarm_low REAL",
        "ALTER TABLE runs ADD COLUMN alarm_high REAL",
        "ALTER TABLE readings ADD COLUMN step_ms INTEGER",
        "PRAGMA user_version = 2",
    };
    // Schema 2 → 3: each event's place among its run's events as they were recorded (the events
    // recorded before numbered in the order they were written), so that the events of one
    // millisecond have an order of their own; and the form of each run's seal (NULL, form 1, for
    // the runs sealed before).
    const char* const kSchema3[] = {
        "ALTER TABLE events ADD COLUMN seq INTEGER",
        "UPDATE events SET seq = numbered.n FROM (SELECT rowid AS r, row_number() OVER "
        "(PARTITION BY run ORDER BY rowid) AS n FROM events) AS numbered "
        "WHERE events.rowid = numbered.r",
        "ALTER TABLE runs ADD COLUMN seal_form INTEGER",
        "PRAGMA user_version = 3",
    };
    const auto run = [&](const auto& statements) -> std::optional<ArchiveFailure> {
        for (const char* statement : statements) {
            if (!query.exec(QLatin1String(statement))) {
                const ArchiveFailure failure = *failed(query);
                db.rollback();
                return failure;
            }
        }
        return std::nullopt;
    };
    const std::pair<int, std::span<const char* const>> steps[] = {
        {1, kSchema1}, {2, kSchema2}, {3, kSchema3}};
    for (const auto& [schema, statements] : steps) {
        if (found < schema) {
            if (auto failure = run(statements)) {
                return failure;
            }
        }
    }
    if (auto failure = commit(db)) {
        db.rollback();
        return failure;
    }
    return std::nullopt;
}

std::optional<std::int64_t> SqliteRunArchive::idOf(std::uint64_t key) const {
    const auto found = ids_.find(key);
    if (found == ids_.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<ArchiveFailure> SqliteRunArchive::write(const ArchiveBatch& batch) {
    if (readOnly_) {
        return ArchiveFailure{ArchiveFailureKind::ReadOnly,
                              QStringLiteral("the archive is read-only")};
    }
    if (batch.empty()) {
        return std::nullopt;
    }
    QSqlDatabase db = database();
    if (auto failure = begin(db)) {
        return failure;
    }
    std::map<std::uint64_t, std::int64_t> ids = ids_;
    for (const ArchiveBatch::Operation& operation : batch.operations) {
        if (auto failure = apply(operation, ids)) {
            db.rollback();
            return failure;
        }
    }
    if (auto failure = commit(db)) {
        db.rollback();
        return failure;
    }
    ids_ = std::move(ids);
    return std::nullopt;
}

std::optional<ArchiveFailure> SqliteRunArchive::apply(const ArchiveBatch::Operation& operation,
                                                      std::map<std::uint64_t, std::int64_t>& ids) {
    QSqlDatabase db = database();
    if (const auto* begin = std::get_if<ArchiveBatch::Begin>(&operation)) {
        const RunStart& start = begin->start.start;
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral(
            "INSERT INTO runs (started_utc, utc_offset_s, kind, single_set_point, programme, "
            "threshold, blind_stop_s, port, user_name, host, version, continues, alarm_low, "
            "alarm_high) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        insert.addBindValue(utcText(start.startedAt));
        insert.addBindValue(start.startedAt.offsetFromUtc());
        insert.addBindValue(kindText(start.kind));
        insert.addBindValue(optionalReal(start.singleSetPoint));
        insert.addBindValue(start.programme ? programmeJson(*start.programme) : QString());
        insert.addBindValue(start.emergencyThreshold);
        insert.addBindValue(static_cast<qlonglong>(start.blindStopLimit.count()));
        insert.addBindValue(textOf(start.devicePath));
        insert.addBindValue(textOf(begin->start.user));
        insert.addBindValue(textOf(begin->start.host));
        insert.addBindValue(textOf(begin->start.version));
        insert.addBindValue(begin->start.continues
                                ? QVariant(static_cast<qlonglong>(*begin->start.continues))
                                : QVariant(QMetaType(QMetaType::LongLong)));
        insert.addBindValue(optionalReal(start.alarmLimits.low));
        insert.addBindValue(optionalReal(start.alarmLimits.high));
        if (!insert.exec()) {
            return failed(insert);
        }
        ids[begin->key] = insert.lastInsertId().toLongLong();
        return std::nullopt;
    }
    const auto keyOf = [](const ArchiveBatch::Operation& op) {
        return std::visit([](const auto& o) { return o.key; }, op);
    };
    if (const auto* late = std::get_if<ArchiveBatch::LateEvent>(&operation)) {
        return insertEvents(late->run, {late->event});
    }
    const auto found = ids.find(keyOf(operation));
    if (found == ids.end()) {
        return ArchiveFailure{ArchiveFailureKind::Other,
                              QStringLiteral("a run that was never begun")};
    }
    const std::int64_t run = found->second;
    if (const auto* readings = std::get_if<ArchiveBatch::Readings>(&operation)) {
        if (readings->readings.empty()) {
            return std::nullopt;
        }
        QSqlQuery started(db);
        started.prepare(QStringLiteral("SELECT started_utc FROM runs WHERE id = ?"));
        started.addBindValue(static_cast<qlonglong>(run));
        if (!started.exec() || !started.next()) {
            return failed(started);
        }
        const QDateTime startedAt = fromUtcText(started.value(0));
        QVariantList runs, times, temps, sps, steps, links, done;
        std::optional<double> lowest, highest;
        std::optional<std::int64_t> lastLive;
        for (const ArchivedReading& reading : readings->readings) {
            runs << static_cast<qlonglong>(run);
            times << static_cast<qlonglong>(reading.atMs);
            temps << tenthsOf(reading.temperature);
            sps << tenthsOf(reading.setPoint);
            steps << reading.step;
            links << static_cast<int>(reading.link);
            done << (reading.stepMs ? QVariant(static_cast<qlonglong>(*reading.stepMs))
                                    : QVariant(QMetaType(QMetaType::LongLong)));
            if (reading.temperature) {
                const double t = std::llround(*reading.temperature * 10.0) / 10.0;
                lowest = lowest ? std::min(*lowest, t) : t;
                highest = highest ? std::max(*highest, t) : t;
                lastLive = reading.atMs;
            }
        }
        QSqlQuery insert(db);
        insert.prepare(
            QStringLiteral("INSERT OR REPLACE INTO readings (run, t_ms, temp, sp, step, link, "
                           "step_ms) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        insert.addBindValue(runs);
        insert.addBindValue(times);
        insert.addBindValue(temps);
        insert.addBindValue(sps);
        insert.addBindValue(steps);
        insert.addBindValue(links);
        insert.addBindValue(done);
        if (!insert.execBatch()) {
            return failed(insert);
        }
        QSqlQuery update(db);
        update.prepare(
            QStringLiteral("UPDATE runs SET readings = readings + ?, "
                           "min_temp = CASE WHEN ? IS NULL THEN min_temp WHEN min_temp IS NULL OR "
                           "? < min_temp THEN ? ELSE min_temp END, "
                           "max_temp = CASE WHEN ? IS NULL THEN max_temp WHEN max_temp IS NULL OR "
                           "? > max_temp THEN ? ELSE max_temp END, "
                           "last_reading_utc = COALESCE(?, last_reading_utc) WHERE id = ?"));
        update.addBindValue(static_cast<qlonglong>(readings->readings.size()));
        for (int k = 0; k < 3; ++k) {
            update.addBindValue(optionalReal(lowest));
        }
        for (int k = 0; k < 3; ++k) {
            update.addBindValue(optionalReal(highest));
        }
        update.addBindValue(lastLive ? QVariant(utcText(startedAt.addMSecs(*lastLive)))
                                     : QVariant(QMetaType(QMetaType::QString)));
        update.addBindValue(static_cast<qlonglong>(run));
        if (!update.exec()) {
            return failed(update);
        }
        return std::nullopt;
    }
    if (const auto* events = std::get_if<ArchiveBatch::Events>(&operation)) {
        return insertEvents(run, events->events);
    }
    const auto& end = std::get<ArchiveBatch::End>(operation);
    QSqlQuery update(db);
    update.prepare(QStringLiteral(
        "UPDATE runs SET ended_utc = ?, end_reason = ? WHERE id = ? AND ended_utc IS NULL"));
    update.addBindValue(utcText(end.at));
    update.addBindValue(textOf(end.reason));
    update.addBindValue(static_cast<qlonglong>(run));
    if (!update.exec()) {
        return failed(update);
    }
    return seal(run);
}

std::optional<ArchiveFailure> SqliteRunArchive::insertEvents(
    std::int64_t run, const std::vector<ArchivedEvent>& events) {
    QSqlDatabase db = database();
    QSqlQuery last(db);
    last.prepare(QStringLiteral("SELECT COALESCE(MAX(seq), 0) FROM events WHERE run = ?"));
    last.addBindValue(static_cast<qlonglong>(run));
    if (!last.exec() || !last.next()) {
        return failed(last);
    }
    qlonglong sequence = last.value(0).toLongLong();
    last = QSqlQuery();
    int alarms = 0;
    QSqlQuery insert(db);
    insert.prepare(
        QStringLiteral("INSERT INTO events (run, t_ms, kind, text, seq) VALUES (?, ?, ?, ?, ?)"));
    for (const ArchivedEvent& event : events) {
        insert.addBindValue(static_cast<qlonglong>(run));
        insert.addBindValue(static_cast<qlonglong>(event.atMs));
        insert.addBindValue(textOf(event.kind));
        insert.addBindValue(textOf(event.text));
        insert.addBindValue(++sequence);
        if (!insert.exec()) {
            return failed(insert);
        }
        alarms += isAlarmEvent(event.kind) ? 1 : 0;
    }
    if (alarms > 0) {
        QSqlQuery update(db);
        update.prepare(QStringLiteral("UPDATE runs SET alarms = alarms + ? WHERE id = ?"));
        update.addBindValue(alarms);
        update.addBindValue(static_cast<qlonglong>(run));
        if (!update.exec()) {
            return failed(update);
        }
    }
    // An event after the run's end (an alarm acknowledged): sealed again with it.
    QSqlQuery ended(db);
    ended.prepare(QStringLiteral("SELECT seal IS NOT NULL FROM runs WHERE id = ?"));
    ended.addBindValue(static_cast<qlonglong>(run));
    if (ended.exec() && ended.next() && ended.value(0).toBool()) {
        return seal(run);
    }
    return std::nullopt;
}

QString SqliteRunArchive::laterColumns(int schema, std::initializer_list<const char*> names) const {
    QStringList columns;
    for (const char* name : names) {
        columns << (schema_ >= schema ? QLatin1String(name) : QLatin1String("NULL"));
    }
    return columns.join(QStringLiteral(", "));
}

std::variant<QByteArray, ArchiveFailure> SqliteRunArchive::canonicalSealOf(std::int64_t id) {
    QSqlDatabase db = database();
    QSqlQuery run(db);
    run.prepare(QStringLiteral(
        "SELECT id, started_utc, utc_offset_s, ended_utc, end_reason, last_reading_utc, kind, "
        "single_set_point, programme, threshold, blind_stop_s, port, user_name, host, version, "
        "continues, min_temp, max_temp, alarms, readings, alarm_low, alarm_high "
        "FROM runs WHERE id = ?"));
    run.addBindValue(static_cast<qlonglong>(id));
    if (!run.exec() || !run.next()) {
        return *failed(run);
    }
    const auto integer = [&](int k) { return std::int64_t{run.value(k).toLongLong()}; };
    const auto optionalInteger = [&](int k) {
        return run.value(k).isNull() ? std::nullopt : std::optional(integer(k));
    };
    const auto optionalDouble = [&](int k) {
        return run.value(k).isNull() ? std::nullopt : std::optional(run.value(k).toDouble());
    };
    const auto optionalText = [&](int k) {
        return run.value(k).isNull() ? std::nullopt : std::optional(run.value(k).toString());
    };
    const auto optionalTime = [&](int k) {
        return run.value(k).isNull()
                   ? std::nullopt
                   : std::optional(std::int64_t{fromUtcText(run.value(k)).toMSecsSinceEpoch()});
    };
    SealedRun sealed;
    sealed.id = integer(0);
    sealed.startedMs = fromUtcText(run.value(1)).toMSecsSinceEpoch();
    sealed.utcOffsetSeconds = integer(2);
    sealed.endedMs = optionalTime(3);
    sealed.endReason = optionalText(4);
    sealed.lastReadingMs = optionalTime(5);
    sealed.kind = run.value(6).toString();
    sealed.singleSetPoint = optionalDouble(7);
    sealed.programme = optionalText(8);
    sealed.threshold = run.value(9).toDouble();
    sealed.blindStopSeconds = integer(10);
    sealed.port = run.value(11).toString();
    sealed.user = run.value(12).toString();
    sealed.host = run.value(13).toString();
    sealed.version = run.value(14).toString();
    sealed.continues = optionalInteger(15);
    sealed.minimum = optionalDouble(16);
    sealed.maximum = optionalDouble(17);
    sealed.alarms = integer(18);
    sealed.readings = integer(19);
    sealed.alarmLow = optionalDouble(20);
    sealed.alarmHigh = optionalDouble(21);
    run = QSqlQuery();
    RunSeal seal(sealed);

    QSqlQuery readings(db);
    readings.setForwardOnly(true);
    readings.prepare(
        QStringLiteral("SELECT t_ms, temp, sp, step, link, step_ms FROM readings WHERE run = ? "
                       "ORDER BY t_ms"));
    readings.addBindValue(static_cast<qlonglong>(id));
    if (!readings.exec()) {
        return *failed(readings);
    }
    const auto optionalOf = [](const QVariant& value) {
        return value.isNull() ? std::nullopt : std::optional(std::int64_t{value.toLongLong()});
    };
    while (readings.next()) {
        seal.add(SealedReading{readings.value(0).toLongLong(), optionalOf(readings.value(1)),
                               optionalOf(readings.value(2)), readings.value(3).toLongLong(),
                               readings.value(4).toLongLong(), optionalOf(readings.value(5))});
    }
    if (const auto failure = readEnd(readings)) {
        return ArchiveFailure{failureKindOf(readings.lastError()), *failure};
    }
    readings = QSqlQuery();

    QSqlQuery events(db);
    events.setForwardOnly(true);
    events.prepare(QStringLiteral(
        "SELECT t_ms, seq, kind, text FROM events WHERE run = ? ORDER BY t_ms, seq"));
    events.addBindValue(static_cast<qlonglong>(id));
    if (!events.exec()) {
        return *failed(events);
    }
    while (events.next()) {
        seal.add(SealedEvent{events.value(0).toLongLong(), events.value(1).toLongLong(),
                             events.value(2).toString(), events.value(3).toString()});
    }
    if (const auto failure = readEnd(events)) {
        return ArchiveFailure{failureKindOf(events.lastError()), *failure};
    }
    return seal.hex();
}

std::variant<QByteArray, ArchiveFailure> SqliteRunArchive::firstFormSealOf(std::int64_t id) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QSqlDatabase db = database();
    QSqlQuery run(db);
    run.prepare(
        QStringLiteral(
            "SELECT id, started_utc, utc_offset_s, ended_utc, end_reason, kind, single_set_point, "
            "programme, threshold, blind_stop_s, port, user_name, host, version, continues, "
            "min_temp, max_temp, alarms, readings, last_reading_utc, ") +
        laterColumns(2, {"alarm_low", "alarm_high"}) + QStringLiteral(" FROM runs WHERE id = ?"));
    run.addBindValue(static_cast<qlonglong>(id));
    if (!run.exec() || !run.next()) {
        return *failed(run);
    }
    // Every column but the seal: the summary the list shows (minimum, maximum, alarms, readings,
    // last reading) is sealed with the rows it was drawn from.
    for (int k = 0; k < 20; ++k) {
        hash.addData(run.value(k).toString().toUtf8());
        hash.addData(QByteArrayView("\x1f"));
    }
    // Columns added later count by name, and only when they hold a value, so that the runs
    // recorded before them keep their seals.
    for (int k = 20; k < 22; ++k) {
        if (!run.value(k).isNull()) {
            hash.addData(run.record().fieldName(k).toUtf8());
            hash.addData(QByteArrayView("="));
            hash.addData(run.value(k).toString().toUtf8());
            hash.addData(QByteArrayView("\x1f"));
        }
    }
    QSqlQuery readings(db);
    readings.setForwardOnly(true);
    readings.prepare(QStringLiteral("SELECT t_ms, temp, sp, step, link, ") +
                     laterColumns(2, {"step_ms"}) +
                     QStringLiteral(" FROM readings WHERE run = ? ORDER BY t_ms"));
    readings.addBindValue(static_cast<qlonglong>(id));
    if (!readings.exec()) {
        return *failed(readings);
    }
    // Each reading as the line "r<t_ms>|<temp>|<sp>|<step>|<link>\n", "-" for none, the values as
    // the database holds them; hashed a block of lines at a time.
    QByteArray block;
    block.reserve(kSealBlockBytes + 128);
    while (readings.next()) {
        block += 'r';
        appendNumber(block, readings.value(0).toLongLong());
        block += '|';
        appendValue(block, readings.value(1));
        block += '|';
        appendValue(block, readings.value(2));
        block += '|';
        appendNumber(block, readings.value(3).toInt());
        block += '|';
        appendNumber(block, readings.value(4).toInt());
        if (!readings.value(5).isNull()) {  // a programme step's time done, from schema 2
            block += '|';
            appendValue(block, readings.value(5));
        }
        block += '\n';
        if (block.size() >= kSealBlockBytes) {
            hash.addData(block);
            block.clear();
        }
    }
    hash.addData(block);
    QSqlQuery events(db);
    events.setForwardOnly(true);
    events.prepare(
        QStringLiteral("SELECT t_ms, kind, text FROM events WHERE run = ? ORDER BY t_ms, rowid"));
    events.addBindValue(static_cast<qlonglong>(id));
    if (!events.exec()) {
        return *failed(events);
    }
    while (events.next()) {
        hash.addData(QStringLiteral("e%1|%2|%3\n")
                         .arg(events.value(0).toLongLong())
                         .arg(events.value(1).toString(), events.value(2).toString())
                         .toUtf8());
    }
    return hash.result().toHex();
}

std::optional<ArchiveFailure> SqliteRunArchive::seal(std::int64_t id) {
    const std::variant<QByteArray, ArchiveFailure> sealed = canonicalSealOf(id);
    if (const auto* failure = std::get_if<ArchiveFailure>(&sealed)) {
        return ArchiveFailure{failure->kind,
                              QStringLiteral("the run's record could not be read to seal it")};
    }
    QSqlQuery update(database());
    update.prepare(QStringLiteral("UPDATE runs SET seal = ?, seal_form = ? WHERE id = ?"));
    update.addBindValue(QString::fromLatin1(std::get<QByteArray>(sealed)));
    update.addBindValue(kRunSealForm);
    update.addBindValue(static_cast<qlonglong>(id));
    if (!update.exec()) {
        return failed(update);
    }
    return std::nullopt;
}

std::vector<ArchivedRun> SqliteRunArchive::closeUnfinished() {
    std::vector<ArchivedRun> closed;
    if (readOnly_) {
        return closed;
    }
    QSqlDatabase db = database();
    QSqlQuery open(db);
    std::vector<std::int64_t> ids;
    if (open.exec(QStringLiteral("SELECT id FROM runs WHERE ended_utc IS NULL ORDER BY id"))) {
        while (open.next()) {
            ids.push_back(open.value(0).toLongLong());
        }
    }
    open = QSqlQuery();
    for (const std::int64_t id : ids) {
        if (!db.transaction()) {
            break;
        }
        QSqlQuery update(db);
        update.prepare(QStringLiteral(
            "UPDATE runs SET ended_utc = COALESCE(last_reading_utc, started_utc), end_reason = ? "
            "WHERE id = ?"));
        update.addBindValue(kEndedUnexpectedly);
        update.addBindValue(static_cast<qlonglong>(id));
        if (!update.exec() || seal(id)) {
            db.rollback();
            continue;
        }
        if (!db.commit()) {
            db.rollback();
            continue;
        }
        if (auto found = run(id)) {
            closed.push_back(std::move(*found));
        }
    }
    return closed;
}

namespace {

// The times and the programme come as bytes (the database's own UTF-8), not as text: the list of
// 10,000 runs would otherwise spend much of its time turning them into UTF-16 and back.
const QString kRunColumns = QStringLiteral(
    "id, CAST(started_utc AS BLOB), utc_offset_s, CAST(ended_utc AS BLOB), end_reason, "
    "CAST(last_reading_utc AS BLOB), kind, single_set_point, CAST(programme AS BLOB), threshold, "
    "blind_stop_s, port, user_name, host, version, continues, min_temp, max_temp, alarms, "
    "readings, seal, ");

ArchivedRun runFrom(const QSqlQuery& q) {
    ArchivedRun run;
    run.id = q.value(0).toLongLong();
    run.started = fromUtcText(q.value(1));
    run.utcOffsetSeconds = q.value(2).toInt();
    if (!q.value(3).isNull()) {
        run.ended = fromUtcText(q.value(3));
    }
    run.endReason = q.value(4).toString();
    if (!q.value(5).isNull()) {
        run.lastReading = fromUtcText(q.value(5));
    }
    run.kind =
        q.value(6).toString() == QLatin1String("programme") ? RunKind::Programme : RunKind::Single;
    if (!q.value(7).isNull()) {
        run.singleSetPoint = q.value(7).toDouble();
    }
    run.programme = programmeFrom(q.value(8).toByteArray());
    run.threshold = q.value(9).toDouble();
    run.blindStopSeconds = q.value(10).toLongLong();
    run.port = q.value(11).toString();
    run.user = q.value(12).toString();
    run.host = q.value(13).toString();
    run.version = q.value(14).toString();
    if (!q.value(15).isNull()) {
        run.continues = q.value(15).toLongLong();
    }
    if (!q.value(16).isNull()) {
        run.minimum = q.value(16).toDouble();
    }
    if (!q.value(17).isNull()) {
        run.maximum = q.value(17).toDouble();
    }
    run.alarms = q.value(18).toInt();
    run.readings = q.value(19).toLongLong();
    run.seal = q.value(20).toString();
    if (!q.value(21).isNull()) {
        run.alarmLimits.low = q.value(21).toDouble();
    }
    if (!q.value(22).isNull()) {
        run.alarmLimits.high = q.value(22).toDouble();
    }
    return run;
}

}  // namespace

std::vector<ArchivedRun> SqliteRunArchive::runs() {
    std::vector<ArchivedRun> all;
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT ") + kRunColumns +
                    laterColumns(2, {"alarm_low", "alarm_high"}) +
                    QStringLiteral(" FROM runs ORDER BY id DESC"))) {
        readFailure_ = query.lastError().text();
        return all;
    }
    while (query.next()) {
        all.push_back(runFrom(query));
    }
    readFailure_ = readEnd(query);
    return all;
}

std::optional<ArchivedRun> SqliteRunArchive::run(std::int64_t id) {
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT ") + kRunColumns +
                  laterColumns(2, {"alarm_low", "alarm_high"}) +
                  QStringLiteral(" FROM runs WHERE id = ?"));
    query.addBindValue(static_cast<qlonglong>(id));
    if (!query.exec() || !query.next()) {
        readFailure_ = readEnd(query);
        return std::nullopt;
    }
    readFailure_.reset();
    ArchivedRun found = runFrom(query);
    QSqlQuery next(database());
    next.prepare(QStringLiteral("SELECT id FROM runs WHERE continues = ? ORDER BY id LIMIT 1"));
    next.addBindValue(static_cast<qlonglong>(id));
    if (next.exec() && next.next()) {
        found.continuedBy = next.value(0).toLongLong();
    }
    return found;
}

std::vector<ArchivedReading> SqliteRunArchive::readings(std::int64_t id) {
    std::vector<ArchivedReading> all;
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (const std::optional<ArchivedRun> found = run(id)) {
        // The count as the run keeps it, within what the longest programme can hold.
        all.reserve(
            static_cast<std::size_t>(std::clamp<std::int64_t>(found->readings, 0, 8'000'000)));
    }
    query.prepare(kPackedReadings);
    query.addBindValue(static_cast<qlonglong>(id));
    if (!query.exec()) {
        readFailure_ = query.lastError().text();
        return all;
    }
    while (query.next()) {
        all.push_back(unpackedReading(query.value(0).toLongLong(), query.value(1).toLongLong()));
    }
    readFailure_ = readEnd(query);
    return all;
}

std::vector<ArchivedEvent> SqliteRunArchive::events(std::int64_t id) {
    std::vector<ArchivedEvent> all;
    QSqlQuery query(database());
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("SELECT t_ms, kind, text FROM events WHERE run = ? ORDER BY t_ms, rowid"));
    query.addBindValue(static_cast<qlonglong>(id));
    if (!query.exec()) {
        readFailure_ = query.lastError().text();
        return all;
    }
    while (query.next()) {
        all.push_back(
            {query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString()});
    }
    readFailure_ = readEnd(query);
    return all;
}

std::optional<ProgrammePosition> SqliteRunArchive::lastProgrammePosition(std::int64_t id) {
    if (schema_ < 2) {
        readFailure_.reset();
        return std::nullopt;
    }
    QSqlQuery query(database());
    query.prepare(QStringLiteral(
        "SELECT step, step_ms, temp, t_ms FROM readings WHERE run = ? AND step_ms IS "
        "NOT NULL ORDER BY t_ms DESC LIMIT 1"));
    query.addBindValue(static_cast<qlonglong>(id));
    if (!query.exec() || !query.next()) {
        readFailure_ = readEnd(query);
        return std::nullopt;
    }
    readFailure_.reset();
    ProgrammePosition position;
    position.step = query.value(0).toInt();
    position.minutesIntoStep = static_cast<double>(query.value(1).toLongLong()) / 60000.0;
    if (!query.value(2).isNull()) {
        position.temperature = static_cast<double>(query.value(2).toLongLong()) / 10.0;
    }
    position.atMs = query.value(3).toLongLong();
    return position;
}

std::optional<bool> SqliteRunArchive::verify(std::int64_t id) {
    const std::optional<ArchivedRun> found = run(id);
    if (!found || found->seal.isEmpty()) {
        return std::nullopt;
    }
    QSqlQuery formQuery(database());
    formQuery.prepare(QStringLiteral("SELECT ") + laterColumns(3, {"seal_form"}) +
                      QStringLiteral(" FROM runs WHERE id = ?"));
    formQuery.addBindValue(static_cast<qlonglong>(id));
    if (!formQuery.exec() || !formQuery.next()) {
        readFailure_ = QStringLiteral("the run's rows could not be read");
        return std::nullopt;
    }
    const int form = formQuery.value(0).isNull() ? 1 : formQuery.value(0).toInt();
    formQuery = QSqlQuery();
    if (form != 1 && form != kRunSealForm) {
        readFailure_ =
            QStringLiteral("the seal of run %1 is of a form this Lumas does not know").arg(id);
        return std::nullopt;
    }
    const std::variant<QByteArray, ArchiveFailure> sealed =
        form == 1 ? firstFormSealOf(id) : canonicalSealOf(id);
    if (std::holds_alternative<ArchiveFailure>(sealed)) {
        readFailure_ = QStringLiteral("the run's rows could not be read");
        return std::nullopt;
    }
    return QString::fromLatin1(std::get<QByteArray>(sealed)) == found->seal;
}

}  // namespace lumas
