// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#include "cli/programme_file_command.h"

#include <QLocale>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>
#include <set>
#include <variant>

#include "cli/command_line.h"
#include "cli/exit_status.h"
#include "core/control/run_texts.h"
#include "core/programme/programme_file.h"
#include "core/programme/programme_texts.h"
#include "core/settings/settings_store.h"
#include "core/texts/number_text.h"
#include "core/texts/operator_texts.h"

namespace lumas::cli {

namespace {

struct ProgrammeCheckArguments {
    std::string file;
    double from = Programme::kAssumedStartSetPoint;
};

[[noreturn]] void refuse(const std::string& message) {
    throw SessionError(message, kExitUsage);
}

ProgrammeCheckArguments parseArguments(const std::vector<std::string>& arguments) {
    ProgrammeCheckArguments parsed;
    const std::vector<std::string> positional =
        scanArguments(arguments, {{"--from", {true, [&](const std::string& value) {
                                                  parsed.from = parseTemperature(value);
                                              }}}});
    if (positional.empty()) {
        refuse("programme needs an action: programme check FILE.");
    }
    if (positional[0] != "check") {
        refuse("Unknown programme action \"" + positional[0] + "\"; the action is check.");
    }
    if (positional.size() < 2 || positional[1].empty()) {
        refuse("programme check needs the programme file to check.");
    }
    if (positional.size() > 2) {
        refuse("programme check takes one file; \"" + positional[2] + "\" is one too many.");
    }
    parsed.file = positional[1];
    return parsed;
}

std::string text(const QString& qtext) {
    return qtext.toStdString();
}

// Minutes with at most one decimal ("13", "0.5").
std::string minutes(double value) {
    return text(texts::minutesText(value, QLocale::c()));
}

// A programme minute as a time of the day's clock: "2:05", or "2:05:30" within a minute.
std::string clockText(double minutes) {
    const auto seconds = static_cast<long long>(std::llround(minutes * 60.0));
    char buffer[40];
    if (seconds % 60 == 0) {
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld", seconds / 3600, seconds / 60 % 60);
    } else {
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", seconds / 3600,
                      seconds / 60 % 60, seconds % 60);
    }
    return buffer;
}

std::string bandText(double celsius) {
    return text(texts::bandText(celsius, QLocale::c()));
}

std::string padded(const std::string& value, std::size_t width, bool left = false) {
    // "±" and "°" are two bytes of UTF-8 but one column.
    std::size_t columns = 0;
    for (const char c : value) {
        columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    const std::string fill(columns < width ? width - columns : 0, ' ');
    return left ? value + fill : fill + value;
}

// The faults of a step above the emergency cut-off's threshold, which lumasctl program refuses
// before it sends anything: one a row, however often its repeats run it.
std::vector<ProgrammeFault> aboveThresholdFaults(const Programme& programme, double threshold) {
    std::vector<ProgrammeFault> faults;
    std::set<int> rows;
    for (const lumas::ProgrammeStep& step : programme.steps()) {
        if (step.temperature > threshold && rows.insert(step.row).second) {
            faults.emplace_back(step.row,
                                texts::aboveThreshold(threshold, QLocale::c()).replace(u'\r', u' '),
                                QStringLiteral("temperature"));
        }
    }
    std::sort(faults.begin(), faults.end(),
              [](const ProgrammeFault& a, const ProgrammeFault& b) { return a.step < b.step; });
    return faults;
}

}  // namespace

std::string stepStartLine(int step, const lumas::ProgrammeStep& programmeStep) {
    return text(texts::stepLine(step, programmeStep, QLocale::c()));
}

std::string soakWaitingLine(int step, double target, double band, std::optional<double> measured) {
    std::string line = "Step " + std::to_string(step) + ": waiting for " +
                       text(oneDecimalText(target, QLocale::c())) + " ± " +
                       text(texts::programmeNumberText(band, QLocale::c())) + " °C";
    if (measured) {
        line += ", now " + text(oneDecimalText(*measured, QLocale::c())) + " °C";
    } else {
        line += ", no reading";
    }
    return line;
}

std::string soakCountingLine(int step) {
    return "Step " + std::to_string(step) + ": within the band, the hold counts";
}

std::string finishedAfterText(double programmeMinutes, std::optional<double> plannedMinutes,
                              double timeScale) {
    std::string line = "after " + minutes(programmeMinutes) + " min of programme time";
    if (plannedMinutes) {
        line += " (" + minutes(*plannedMinutes) + " min planned)";
    } else {
        line += " since it was resumed";
    }
    if (timeScale != 1.0) {
        // Under a minute of real time in seconds: "0 min" would say nothing.
        const double realMinutes = programmeMinutes / timeScale;
        line +=
            ", " +
            (realMinutes < 1.0
                 ? text(generalNumberText(std::round(realMinutes * 600.0) / 10.0, QLocale::c())) +
                       " s"
                 : minutes(realMinutes) + " min") +
            " of real time at --time-scale " + text(generalNumberText(timeScale, QLocale::c()));
    }
    return line;
}

std::string programmePlanText(const Programme& programme) {
    std::string plan;
    plan.reserve(80 * static_cast<std::size_t>(programme.stepCount() + 4));
    if (!programme.name().isEmpty()) {
        plan += "Programme: " + text(programme.name()) + "\n";
    }
    plan += padded("Step", 6) + padded("Row", 6) + "  " + padded("Cycle", 13, true) +
            padded("Start", 8) + padded("Set point", 11) + padded("Ramp", 9) + padded("Hold", 9) +
            (programme.hasDeviations() ? "  " + padded("Band", 11, true) + "Deviation\n"
                                       : std::string("  Band\n"));
    for (int n = 1; n <= programme.stepCount(); ++n) {
        const lumas::ProgrammeStep& step = programme.step(n);
        const std::string cycle =
            step.cycles == 0 ? "-" : std::to_string(step.cycle) + "/" + std::to_string(step.cycles);
        const double ramp = programme.rampMinutesOf(n);
        plan += padded(std::to_string(n), 6);
        plan += padded(std::to_string(step.row), 6);
        plan += "  " + padded(cycle, 13, true);
        plan += padded(clockText(programme.stepStartMinutes(n)), 8);
        plan += padded(text(oneDecimalText(step.temperature, QLocale::c())) + " °C", 11);
        plan += padded(step.ramps() ? minutes(ramp) : std::string("-"), 9);
        plan += padded(minutes(step.holdMinutes), 9);
        const std::string band = step.band ? bandText(*step.band) : std::string("-");
        if (programme.hasDeviations()) {
            plan += "  " + padded(band, 11, true) +
                    (step.deviation ? bandText(*step.deviation) : std::string("-"));
        } else {
            plan += "  " + band;
        }
        plan += '\n';
    }
    plan += "Total: " + text(texts::plannedLengthText(programme.totalMinutes(), QLocale::c())) +
            " planned";
    if (programme.hasBands()) {
        plan += " (soaks that wait for their band take longer)";
    }
    plan += ".\n";
    plan += programme.end() == ProgrammeEnd::Hold
                ? "End: the controller is left running at the last set point.\n"
                : "End: the controller is stopped.\n";
    return plan;
}

int programmeFileCommand(const std::vector<std::string>& arguments) {
    const ProgrammeCheckArguments parsed = parseArguments(arguments);
    const ProgrammeRead read = loadProgrammeFile(QString::fromStdString(parsed.file));
    std::vector<ProgrammeFault> faults;
    const ProgrammeLimits limits{kStepLowest, kStepHighest, QLocale::c()};
    if (const auto* document = std::get_if<ProgrammeDocument>(&read)) {
        auto made = Programme::fromDocument(*document, limits);
        if (const auto* programme = std::get_if<Programme>(&made)) {
            // The threshold in force as lumasctl program reads it.
            const EmergencyThresholdSetting emergency =
                readEmergencyThreshold(settingsFile(), QLocale::c());
            if (emergency.problem) {
                std::cerr << "Note: " << emergency.problem->toStdString() << std::endl;
            }
            faults = aboveThresholdFaults(*programme, emergency.value);
        }
        if (const auto* programme = std::get_if<Programme>(&made); programme && faults.empty()) {
            const std::string plan = programmePlanText(programme->startingFrom(parsed.from));
            std::fwrite(plan.data(), 1, plan.size(), stdout);
            std::fflush(stdout);
            return 0;
        }
        if (faults.empty()) {
            faults = Programme::checkDocument(*document, limits);
        }
    } else {
        faults = std::get<std::vector<ProgrammeFault>>(read);
    }
    std::string lines;
    for (const ProgrammeFault& fault : faults) {
        lines += text(programmeFaultText(fault)) + "\n";
    }
    std::cerr << lines << std::flush;
    return kExitUsage;
}

}  // namespace lumas::cli
