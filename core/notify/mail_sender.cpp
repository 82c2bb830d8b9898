// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#include "core/notify/mail_sender.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace lumas {

namespace {

void initialiseCurlOnce() {
    static const bool initialised = [] {
        return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    }();
    (void)initialised;
}

// The message's bytes as libcurl reads them.
struct Upload {
    QByteArray bytes;
    qsizetype offset = 0;
};

size_t readMessage(char* buffer, size_t size, size_t count, void* data) {
    auto* upload = static_cast<Upload*>(data);
    const size_t room = size * count;
    const size_t left = static_cast<size_t>(upload->bytes.size() - upload->offset);
    const size_t taken = std::min(room, left);
    std::memcpy(buffer, upload->bytes.constData() + upload->offset, taken);
    upload->offset += static_cast<qsizetype>(taken);
    return taken;
}

// Called by libcurl at least once a second during a try: a nonzero answer ends it.
int keepGoing(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(data)->load() ? 1 : 0;
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

QByteArray angled(const QString& address) {
    return '<' + address.toUtf8() + '>';
}

}  // namespace

MailSender::MailSender(Server server, std::vector<std::chrono::milliseconds> retryDelays)
    : server_(std::move(server)), retryDelays_(std::move(retryDelays)) {
    initialiseCurlOnce();
    connect(this, &MailSender::resultsWaiting, this, &MailSender::deliverResults,
            Qt::QueuedConnection);
    thread_ = std::thread([this] { serve(); });
}

MailSender::~MailSender() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        abort_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

std::uint64_t MailSender::send(MailMessage message) {
    const std::uint64_t ticket = nextTicket_++;
    ++outstanding_;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (jobs_.size() + inFlight_ >= kMaxWaiting) {
            publish(
                {ticket, false,
                 QStringLiteral("%1 e-mails are waiting to be sent already.").arg(kMaxWaiting)});
            return ticket;
        }
        jobs_.push_back({ticket, std::move(message), 0, std::chrono::steady_clock::now()});
    }
    wake_.notify_all();
    return ticket;
}

void MailSender::serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        if (jobs_.empty()) {
            wake_.wait(lock);
            continue;
        }
        const auto next = std::min_element(
            jobs_.begin(), jobs_.end(), [](const Job& a, const Job& b) { return a.due < b.due; });
        if (next->due > std::chrono::steady_clock::now()) {
            wake_.wait_until(lock, next->due);
            continue;
        }
        Job job = std::move(*next);
        jobs_.erase(next);
        ++inFlight_;
        lock.unlock();
        const Attempt attempt = transfer(job.message);
        lock.lock();
        --inFlight_;
        ++job.tries;
        if (attempt.sent) {
            publish({job.ticket, true, job.message.to.join(QStringLiteral(", "))});
        } else if (attempt.permanent) {
            publish({job.ticket, false,
                     QStringLiteral("the mail server refused it: %1").arg(attempt.reason)});
        } else if (job.tries > static_cast<int>(retryDelays_.size())) {
            publish(
                {job.ticket, false,
                 QStringLiteral("given up after %1 tries: %2").arg(job.tries).arg(attempt.reason)});
        } else if (!stop_) {
            job.due = std::chrono::steady_clock::now() + retryDelays_[job.tries - 1];
            jobs_.push_back(std::move(job));
        }
    }
}

MailSender::Attempt MailSender::transfer(const MailMessage& message) {
    const std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        return {false, false, QStringLiteral("libcurl could not be started.")};
    }
    std::unique_ptr<curl_slist, ListDeleter> recipients;
    for (const QString& address : message.to) {
        curl_slist* longer = curl_slist_append(recipients.get(), angled(address).constData());
        if (longer == nullptr) {
            return {false, false, QStringLiteral("out of memory")};
        }
        (void)recipients.release();
        recipients.reset(longer);
    }
    Upload upload{mailText(message)};
    const QByteArray url = server_.url.toUtf8();
    const QByteArray from = angled(server_.from);
    char error[CURL_ERROR_SIZE] = {};
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(handle, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, &readMessage);
    curl_easy_setopt(handle, CURLOPT_READDATA, &upload);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(server_.connectTimeout.count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(server_.tryTimeout.count()));
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &keepGoing);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &abort_);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);
    const CURLcode code = curl_easy_perform(handle);
    if (code == CURLE_OK) {
        return {true, false, {}};
    }
    long answer = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &answer);
    // libcurl's own words: the error buffer's, which name the host and port, or else its code's.
    QString reason =
        QString::fromUtf8(error[0] != '\0' ? error : curl_easy_strerror(code)).trimmed();
    if (answer != 0) {
        reason += QStringLiteral("; the server answered %1").arg(answer);
    }
    return {false, answer >= 500 && answer < 600, reason + u'.'};
}

void MailSender::publish(Result result) {
    const bool first = results_.empty();
    results_.push_back(std::move(result));
    if (first) {
        emit resultsWaiting();
    }
}

void MailSender::deliverResults() {
    std::vector<Result> results;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        results = std::exchange(results_, {});
    }
    for (const Result& result : results) {
        --outstanding_;
        emit finished(result.ticket, result.sent, result.detail);
    }
}

}  // namespace lumas
