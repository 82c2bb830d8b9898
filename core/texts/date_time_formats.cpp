// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#include "core/texts/date_time_formats.h"

#include <QRegularExpression>

namespace lumas {

namespace {

// Applies edit to the parts of a QDateTime format that are not quoted text.
template <typename Edit>
QString editFormatOutsideQuotes(const QString& format, Edit edit) {
    QString result;
    QString unquoted;
    bool inQuotes = false;
    for (const QChar c : format) {
        if (c == u'\'') {
            if (!inQuotes) {
                result += edit(unquoted);
                unquoted.clear();
            }
            inQuotes = !inQuotes;
            result += c;
        } else if (inQuotes) {
            result += c;
        } else {
            unquoted += c;
        }
    }
    return result + edit(unquoted);
}

// Qt's short dates often have a two-digit year, and its long times end in the time zone. The log
// keeps to the desktop forms its file names have always had, a short date such as "31.05.2019" and
// a long time such as "15:13:27": the year is written in four digits and the zone is left out.
QString widenTwoDigitYear(const QString& unquoted) {
    static const QRegularExpression twoDigitYear(QStringLiteral("(?<!y)yy(?!y)"));
    return QString(unquoted).replace(twoDigitYear, QStringLiteral("yyyy"));
}

QString dropTimeZone(const QString& unquoted) {
    // The zone with any brackets around it and the spaces and comma that set it apart.
    static const QRegularExpression zone(QStringLiteral("[\\s,]*[(\\[]?t+[)\\]]?[\\s,]*"));
    return QString(unquoted).replace(zone, QStringLiteral(" "));
}

}  // namespace

QString csvLogDateFormat(const QLocale& locale) {
    return editFormatOutsideQuotes(locale.dateFormat(QLocale::ShortFormat), widenTwoDigitYear)
        .trimmed();
}

QString csvLogTimeFormat(const QLocale& locale) {
    return editFormatOutsideQuotes(locale.timeFormat(QLocale::LongFormat), dropTimeZone).trimmed();
}

}  // namespace lumas
