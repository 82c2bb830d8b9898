// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#include "core/control/alarm_limits.h"

#include <algorithm>
#include <cmath>

#include "core/texts/number_text.h"

namespace lumas {

std::optional<QString> alarmLimitsFault(const AlarmLimits& limits, double minimum, double maximum,
                                        const QLocale& locale) {
    const auto outside = [&](const std::optional<double>& limit) {
        // Written so that a value that is not a number is outside as well.
        return limit && !(*limit >= minimum && *limit <= maximum);
    };
    if (outside(limits.low) || outside(limits.high)) {
        return QStringLiteral("An alarm limit must lie from %1 to %2 °C.")
            .arg(generalNumberText(minimum, locale), generalNumberText(maximum, locale));
    }
    if (limits.low && limits.high && !(*limits.low < *limits.high)) {
        return QStringLiteral("The low alarm limit (%1 °C) must be below the high one (%2 °C).")
            .arg(oneDecimalText(*limits.low, locale), oneDecimalText(*limits.high, locale));
    }
    return std::nullopt;
}

const char* alarmKindName(LimitAlarm::Kind kind) {
    switch (kind) {
        case LimitAlarm::Kind::Low:
            return "low";
        case LimitAlarm::Kind::High:
            return "high";
        case LimitAlarm::Kind::Deviation:
            return "deviation";
    }
    return "";
}

namespace texts {

QString limitAlarm(const LimitAlarm& alarm, const QLocale& locale) {
    const QString reading = oneDecimalText(alarm.reading, locale);
    const QString limit = oneDecimalText(alarm.limit, locale);
    switch (alarm.kind) {
        case LimitAlarm::Kind::Low:
            return QStringLiteral("Low alarm: %1 °C is below the low limit of %2 °C.")
                .arg(reading, limit);
        case LimitAlarm::Kind::High:
            return QStringLiteral("High alarm: %1 °C is above the high limit of %2 °C.")
                .arg(reading, limit);
        case LimitAlarm::Kind::Deviation:
            return QStringLiteral(
                       "Deviation alarm at step %1: %2 °C is further than ± %3 °C from %4 °C.")
                .arg(alarm.step)
                .arg(reading, generalNumberText(alarm.deviation, locale), limit);
    }
    return {};
}

QString alarmLimitsText(const AlarmLimits& limits, const QLocale& locale) {
    QStringList parts;
    if (limits.low) {
        parts << QStringLiteral("below %1 °C").arg(oneDecimalText(*limits.low, locale));
    }
    if (limits.high) {
        parts << QStringLiteral("above %1 °C").arg(oneDecimalText(*limits.high, locale));
    }
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(" or "));
}

}  // namespace texts

void AlarmWatch::begin(const AlarmLimits& limits) {
    limits_ = limits;
    raised_ = {};
    deviationStep_ = 0;
}

void AlarmWatch::follow(LimitAlarm::Kind kind, bool outside, bool backInside,
                        const LimitAlarm& alarm, std::vector<LimitAlarm>& raised) {
    bool& wasRaised = raised_[static_cast<std::size_t>(kind)];
    if (outside && !wasRaised) {
        wasRaised = true;
        raised.push_back(alarm);
    } else if (backInside) {
        wasRaised = false;
    }
}

std::vector<LimitAlarm> AlarmWatch::check(double reading, const std::optional<Step>& step,
                                          const QDateTime& at) {
    std::vector<LimitAlarm> raised;
    if (!std::isfinite(reading)) {
        return raised;
    }
    const int stepNumber = step ? step->number : 0;
    if (limits_.low) {
        follow(LimitAlarm::Kind::Low, reading < *limits_.low, reading >= *limits_.low + kHysteresis,
               {LimitAlarm::Kind::Low, reading, *limits_.low, 0.0, stepNumber, at}, raised);
    }
    if (limits_.high) {
        follow(LimitAlarm::Kind::High, reading > *limits_.high,
               reading <= *limits_.high - kHysteresis,
               {LimitAlarm::Kind::High, reading, *limits_.high, 0.0, stepNumber, at}, raised);
    }
    auto& deviationRaised = raised_[static_cast<std::size_t>(LimitAlarm::Kind::Deviation)];
    if (!step || !step->deviation) {
        deviationStep_ = 0;
        deviationRaised = false;
        return raised;
    }
    const double off = std::abs(reading - step->temperature);
    if (deviationStep_ != step->number) {
        // A new step begins afresh: its deviation counts once it has got to its temperature.
        deviationRaised = false;
        const bool arrived = step->hasBand ? step->holdCounts
                             : step->ramps ? !step->ramping
                                           : off <= *step->deviation;
        if (!arrived) {
            return raised;
        }
        deviationStep_ = step->number;
    }
    const double margin = std::min(kHysteresis, *step->deviation / 2.0);
    follow(LimitAlarm::Kind::Deviation, off > *step->deviation, off <= *step->deviation - margin,
           {LimitAlarm::Kind::Deviation, reading, step->temperature, *step->deviation, step->number,
            at},
           raised);
    return raised;
}

bool AlarmWatch::outsideNow() const {
    for (const bool raised : raised_) {
        if (raised) {
            return true;
        }
    }
    return false;
}

}  // namespace lumas
