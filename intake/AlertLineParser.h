// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "router/RouterLine.h"
#include "router/RouterValues.h"
#include "router/SyslogDatagram.h"
#include "router/TimeCheckSettings.h"
#include "router/TokenCipher.h"
#include "intake/LineReader.h"
#include "intake/ReplayMemory.h"
#include "platform/Clock.h"

namespace torvane {

// Reads each datagram as a router line: its kind, sender, times, signature and clock verdict.
// Decides nothing of what becomes of it. Keeps no state between lines but the cipher's key
// schedule, whose chain restarts for every line, and the memory of signed time codes, which
// calls a current time code seen long before Replayed.
class AlertLineParser {
public:
    // headWhenRefused: see ReadRouterLine.
    RouterLine Read(const SyslogDatagram& datagram, const RouterValues& router, const TimeCheckSettings& timeCheck,
                    const IClock& clock, bool headWhenRefused = true);
    // The chain of the line read last: the answer to a query goes on in its token's chain.
    TokenCipher& Chain() { return m_cipher; }

private:
    TokenCipher m_cipher;
    ReplayMemory m_replays;
};

}  // namespace torvane
