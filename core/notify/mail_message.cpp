// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#include "core/notify/mail_message.h"

#include <QRandomGenerator>

#include <atomic>

namespace lumas {

namespace {

constexpr int kMaxEncodedLine = 76;

bool plainAscii(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() >= 0x7F) {
            return false;
        }
    }
    return true;
}

// A header's text: control characters become blanks; not plain ASCII, it is encoded as RFC 2047
// words of UTF-8 in base64, each whole characters, within the line length.
QByteArray headerText(QString text) {
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            c = u' ';
        }
    }
    if (plainAscii(text)) {
        return text.toLatin1();
    }
    QByteArray encoded;
    QByteArray chunk;
    const auto flush = [&] {
        if (!chunk.isEmpty()) {
            encoded += (encoded.isEmpty() ? "" : "\r\n ") + QByteArray("=?UTF-8?B?") +
                       chunk.toBase64() + "?=";
            chunk.clear();
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray character = text.mid(i, length).toUtf8();
        i += length - 1;
        if ((chunk.size() + character.size() + 2) / 3 * 4 > 40) {
            flush();
        }
        chunk += character;
    }
    flush();
    return encoded;
}

QByteArray quotedPrintable(const QString& body) {
    QByteArray out;
    const QStringList lines =
        QString(body).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QByteArray line = lines.at(n).toUtf8();
        QByteArray encodedLine;
        int column = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const auto byte = static_cast<unsigned char>(line.at(i));
            const bool last = i == line.size() - 1;
            QByteArray piece;
            if ((byte >= 33 && byte <= 126 && byte != '=') || (byte == ' ' && !last) ||
                (byte == '\t' && !last)) {
                piece = QByteArray(1, static_cast<char>(byte));
            } else {
                piece = '=' + QByteArray::number(byte, 16).toUpper().rightJustified(2, '0');
            }
            if (column + piece.size() > kMaxEncodedLine - 1) {
                encodedLine += "=\r\n";  // a soft line break
                column = 0;
            }
            encodedLine += piece;
            column += static_cast<int>(piece.size());
        }
        out += encodedLine;
        if (n + 1 < lines.size()) {
            out += "\r\n";
        }
    }
    return out;
}

}  // namespace

QString newMessageId(const QString& host) {
    static std::atomic<unsigned> count{0};
    return QStringLiteral("lumas.%1.%2.%3@%4")
        .arg(QDateTime::currentMSecsSinceEpoch())
        .arg(++count)
        .arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'))
        .arg(host.isEmpty() ? QStringLiteral("localhost") : host);
}

QByteArray mailText(const MailMessage& message) {
    QByteArray text;
    text += "Date: " + message.date.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    text += "From: " + headerText(message.from) + "\r\n";
    text += "To: " + headerText(message.to.join(QStringLiteral(", "))) + "\r\n";
    text += "Subject: " + headerText(message.subject) + "\r\n";
    text += "Message-ID: <" + headerText(message.messageId) + ">\r\n";
    text += "MIME-Version: 1.0\r\n";
    text += "Content-Type: text/plain; charset=UTF-8\r\n";
    text += "Content-Transfer-Encoding: quoted-printable\r\n";
    text += "\r\n";
    text += quotedPrintable(message.body);
    if (!text.endsWith("\r\n")) {
        text += "\r\n";
    }
    return text;
}

QByteArray quotedPrintableDecoded(const QByteArray& encoded) {
    QByteArray out;
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded.at(i);
        if (c != '=') {
            out += c;
            continue;
        }
        if (encoded.mid(i + 1, 2) == "\r\n") {
            i += 2;  // a soft line break
        } else if (encoded.mid(i + 1, 1) == "\n") {
            i += 1;
        } else {
            bool ok = false;
            const int byte = encoded.mid(i + 1, 2).toInt(&ok, 16);
            out += ok ? QByteArray(1, static_cast<char>(byte)) : QByteArray("=");
            i += ok ? 2 : 0;
        }
    }
    return out;
}

}  // namespace lumas
