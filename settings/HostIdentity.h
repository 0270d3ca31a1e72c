// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <optional>
#include <vector>

#include "decoding/ReceiverState.h"
#include "platform/HostInfo.h"

namespace torvane {

// Fills the receiver's IP, MAC and CPU identity texts. The IP text comes from the last
// non-zero IPv4 address, the MAC text from the last adapter; with no adapter list (or an
// empty one) all three stay as they are.
void ComputeHostIdentity(const std::optional<std::vector<NetworkAdapter>>& adapters, std::uint32_t cpuEdx,
                         const std::string& cpuTail, ReceiverState& state);

}  // namespace torvane
