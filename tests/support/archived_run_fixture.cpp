// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#include "tests/support/archived_run_fixture.h"

#include <chrono>
#include <utility>
#include <variant>

#include "core/archive/run_archive_opener.h"

namespace lumas::test {

namespace {

ArchivedRunFixture startedAt(const QDateTime& at, RunKind kind) {
    using namespace std::chrono_literals;
    ArchivedRunFixture run;
    run.start.start.kind = kind;
    run.start.start.emergencyThreshold = 280.0;
    run.start.start.blindStopLimit = 120s;
    run.start.start.devicePath = QStringLiteral("/dev/ttyUSB0");
    run.start.start.startedAt = at;
    run.start.user = QStringLiteral("tech");
    run.start.host = QStringLiteral("lab-3");
    run.start.version = QStringLiteral("3.0.3");
    return run;
}

}  // namespace

ArchivedReading ReadingSeries::reading(std::int64_t k) const {
    if (linkDown(k)) {
        return {k * everyMs, std::nullopt, std::nullopt, step(k), LinkHealth::State::NoReply};
    }
    return {k * everyMs, temperature(k), setPoint(k), step(k), LinkHealth::State::Live};
}

std::vector<ArchivedReading> ReadingSeries::readings() const {
    std::vector<ArchivedReading> all;
    all.reserve(static_cast<std::size_t>(count));
    for (std::int64_t k = 0; k < count; ++k) {
        all.push_back(reading(k));
    }
    return all;
}

ArchivedRunFixture ArchivedRunFixture::single(const QDateTime& at, std::optional<double> setPoint) {
    ArchivedRunFixture run = startedAt(at, RunKind::Single);
    run.start.start.singleSetPoint = setPoint;
    return run;
}

ArchivedRunFixture ArchivedRunFixture::programme(const QDateTime& at, Programme programme) {
    ArchivedRunFixture run = startedAt(at, RunKind::Programme);
    run.start.start.programme = std::move(programme);
    return run;
}

ArchivedRunFixture ArchivedRunFixture::programme(const QDateTime& at,
                                                 std::vector<ProgrammeStep> steps) {
    return programme(at, std::get<Programme>(Programme::make(std::move(steps), {})));
}

ArchivedRunFixture& ArchivedRunFixture::withReadings(const ReadingSeries& series) {
    return withReadings(series.readings());
}

ArchivedRunFixture& ArchivedRunFixture::withReadings(std::vector<ArchivedReading> taken) {
    readings = std::move(taken);
    return *this;
}

ArchivedRunFixture& ArchivedRunFixture::withEvents(std::vector<ArchivedEvent> happened) {
    events = std::move(happened);
    return *this;
}

ArchivedRunFixture& ArchivedRunFixture::endedAfter(std::int64_t ms, QString reason) {
    end = End{std::move(reason), ms};
    return *this;
}

void ArchivedRunFixture::addTo(ArchiveBatch& batch, std::uint64_t key) const {
    batch.operations.emplace_back(ArchiveBatch::Begin{key, start});
    if (!readings.empty()) {
        batch.operations.emplace_back(ArchiveBatch::Readings{key, readings});
    }
    if (!events.empty()) {
        batch.operations.emplace_back(ArchiveBatch::Events{key, events});
    }
    if (end) {
        batch.operations.emplace_back(
            ArchiveBatch::End{key, end->reason, start.start.startedAt.addMSecs(end->afterMs)});
    }
}

std::optional<QString> writeRuns(const QString& path, const std::vector<ArchivedRunFixture>& runs) {
    OpenedRunArchive opened = openRunArchive(path, RunArchive::Access::ReadWrite);
    if (!opened.archive) {
        return opened.problem.value_or(QStringLiteral("the archive could not be opened"));
    }
    ArchiveBatch batch;
    std::uint64_t key = 0;
    for (const ArchivedRunFixture& run : runs) {
        run.addTo(batch, ++key);
    }
    if (const std::optional<ArchiveFailure> failure = opened.archive->write(batch)) {
        return failure->text;
    }
    for (std::uint64_t written = 1; written <= key; ++written) {
        const auto id = opened.archive->ids().find(written);
        if (id == opened.archive->ids().end() || id->second != static_cast<std::int64_t>(written)) {
            return QStringLiteral("run %1 was not numbered %1: the archive was not new")
                .arg(written);
        }
    }
    return std::nullopt;
}

}  // namespace lumas::test
