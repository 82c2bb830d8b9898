// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#pragma once

// A small run archive written by the tests of the Runs window and the run's report: four runs on
// four days, recorded an hour ahead of UTC.
//   1  Dec 1, programme of 2 steps, finished; 200 readings, the link down for readings 80 to 99
//   2  Dec 2, single set point 37.5 °C, stopped by the operator
//   3  Dec 3, programme of 2 steps, ended by the emergency cut-off (an alarm) at 4 min
//   4  Dec 4, single set point 60.0 °C, still running

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "core/archive/run_archive_opener.h"
#include "tests/support/archived_run_fixture.h"

namespace lumas::test {

inline const QDateTime kFirstStart(QDate(2026, 12, 1), QTime(9, 0, 0), Qt::OffsetFromUTC, 3600);

// A run `day` days after the first: a single set point, or without one a programme of 2 steps.
inline ArchivedRunFixture fixtureRun(int day, std::optional<double> single) {
    const QDateTime at = kFirstStart.addDays(day);
    return single ? ArchivedRunFixture::single(at, single)
                  : ArchivedRunFixture::programme(at, {{40.0, 3}, {-5.5, 2}});
}

// `count` readings 1.5 s apart rising from `from` a tenth each, the link down for readings
// [gapFrom, gapTo).
inline ReadingSeries fixtureReadings(int count, double from, int gapFrom = -1, int gapTo = -1) {
    ReadingSeries series;
    series.count = count;
    series.temperature = [from](std::int64_t k) { return from + static_cast<double>(k) / 10.0; };
    series.linkDown = [gapFrom, gapTo](std::int64_t k) { return k >= gapFrom && k < gapTo; };
    return series;
}

inline const std::vector<ArchivedEvent> kCutOffEvents{
    {0, QStringLiteral("run started"), QStringLiteral("Programme of 2 step(s), 5 min")},
    {60'000, QStringLiteral("link lost"), QStringLiteral("No reply from the controller.")},
    {90'000, QStringLiteral("link up"), QStringLiteral("Readings come in.")},
    {240'000, QStringLiteral("cut-off"),
     QStringLiteral("The chamber reached 281.0 °C, above the emergency threshold of 280 °C.")},
    {243'000, QStringLiteral("run ended"), QStringLiteral("emergency cut-off")},
};

// Writes the four runs into the archive at `path`; the ids are 1 to 4. False when it failed.
inline bool writeFixtureArchive(const QString& path) {
    return !writeRuns(path, {fixtureRun(0, std::nullopt)
                                 .withReadings(fixtureReadings(200, 20.0, 80, 100))
                                 .withEvents({{0, QStringLiteral("run started"),
                                               QStringLiteral("Programme of 2 step(s), 5 min")},
                                              {120'000, QStringLiteral("link lost"),
                                               QStringLiteral("No reply from the controller.")},
                                              {150'000, QStringLiteral("link up"),
                                               QStringLiteral("Readings come in.")}})
                                 .endedAfter(300'000, QStringLiteral("finished")),
                             fixtureRun(1, 37.5)
                                 .withReadings(fixtureReadings(40, 30.0))
                                 .endedAfter(60'000, QStringLiteral("stopped by the operator")),
                             fixtureRun(2, std::nullopt)
                                 .withReadings(fixtureReadings(163, 265.0, 40, 60))
                                 .withEvents(kCutOffEvents)
                                 .endedAfter(243'000, QStringLiteral("emergency cut-off")),
                             fixtureRun(3, 60.0).withReadings(fixtureReadings(10, 50.0))})
                .has_value();
}

}  // namespace lumas::test
