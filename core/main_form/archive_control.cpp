// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
// The main window's logic: the run archive, and a chamber found running from an interrupted run.

#include "core/archive/programme_resume.h"
#include "core/archive/run_archive_opener.h"
#include "core/control/run_texts.h"
#include "core/main_form/main_form_logic.h"

namespace lumas {

namespace {

// How often the archive's problems are looked for.
constexpr std::chrono::seconds kArchiveProblemsEvery{1};
// How long the report waits for the record to be written.
constexpr std::chrono::seconds kReportWait{3};

}  // namespace

void MainFormLogic::recordRunsIn(ArchiveWriter& writer, std::vector<ArchivedRun> recovered) {
    messages_.setRecorder(&chamber_.recordRunsIn(writer));
    interrupted_.reset();
    interruptedProgramme_.reset();
    if (!recovered.empty()) {
        interrupted_ = recovered.back();  // the newest
        interruptedProgramme_ = resumableProgramme(*interrupted_);
    }
    archiveProblemsTimer_.start(kArchiveProblemsEvery);
    tellArchiveProblems();
}

std::optional<QString> MainFormLogic::archivePath() const {
    if (chamber_.archive() == nullptr) {
        return std::nullopt;
    }
    return chamber_.archive()->path();
}

void MainFormLogic::tellArchiveProblems() {
    if (chamber_.archive() == nullptr) {
        return;
    }
    for (const QString& problem : chamber_.archive()->takeProblems()) {
        messages_.notice(stamped(problem));
    }
}

std::optional<RunRecord> MainFormLogic::reportRecord() {
    if (chamber_.archive() == nullptr || chamber_.recorder() == nullptr ||
        !chamber_.recorder()->recorded()) {
        return std::nullopt;
    }
    chamber_.archive()->flush(kReportWait);
    const std::optional<std::int64_t> id =
        chamber_.archive()->idOf(*chamber_.recorder()->recorded());
    if (!id) {
        return std::nullopt;
    }
    const OpenedRunArchive opened =
        openRunArchive(chamber_.archive()->path(), RunArchive::Access::ReadOnly);
    if (!opened.archive) {
        return std::nullopt;
    }
    std::optional<ArchivedRun> run = opened.archive->run(*id);
    if (!run) {
        return std::nullopt;
    }
    return RunRecord{std::move(*run), opened.archive->events(*id)};
}

void MainFormLogic::noticeInterruptedRun(const LinkView& view) {
    // Nothing is said about the chamber until the controller has told its run state since the
    // link was made: before that, the driver's run state is not this controller's.
    if (!interrupted_ || !view.live || !view.runStateKnown || interruptedTimer_.isActive()) {
        return;
    }
    // A stopped controller is asked about only when the interrupted run's programme can go on.
    if (run().active() || (view.stopped && !interruptedProgramme_)) {
        interrupted_.reset();  // nothing to ask
        interruptedProgramme_.reset();
        return;
    }
    interruptedSetPoint_ = view.setPoint;
    // Asked from the event loop once the update's step has returned: a step never opens a box.
    interruptedTimer_.start(0);
}

void MainFormLogic::recordInRun(std::int64_t id, const QDateTime& startedUtc, const QString& kind,
                                const QString& text) {
    if (chamber_.archive() != nullptr) {
        chamber_.archive()->addEventToRecordedRun(
            id, {startedUtc.msecsTo(currentDateTime().toUTC()), kind, text});
    }
}

std::optional<ResumableRun> MainFormLogic::resumableProgramme(const ArchivedRun& interrupted) {
    if (chamber_.archive() == nullptr || interrupted.kind != RunKind::Programme) {
        return std::nullopt;
    }
    const OpenedRunArchive opened =
        openRunArchive(chamber_.archive()->path(), RunArchive::Access::ReadOnly);
    if (!opened.archive) {
        return std::nullopt;
    }
    std::variant<ResumableRun, QString> found =
        resumableRun(*opened.archive, interrupted.id, programmeLimits());
    if (auto* resumable = std::get_if<ResumableRun>(&found)) {
        return std::move(*resumable);
    }
    return std::nullopt;
}

void MainFormLogic::askAboutInterruptedRun() {
    if (!interrupted_ || !interruptedSetPoint_ || run().active() || !linkHealth().live() ||
        !control_.runStateKnown()) {
        return;
    }
    const ArchivedRun interrupted = *std::exchange(interrupted_, std::nullopt);
    const std::optional<ResumableRun> resumable =
        std::exchange(interruptedProgramme_, std::nullopt);
    // Asked as the controller is now: it may have stopped meanwhile.
    const bool running = !controller_.Stopped();
    if (!running && !resumable) {
        return;
    }
    const QDateTime started = interrupted.started.toOffsetFromUtc(interrupted.utcOffsetSeconds);
    const QDateTime lastReading = interrupted.lastReading.value_or(interrupted.started)
                                      .toOffsetFromUtc(interrupted.utcOffsetSeconds);
    enum class Answer { Resume, Stop, Watch, Leave };
    QString question;
    std::vector<std::pair<QString, Answer>> answers;
    if (running) {
        question =
            texts::interruptedRunQuestion(interrupted.id, stampText(started),
                                          stampText(lastReading), *interruptedSetPoint_, locale_);
        if (resumable) {
            question += u'\r' + texts::interruptedProgrammeCanResume(
                                    texts::resumePoint(*resumable, locale_));
            answers.emplace_back(texts::kResumeTheProgramme, Answer::Resume);
        }
        answers.emplace_back(texts::kStopTheChamber, Answer::Stop);
        answers.emplace_back(texts::kWatchTheRun, Answer::Watch);
    } else {
        question = texts::interruptedProgrammeQuestion(interrupted.id, stampText(started),
                                                       stampText(lastReading),
                                                       texts::resumePoint(*resumable, locale_));
        answers.emplace_back(texts::kResumeTheProgramme, Answer::Resume);
        answers.emplace_back(texts::kLeaveItStopped, Answer::Leave);
    }
    QStringList names;
    for (const auto& answer : answers) {
        names << answer.first;
    }
    // The answer that sends nothing is the default and Esc's: going on watching, or leaving the
    // controller stopped.
    const int escape = static_cast<int>(answers.size()) - 1;
    const int given = answers.size() == 2 && running
                          ? (messages_.choose(question, names[0], names[1]) ? 0 : 1)
                          : messages_.ask(question, names, escape);
    const auto& [name, answer] = answers[static_cast<std::size_t>(given)];
    // The question and the answer join the record of the run it concerns.
    recordInRun(interrupted.id, interrupted.started, QStringLiteral("question"),
                question + QStringLiteral(" — ") + name);
    if (run().active()) {
        return;  // a run was started meanwhile
    }
    switch (answer) {
        case Answer::Resume:
            resumeInterruptedProgramme(*resumable);
            break;
        case Answer::Stop:
            stopInterruptedRun();
            break;
        case Answer::Watch:
            if (RunRecorder* recorder = chamber_.recorder()) {
                recorder->continuesRun(interrupted.id);
            }
            // Watched on with the alarm limits it had, shown on the Basic tab.
            control_.setAlarmLimits(interrupted.alarmLimits);
            showAlarmLimits(ui_.singleAlarm, interrupted.alarmLimits);
            watchInterruptedRun(*interruptedSetPoint_);
            break;
        case Answer::Leave:
            break;
    }
}

void MainFormLogic::resumeInterruptedProgramme(const ResumableRun& resumable) {
    // The programme is shown on the Advanced tab as a loaded one (the fields keep the operator's),
    // and runs with the alarm limits of the run it continues.
    loadedProgramme_ = resumable.programme;
    loadedProgrammePath_.clear();
    if (programmeView_ != nullptr) {
        programmeView_->showLoaded(programmeSummary(resumable.programme, QString(), locale_));
    }
    control_.setAlarmLimits(resumable.run.alarmLimits);
    startProgramme(resumable.programme, resumable.at);
}

void MainFormLogic::stopInterruptedRun() {
    accepted(control_.stop(RunEndReason::StoppedByOperator));
}

void MainFormLogic::watchInterruptedRun(double setPoint) {
    // A single run at the set point the controller holds, which it runs already: nothing is sent
    // to it, not even Run.
    const bool chosen = singleSetPointChosen();
    ui_.fiSingleSP.setValue(setPoint);
    if (chosen) {
        singleSetPointPutIn_.reset();
    } else {
        singleSetPointPutIn_ = ui_.fiSingleSP.value();
    }
    if (!accepted(control_.watchSingle(setPoint))) {
        return;
    }
    showRunStarted(false);
}

}  // namespace lumas
