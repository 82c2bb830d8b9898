// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
// E-mail through a mail server on 127.0.0.1 started by the test: what arrives, the retry after a
// refusal, the give-up on a dead server without holding up the caller's event loop, and an end
// that does not wait for a server that never answers.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <optional>

#include "core/notify/mail_sender.h"
#include "support/event_wait.h"
#include "support/fake_smtp_server.h"

namespace lumas {
namespace {

using namespace std::chrono_literals;

struct Finished {
    std::uint64_t ticket = 0;
    bool sent = false;
    QString detail;
};

MailMessage alarmMessage() {
    MailMessage message;
    message.from = QStringLiteral("lumas@lab.example");
    message.to = {QStringLiteral("ops@lab.example"), QStringLiteral("night@lab.example")};
    message.subject = QStringLiteral("Lumas: limit alarm on /dev/ttyUSB0, run 7");
    message.body = QStringLiteral(
        "The chamber on /dev/ttyUSB0, run 7: limit alarm.\n"
        "High alarm: 61.3 °C is above the high limit of 60.0 °C.\n"
        ".a line that begins with a dot\n"
        "A long line that goes on and on past the seventy-six characters a quoted-printable line "
        "may hold, with a = sign in it.\n");
    message.date = QDateTime(QDate(2026, 5, 4), QTime(14, 5, 9), Qt::OffsetFromUTC, 7200);
    message.messageId = QStringLiteral("lumas.1.1.abc@lab-3");
    return message;
}

MailSender::Server serverAt(std::uint16_t port, std::chrono::milliseconds tryTimeout = 10s) {
    return {QStringLiteral("smtp://127.0.0.1:%1").arg(port), QStringLiteral("lumas@lab.example"),
            5s, tryTimeout};
}

// Collects what the sender reports.
struct Outcomes {
    explicit Outcomes(MailSender& sender) {
        QObject::connect(&sender, &MailSender::finished,
                         [this](std::uint64_t ticket, bool sent, const QString& detail) {
                             all.push_back({ticket, sent, detail});
                         });
    }
    bool waitForOne(int timeoutMs = 8000) {
        return test::waitUntilAfterEvents([this] { return !all.empty(); }, timeoutMs);
    }
    std::vector<Finished> all;
};

TEST(MailSender, DeliversTheMessageWithItsHeadersAndBody) {
    test::FakeSmtpServer server;
    MailSender sender(serverAt(server.port()));
    Outcomes outcomes(sender);
    const std::uint64_t ticket = sender.send(alarmMessage());
    EXPECT_EQ(sender.outstanding(), 1U);
    ASSERT_TRUE(outcomes.waitForOne());

    EXPECT_EQ(outcomes.all[0].ticket, ticket);
    EXPECT_TRUE(outcomes.all[0].sent) << outcomes.all[0].detail.toStdString();
    EXPECT_EQ(outcomes.all[0].detail, QStringLiteral("ops@lab.example, night@lab.example"));
    EXPECT_EQ(sender.outstanding(), 0U);
    ASSERT_EQ(server.messages().size(), 1);
    const test::FakeSmtpServer::Message& got = server.messages()[0];
    EXPECT_EQ(got.from, "lumas@lab.example");
    EXPECT_EQ(got.to, (QList<QByteArray>{"ops@lab.example", "night@lab.example"}));
    EXPECT_EQ(got.header("Subject"), "Lumas: limit alarm on /dev/ttyUSB0, run 7");
    EXPECT_EQ(got.header("From"), "lumas@lab.example");
    EXPECT_EQ(got.header("To"), "ops@lab.example, night@lab.example");
    EXPECT_EQ(got.header("Message-ID"), "<lumas.1.1.abc@lab-3>");
    EXPECT_TRUE(got.header("Date").contains("04 May 2026 14:05:09 +0200"))
        << got.header("Date").toStdString();
    // The body comes back as it was given, its non-ASCII, leading dot and long line included.
    EXPECT_EQ(QString::fromUtf8(got.body()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
              alarmMessage().body);
    for (const QByteArray& line : got.data.split('\n')) {
        EXPECT_LE(line.size(), 78) << line.toStdString();
    }
}

TEST(MailSender, TriesAgainAfterTheServerAsksItToAndThenSends) {
    test::FakeSmtpServer server;
    server.refuseFirst(1, "451 4.7.1 Try again later");
    MailSender sender(serverAt(server.port()), {50ms, 100ms});
    Outcomes outcomes(sender);
    sender.send(alarmMessage());
    ASSERT_TRUE(outcomes.waitForOne());

    EXPECT_TRUE(outcomes.all[0].sent) << outcomes.all[0].detail.toStdString();
    EXPECT_EQ(server.sessions(), 2);
    EXPECT_EQ(server.messages().size(), 1);
}

TEST(MailSender, AServerThatRefusesForGoodIsNotTriedAgain) {
    test::FakeSmtpServer server;
    server.refuseFirst(5, "550 5.7.1 Relaying denied");
    MailSender sender(serverAt(server.port()), {50ms, 100ms});
    Outcomes outcomes(sender);
    sender.send(alarmMessage());
    ASSERT_TRUE(outcomes.waitForOne());

    EXPECT_FALSE(outcomes.all[0].sent);
    EXPECT_TRUE(outcomes.all[0].detail.contains(QStringLiteral("refused")))
        << outcomes.all[0].detail.toStdString();
    EXPECT_TRUE(outcomes.all[0].detail.contains(QStringLiteral("550")));
    EXPECT_EQ(server.sessions(), 1);
}

TEST(MailSender, GivesUpOnADeadServerAfterItsTriesWithoutHoldingUpTheEventLoop) {
    std::uint16_t deadPort = 0;
    {
        QTcpServer probe;  // a free port, then nobody listens on it
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        deadPort = probe.serverPort();
    }
    // Retry delays long enough that a sender waiting on the caller's thread would show as a gap.
    MailSender sender(serverAt(deadPort), {300ms, 600ms});
    Outcomes outcomes(sender);

    // The event loop keeps its pace while the sender tries: its longest gap is measured.
    QElapsedTimer sinceTick;
    qint64 longestGapMs = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longestGapMs = std::max(longestGapMs, sinceTick.restart()); });
    ticker.start(10);
    sinceTick.start();

