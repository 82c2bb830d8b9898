// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/archive/programme_resume.h"
#include "core/archive/run_archive.h"
#include "core/archive/run_csv_log.h"
#include "core/archive/run_recorder.h"
#include "core/chamber/chamber.h"
#include "core/control/chamber_control.h"
#include "core/control/clock.h"
#include "core/control/link_events.h"
#include "core/control/run_events.h"
#include "core/control/shared_state.h"
#include "core/main_form/recorded_messages.h"
#include "core/main_form/window_ports.h"
#include "core/programme/programme.h"
#include "core/texts/operator_texts.h"
#include "protocol/omron_com.h"
#include "serial/com_port.h"

namespace lumas {

// The logic behind the main window: its handlers read and check the fields, hand the operator's
// requests to the chamber's control (ChamberControl) and show what the control reports of the
// link and the run: read-outs, status bar, chart, info labels, enable rules, notices and alarms.
// It drives the window only through MainWindowPorts, so the desktop program and the tests share
// it. Every member function runs on the UI thread.
class MainFormLogic final : private LinkObserver, private RunObserver {
  public:
    // The logic of the window that shows `chamber` (which must outlive it), with the settings file
    // `settingsPath`. The chamber's locale writes the window's numbers.
    MainFormLogic(Chamber& chamber, MainWindowPorts& ui, QString settingsPath);
    ~MainFormLogic() override;
    MainFormLogic(const MainFormLogic&) = delete;
    MainFormLogic& operator=(const MainFormLogic&) = delete;

    Chamber& chamber() { return chamber_; }
    const Chamber& chamber() const { return chamber_; }
    ChamberControl& control() { return control_; }
    const ChamberControl& control() const { return control_; }
    SharedState& state() { return control_.state(); }
    const SharedState& state() const { return control_.state(); }
    const RunModel& run() const { return control_.run(); }
    TOmronCom& controller() { return controller_; }
    TCSVExport& csvExportSettings() { return chamber_.csvSettings(); }
    const CsvTemperatureLog* writer() const { return chamber_.csvLog().writer(); }
    bool workerRunning() const { return control_.workerRunning(); }
    const StopConfirmation& stopConfirmation() const { return control_.stopConfirmation(); }
    // Whether readings come in, as the status bar and the observers are told.
    const LinkHealth& linkHealth() const { return control_.linkHealth(); }

    // Observers of the link and run events. Not owned; an observer stays registered until
    // removed and must outlive its registration.
    void addObserver(LinkObserver* observer) { control_.addLinkObserver(observer); }
    void removeObserver(LinkObserver* observer) { control_.removeLinkObserver(observer); }
    void addRunObserver(RunObserver* observer) { control_.run().addObserver(observer); }
    void removeRunObserver(RunObserver* observer) { control_.run().removeObserver(observer); }

    // The local date and time used in the log, the status bar and the run's events; replaceable
    // for tests.
    std::function<QDateTime()> currentDateTime = [] { return QDateTime::currentDateTime(); };

    // --- start-up and close
    // Points the driver at the port with node number 1, loads the settings into the fields, the
    // emergency threshold and the blind-run limit, sets the set-point range and clears the
    // programme flags. Returns the window's place to restore: its frame's top-left corner and
    // its inner size (`windowSize` when none is stored).
    QRect FormShow(QSize screenSize, QSize windowSize);
    // Saves the settings (window position and inner size, temperatures, single set point, hold
    // times) and shuts the link down without stopping the controller; a run in progress ends for
    // `reason`. An invalid `windowSize` keeps the stored size.
    void ApplicationClose(QPoint windowPosition, QSize windowSize = {},
                          RunEndReason reason = RunEndReason::Closed);
    // Whether the window may close: during a run the operator is asked, since the controller
    // keeps running at its last set point; otherwise true without a question.
    bool confirmCloseDuringRun();

    // --- connection
    // The port selection dialog's Connect. Returns the text to show when a step failed.
    std::optional<QString> ConnectToPort(const std::string& portName);
    void ReadParameters();
    // From now on the link's health is watched (ReadParameters starts it).
    void watchLink() { control_.watchLink(); }
    // Asks first during a run, then lets go of the link (DisconnectWithoutAsking).
    void Disconnect1Click();
    // Lets go of the link without a question: a run in progress ends in the program, without a
    // Stop (the controller keeps running at its last set point); a Stop already asked for still
    // goes out.
    void DisconnectWithoutAsking();
    void maPortConfigurationClick();
    void StartThread() { control_.StartThread(); }
    void TerminateWorker() { control_.TerminateWorker(); }

    // --- the worker's per-pass update, played here on the UI thread (tests)
    void UpdateMainForm() { control_.playUpdate(); }

    // --- single set point
    void bSetSingleSPClick();
    void bStartSingleClick();
    void bStopSingleClick();
    // The chart's timer of a single run: draws its set point's line up to now (the measured curve
    // takes the run's readings as they come).
    void timerSingleTimer();

