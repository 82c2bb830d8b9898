// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>
#include <variant>

#include "core/archive/run_archive.h"
#include "core/programme/programme.h"

namespace lumas {

// A programme run that ended unexpectedly (a crash, a power cut, kill -9) and where it goes on: its
// record, its programme, and the step, cycle and time into the step where its record ends.
struct ResumableRun {
    ArchivedRun run;
    Programme programme;
    ProgrammeResume at;  // its chamber is filled in when it goes on
};

// What run `id` of `archive` offers to resume, or why it cannot be resumed (a sentence for the
// operator): it must be a programme run that ended unexpectedly, whose record says where its
// programme stood, whose programme is still good under `limits`, and which had not come to its
// end.
std::variant<ResumableRun, QString> resumableRun(RunArchive& archive, std::int64_t id,
                                                 const ProgrammeLimits& limits);

namespace texts {
// Where a resumed programme goes on: "step 2 of 3 (cycle 1 of 10), 4.5 min into the step".
QString resumePoint(const ResumableRun& resumable, const QLocale& locale);
}  // namespace texts

}  // namespace lumas
