// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Lumas developers
#pragma once

#include "protocol/omron_com.h"
#include "serial/com_port.h"

namespace lumas {

// The serial port and the controller driver on it, wired as the program talks to its
// controller: the port with the controller link's start-up line settings (see
// applyControllerLinkDefaults), the driver on that port at the controller's node number. A chamber
// (core/chamber/chamber.h) holds one; the node is written here and nowhere else.
struct ControllerLink {
    // The node a controller answers at unless it was set otherwise.
    static constexpr int kDefaultNode = 1;

    explicit ControllerLink(int node = kDefaultNode) {
        applyControllerLinkDefaults(port);
        driver.SetCOMPort(&port);
        driver.SetNodeNumber(node);
    }
    ControllerLink(const ControllerLink&) = delete;
    ControllerLink& operator=(const ControllerLink&) = delete;
    ~ControllerLink() = default;

    int node() const { return driver.NodeNumber(); }

    TComPort port;
    TOmronCom driver;  // declared after the port: it lets go of the port before the port goes
};

}  // namespace lumas
