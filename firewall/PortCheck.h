// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <set>

#include "platform/HostInfo.h"

namespace torvane {

// True when no socket other than this process's own holds the UDP port. An unreadable
// table counts as free.
bool PortIsFreeOfOthers(IUdpTable& table, int port);

}  // namespace torvane
