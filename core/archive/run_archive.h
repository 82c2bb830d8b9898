// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "core/control/link_health.h"
#include "core/control/run_events.h"

namespace lumas {

// One reading of a run as the archive keeps it, `atMs` milliseconds after the run's start: the
// temperature and set point to a tenth, none while the link was down.
struct ArchivedReading {
    std::int64_t atMs = 0;
    std::optional<double> temperature;
    std::optional<double> setPoint;
    int step = 0;
    LinkHealth::State link = LinkHealth::State::Live;
    // How far a programme's step had got at the reading (its ramp and hold done, in
    // milliseconds): none for a single run, and for runs recorded before it was kept.
    std::optional<std::int64_t> stepMs = std::nullopt;

    friend bool operator==(const ArchivedReading&, const ArchivedReading&) = default;
};

// One event of a run, `atMs` milliseconds after its start: what happened (kind, such as
// "stop asked" or "notice") and what the operator was told or what it carried.
struct ArchivedEvent {
    std::int64_t atMs = 0;
    QString kind;
    QString text;

    friend bool operator==(const ArchivedEvent&, const ArchivedEvent&) = default;
};

// What the archive keeps of a run when it begins.
struct ArchivedRunStart {
    RunStart start;
    QString user;
    QString host;
    QString version;
    std::optional<std::int64_t> continues;  // the interrupted run it goes on watching
};

// A run as the archive lists and reopens it.
struct ArchivedRun {
    std::int64_t id = 0;
    QDateTime started;  // UTC
    int utcOffsetSeconds = 0;
    std::optional<QDateTime> ended;  // UTC; none while the run goes on
    QString endReason;
    std::optional<QDateTime> lastReading;  // UTC
    RunKind kind = RunKind::Single;
    std::optional<double> singleSetPoint;
    std::optional<Programme> programme;
    double threshold = 0.0;
    std::int64_t blindStopSeconds = 0;
    QString port;
    QString user;
    QString host;
    QString version;
    std::optional<std::int64_t> continues;
    // The run that continues this one (resumed its programme or went on watching), when one does;
    // known for a run read alone (run()), not in the list (runs()).
    std::optional<std::int64_t> continuedBy;
    AlarmLimits alarmLimits;
    std::optional<double> minimum;
    std::optional<double> maximum;
    int alarms = 0;
    std::int64_t readings = 0;
    QString seal;  // SHA-256 of the run's record (see RunSeal), once it has ended
};

// Where a programme's record ends: its step and the minutes of it done (ramp and hold) at the last
// reading that carried them, and that reading's temperature (none when the link was down then).
struct ProgrammePosition {
    int step = 1;
    double minutesIntoStep = 0.0;
    std::optional<double> temperature;
    std::int64_t atMs = 0;  // the reading's time since the run's start

    friend bool operator==(const ProgrammePosition&, const ProgrammePosition&) = default;
};

// A run's record as a report shows it: the run and its events.
struct RunRecord {
    ArchivedRun run;
    std::vector<ArchivedEvent> events;
};

// What a recording writes at one commit: runs begun, readings and events added, runs ended. A run
// is named by a key of the writer's own until the database has given it its id.
struct ArchiveBatch {
    struct Begin {
        std::uint64_t key = 0;
        ArchivedRunStart start;
    };
    struct Readings {
        std::uint64_t key = 0;
        std::vector<ArchivedReading> readings;
    };
    struct Events {
        std::uint64_t key = 0;
        std::vector<ArchivedEvent> events;
    };
    // An event of a run recorded earlier (before the program was ended by force), named by its id
    // instead of a key (which is 0): it joins the run's record, which is sealed again with it.
    struct LateEvent {
        std::uint64_t key = 0;
        std::int64_t run = 0;
        ArchivedEvent event;
    };
    struct End {
        std::uint64_t key = 0;
        QString reason;
        QDateTime at;
    };
    using Operation = std::variant<Begin, Readings, Events, LateEvent, End>;
    std::vector<Operation> operations;

    bool empty() const { return operations.empty(); }
};

// What kind of failure an archive met, as the archive itself knows it (from its database's own
// codes, not from its words): what the recording does next depends on it.
enum class ArchiveFailureKind {
    Missing,   // no archive where it was looked for, or it was taken away under the recording
    Damaged,   // what it holds cannot be read as an archive: opening it again sets it aside
    ReadOnly,  // it may be read, not written
    Full,      // no room left to write
    Other,     // anything else (a lock, an I/O error): tried again later
};

// A failure of an archive: its kind, and the archive's own words for the operator.
struct ArchiveFailure {
    ArchiveFailureKind kind = ArchiveFailureKind::Other;
    QString text;

