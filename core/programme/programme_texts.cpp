// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#include "core/programme/programme_texts.h"

#include <cmath>

#include "core/texts/number_text.h"

namespace lumas::texts {

QString minutesText(double minutes, const QLocale& locale) {
    const double tenths = std::round(minutes * 10.0) / 10.0;
    if (tenths == std::trunc(tenths)) {
        return QString::number(static_cast<long long>(tenths));
    }
    return oneDecimalText(tenths, locale);
}

QString plannedLengthText(double minutes, const QLocale& locale) {
    return minutesText(minutes, locale) + QStringLiteral(" min");
}

QString programmeNumberText(double value, const QLocale& locale) {
    const bool tenths = std::abs(value * 10.0 - std::round(value * 10.0)) < 1e-9;
    return tenths ? oneDecimalText(value, locale) : generalNumberText(value, locale);
}

QString bandText(double celsius, const QLocale& locale) {
    return QStringLiteral("±") + programmeNumberText(celsius, locale) + QStringLiteral(" °C");
}

QString rampText(const ProgrammeStep& step, const QLocale& locale) {
    if (step.rate) {
        return QStringLiteral("at %1 °C/min").arg(programmeNumberText(*step.rate, locale));
    }
    if (step.rampMinutes) {
        return QStringLiteral("in %1 min").arg(minutesText(*step.rampMinutes, locale));
    }
    return {};
}

QString cycleText(const ProgrammeStep& step) {
    return step.cycles > 0 ? QStringLiteral("%1/%2").arg(step.cycle).arg(step.cycles) : QString();
}

QString stepText(const ProgrammeStep& step, const QLocale& locale) {
    QString text = programmeNumberText(step.temperature, locale) + QStringLiteral(" °C");
    if (step.ramps()) {
        text += QStringLiteral(", ramp ") + rampText(step, locale);
    }
    text += QStringLiteral(", hold %1 min").arg(minutesText(step.holdMinutes, locale));
    if (step.band) {
        text += QStringLiteral(", band ") + bandText(*step.band, locale);
    }
    if (step.deviation) {
        text += QStringLiteral(", alarm beyond ") + bandText(*step.deviation, locale);
    }
    return text;
}

QString stepLine(int step, const ProgrammeStep& programmeStep, const QLocale& locale) {
    QString line = QStringLiteral("Step %1").arg(step);
    if (programmeStep.cycles > 0) {
        line += QStringLiteral(" (row %1, cycle %2 of %3)")
                    .arg(programmeStep.row)
                    .arg(programmeStep.cycle)
                    .arg(programmeStep.cycles);
    } else if (programmeStep.row > 0 && programmeStep.row != step) {
        line += QStringLiteral(" (row %1)").arg(programmeStep.row);
    }
    return line + QStringLiteral(": ") + stepText(programmeStep, locale);
}

}  // namespace lumas::texts
