// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#include "core/archive/run_seal.h"

#include <algorithm>
#include <bit>
#include <tuple>

namespace lumas {

namespace {

// What is encoded is handed to the hash in blocks of about this size.
constexpr qsizetype kBlockBytes = qsizetype{64} * 1024;

void appendBigEndian(QByteArray& to, std::uint64_t bits) {
    for (int shift = 56; shift >= 0; shift -= 8) {
        to += static_cast<char>((bits >> shift) & 0xFF);
    }
}

void appendNone(QByteArray& to) {
    to += 'N';
}

void appendInteger(QByteArray& to, std::int64_t value) {
    to += 'I';
    appendBigEndian(to, static_cast<std::uint64_t>(value));
}

void appendReal(QByteArray& to, double value) {
    to += 'R';
    appendBigEndian(to, std::bit_cast<std::uint64_t>(value == 0.0 ? 0.0 : value));
}

void appendText(QByteArray& to, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    to += 'T';
    appendBigEndian(to, static_cast<std::uint64_t>(utf8.size()));
    to += utf8;
}

template <typename T, typename Append>
void appendOptional(QByteArray& to, const std::optional<T>& value, Append append) {
    if (value) {
        append(to, *value);
    } else {
        appendNone(to);
    }
}

void appendOptionalInteger(QByteArray& to, const std::optional<std::int64_t>& value) {
    appendOptional(to, value, appendInteger);
}

void appendOptionalReal(QByteArray& to, const std::optional<double>& value) {
    appendOptional(to, value, appendReal);
}

void appendOptionalText(QByteArray& to, const std::optional<QString>& value) {
    appendOptional(to, value, appendText);
}

void appendRun(QByteArray& to, const SealedRun& run) {
    appendText(to, QStringLiteral("lumas run record"));
    appendInteger(to, kRunSealForm);
    appendInteger(to, run.id);
    appendInteger(to, run.startedMs);
    appendInteger(to, run.utcOffsetSeconds);
    appendOptionalInteger(to, run.endedMs);
    appendOptionalText(to, run.endReason);
    appendOptionalInteger(to, run.lastReadingMs);
    appendText(to, run.kind);
    appendOptionalReal(to, run.singleSetPoint);
    appendOptionalText(to, run.programme);
    appendReal(to, run.threshold);
    appendInteger(to, run.blindStopSeconds);
    appendText(to, run.port);
    appendText(to, run.user);
    appendText(to, run.host);
    appendText(to, run.version);
    appendOptionalInteger(to, run.continues);
    appendOptionalReal(to, run.minimum);
    appendOptionalReal(to, run.maximum);
    appendInteger(to, run.alarms);
    appendInteger(to, run.readings);
    appendOptionalReal(to, run.alarmLow);
    appendOptionalReal(to, run.alarmHigh);
}

void appendReading(QByteArray& to, const SealedReading& reading) {
    to += 'r';
    appendInteger(to, reading.atMs);
    appendOptionalInteger(to, reading.temperatureTenths);
    appendOptionalInteger(to, reading.setPointTenths);
    appendInteger(to, reading.step);
    appendInteger(to, reading.link);
    appendOptionalInteger(to, reading.stepMs);
}

void appendEvent(QByteArray& to, const SealedEvent& event) {
    to += 'e';
    appendInteger(to, event.atMs);
    appendText(to, event.kind);
    appendText(to, event.text);
}

}  // namespace

RunSeal::RunSeal(const SealedRun& run) {
    pending_.reserve(kBlockBytes + 1024);
    appendRun(pending_, run);
}

void RunSeal::add(const SealedReading& reading) {
    appendReading(pending_, reading);
    if (pending_.size() >= kBlockBytes) {
        pass();
    }
}

void RunSeal::add(const SealedEvent& event) {
    appendEvent(pending_, event);
    if (pending_.size() >= kBlockBytes) {
        pass();
    }
}

void RunSeal::pass() {
    hash_.addData(pending_);
    pending_.clear();
}

QByteArray RunSeal::hex() {
    pass();
    return hash_.result().toHex();
}

QByteArray canonicalRunRecord(const SealedRun& run, std::vector<SealedReading> readings,
                              std::vector<SealedEvent> events) {
    std::stable_sort(
        readings.begin(), readings.end(),
        [](const SealedReading& a, const SealedReading& b) { return a.atMs < b.atMs; });
    std::stable_sort(events.begin(), events.end(), [](const SealedEvent& a, const SealedEvent& b) {
        return std::tie(a.atMs, a.sequence) < std::tie(b.atMs, b.sequence);
    });
    QByteArray record;
    appendRun(record, run);
    for (const SealedReading& reading : readings) {
        appendReading(record, reading);
    }
    for (const SealedEvent& event : events) {
        appendEvent(record, event);
    }
    return record;
}

}  // namespace lumas
