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
    int m_bAlertNotice = 1;  // act on "ATK" lines
    int m_bBlockNotice = 1;  // act on "BLK" lines
    int m_bSoundOn = 1;
    int m_bRunAtStartup = 1;
    int m_bBlocked = 0;  // while set, only unblock lines are acted on
    int m_nThreatCount = 0;
    std::string m_strRouter;         // the sender of the signed line being acted on
    RouterPin m_routerPin;           // empty: signed lines from any sender
    int m_bForeignSenderWarned = 0;  // the one warning per run about a foreign sender was given
    IntakeCounters m_counters;
};

}  // namespace torvane
