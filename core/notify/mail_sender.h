// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "core/notify/mail_message.h"

namespace lumas {

// Sends e-mails through one SMTP server (libcurl) from a thread of its own, so that a slow or
// dead server delays nothing else. A send that fails is tried again after each of the retry
// delays, then given up; an answer of the server that refuses for good (5xx) is not tried again.
// What became of each message comes back on the owner's thread (the thread that made the sender)
// with finished(). At most kMaxWaiting messages wait at once; one more is refused at once.
//
// Members are called on the owner's thread only.
class MailSender final : public QObject {
    Q_OBJECT

  public:
    struct Server {
        QString url;   // smtp://host:port or smtps://host:port
        QString from;  // the envelope's sender (MAIL FROM)
        std::chrono::milliseconds connectTimeout{std::chrono::seconds(10)};
        std::chrono::milliseconds tryTimeout{std::chrono::seconds(30)};  // one whole try
    };
    // Three tries over about a minute.
    static inline const std::vector<std::chrono::milliseconds> kRetryDelays{
        std::chrono::seconds(15), std::chrono::seconds(45)};
    static constexpr std::size_t kMaxWaiting = 32;

    explicit MailSender(Server server,
                        std::vector<std::chrono::milliseconds> retryDelays = kRetryDelays);
    // Drops what waits and ends a try going on (within about a second), then ends the thread.
    // Outcomes not delivered yet are not delivered.
    ~MailSender() override;
    MailSender(const MailSender&) = delete;
    MailSender& operator=(const MailSender&) = delete;

    // Hands `message` to the sender's thread; its outcome comes later with finished(`ticket`).
    std::uint64_t send(MailMessage message);
    // Messages handed over whose outcome has not been delivered yet.
    std::size_t outstanding() const { return outstanding_; }
    int tries() const { return static_cast<int>(retryDelays_.size()) + 1; }

  signals:
    // Sent to every recipient, or given up (`detail` says why).
    void finished(std::uint64_t ticket, bool sent, const QString& detail);
    // The sender's thread has results waiting (queued to the owner's thread: deliverResults()).
    void resultsWaiting();

  private:
    struct Job {
        std::uint64_t ticket = 0;
        MailMessage message;
        int tries = 0;
        std::chrono::steady_clock::time_point due;
    };
    struct Result {
        std::uint64_t ticket = 0;
        bool sent = false;
        QString detail;
    };
    struct Attempt {
        bool sent = false;
        bool permanent = false;  // the server refused for good
        QString reason;
    };

    void serve();
    // One try through libcurl, on the sender's thread.
    Attempt transfer(const MailMessage& message);
    // Under `mutex_`: keeps `result` for the owner and has the owner's thread take it.
    void publish(Result result);
    // On the owner's thread: emits what has come back.
    void deliverResults();

    const Server server_;
    const std::vector<std::chrono::milliseconds> retryDelays_;
    std::uint64_t nextTicket_ = 1;    // owner's thread
    std::size_t outstanding_ = 0;     // owner's thread
    std::atomic<bool> abort_{false};  // read by a try going on, to end it

    // Guards the members below up to `thread_`: the owner hands jobs in, the sender's thread
    // takes them and hands results back.
    std::mutex mutex_;
    std::condition_variable wake_;  // a job handed in, or the end
    std::deque<Job> jobs_;          // waiting for their first try or their next
    std::size_t inFlight_ = 0;      // jobs taken for a try
    std::vector<Result> results_;   // for the owner
    bool stop_ = false;

    std::thread thread_;  // started last
};

}  // namespace lumas
