// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#include "support/fake_smtp_server.h"

#include <QTcpSocket>

#include <memory>

#include "core/notify/mail_message.h"

namespace lumas::test {

namespace {

QByteArray addressIn(const QByteArray& line) {
    const qsizetype open = line.indexOf('<');
    const qsizetype close = line.indexOf('>', open);
    return open < 0 || close < 0 ? QByteArray() : line.mid(open + 1, close - open - 1);
}

}  // namespace

QByteArray FakeSmtpServer::Message::header(const QByteArray& name) const {
    const qsizetype end = data.indexOf("\r\n\r\n");
    for (const QByteArray& line : data.left(end).split('\n')) {
        if (line.toLower().startsWith(name.toLower() + ':')) {
            return line.mid(name.size() + 1).trimmed();
        }
    }
    return {};
}

QByteArray FakeSmtpServer::Message::body() const {
    const qsizetype end = data.indexOf("\r\n\r\n");
    return quotedPrintableDecoded(data.mid(end + 4));
}

FakeSmtpServer::FakeSmtpServer() {
    listen(QHostAddress::LocalHost, 0);
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = nextPendingConnection()) {
            ++sessions_;
            serveSession(socket);
        }
    });
}

void FakeSmtpServer::serveSession(QTcpSocket* socket) {
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    if (mute_) {
        return;
    }
    struct Session {
        Message message;
        bool inData = false;
        bool refuse = false;
    };
    auto session = std::make_shared<Session>();
    session->refuse = refusals_-- > 0;
    socket->write("220 127.0.0.1 fake ESMTP\r\n");
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, session] {
        while (socket->canReadLine()) {
            const QByteArray line = socket->readLine();
            const QByteArray bare = line.chopped(line.endsWith("\r\n") ? 2 : 1);
            if (session->inData) {
                if (bare == ".") {
                    session->inData = false;
                    messages_.append(session->message);
                    session->message = {};
                    socket->write("250 2.0.0 queued\r\n");
                } else {
                    session->message.data += (bare.startsWith('.') ? bare.mid(1) : bare) + "\r\n";
                }
                continue;
            }
            const QByteArray verb = bare.left(4).toUpper();
            if (verb == "EHLO" || verb == "HELO") {
                socket->write("250 127.0.0.1\r\n");
            } else if (verb == "MAIL") {
                if (session->refuse) {
                    socket->write(refusal_ + "\r\n");
                } else {
                    session->message.from = addressIn(bare);
                    socket->write("250 2.1.0 OK\r\n");
                }
            } else if (verb == "RCPT") {
                session->message.to.append(addressIn(bare));
                socket->write("250 2.1.5 OK\r\n");
            } else if (verb == "DATA") {
                session->inData = true;
                socket->write("354 end with <CR><LF>.<CR><LF>\r\n");
            } else if (verb == "QUIT") {
                socket->write("221 2.0.0 bye\r\n");
                socket->disconnectFromHost();
            } else if (verb == "RSET" || verb == "NOOP") {
                session->message = {};
                socket->write("250 2.0.0 OK\r\n");
            } else {
                socket->write("502 5.5.2 not understood\r\n");
            }
        }
    });
}

}  // namespace lumas::test