    // --- programme
    // The minutes of the programme in the fields: the hold times of the steps that run.
    std::int32_t TotalTime() const;
    std::int32_t TotalTimeLeft() const;
    std::uint8_t CalculateTotalSetPoints() const;
    // The hold-time total as the Advanced tab shows it: "135 Minutes", or "3 Minutes (step 5 will
    // not run)".
    QString totalTimeText() const;
    void bStartMultiClick();
    void bStopMultiClick();
    // The chart's timer of a programme: draws the target curve again once waits have stretched
    // the plan.
    void timerMultiTimer();

    // --- programme files (programme_library.cpp)
    // Makes `document` (read from `path`; empty for one not saved) the programme of the Advanced
    // tab: one the twelve fields can hold goes into them; any other is shown there read-only by
    // its name and steps, and Start runs it. Nothing when it was taken, else the sentence telling
    // why it makes no programme (the tab is left as it was).
    std::optional<QString> showProgramme(const ProgrammeDocument& document, const QString& path);
    // The programme Save Programme As writes: the loaded one, or the twelve fields' (with their
    // decimals).
    ProgrammeDocument programmeToSave() const;
    // The programme loaded from a file that the twelve fields cannot show; empty while the fields
    // are the programme.
    const std::optional<Programme>& loadedProgramme() const { return loadedProgramme_; }
    // The file of the loaded programme (empty while the fields are the programme, or for one not
    // saved).
    const QString& loadedProgrammePath() const { return loadedProgrammePath_; }
    // The loaded programme was saved to `path`: it is that file's programme from now on.
    void loadedProgrammeSavedAs(const QString& path);
    // "Use the fields": the loaded programme is forgotten and the twelve fields are the programme
    // again, as they were before it was loaded.
    void useFieldProgramme();
    // The limits programmes of this window are checked with (the set-point range, the locale).
    ProgrammeLimits programmeLimits() const;
    // Where the Advanced tab shows a loaded programme (not owned; it must outlive this, or be
    // unregistered with nullptr).
    void setProgrammeView(ProgrammeView* view) { programmeView_ = view; }
    // The read-only view of `programme` (read from `path`): its name (the file's name when it has
    // none), its rows as written ("3. 85.0 °C, ramp in 20 min, hold 15 min", "4. Repeat rows 2–3,
    // 10 times"), its steps unrolled and planned total, and its end.
    static ProgrammeSummary programmeSummary(const Programme& programme, const QString& path,
                                             const QLocale& locale);

    // --- a run found stopped by the controller: the operator's choice
    void runOnAfterControllerStopped();
    void endRunAfterControllerStopped();

    // --- the run archive (archive_control.cpp)
    // From now on every run is recorded through `writer` (not owned; it must outlive this). The
    // archive's problems are told once each, as notices. `recovered` are the runs the archive
    // found without an end and closed as "ended unexpectedly"; when the controller is then found
    // Running, the operator is told and offered to stop it or to go on watching it.
    void recordRunsIn(ArchiveWriter& writer, std::vector<ArchivedRun> recovered);
    // The archive's file, while runs are recorded.
    std::optional<QString> archivePath() const;
    // The record of the run going on, or of the last one, as written so far (for the report).
    std::optional<RunRecord> reportRecord();
    // The operator's choice for a chamber found running from an interrupted run.
    void stopInterruptedRun();
    void watchInterruptedRun(double setPoint);

    // --- target curve and set-point check
    // Ticked: draws the target curve (DrawTargetTempCurve); a programme's from the fields is
    // refused without a first hold time. Unticked: clears it.
    void chkTargetTempClick();
    // The target curve: during a single run its set point's line up to now; during a programme
    // the course so far and the rest of the plan; otherwise the programme Start would run.
    void DrawTargetTempCurve();
    // The check of programme temperature field `index` (0..11) when it is left.
    void ValidateTemperature(int index);

    // --- CSV log
    void CreateCSVFile() { chamber_.csvLog().create(); }

    void DelayMs(std::chrono::milliseconds duration) { control_.DelayMs(duration); }

    static constexpr std::chrono::milliseconds kCommandPause = ChamberControl::kCommandPause;

    // The status-bar warning of the emergency cut-off, stamped with `at`.
    QString emergencyWarningText(const QDateTime& at) const;
    // The local date and time as the status bar and the log show them.
    QString stampText(const QDateTime& at) const;
    // A read-out text: one decimal, the locale's separator, then "°C".
    QString readoutText(double celsius) const;
    // `text` followed by the time it is told at: "...  [12/10/2026 2:05:09 PM]".
    QString stamped(const QString& text) const;
    // Tells the operator `text` as a stamped notice that does not hold up monitoring (kept in the
    // record of the run going on).
    void notice(const QString& text) { messages_.notice(stamped(text)); }
    // The recorder of runs, while runs are recorded.
    RunRecorder* recorder() { return chamber_.recorder(); }

  private:
    // LinkObserver
    void polled(const LinkView& view) override;
    void linkUp() override;
    void linkLost(Loss why) override;
    // RunObserver
    void reading(const RunReading& reading) override;
    void stopAsked(RunEndReason why) override;
    void stopNotConfirmed() override;
    void emergencyCutOff(double celsius, double threshold, const QDateTime& at) override;
    void blindStop(std::chrono::seconds withoutReadings) override;
    void limitAlarm(const LimitAlarm& alarm) override;
    void controllerFoundStopped() override;
    void runEnded(const RunEnd& end) override;
    void soakWaiting(int step, double target, double band, std::optional<double> measured) override;
    void soakCounting(int step) override;

