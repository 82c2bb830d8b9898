// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#include "core/notify/chamber_notifications.h"

#include "core/control/chamber_control.h"

namespace lumas {

ChamberNotifications::ChamberNotifications(ChamberControl& chamber, const NotifySettings& settings)
    : chamber_(chamber),
      notifier_(settings),
      notices_([this](const Notice& notice) { notifier_.notify(notice); }, settings.linkLostAfter) {
    attachNotifications(notices_, chamber_);
    QObject::connect(&notifier_, &Notifier::outcome, &notifier_,
                     [this](const NotificationOutcome& told) { outcome(told); });
}

ChamberNotifications::~ChamberNotifications() {
    detachNotifications(notices_, chamber_);
}

void ChamberNotifications::recordIn(RunRecorder& recorder, ArchiveWriter& archive) {
    QObject::disconnect(recorded_);
    recorded_ = recordNotices(notices_, notifier_, recorder, archive);
}

void ChamberNotifications::onFailure(std::function<void(const QString&)> told) {
    told_ = std::move(told);
}

void ChamberNotifications::outcome(const NotificationOutcome& outcome) {
    // A desktop without a notification service is no fault worth a word: it is recorded only.
    if (outcome.channel != NoticeChannel::Mail) {
        return;
    }
    if (outcome.delivered) {
        mailFailing_ = false;
        return;
    }
    if (mailFailing_ || !told_) {
        return;
    }
    mailFailing_ = true;
    told_(texts::notificationOutcomeText(outcome));
}

}  // namespace lumas
