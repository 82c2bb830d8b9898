// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>

#include <cstdint>

namespace lumas::test {

// A mail server on 127.0.0.1 that speaks enough SMTP for libcurl (EHLO, MAIL, RCPT, DATA, RSET,
// NOOP, QUIT) and keeps what it receives. It runs on the thread that made it, so the test serves
// its event loop while it waits. It can refuse the first sessions, or never answer at all.
class FakeSmtpServer final : public QTcpServer {
    Q_OBJECT

  public:
    struct Message {
        QByteArray from;       // MAIL FROM's address, without brackets
        QList<QByteArray> to;  // RCPT TO's addresses
        QByteArray data;       // what followed DATA, dot-stuffing undone, lines ending in CR LF

        // A header's value ("" when missing), and the body with its transfer encoding undone.
        QByteArray header(const QByteArray& name) const;
        QByteArray body() const;
    };

    FakeSmtpServer();
    std::uint16_t port() const { return serverPort(); }

    // The first `sessions` sessions answer MAIL FROM with `reply` ("451 4.7.1 Try again later").
    void refuseFirst(int sessions, QByteArray reply) {
        refusals_ = sessions;
        refusal_ = std::move(reply);
    }
    // Connections are accepted and never answered.
    void stayMute() { mute_ = true; }

    const QList<Message>& messages() const { return messages_; }
    int sessions() const { return sessions_; }

  private:
    void serveSession(QTcpSocket* socket);

    QList<Message> messages_;
    int sessions_ = 0;
    int refusals_ = 0;
    QByteArray refusal_;
    bool mute_ = false;
};

}  // namespace lumas::test
