// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace lumas {

// A run's row as its seal takes it: every field the archive keeps of the run but the seal itself,
// in the types the archive gives them. Times are milliseconds since 1970-01-01T00:00:00 UTC.
struct SealedRun {
    std::int64_t id = 0;
    std::int64_t startedMs = 0;
    std::int64_t utcOffsetSeconds = 0;
    std::optional<std::int64_t> endedMs;
    std::optional<QString> endReason;
    std::optional<std::int64_t> lastReadingMs;
    QString kind;  // "single" or "programme"
    std::optional<double> singleSetPoint;
    std::optional<QString> programme;  // the programme's text as the archive keeps it
    double threshold = 0.0;
    std::int64_t blindStopSeconds = 0;
    QString port;
    QString user;
    QString host;
    QString version;
    std::optional<std::int64_t> continues;
    std::optional<double> minimum;
    std::optional<double> maximum;
    std::int64_t alarms = 0;
    std::int64_t readings = 0;
    std::optional<double> alarmLow;
    std::optional<double> alarmHigh;
};

// A reading as its run's seal takes it: temperatures in tenths of a degree, none while the link
// was down.
struct SealedReading {
    std::int64_t atMs = 0;
    std::optional<std::int64_t> temperatureTenths;
    std::optional<std::int64_t> setPointTenths;
    std::int64_t step = 0;
    std::int64_t link = 0;
    std::optional<std::int64_t> stepMs;
};

// An event as its run's seal takes it. `sequence` (its place among its run's events as they were
// recorded, from 1) orders the events of one millisecond and is not itself sealed.
struct SealedEvent {
    std::int64_t atMs = 0;
    std::int64_t sequence = 0;
    QString kind;
    QString text;
};

// The form of seal this program writes; runs sealed before it carry form 1, which hashes
// SQLite's rendering of the rows (see the SQLite archive).
inline constexpr int kRunSealForm = 2;

// Computes a run's seal from its record in the canonical encoding, a piece at a time: the run's
// row first, then its readings in order of time, then its events in order of time and sequence
// (the caller gives them in that order). The seal is the SHA-256 of the encoding, in lowercase
// hexadecimal.
//
// The encoding is a series of values, each a type byte and what follows it:
//   'N'  none (no bytes follow)
//   'I'  an integer: 8 bytes, two's complement, big-endian
//   'R'  a real: the IEEE 754 binary64 value in 8 bytes, big-endian (-0 as 0)
//   'T'  a text: its length in bytes as 8 bytes big-endian, then its UTF-8 bytes
// It begins with T "lumas run record" and I 2 (the form), then the run's 22 fields in the order
// of SealedRun, each a value of its type or N; then each reading as the byte 'r' and its six
// values (atMs, temperatureTenths, setPointTenths, step, link, stepMs), then each event as the
// byte 'e' and its three (atMs, kind, text).
class RunSeal {
  public:
    explicit RunSeal(const SealedRun& run);

    void add(const SealedReading& reading);
    void add(const SealedEvent& event);
    // The seal of everything added; the object is spent after it.
    QByteArray hex();

  private:
    void pass();  // hands what is encoded so far to the hash

    QCryptographicHash hash_{QCryptographicHash::Sha256};
    QByteArray pending_;
};

// The whole canonical encoding of a run's record, its readings sorted by time and its events by
// time and sequence: for a record that fits in memory, and for checking another implementation.
QByteArray canonicalRunRecord(const SealedRun& run, std::vector<SealedReading> readings,
                              std::vector<SealedEvent> events);

}  // namespace lumas
