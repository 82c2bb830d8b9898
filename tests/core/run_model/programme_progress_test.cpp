// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#include "core/programme/programme_progress.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace lumas {
namespace {

using Kind = ProgrammeProgress::Event::Kind;
using Stage = ProgrammeProgress::Stage;

ProgrammeStep rampStep(double celsius, double hold, double rate) {
    ProgrammeStep step(celsius, hold);
    step.rate = rate;
    return step;
}

ProgrammeStep bandStep(double celsius, double hold, double band) {
    ProgrammeStep step(celsius, hold);
    step.band = band;
    return step;
}

Programme programmeOf(std::vector<ProgrammeStep> steps, double from = 25.0) {
    ProgrammeLimits limits;
    return std::get<Programme>(Programme::make(std::move(steps), limits)).startingFrom(from);
}

std::vector<Kind> kinds(const std::vector<ProgrammeProgress::Event>& events) {
    std::vector<Kind> out;
    for (const auto& event : events) {
        out.push_back(event.kind);
    }
    return out;
}

// A ramp moves the set point at its rate from where the chamber was, stands still while the link
// is down (no jump when it comes back), and its hold begins on arrival.
TEST(ProgrammeProgressTest, ARampStandsStillWhileTheLinkIsDownAndGoesOnFromThere) {
    const Programme programme = programmeOf({rampStep(85.0, 10, 5.0), ProgrammeStep(40.0, 5)});
    EXPECT_EQ(programme.rampMinutesOf(1), 12.0);
    EXPECT_EQ(programme.totalMinutes(), 12.0 + 10.0 + 5.0);
    ProgrammeProgress progress(programme, 0.0);
    EXPECT_EQ(progress.setPoint(), 25.0);

    progress.advance(6.0, true, 40.0, true);
    EXPECT_DOUBLE_EQ(progress.setPoint(), 55.0);
    progress.advance(9.0, true, std::nullopt, false);  // three minutes without a link
    EXPECT_DOUBLE_EQ(progress.setPoint(), 55.0) << "the ramp stands";
    EXPECT_DOUBLE_EQ(progress.minutesBehindPlan(), 3.0);
    progress.advance(9.5, true, 57.0, true);
    EXPECT_DOUBLE_EQ(progress.setPoint(), 57.5) << "on from where it stood, not from the plan";
    progress.advance(15.0, true, 80.0, true);
    EXPECT_EQ(progress.stage(), Stage::Soaking);
    EXPECT_EQ(progress.setPoint(), 85.0);
    EXPECT_DOUBLE_EQ(progress.minutesLeftInStep(), 10.0);
    EXPECT_DOUBLE_EQ(progress.minutesLeft(), 15.0);

    // The curve: the course so far (a flat while the link was down), then the plan moved on by
    // the three minutes it stood.
    const std::vector<TargetCurvePoint> curve = progress.targetCurve();
    const std::vector<TargetCurvePoint> expected{{0, 25},  {6, 55},  {9, 55}, {15, 85},
                                                 {25, 85}, {25, 40}, {30, 40}};
    EXPECT_EQ(curve, expected);
}

// A guaranteed soak counts only while a reading is within the band: the wait and each return to
// counting are told once, and the time outside the band is added to the plan.
TEST(ProgrammeProgressTest, AGuaranteedSoakCountsOnlyWithinItsBand) {
    const Programme programme = programmeOf({bandStep(85.0, 10, 2.0), ProgrammeStep(25.0, 1)});
    ProgrammeProgress progress(programme, 0.0);
    EXPECT_EQ(progress.stage(), Stage::Waiting);

    EXPECT_EQ(kinds(progress.advance(1.0, true, 70.0, true)), std::vector<Kind>{Kind::SoakWaiting});
    EXPECT_TRUE(progress.advance(4.0, true, 79.3, true).empty()) << "the wait is told once";
    EXPECT_EQ(progress.minutesDone(), 0.0);
    EXPECT_EQ(kinds(progress.advance(5.0, true, 83.5, true)),
              std::vector<Kind>{Kind::SoakCounting});
    // Each pass's reading stands for the time since the pass before (passes come every second).
    progress.advance(8.0, true, 84.0, true);
    EXPECT_DOUBLE_EQ(progress.minutesLeftInStep(), 6.0);
    // Out of the band, and a reading lost: both stop the hold.
    EXPECT_EQ(kinds(progress.advance(9.0, true, 88.0, true)), std::vector<Kind>{Kind::SoakWaiting});
    progress.advance(10.0, true, std::nullopt, false);
    EXPECT_DOUBLE_EQ(progress.minutesLeftInStep(), 6.0);
    EXPECT_EQ(progress.finishedAtRunMinutes(), std::nullopt);
    EXPECT_EQ(kinds(progress.advance(11.0, true, 86.9, true)),
              std::vector<Kind>{Kind::SoakCounting});
    EXPECT_EQ(kinds(progress.advance(19.0, true, 85.0, true)),
              (std::vector<Kind>{Kind::StepStarted, Kind::Finished}))
        << "5 min of hold from minute 11, then the 1-min step";
    EXPECT_TRUE(progress.finished());
    EXPECT_DOUBLE_EQ(progress.minutesBehindPlan(), 17.0 - 11.0);
    // It took 17 minutes of its own time, not the 11 planned, and ended at minute 17 of the pass
    // that reached minute 19.
    EXPECT_EQ(programme.totalMinutes(), 11.0);
    EXPECT_EQ(progress.finishedAtRunMinutes(), 17.0);
}

// The programme's time does not run while the run is held; a long pause of the updates (a fast
// run clock) crosses several steps at once and tells each.
TEST(ProgrammeProgressTest, HeldTimeIsNotCountedAndALongPassCrossesSteps) {
    const Programme programme =
        programmeOf({ProgrammeStep(30.0, 1), ProgrammeStep(35.0, 1), ProgrammeStep(40.0, 1)});
    ProgrammeProgress progress(programme, 0.0);
    progress.advance(0.5, true, 30.0, true);
    EXPECT_TRUE(progress.advance(20.0, false, 30.0, true).empty());
    EXPECT_EQ(progress.minutesDone(), 0.5);
    EXPECT_EQ(kinds(progress.advance(23.0, true, 30.0, true)),
              (std::vector<Kind>{Kind::StepStarted, Kind::StepStarted, Kind::Finished}));
    EXPECT_EQ(progress.minutesDone(), 3.0);
    EXPECT_TRUE(progress.advance(30.0, true, 30.0, true).empty()) << "finished once";
    EXPECT_EQ(progress.finishedAtRunMinutes(), 22.5) << "3 minutes planned, 19.5 held";
}

// A link found lost some time after its last reading: the set points sent meanwhile may never have
// arrived, so the ramp goes on from where it stood at that reading, never from further on.
TEST(ProgrammeProgressTest, ARampGoesOnFromItsLastReadingWhenTheLinkIsFoundLost) {
    const Programme programme = programmeOf({rampStep(85.0, 10, 5.0)});
    ProgrammeProgress progress(programme, 0.0);
    progress.advance(4.0, true, 40.0, true);
    EXPECT_DOUBLE_EQ(progress.setPoint(), 45.0);
    progress.rampLostSince(0.5);  // the last reading half a minute ago
    EXPECT_DOUBLE_EQ(progress.setPoint(), 42.5);
    progress.advance(6.0, true, std::nullopt, false);
    progress.advance(7.0, true, 42.0, true);
    EXPECT_DOUBLE_EQ(progress.setPoint(), 47.5);
    const std::vector<TargetCurvePoint> course = progress.targetCurve();
    const std::vector<TargetCurvePoint> expected{{0, 25},   {3.5, 42.5}, {4, 42.5}, {6, 42.5},
                                                 {7, 47.5}, {14.5, 85},  {24.5, 85}};
    EXPECT_EQ(course, expected);
}

// A programme resumed where an interrupted run left it: at its step, with the minutes of the step
// done; a ramp not over goes on from the chamber's temperature (at its rate, or in the minutes its
// ramp had left), a hold goes on with its time done, and a step that was over begins the next.
TEST(ProgrammeProgressTest, AResumedProgrammeGoesOnAtItsStepAndTimeIntoIt) {
    ProgrammeStep inTime(40.0, 5);
    inTime.rampMinutes = 10.0;
    const Programme programme = programmeOf({ProgrammeStep(30.0, 10),
                                             [] {
                                                 ProgrammeStep step = rampStep(60.0, 20, 2.0);
                                                 step.band = 1.0;
                                                 return step;
                                             }(),
                                             inTime},
                                            30.0);
    struct Case {
        const char* name;
        int step;
        double into;
        double chamber;
        int stepThen;
        Stage stage;
        double setPoint;       // wanted at once
        double leftInStep;     // minutes left in the step
        double setPointLater;  // three minutes later, the chamber within the band
        double stepDoneLater;  // the step's minutes done then
    };
    const Case cases[] = {
        {"a hold", 1, 4.0, 29.0, 1, Stage::Soaking, 30.0, 6.0, 30.0, 7.0},
        // Half the way from 30 to 60 °C: counted as half of the planned 15 minutes' ramp done.
        {"a rate ramp, from the chamber", 2, 5.0, 45.0, 2, Stage::Ramping, 45.0, 7.5 + 20.0, 51.0,
         10.5},
        {"a ramp in minutes, the minutes left", 3, 4.0, 50.0, 3, Stage::Ramping, 50.0, 6.0 + 5.0,
         45.0, 7.0},
        {"a soak's hold", 2, 25.0, 59.5, 2, Stage::Waiting, 60.0, 10.0, 60.0, 28.0},
        {"a step that was over", 1, 10.5, 31.0, 2, Stage::Ramping, 31.0, 14.5 + 20.0, 37.0, 3.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgrammeProgress progress(programme, 0.0, c.step, c.into, c.chamber);
        EXPECT_EQ(progress.step(), c.stepThen);
        EXPECT_EQ(progress.stage(), c.stage);
        EXPECT_DOUBLE_EQ(progress.setPoint(), c.setPoint);
        EXPECT_DOUBLE_EQ(progress.minutesLeftInStep(), c.leftInStep);
        progress.advance(3.0, true, progress.currentStep().temperature, true);
        EXPECT_DOUBLE_EQ(progress.setPoint(), c.setPointLater);
        EXPECT_DOUBLE_EQ(progress.stepMinutesDone(), c.stepDoneLater);
    }
    ProgrammeProgress over(programme, 0.0, 3, 15.5, 40.0);
    EXPECT_TRUE(over.finished()) << "a programme whose last step was over";
}

}  // namespace
}  // namespace lumas
