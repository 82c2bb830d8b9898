// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <functional>
#include <memory>

#include "core/archive/archive_writer.h"
#include "core/archive/run_csv_log.h"
#include "core/archive/run_recorder.h"
#include "core/chamber/chamber_metrics.h"
#include "core/chamber/metrics_snapshot.h"
#include "core/control/chamber_control.h"
#include "core/control/clock.h"
#include "core/control/controller_link.h"
#include "core/control/run_model.h"
#include "protocol/omron_com.h"
#include "serial/com_port.h"

namespace lumas {

// One chamber as the program runs it, wired once for the window and for lumasctl alike: its line
// (the serial port with the controller link's settings, and the controller's node on it), the
// driver, the chamber's control (the worker, link health, the run and everything that keeps the
// chamber safe), and what follows the run by its events: the CSV log, the record in the run
// archive (while runs are recorded) and the figures served on /metrics.
//
// A front end makes one Chamber per chamber, drives its control with plain calls and learns what
// happens from the link and run events, as the log, the recorder and the figures do. Lives on the
// UI thread; every member runs there.
class Chamber {
  public:
    // `lineClock` keeps real time for the line; `runClock` measures the run's time (it may run
    // faster for a trial). Both must outlive the chamber and may be the same clock. `locale` writes
    // the numbers of the texts the chamber's control and log produce.
    Chamber(Clock& lineClock, Clock& runClock, const QLocale& locale = QLocale(),
            int node = ControllerLink::kDefaultNode);
    ~Chamber();
    Chamber(const Chamber&) = delete;
    Chamber& operator=(const Chamber&) = delete;

    // The line: the port and the driver on it at the chamber's node.
    TComPort& port() { return link_.port; }
    TOmronCom& driver() { return link_.driver; }
    const TOmronCom& driver() const { return link_.driver; }
    int node() const { return link_.node(); }
    const QLocale& locale() const { return locale_; }

    ChamberControl& control() { return control_; }
    const ChamberControl& control() const { return control_; }
    RunModel& run() { return control_.run(); }
    const RunModel& run() const { return control_.run(); }

    // The local date and time of the run's events, the log's rows and the record; replaceable for
    // tests.
    void setCurrentDateTime(std::function<QDateTime()> now);
    QDateTime currentDateTime() const { return control_.currentDateTime(); }
    // Where the chamber tells the operator of a problem of its own (the log could not be written):
    // one sentence each. Nowhere until set.
    void setTell(std::function<void(const QString&)> tell) { tell_ = std::move(tell); }

    // The CSV temperature log: its settings (switched on, the interval of its rows, its folder),
    // used by every run that starts, and the log of the run.
    TCSVExport& csvSettings() { return csvSettings_; }
    const TCSVExport& csvSettings() const { return csvSettings_; }
    RunCsvLog& csvLog() { return csvLog_; }
    const RunCsvLog& csvLog() const { return csvLog_; }

    // From now on every run is recorded through `writer` (not owned; it must outlive the
    // recording): the recorder follows the run and the link. A recorder of an earlier archive
    // leaves first.
    RunRecorder& recordRunsIn(ArchiveWriter& writer);
    void stopRecording();
    // The recorder and the archive's writer, while runs are recorded.
    RunRecorder* recorder() { return recorder_.get(); }
    ArchiveWriter* archive() { return archive_; }

    // The chamber's figures, as /metrics serves them (read on the server's thread, under the
    // store's lock).
    const metrics::MetricsStore& metrics() const { return metricsStore_; }
    metrics::MetricsCollector& metricsCollector() { return metricsCollector_; }

  private:
    QLocale locale_;
    // Declared in this order: the driver lets go of the port before the port goes, the control
    // (which joins its worker) before both, and what observes the control before the control.
    ControllerLink link_;
    ChamberControl control_;
    TCSVExport csvSettings_;
    std::function<void(const QString&)> tell_;
    RunCsvLog csvLog_;
    metrics::MetricsStore metricsStore_;
    metrics::MetricsCollector metricsCollector_;
    ArchiveWriter* archive_ = nullptr;  // not owned; none while runs are not recorded
    std::unique_ptr<RunRecorder> recorder_;
};

}  // namespace lumas
