// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#pragma once

#include <QString>

#include "core/archive/run_archive.h"

namespace lumas {

// Opens the run archive at `location` (a SQLite file's path; its folder and the file are made for
// ReadWrite): the one way the recording and every reader of runs come to an archive, which they
// know only as a RunArchive. Fits RunArchiveOpener.
OpenedRunArchive openRunArchive(const QString& location, RunArchive::Access access);

// The run archive's place by default: $XDG_DATA_HOME/Lumas/runs.sqlite
// (~/.local/share/Lumas/runs.sqlite).
QString defaultArchivePath();

}  // namespace lumas
