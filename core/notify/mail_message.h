// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace lumas {

// A plain-text e-mail. The addresses are checked ones (mailAddressFault); the subject and body may
// hold any text.
struct MailMessage {
    QString from;
    QStringList to;
    QString subject;
    QString body;
    QDateTime date;     // local date and time
    QString messageId;  // without the angle brackets
};

// A Message-ID unique to this host and moment: "lumas.<time>.<count>.<random>@<host>".
QString newMessageId(const QString& host);

// The message as it goes to the mail server: Date, From, To, Subject, Message-ID and MIME
// headers, lines ending in CR LF; the subject encoded (RFC 2047) when it is not plain ASCII, the
// body as UTF-8 in quoted-printable, so that it passes any mail server unchanged. Line breaks in
// the subject become blanks: nothing given can add a header.
QByteArray mailText(const MailMessage& message);

// Reverses the body's quoted-printable encoding (for the tests and for reading a message back).
QByteArray quotedPrintableDecoded(const QByteArray& encoded);

}  // namespace lumas
