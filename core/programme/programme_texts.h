// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#pragma once

#include <QLocale>
#include <QString>

#include "core/programme/programme.h"

namespace lumas::texts {

// A programme's steps and lengths as every front end writes them: the window, lumasctl, the run's
// record and its report.

// Minutes as the operator reads them: to a tenth, without ".0" for whole minutes ("2", "1.4").
QString minutesText(double minutes, const QLocale& locale);
// A planned length: "45 min", "12.5 min", "808 min".
QString plannedLengthText(double minutes, const QLocale& locale);

// A programme's number as its file holds it, never rounded: one decimal as the read-outs show it,
// more when it has them ("2.0", "0.25", "-40.5").
QString programmeNumberText(double value, const QLocale& locale);
// A band or a deviation: "±2.0 °C", "±0.25 °C".
QString bandText(double celsius, const QLocale& locale);
// How a step gets to its temperature: "at 5.0 °C/min", "in 10 min"; empty for a jump.
QString rampText(const ProgrammeStep& step, const QLocale& locale);
// The pass of the innermost repeat a step lies in: "2/10"; empty outside repeats.
QString cycleText(const ProgrammeStep& step);

// A step as written: "85.0 °C, ramp at 5.0 °C/min, hold 15 min, band ±2.0 °C, alarm beyond
// ±3.0 °C" (the ramp, band and alarm where it has them).
QString stepText(const ProgrammeStep& step, const QLocale& locale);
// Step `step` of a run, as lumasctl tells it and the run's record keeps it: "Step 5 (row 3,
// cycle 2 of 10): " and stepText(). The row is named where it is not the step's number.
QString stepLine(int step, const ProgrammeStep& programmeStep, const QLocale& locale);

}  // namespace lumas::texts
