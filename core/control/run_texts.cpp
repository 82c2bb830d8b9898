// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#include "core/control/run_texts.h"

#include "core/texts/date_time_formats.h"
#include "core/texts/number_text.h"

namespace lumas::texts {

QString blindStopPlan(std::chrono::seconds limit) {
    if (limit.count() <= 0) {
        return QStringLiteral("The stop of a run without readings is switched off.");
    }
    return QStringLiteral("Without a reading for %1 s, Lumas stops the controller.")
        .arg(limit.count());
}

QString blindStopped(std::chrono::seconds withoutReadings) {
    return QStringLiteral(
               "No reading came in for %1 s: nobody can watch the chamber, so Lumas stopped the "
               "controller and waits for it to confirm the Stop.")
        .arg(withoutReadings.count());
}

QString cutOffDetails(double threshold, double reading, const QString& when,
                      const QLocale& locale) {
    return QStringLiteral("Threshold: %1 °C. The reading that fired the cut-off: %2 °C at %3.")
        .arg(generalNumberText(threshold, locale), oneDecimalText(reading, locale), when);
}

QString stampText(const QDateTime& at, const QLocale& locale) {
    return locale.toString(at.date(), csvLogDateFormat(locale)) + u' ' +
           locale.toString(at.time(), csvLogTimeFormat(locale));
}

QString emergencyWarning(const QDateTime& at, const QLocale& locale) {
    return QStringLiteral(
               "Warning: The emergency temperature  was reached and the controller has been "
               "stopped!  [") +
           stampText(at, locale) + u']';
}

QString stepProgress(int step, int stepCount, double minutesLeftInStep, const QLocale& locale) {
    return QStringLiteral("Step %1 of %2, %3 min left in it")
        .arg(step)
        .arg(stepCount)
        .arg(minutesText(minutesLeftInStep, locale));
}

QString programmeProgress(const ProgrammeProgress& progress, int stepCount,
                          std::optional<double> measured, const QLocale& locale) {
    const ProgrammeStep& step = progress.currentStep();
    QString text = QStringLiteral("Step %1 of %2").arg(progress.step()).arg(stepCount);
    if (step.cycles > 0) {
        text += QStringLiteral(" (cycle %1 of %2)").arg(step.cycle).arg(step.cycles);
    }
    switch (progress.stage()) {
        case ProgrammeProgress::Stage::Ramping:
            text +=
                QStringLiteral(", ramping to %1 °C").arg(oneDecimalText(step.temperature, locale));
            break;
        case ProgrammeProgress::Stage::Waiting:
            text +=
                QStringLiteral(", waiting for %1 ± %2 °C, %3")
                    .arg(oneDecimalText(step.temperature, locale),
                         programmeNumberText(step.band.value_or(0.0), locale),
                         measured
                             ? QStringLiteral("now %1 °C").arg(oneDecimalText(*measured, locale))
                             : QStringLiteral("no reading"));
            break;
        case ProgrammeProgress::Stage::Soaking:
        case ProgrammeProgress::Stage::Finished:
            break;
    }
    return text + QStringLiteral(", %1 min left in it")
                      .arg(minutesText(progress.minutesLeftInStep(), locale));
}

QString programmeStatus(const QString& stepProgress, double minutesLeft, const QLocale& locale) {
    return QStringLiteral("Programme: %1; %2 min left in all")
        .arg(stepProgress, minutesText(minutesLeft, locale));
}

QString singleStatus(std::optional<double> setPoint, const QLocale& locale) {
    if (!setPoint) {
        return QStringLiteral("Single set point: running");
    }
    return QStringLiteral("Single set point: running at %1 °C")
        .arg(oneDecimalText(*setPoint, locale));
}

QString runEndedLine(const RunEnd& end, std::chrono::seconds blindLimit, const QString& when) {
    QString line = QStringLiteral("Run ended: ") + runEndReasonText(end.reason, blindLimit);
    if (end.reason == RunEndReason::StopNotConfirmed && end.stopAskedFor) {
        line += QStringLiteral(" (the Stop was asked: ") +
                runEndReasonText(*end.stopAskedFor, blindLimit) + u')';
    }
    return line + QStringLiteral("  [") + when + u']';
}

QString interruptedRunQuestion(std::int64_t runId, const QString& startedWhen,
                               const QString& lastReadingWhen, double setPoint,
                               const QLocale& locale) {
    return QStringLiteral(
               "The chamber is still running from run %1, started %2, which ended unexpectedly "
               "(its last reading was at %3): the controller runs at its set point of %4 °C.\r"
               "Stop the chamber now, or go on watching it as a new run linked to run %1?")
        .arg(runId)
        .arg(startedWhen, lastReadingWhen, oneDecimalText(setPoint, locale));
}

QString interruptedProgrammeCanResume(const QString& where) {
    return QStringLiteral(
               "Its programme can be resumed where its record ends: at %1 (a ramp goes on from "
               "the chamber's temperature).")
        .arg(where);
}

QString interruptedProgrammeQuestion(std::int64_t runId, const QString& startedWhen,
                                     const QString& lastReadingWhen, const QString& where) {
    return QStringLiteral(
               "The programme of run %1, started %2, ended unexpectedly (its last reading was at "
               "%3), at %4. The controller reports Stopped.\r"
               "Resume the programme there? Resume sends that step's set point and Run and "
               "records a new run linked to run %1; Leave it stopped sends nothing.")
        .arg(runId)
        .arg(startedWhen, lastReadingWhen, where);
}

}  // namespace lumas::texts
