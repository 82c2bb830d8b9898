// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#include "core/archive/programme_resume.h"

#include "core/control/run_texts.h"
#include "core/programme/programme_file.h"

namespace lumas {

std::variant<ResumableRun, QString> resumableRun(RunArchive& archive, std::int64_t id,
                                                 const ProgrammeLimits& limits) {
    const std::optional<ArchivedRun> found = archive.run(id);
    if (!found) {
        return QStringLiteral("There is no run %1 in the run archive.").arg(id);
    }
    if (found->kind != RunKind::Programme || !found->programme) {
        return QStringLiteral("Run %1 held a single set point: only a programme is resumed.")
            .arg(id);
    }
    if (found->endReason != kEndedUnexpectedly) {
        return QStringLiteral(
                   "Run %1 did not end unexpectedly (it ended: %2): only a run that a crash or a "
                   "power cut interrupted is resumed.")
            .arg(id)
            .arg(found->endReason.isEmpty() ? QStringLiteral("it goes on") : found->endReason);
    }
    const std::optional<ProgrammePosition> position = archive.lastProgrammePosition(id);
    if (!position) {
        return QStringLiteral(
                   "The record of run %1 does not say where its programme stood (it was "
                   "recorded before Lumas kept that, or it has no readings).")
            .arg(id);
    }
    // Checked again with the limits in force now, as a programme file is before it runs.
    std::variant<Programme, ProgrammeFault> made =
        Programme::fromDocument(found->programme->document(), limits);
    if (const auto* fault = std::get_if<ProgrammeFault>(&made)) {
        return QStringLiteral("The programme of run %1 cannot be run: %2")
            .arg(id)
            .arg(programmeFaultText(*fault));
    }
    Programme programme = std::get<Programme>(std::move(made));
    const int step = position->step;
    if (step < 1 || step > programme.stepCount()) {
        return QStringLiteral(
                   "The record of run %1 names step %2, which its programme does not "
                   "have.")
            .arg(id)
            .arg(step);
    }
    if (step == programme.stepCount() &&
        position->minutesIntoStep >=
            programme.rampMinutesOf(step) + programme.step(step).holdMinutes) {
        return QStringLiteral("The programme of run %1 had come to its end.").arg(id);
    }
    ProgrammeResume at;
    at.run = id;
    at.step = step;
    at.minutesIntoStep = position->minutesIntoStep;
    return ResumableRun{*found, std::move(programme), at};
}

namespace texts {

QString resumePoint(const ResumableRun& resumable, const QLocale& locale) {
    const ProgrammeStep& step = resumable.programme.step(resumable.at.step);
    QString text =
        QStringLiteral("step %1 of %2").arg(resumable.at.step).arg(resumable.programme.stepCount());
    if (step.cycles > 0) {
        text += QStringLiteral(" (cycle %1 of %2)").arg(step.cycle).arg(step.cycles);
    }
    return text + QStringLiteral(", %1 min into the step")
                      .arg(minutesText(resumable.at.minutesIntoStep, locale));
}

}  // namespace texts

}  // namespace lumas
