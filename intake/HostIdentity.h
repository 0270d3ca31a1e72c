// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/HostInfo.h"

namespace torvane {

// The texts an identity or port answer tells the router about this host.
struct HostIdentity {
    std::string cpuCode;
    std::string macCode;
    std::string ipCode;
};

// Fills the IP, MAC and CPU identity texts. The IP text comes from the last non-zero IPv4
// address, the MAC text from the last adapter; with no adapter list (or an empty one) all
// three stay as they are.
void ComputeHostIdentity(const std::optional<std::vector<NetworkAdapter>>& adapters, std::uint32_t cpuEdx,
                         const std::string& cpuTail, HostIdentity& identity);

}  // namespace torvane