    friend bool operator==(const ArchiveFailure&, const ArchiveFailure&) = default;
};

// Where runs are kept: one SQLite file today, a lab-wide server database later. The recording
// (ArchiveWriter) and what reads runs back know only this, and open it through openRunArchive()
// (run_archive_opener.h). One object is one connection, used on the thread that made it.
class RunArchive {
  public:
    enum class Access { ReadWrite, ReadOnly };

    virtual ~RunArchive() = default;

    // Whether runs may be written (an archive of a newer program's schema may only be read).
    virtual bool readOnly() const = 0;
    // Where it is, as the operator is told (a file's path, a server's address).
    virtual const QString& path() const = 0;

    // Writes `batch` at once, all or nothing; on failure the failure is returned (the caller keeps
    // the batch and tries again; a damaged or missing archive is opened again first).
    virtual std::optional<ArchiveFailure> write(const ArchiveBatch& batch) = 0;
    // The ids of the runs the writer's keys name, once a batch that began them was written.
    virtual const std::map<std::uint64_t, std::int64_t>& ids() const = 0;
    // The writer's keys of runs this archive already holds, from an earlier connection to it.
    virtual void adoptIds(std::map<std::uint64_t, std::int64_t> ids) = 0;
    // Whether the archive has been taken away from where it was opened (a file removed, with its
    // folder or alone): the recording opens it again, which begins a new one there.
    virtual bool removed() const = 0;

    // Runs without an end (the program ended by force while recording) end as "ended
    // unexpectedly" at their last reading, and are sealed. Returns them.
    virtual std::vector<ArchivedRun> closeUnfinished() = 0;

    // Newest first.
    virtual std::vector<ArchivedRun> runs() = 0;
    virtual std::optional<ArchivedRun> run(std::int64_t id) = 0;
    virtual std::vector<ArchivedReading> readings(std::int64_t id) = 0;
    virtual std::vector<ArchivedEvent> events(std::int64_t id) = 0;
    // Where the programme of run `id` stood at its last reading; none for a single run, a run
    // without such readings (recorded before they were kept), or when it could not be read.
    virtual std::optional<ProgrammePosition> lastProgrammePosition(std::int64_t id) = 0;
    // Whether the run's rows still give its seal: nothing for a run without a seal (or none), or
    // when its rows could not be read (readFailure() says why).
    virtual std::optional<bool> verify(std::int64_t id) = 0;
    // Why the last read came back empty or short, or nothing when it was read whole.
    virtual const std::optional<QString>& readFailure() const = 0;
};

// An archive as it was opened: none when it could not be opened at all, and what the operator is
// to be told (why it is read-only, that a damaged one was set aside, why it could not be opened).
struct OpenedRunArchive {
    std::unique_ptr<RunArchive> archive;
    std::optional<QString> problem;
    // The kind of `problem`: Missing when there is no archive to read, Damaged when a damaged one
    // was set aside (or could not be), ReadOnly for a newer program's archive, and so on.
    std::optional<ArchiveFailureKind> problemKind;
    // Whether this opening began the archive (none was there, or a damaged one was set aside): it
    // holds none of the runs an earlier connection to the same place wrote.
    bool begunAnew = false;
};
// Opens the archive at `where` (creating it for ReadWrite).
using RunArchiveOpener = std::function<OpenedRunArchive(const QString& where, RunArchive::Access)>;

// Whether an event of this kind is an alarm of its run: the emergency cut-off, the stop of a run
// without readings, a Stop the controller never confirmed, a controller found stopped, a reading
// beyond an alarm limit. The archive counts them; the chart and the report mark them.
inline bool isAlarmEvent(const QString& kind) {
    return kind == QLatin1String("cut-off") || kind == QLatin1String("blind stop") ||
           kind == QLatin1String("limit alarm") || kind == QLatin1String("stop not confirmed") ||
           kind == QLatin1String("controller found stopped");
}

// The end reason of a run that had no end when the archive was opened again: the program was
// ended by force (a crash, a power cut, kill -9) while it recorded.
inline const QString kEndedUnexpectedly = QStringLiteral("ended unexpectedly");

}  // namespace lumas
