// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <string>

#include "intake/DatagramSender.h"
#include "intake/Responder.h"
#include "intake/ReplayMemory.h"
#include "intake/LineReader.h"
#include "decoding/NoticeSink.h"
#include "decoding/ReceiverState.h"
#include "decoding/TimeCheckSettings.h"
#include "decoding/RouterValues.h"
#include "intake/SourceTable.h"
#include "decoding/SyslogDatagram.h"
#include "decoding/TokenCipher.h"
#include "platform/Clock.h"

namespace torvane {

// Reads each datagram as a router line, checks it (sender, token, clock, replay, block) and
// acts on its kind: answers a query, shows an administrator message, ends a block, or hands
// on an alert. Lines that fail a check are dropped and counted; with the clock check on, a
// stale alert is still filed (withheld), and during a block signed alerts and messages are
// kept on record (their outcome says so) instead of shown. Each line and what became of it
// goes to the outcomes, when given. Keeps no state between lines but the answer rate of each
// destination and the memory of signed time codes: the cipher keeps only its key schedule
// and restarts its chain for every line.
class AlertLineParser {
public:
    AlertLineParser(ReceiverState& state, const TimeCheckSettings& timeCheck, const RouterValues& router,
                    const IClock& clock, IDatagramSender& sender, INoticeSink& notices,
                    ILineOutcomes* outcomes = nullptr);

    void ParseAlertLine(SourceEntry& source, const SyslogDatagram& datagram);
    // Runs for the first signed line of a run that comes from a sender outside the pin,
    // with that sender's address.
    void SetForeignSenderWarning(std::function<void(const std::string&)> warn) { m_warnForeign = std::move(warn); }
    // See Responder::SetOwnSubnets.
    void SetOwnSubnets(std::vector<Ipv4Subnet> subnets) { m_responder.SetOwnSubnets(std::move(subnets)); }

private:
    // The router pin; false (counted, warned once) for a sender outside it.
    bool PassesGate(const RouterLine& line);
    // Why a line goes no further than its signature and replay checks; None when it acts.
    Rejection Refusal(const RouterLine& line);
    // Acts on a signed line that passed the replay check, by its kind; why says a refusal.
    LineFate Act(SourceEntry& source, const RouterLine& line, Rejection& why);
    LineFate FileAlert(SourceEntry& source, const AlertRecord& alert, int showFlag, bool blocked);

    ReceiverState& m_state;
    const TimeCheckSettings& m_timeCheck;
    const RouterValues& m_router;
    const IClock& m_clock;
    INoticeSink& m_notices;
    ILineOutcomes* m_outcomes;  // nullptr: nobody follows the outcomes
    Responder m_responder;
    TokenCipher m_cipher;
    ReplayMemory m_replays;
    std::function<void(const std::string&)> m_warnForeign;
};

}  // namespace torvane
