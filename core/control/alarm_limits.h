// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace lumas {

// A run's alarm limits, tighter than the emergency cut-off: a reading below `low` or above `high`
// raises an alarm, which warns and is recorded; only the cut-off stops the chamber. Either may be
// off.
struct AlarmLimits {
    std::optional<double> low;   // °C
    std::optional<double> high;  // °C

    bool any() const { return low.has_value() || high.has_value(); }
    friend bool operator==(const AlarmLimits&, const AlarmLimits&) = default;
};

// Why limits cannot be used, in a sentence for the operator (a limit outside the set-point range,
// a low limit not below the high one); nothing when they can.
std::optional<QString> alarmLimitsFault(const AlarmLimits& limits, double minimum, double maximum,
                                        const QLocale& locale);

// One alarm raised by a reading.
struct LimitAlarm {
    enum class Kind { Low, High, Deviation };
    Kind kind = Kind::High;
    double reading = 0.0;  // °C, the reading that raised it
    // The limit crossed: the low or high limit, or for a deviation the step's temperature, which
    // the reading lies further than `deviation` from.
    double limit = 0.0;
    double deviation = 0.0;
    int step = 0;  // the programme's step (1-based), 0 for none
    QDateTime at;  // local date and time of the reading

    friend bool operator==(const LimitAlarm&, const LimitAlarm&) = default;
};

// The name of a kind as /metrics labels it ("low", "high", "deviation").
const char* alarmKindName(LimitAlarm::Kind kind);

namespace texts {
// "High alarm: 61.3 °C is above the high limit of 60.0 °C.", "Low alarm: ...", "Deviation alarm
// at step 2: 55.1 °C is further than ± 3 °C from 60.0 °C."
QString limitAlarm(const LimitAlarm& alarm, const QLocale& locale);
// "below 20.0 °C or above 65.0 °C", "above 65.0 °C", "none".
QString alarmLimitsText(const AlarmLimits& limits, const QLocale& locale);
}  // namespace texts

// Watches the readings of one run for its alarm limits and its programme steps' deviation limits.
// An alarm is raised when a reading crosses a limit, once: the same kind is raised again only after
// the readings have come back inside the limit by kHysteresis, so a reading that hovers at the
// limit is not an alarm on every poll. A step's deviation counts once the step has got to its
// temperature: its band reached (the hold counts), its ramp over, or after a jump the chamber first
// within the deviation; each step begins afresh. UI thread only, like the run it watches.
class AlarmWatch {
  public:
    static constexpr double kHysteresis = 0.5;  // °C

    // Where a programme stands, as the deviation needs it.
    struct Step {
        int number = 0;            // 1-based
        double temperature = 0.0;  // the step's set point, °C
        std::optional<double> deviation;
        bool ramping = false;  // its ramp is not over yet
        bool hasBand = false;
        bool holdCounts = false;  // its hold counts (the band reached, for a step with one)
        bool ramps = false;       // the step ramps (not a jump)
    };

    // A new run with `limits`; nothing raised yet.
    void begin(const AlarmLimits& limits);
    // A fresh reading at `at`; `step` for a programme. Returns the alarms it raised.
    std::vector<LimitAlarm> check(double reading, const std::optional<Step>& step,
                                  const QDateTime& at);
    // Whether the last reading was outside a limit (an alarm's condition holds now).
    bool outsideNow() const;
    const AlarmLimits& limits() const { return limits_; }

  private:
    // Raises `kind` when `outside`; forgets it once `backInside`.
    void follow(LimitAlarm::Kind kind, bool outside, bool backInside, const LimitAlarm& alarm,
                std::vector<LimitAlarm>& raised);

    AlarmLimits limits_;
    std::array<bool, 3> raised_{};  // by kind: raised and not yet back inside
    int deviationStep_ = 0;         // the step whose deviation counts (0: none yet)
};

}  // namespace lumas
