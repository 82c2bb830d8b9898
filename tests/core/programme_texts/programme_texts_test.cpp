// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
// A step and a planned length as every front end writes them: numbers as the programme file holds
// them (never rounded), the ramp, band and alarm only where the step has them, the row and cycle
// where they are known, and the locale's decimal separator.

#include <gtest/gtest.h>

#include <QLocale>
#include <QString>

#include <vector>

#include "core/programme/programme_texts.h"

namespace lumas {
namespace {

ProgrammeStep stepAt(double celsius, double hold, int row) {
    ProgrammeStep step{celsius, hold};
    step.row = row;
    return step;
}

TEST(ProgrammeTexts, AStepIsWrittenWithWhatItHasAndWhereItComesFrom) {
    ProgrammeStep inRepeat = stepAt(85.0, 15, 3);
    inRepeat.rate = 5.0;
    inRepeat.band = 2.0;
    inRepeat.cycle = 2;
    inRepeat.cycles = 10;
    ProgrammeStep afterRepeat = stepAt(25.0, 0.5, 5);
    afterRepeat.rampMinutes = 10;
    ProgrammeStep fine = stepAt(-40.0, 1, 1);
    fine.band = 0.25;
    fine.deviation = 1.5;
    ProgrammeStep slow = stepAt(-0.5, 90, 0);
    slow.rate = 0.25;
    slow.deviation = 3.0;
    ProgrammeStep shortRamp = stepAt(40.0, 12.25, 2);
    shortRamp.rampMinutes = 2.5;

    struct Case {
        int step;
        ProgrammeStep programmeStep;
        QLocale locale;
        QString expected;
    };
    const QLocale c = QLocale::c();
    const QLocale german(QLocale::German, QLocale::Germany);
    const std::vector<Case> cases = {
        {1, stepAt(25.0, 10, 1), c, QStringLiteral("Step 1: 25.0 °C, hold 10 min")},
        {5, inRepeat, c,
         QStringLiteral("Step 5 (row 3, cycle 2 of 10): 85.0 °C, ramp at 5.0 °C/min, hold 15 min, "
                        "band ±2.0 °C")},
        {22, afterRepeat, c,
         QStringLiteral("Step 22 (row 5): 25.0 °C, ramp in 10 min, hold 0.5 min")},
        // A band or a rate finer than a tenth is written as the file holds it.
        {1, fine, c,
         QStringLiteral("Step 1: -40.0 °C, hold 1 min, band ±0.25 °C, alarm beyond ±1.5 °C")},
        {3, slow, c,
         QStringLiteral("Step 3: -0.5 °C, ramp at 0.25 °C/min, hold 90 min, alarm beyond ±3.0 °C")},
        // Minutes are written to a tenth.
        {2, shortRamp, c, QStringLiteral("Step 2: 40.0 °C, ramp in 2.5 min, hold 12.3 min")},
        {5, inRepeat, german,
         QStringLiteral("Step 5 (row 3, cycle 2 of 10): 85,0 °C, ramp at 5,0 °C/min, hold 15 min, "
                        "band ±2,0 °C")},
        {1, fine, german,
         QStringLiteral("Step 1: -40,0 °C, hold 1 min, band ±0,25 °C, alarm beyond ±1,5 °C")},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(texts::stepLine(each.step, each.programmeStep, each.locale), each.expected);
    }
}

TEST(ProgrammeTexts, APlannedLengthIsInMinutesToATenth) {
    const QLocale c = QLocale::c();
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        double minutes;
        QLocale locale;
        QString expected;
    };
    const std::vector<Case> cases = {
        {0.0, c, QStringLiteral("0 min")},
        {22.5, c, QStringLiteral("22.5 min")},
        {59.96, c, QStringLiteral("60 min")},
        {808.0, c, QStringLiteral("808 min")},
        {1513.14, c, QStringLiteral("1513.1 min")},
        {525600.0, c, QStringLiteral("525600 min")},  // a year, the longest programme
        {12.5, german, QStringLiteral("12,5 min")},
        {1513.14, german, QStringLiteral("1513,1 min")},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(texts::plannedLengthText(each.minutes, each.locale), each.expected)
            << each.minutes;
    }
}

}  // namespace
}  // namespace lumas
