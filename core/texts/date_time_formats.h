// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#pragma once

#include <QLocale>
#include <QString>

namespace lumas {

// The date and time formats of the log: the locale's short date and long time, as the operator's
// desktop shows them, with the year in four digits and without a time zone.
QString csvLogDateFormat(const QLocale& locale);
QString csvLogTimeFormat(const QLocale& locale);

}  // namespace lumas
