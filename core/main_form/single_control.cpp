// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
// Single set-point control of the Basic control tab.

#include "core/main_form/main_form_logic.h"
#include "core/programme/target_curve.h"

namespace lumas {

void MainFormLogic::bSetSingleSPClick() {
    if (!ui_.fiSingleSP.commit()) {
        return;
    }
    const double celsius = ui_.fiSingleSP.value();
    if (!accepted(control_.setSetPoint(celsius))) {
        return;
    }
    // During the run the target line steps to it from now on.
    control_.run().singleSetPointSet(celsius, control_.runClock().now());
    if (run().kind() == RunKind::Single && run().controlling()) {
        showRunProgress();  // the status line names the set point now in force
        if (ui_.chkTargetTemp.checked()) {
            drawSetPointLine();
        }
    }
}

void MainFormLogic::bStartSingleClick() {
    // Start runs at the set point on the screen: the field's value goes out first when the
    // controller holds another.
    if (!commitAll({&ui_.fiSingleSP, ui_.singleAlarm.low, ui_.singleAlarm.high})) {
        return;
    }
    control_.setAlarmLimits(alarmLimitsIn(ui_.singleAlarm));
    if (!accepted(control_.startSingle(ui_.fiSingleSP.value()))) {
        return;
    }
    showRunStarted(false);
}

void MainFormLogic::bStopSingleClick() {
    accepted(control_.stop(RunEndReason::StoppedByOperator));
}

void MainFormLogic::timerSingleTimer() {
    if (ui_.chkTargetTemp.checked()) {
        drawSetPointLine();  // the set point holds on whether readings come in or not
    }
}

void MainFormLogic::drawSetPointLine() {
    // A handful of corners, one pair for each Set: drawn afresh up to now on every tick.
    ui_.Series2.clear();
    const double now = run().runMinutes(control_.runClock().now());
    for (const TargetCurvePoint& point : setPointLine(run().singleSetPoints(), now)) {
        ui_.Series2.append(point.minutes, point.temperature);
    }
}

}  // namespace lumas
