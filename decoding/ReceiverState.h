// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include "decoding/IntakeCounters.h"
#include "decoding/RouterPin.h"

namespace torvane {

// The intake's switches, block flag, threat count and host identity texts.
struct ReceiverState {
    std::string m_strCpuCode;
    std::string m_strMacCode;
    std::string m_strIpCode;
    bool m_bAlertNotice = true;  // act on "ATK" lines
    bool m_bBlockNotice = true;  // act on "BLK" lines
    bool m_bSoundOn = true;
    bool m_bRunAtStartup = true;
    bool m_bBlocked = false;  // while set, only unblock lines are acted on
    int m_nThreatCount = 0;
    std::string m_strRouter;              // the sender of the signed line being acted on
    RouterPin m_routerPin;                // empty: signed lines from any sender
    bool m_bForeignSenderWarned = false;  // the one warning per run about a foreign sender was given
    std::string m_lastSignedSender;       // the peer of the last line with a good token, "" for none yet
    IntakeCounters m_counters;
};

}  // namespace torvane
