// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <string>

#include "intake/AnswerPolicy.h"
#include "intake/DatagramSender.h"
#include "intake/ReplayMemory.h"
#include "intake/RouterLine.h"
#include "decoding/NoticeSink.h"
#include "decoding/ReceiverState.h"
#include "decoding/TimeCheckSettings.h"
#include "decoding/RouterValues.h"
#include "intake/SourceTable.h"
#include "decoding/SyslogDatagram.h"
#include "decoding/TokenCipher.h"
#include "platform/Clock.h"

namespace torvane {

// Checks a router line (sender, token, clock, replay, block) and acts on its kind: answers a
// command, shows an administrator message, ends a block, or cuts an AlertRecord. Lines that
// fail a check are dropped silently and counted; with the clock check on, a stale alert is
// still filed (withheld), and during a block signed alerts and messages are filed, marked,
// instead of shown. Keeps no state between lines but the answer rate of each destination
// and the memory of signed time codes: the cipher keeps only its key schedule and restarts
// its chain for every line.
class AlertLineParser {
public:
    AlertLineParser(ReceiverState& state, const TimeCheckSettings& timeCheck, const RouterValues& router,
                    const IClock& clock, IDatagramSender& sender, INoticeSink& notices);

    void ParseAlertLine(SourceEntry& source, const SyslogDatagram& datagram);
    // Runs for the first signed line of a run that comes from a sender outside the pin,
    // with that sender's address.
    void SetForeignSenderWarning(std::function<void(const std::string&)> warn) { m_warnForeign = std::move(warn); }
    // See AnswerPolicy::SetOwnSubnets.
    void SetOwnSubnets(std::vector<Ipv4Subnet> subnets) { m_answers.SetOwnSubnets(std::move(subnets)); }

private:
    // The router pin; false (counted, warned once) for a sender outside it.
    bool PassesGate(const SyslogDatagram& datagram);
    // Acts on a signed line that passed the replay check, by its kind.
    void Act(SourceEntry& source, RouterLine line);
    void AnswerCommand(const SourceEntry& source, bool relayed, std::string message);
    void FileAlert(SourceEntry& source, AlertRecord alert, int showFlag, bool blocked);

    ReceiverState& m_state;
    const TimeCheckSettings& m_timeCheck;
    const RouterValues& m_router;
    const IClock& m_clock;
    IDatagramSender& m_sender;
    INoticeSink& m_notices;
    TokenCipher m_cipher;
    AnswerPolicy m_answers;
    ReplayMemory m_replays;
    std::function<void(const std::string&)> m_warnForeign;
};

}  // namespace torvane
