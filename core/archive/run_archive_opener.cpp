// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#include "core/archive/run_archive_opener.h"

#include <QDir>

#include "core/archive/sqlite_run_archive.h"

namespace lumas {

OpenedRunArchive openRunArchive(const QString& location, RunArchive::Access access) {
    SqliteRunArchive::Opened opened = SqliteRunArchive::open(location, access);
    return {std::move(opened.archive), std::move(opened.problem), opened.problemKind,
            opened.begunAnew};
}

QString defaultArchivePath() {
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome)) {
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    }
    return QDir::cleanPath(dataHome + QStringLiteral("/Lumas/runs.sqlite"));
}

}  // namespace lumas