    // The window's side of a run that began: chart, timers, log timer, inputs.
    void showRunStarted(bool programme);
    // Draws the single run's set point as the target line, from its start to now (single_control).
    void drawSetPointLine();
    // The info labels and the run's status-bar line, from the run's state now.
    void showRunProgress();
    // The operator's choice for a Held run, asked once the current handler has returned.
    void askAboutStoppedController();
    void askWhetherToRunOn();
    // Shows why a request was refused; false when it was.
    bool accepted(const Outcome& outcome);
    // Takes what is typed in `field`; false when it was refused (the operator has been told).
    static bool commitAll(std::initializer_list<NumericField*> fields);
    // The alarm limits a tab's fields hold (an empty field is off), taken first, and shown.
    static bool commitAlarmFields(const AlarmLimitFields& fields);
    static AlarmLimits alarmLimitsIn(const AlarmLimitFields& fields);
    static void showAlarmLimits(const AlarmLimitFields& fields, const AlarmLimits& limits);
    bool commitProgrammeFields();
    // The programme the twelve fields hold now.
    std::variant<Programme, ProgrammeFault> fieldProgramme() const;
    void noticeStepsAboveSetPointLimit(const Programme& programme);
    // Starts `programme` (checked), and shows it started; with `resumedAt`, where an interrupted
    // run left it.
    void startProgramme(const Programme& programme,
                        std::optional<ProgrammeResume> resumedAt = std::nullopt);
    // Starts the programme loaded from a file, checked again with the limits in force.
    void startLoadedProgramme();
    // Draws the target curve again once waits have stretched the plan by a visible amount.
    void redrawStretchedTargetCurve();
    double drawnBehindPlan_ = 0.0;  // the plan's stretch when the target curve was drawn
    void showLossNotice(const QString& text);
    void setStatusLine(const QString& text);
    int holdMinutes(int index) const;

    // The single set point's field until the operator chooses a value: it shows the set point
    // the controller holds (so that Start sends nothing nobody chose). `singleSetPointPutIn_` is
    // the value the program last put in the field; the operator chose once the field holds
    // another, or when the settings file held one.
    void showControllerSetPointUntilChosen(const LinkView& view);
    bool singleSetPointChosen() const;
    bool singleSetPointStored_ = false;
    std::optional<double> singleSetPointPutIn_;

    // The programme loaded from a file that the fields cannot show, and its file (empty when not
    // saved).
    std::optional<Programme> loadedProgramme_;
    QString loadedProgrammePath_;
    ProgrammeView* programmeView_ = nullptr;  // not owned; none in the tests that do not need it
    // Draws the target curve again for the programme now on the Advanced tab, while it is shown.
    void redrawTargetCurve();

    Chamber& chamber_;
    ChamberControl& control_;
    TOmronCom& controller_;
    MainWindowPorts& ui_;
    QString settingsPath_;
    QLocale locale_;

    std::optional<MessageBoxes::NoticeId> lossNotice_;  // one notice per loss of the link
    bool lossNoticeShown_ = false;
    // The cut-off that fired during the run: its reading, threshold and time, for the alarm.
    struct CutOff {
        double celsius = 0.0;
        double threshold = 0.0;
        QDateTime at;
    };
    std::optional<CutOff> cutOff_;
    // An alarm is open: the status bar keeps it and Start stays disabled until it is acknowledged.
    bool alarmOpen_ = false;
    // A limit alarm of each kind (LimitAlarm::Kind) is shown and not yet acknowledged: another of
    // its kind is recorded meanwhile, not shown in a box of its own.
    std::array<bool, 3> limitAlarmShown_{};
    // Asks the question about a Held run from the event loop.
    QTimer askTimer_;

    // What the operator is told, kept in the run's record while runs are recorded.
    RecordedMessages messages_;
    // The newest run closed as "ended unexpectedly" at start, until the controller is first seen
    // (running: the operator is asked about it; stopped: nothing to ask).
    std::optional<ArchivedRun> interrupted_;
    std::optional<double> interruptedSetPoint_;  // the set point the controller runs at
    // The interrupted run's programme and where it can go on, when it can.
    std::optional<ResumableRun> interruptedProgramme_;
    std::optional<ResumableRun> resumableProgramme(const ArchivedRun& interrupted);
    void resumeInterruptedProgramme(const ResumableRun& resumable);
    QTimer interruptedTimer_;      // asks from the event loop
    QTimer archiveProblemsTimer_;  // tells the archive's problems
    void askAboutInterruptedRun();
    // Adds an event to the record of run `id` (started at `startedUtc`), recorded earlier.
    void recordInRun(std::int64_t id, const QDateTime& startedUtc, const QString& kind,
                     const QString& text);
    void tellArchiveProblems();
    void noticeInterruptedRun(const LinkView& view);
};

}  // namespace lumas
