#pragma once
#include <set>

#include "platform/HostInfo.h"

namespace torvane {

// True when no socket other than this process's own holds the UDP port. An unreadable
// table counts as free.
bool PortIsFreeOfOthers(IUdpTable& table, int port);

}  // namespace torvane
