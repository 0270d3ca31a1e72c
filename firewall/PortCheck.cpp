// SPDX-License-Identifier: GPL-3.0-or-later
#include "firewall/PortCheck.h"

namespace torvane {

// Looks for an endpoint on this port whose inode is not among the process's own sockets; the first
// one found settles the answer.
bool PortIsFreeOfOthers(IUdpTable& table, int port) {
    const auto endpoints = table.Endpoints();
    if (!endpoints) return true;
    const std::set<unsigned long> own = table.OwnSocketInodes();
    for (const UdpEndpoint& endpoint : *endpoints)
        if (endpoint.localPort == port && own.count(endpoint.inode) == 0) return false;
    return true;
}

}  // namespace torvane