    QElapsedTimer handOver;
    handOver.start();
    sender.send(alarmMessage());
    const qint64 handOverMs = handOver.elapsed();
    ASSERT_TRUE(outcomes.waitForOne());
    const qint64 tookMs = handOver.elapsed();

    EXPECT_FALSE(outcomes.all[0].sent);
    EXPECT_TRUE(outcomes.all[0].detail.startsWith(QStringLiteral("given up after 3 tries: ")))
        << outcomes.all[0].detail.toStdString();
    EXPECT_TRUE(outcomes.all[0].detail.contains(QString::number(deadPort)))
        << outcomes.all[0].detail.toStdString();
    EXPECT_GE(tookMs, 900);  // both retry delays were waited
    EXPECT_LT(handOverMs, 50);
    EXPECT_LT(longestGapMs, 250) << "the event loop was held up";
    std::cout << "hand-over " << handOverMs << " ms, given up after " << tookMs
              << " ms, longest gap in the event loop " << longestGapMs << " ms" << std::endl;
}

TEST(MailSender, EndsPromptlyWhileAServerNeverAnswers) {
    test::FakeSmtpServer server;
    server.stayMute();
    QElapsedTimer ending;
    {
        MailSender sender(serverAt(server.port(), 30s));
        sender.send(alarmMessage());
        ASSERT_TRUE(test::waitUntilAfterEvents([&] { return server.sessions() == 1; }, 5000));
        ending.start();
    }
    EXPECT_LT(ending.elapsed(), 3000);
}

TEST(MailSender, RefusesMoreThanItsQueueHolds) {
    test::FakeSmtpServer server;
    server.stayMute();
    MailSender sender(serverAt(server.port(), 30s));
    Outcomes outcomes(sender);
    for (std::size_t k = 0; k <= MailSender::kMaxWaiting; ++k) {
        sender.send(alarmMessage());
    }
    ASSERT_TRUE(outcomes.waitForOne());
    EXPECT_EQ(outcomes.all[0].ticket, MailSender::kMaxWaiting + 1);
    EXPECT_FALSE(outcomes.all[0].sent);
    EXPECT_EQ(sender.outstanding(), MailSender::kMaxWaiting);
}

TEST(MailText, NothingInTheSubjectAddsAHeader) {
    MailMessage message = alarmMessage();
    message.subject = QStringLiteral("Lumas: link lost on /dev/tty\r\nBcc: all@example.org");
    const QByteArray text = mailText(message);
    EXPECT_FALSE(text.contains("\r\nBcc:"));
    EXPECT_TRUE(text.contains("Subject: Lumas: link lost on /dev/tty  Bcc: all@example.org\r\n"));

    message.subject = QStringLiteral("Lumas: run ended on /dev/Kammer-ä");
    const QByteArray encoded = mailText(message);
    EXPECT_TRUE(encoded.contains("Subject: =?UTF-8?B?")) << encoded.toStdString();
}

}  // namespace
}  // namespace lumas
