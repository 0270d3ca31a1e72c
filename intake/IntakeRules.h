// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "intake/AnswerPolicy.h"
#include "intake/HostIdentity.h"
#include "router/RouterPin.h"
#include "router/RouterValues.h"
#include "router/TimeCheckSettings.h"

namespace torvane {

// What the intake checks lines and makes answers with, taken from the settings. The engine
// makes a new one whenever they change; the intake takes it whole, from the next datagram on.
struct IntakeRules {
    RouterValues router;
    TimeCheckSettings timeCheck;
    RouterPin pin;  // empty: signed lines from any sender
    // A block line opens the block window only while its notices are on.
    bool blockNotices = true;
    HostIdentity identity;
    std::vector<Ipv4Subnet> ownSubnets;
};

// What the engine's side tells the intake: whether its block window is open, as of the lines
// it has judged so far (counted in the order the intake passed them on). Written by the
// engine, read by the intake, which answers queries and must refuse them during a block.
struct JudgedSoFar {
    std::atomic<bool> blockOpen{false};
    std::atomic<std::uint64_t> lines{0};
};

}  // namespace torvane
