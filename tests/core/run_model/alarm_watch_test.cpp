// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
// The alarm limits of a run: which readings raise an alarm, once per crossing, and when a step's
// deviation begins to count.

#include <gtest/gtest.h>

#include <vector>

#include "core/control/alarm_limits.h"

namespace lumas {
namespace {

using Kind = LimitAlarm::Kind;

// The kinds raised by each reading of `readings`, in order.
std::vector<std::vector<Kind>> raisedBy(AlarmWatch& watch, const std::vector<double>& readings,
                                        const std::optional<AlarmWatch::Step>& step = {}) {
    std::vector<std::vector<Kind>> raised;
    for (const double reading : readings) {
        std::vector<Kind> kinds;
        for (const LimitAlarm& alarm : watch.check(reading, step, QDateTime())) {
            kinds.push_back(alarm.kind);
        }
        raised.push_back(kinds);
    }
    return raised;
}

// A reading beyond a limit raises its alarm once; the same kind again only after the readings have
// come back inside by the hysteresis, so a reading that hovers at the limit is one alarm.
TEST(AlarmWatch, ALimitIsRaisedOncePerCrossing) {
    struct Case {
        const char* name;
        AlarmLimits limits;
        std::vector<double> readings;
        std::vector<std::vector<Kind>> raised;
    };
    const Case cases[] = {
        {"within", {20.0, 60.0}, {20.0, 60.0, 40.0}, {{}, {}, {}}},
        {"high, hovering",
         {20.0, 60.0},
         {60.1, 59.8, 60.2, 59.4, 60.3},
         {{Kind::High}, {}, {}, {}, {Kind::High}}},
        {"low",
         {20.0, std::nullopt},
         {19.9, 19.0, 20.4, 19.9, 20.5, 19.8},
         {{Kind::Low}, {}, {}, {}, {}, {Kind::Low}}},
        {"no limits", {}, {-70.0, 500.0}, {{}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlarmWatch watch;
        watch.begin(c.limits);
        EXPECT_EQ(raisedBy(watch, c.readings), c.raised);
    }
}

// A step's deviation counts once it has got to its temperature: a band step once its hold counts,
// a ramp once it is over, a jump once the chamber is first within the deviation. A new step
// begins afresh.
TEST(AlarmWatch, AStepsDeviationCountsOnceItHasArrived) {
    AlarmWatch watch;
    watch.begin({});
    AlarmWatch::Step jump{1, 60.0, 3.0, false, false, false, false};
    EXPECT_EQ(raisedBy(watch, {25.0, 40.0, 57.5, 62.9, 63.5, 63.4}, jump),
              (std::vector<std::vector<Kind>>{{}, {}, {}, {}, {Kind::Deviation}, {}}));

    AlarmWatch::Step ramp{2, 80.0, 2.0, true, false, false, true};
    EXPECT_EQ(raisedBy(watch, {70.0}, ramp), (std::vector<std::vector<Kind>>{{}}))
        << "not while ramping";
    ramp.ramping = false;
    EXPECT_EQ(raisedBy(watch, {77.5, 78.4, 82.5}, ramp),
              (std::vector<std::vector<Kind>>{{Kind::Deviation}, {}, {}}))
        << "a chamber lagging behind its ramp's end is a deviation";

    AlarmWatch::Step band{3, 85.0, 1.0, false, true, false, false};
    EXPECT_EQ(raisedBy(watch, {70.0, 83.0}, band), (std::vector<std::vector<Kind>>{{}, {}}))
        << "not before the band is reached";
    band.holdCounts = true;
    EXPECT_EQ(raisedBy(watch, {85.5, 86.2}, band),
              (std::vector<std::vector<Kind>>{{}, {Kind::Deviation}}));
    // A deviation smaller than the hysteresis is re-armed at half of it.
    AlarmWatch::Step fine{4, 30.0, 0.4, false, false, false, false};
    EXPECT_EQ(raisedBy(watch, {30.0, 30.5, 30.3, 30.2, 30.5}, fine),
              (std::vector<std::vector<Kind>>{{}, {Kind::Deviation}, {}, {}, {Kind::Deviation}}));
}

TEST(AlarmWatch, LimitsThatCannotBeUsedAreNamed) {
    const QLocale c = QLocale::c();
    EXPECT_EQ(alarmLimitsFault({20.0, 60.0}, -70.0, 500.0, c), std::nullopt);
    EXPECT_EQ(alarmLimitsFault({60.0, 60.0}, -70.0, 500.0, c),
              "The low alarm limit (60.0 °C) must be below the high one (60.0 °C).");
    EXPECT_EQ(alarmLimitsFault({std::nullopt, 600.0}, -70.0, 500.0, c),
              "An alarm limit must lie from -70 to 500 °C.");
    EXPECT_EQ(texts::limitAlarm({Kind::High, 61.3, 60.0, 0.0, 0, {}}, c),
              "High alarm: 61.3 °C is above the high limit of 60.0 °C.");
    EXPECT_EQ(
        texts::limitAlarm({Kind::Deviation, 55.1, 60.0, 3.0, 2, {}}, QLocale(QLocale::German)),
        "Deviation alarm at step 2: 55,1 °C is further than ± 3 °C from 60,0 °C.");
}

}  // namespace
}  // namespace lumas
