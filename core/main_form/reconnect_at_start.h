// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#pragma once

#include <QString>

#include <functional>

namespace lumas {

class MainFormLogic;

// The start-up reconnect: when ReconnectAtStart is on and a port is remembered, connects to it as
// Connect does (MainFormLogic::ConnectToPort) and tells the operator what happens through `tell`,
// one sentence at a time, each replacing the one before: "Connecting to /dev/ttyUSB0 …" first,
// then nothing (an empty text) once the port is open (the status bar's "Connected", or "No
// reply", takes over), or the sentence saying why Lumas did not connect. Nothing that waits for an
// answer is shown: a port that is missing, or that this user may not use, is told and not tried.
// While ports apart from the hardware are listed (demo mode), nothing happens: the demonstration
// never connects to the lab's port by itself. Returns whether a connection was tried.
bool reconnectAtStart(MainFormLogic& logic, const QString& settingsPath,
                      const std::function<void(const QString&)>& tell);

}  // namespace lumas
