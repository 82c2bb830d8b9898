// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#include "core/main_form/reconnect_at_start.h"

#include "core/main_form/main_form_logic.h"
#include "core/settings/connection_settings.h"
#include "core/texts/operator_texts.h"
#include "serial/com_port.h"
#include "serial/port_discovery.h"

namespace lumas {

namespace {

// The port's own error text without the driver's prefix and without a closing full stop.
QString bareReason(QString text) {
    if (text.startsWith(texts::kErrorOccured)) {
        text.remove(0, texts::kErrorOccured.size());
    }
    while (text.endsWith(QLatin1Char('.'))) {
        text.chop(1);
    }
    return text.trimmed();
}

}  // namespace

bool reconnectAtStart(MainFormLogic& logic, const QString& settingsPath,
                      const std::function<void(const QString&)>& tell) {
    if (!additionalPortNames().empty()) {
        return false;
    }
    const ConnectionSettings settings = readConnectionSettings(settingsPath);
    if (!settings.reconnectAtStart || settings.lastPort.trimmed().isEmpty()) {
        return false;
    }
    const std::string portName = settings.lastPort.trimmed().toStdString();
    if (const auto problem = portPathProblem(portName)) {
        tell(logic.stamped(texts::notConnectedAtStart(*problem)));
        return false;
    }
    if (const auto advice = portPermissionAdvice(devicePathForPortName(portName))) {
        tell(logic.stamped(texts::notConnectedAtStart(QString::fromStdString(*advice))));
        return false;
    }
    const QString port = QString::fromStdString(portName);
    tell(texts::connectingTo(port));
    const std::optional<QString> failure = logic.ConnectToPort(portName);
    if (failure) {
        tell(logic.stamped(texts::couldNotOpenAtStart(port, bareReason(*failure))));
    } else if (!logic.controller().Connected()) {
        const auto portFailure = logic.controller().LastPortFailure();
        tell(logic.stamped(texts::couldNotOpenAtStart(
            port,
            portFailure ? bareReason(QString::fromStdString(portFailure->message)) : QString())));
    } else {
        tell(QString());
    }
    return true;
}

}  // namespace lumas
