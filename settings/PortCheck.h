// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <set>
#include <string_view>
#include <vector>

#include "platform/HostInfo.h"

namespace torvane {

// The endpoints of a /proc/net/udp or /proc/net/udp6 table (header line skipped).
std::vector<UdpEndpoint> ParseProcNetUdp(std::string_view table);

// True when no socket other than this process's own holds the UDP port. An unreadable
// table counts as free.
bool PortIsFreeOfOthers(IUdpTable& table, int port);

}  // namespace torvane
