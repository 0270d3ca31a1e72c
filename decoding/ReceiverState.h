// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include "decoding/IntakeCounters.h"
#include "decoding/RouterPin.h"

namespace torvane {

// The intake's switches, block flag, threat count and host identity texts.
struct ReceiverState {
    std::string m_cpuCode;
    std::string m_macCode;
    std::string m_ipCode;
    bool m_alertNotice = true;  // act on "ATK" lines
    bool m_blockNotice = true;  // act on "BLK" lines
    bool m_soundOn = true;
    bool m_runAtStartup = true;
    bool m_blocked = false;  // while set, only unblock lines are acted on
    int m_threatCount = 0;
    std::string m_router;                // the sender of the signed line being acted on
    RouterPin m_routerPin;               // empty: signed lines from any sender
    bool m_foreignSenderWarned = false;  // the one warning per run about a foreign sender was given
    std::string m_lastSignedSender;      // the peer of the last line with a good token, "" for none yet
    IntakeCounters m_counters;
};

}  // namespace torvane
