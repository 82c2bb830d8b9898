// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#include "core/chamber/chamber.h"

#include <QCoreApplication>

#include <utility>

namespace lumas {

Chamber::Chamber(Clock& lineClock, Clock& runClock, const QLocale& locale, int node)
    : locale_(locale),
      link_(node),
      control_(link_.driver, link_.port, lineClock, runClock, locale),
      csvLog_(
          csvSettings_, control_, locale, [this] { return currentDateTime(); },
          [this](const QString& text) {
              if (tell_) {
                  tell_(text);
              }
          }),
      metricsCollector_(control_, metricsStore_) {
    control_.run().addObserver(&csvLog_);
}

Chamber::~Chamber() {
    // The worker is joined first: its last update may still report to the observers below.
    control_.stopWorker();
    stopRecording();
    control_.run().removeObserver(&csvLog_);
}

void Chamber::setCurrentDateTime(std::function<QDateTime()> now) {
    control_.currentDateTime = std::move(now);
}

RunRecorder& Chamber::recordRunsIn(ArchiveWriter& writer) {
    stopRecording();
    archive_ = &writer;
    recorder_ = std::make_unique<RunRecorder>(writer, operatorName(), hostName(),
                                              QCoreApplication::applicationVersion());
    recorder_->currentDateTime = [this] { return currentDateTime(); };
    control_.run().addObserver(recorder_.get());
    control_.addLinkObserver(recorder_.get());
    return *recorder_;
}

void Chamber::stopRecording() {
    if (recorder_) {
        control_.run().removeObserver(recorder_.get());
        control_.removeLinkObserver(recorder_.get());
        recorder_.reset();
    }
    archive_ = nullptr;
}

}  // namespace lumas
