// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#pragma once

// Runs for the run archive's tests and benchmark: a run's start, its readings, events and end,
// built in a few lines and written into an archive as the writer writes them.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/archive/run_archive.h"
#include "core/programme/programme.h"

namespace lumas::test {

// Readings `everyMs` apart from the run's start. Reading k has the temperature temperature(k) and
// the set point setPoint(k) in step step(k); where linkDown(k) the link is down (NoReply) and it
// has neither. Each test says where its gaps begin and end.
struct ReadingSeries {
    int count = 0;
    std::int64_t everyMs = 1500;
    std::function<double(std::int64_t)> temperature = [](std::int64_t k) {
        return 20.0 + static_cast<double>(k) / 10.0;
    };
    std::function<double(std::int64_t)> setPoint = [](std::int64_t) { return 40.0; };
    std::function<int(std::int64_t)> step = [](std::int64_t) { return 1; };
    std::function<bool(std::int64_t)> linkDown = [](std::int64_t) { return false; };

    // Reading `k` of the series.
    ArchivedReading reading(std::int64_t k) const;
    // Every reading of the series.
    std::vector<ArchivedReading> readings() const;
};

// A run as a test writes it: how it began (by default on /dev/ttyUSB0 with an emergency threshold
// of 280 °C and a blind-run limit of 120 s, by tech on lab-3 with version 3.0.3), its readings, its
// events and, once it has one, its end.
struct ArchivedRunFixture {
    ArchivedRunStart start;
    std::vector<ArchivedReading> readings;
    std::vector<ArchivedEvent> events;
    struct End {
        QString reason;
        std::int64_t afterMs = 0;
    };
    std::optional<End> end;

    // A single set point run started at `at` (none: the controller's own set point).
    static ArchivedRunFixture single(const QDateTime& at, std::optional<double> setPoint);
    // A programme run started at `at`.
    static ArchivedRunFixture programme(const QDateTime& at, Programme programme);
    // A programme of jump-and-hold steps ({temperature, hold minutes}) started at `at`.
    static ArchivedRunFixture programme(const QDateTime& at, std::vector<ProgrammeStep> steps);

    ArchivedRunFixture& withReadings(const ReadingSeries& series);
    ArchivedRunFixture& withReadings(std::vector<ArchivedReading> taken);
    ArchivedRunFixture& withEvents(std::vector<ArchivedEvent> happened);
    ArchivedRunFixture& endedAfter(std::int64_t ms, QString reason);

    // The writer's operations that record the run under `key`: its start, readings, events and
    // end (those it has), added to `batch`.
    void addTo(ArchiveBatch& batch, std::uint64_t key) const;
};

// Writes `runs` into a new archive at `path` in one batch, numbered 1, 2, ... in their order. Why
// it failed (or numbered them otherwise), when it did.
std::optional<QString> writeRuns(const QString& path, const std::vector<ArchivedRunFixture>& runs);

}  // namespace lumas::test
