// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <algorithm>
#include <functional>
#include <string>

#include "intake/IntakeCounters.h"
#include "router/RouterLine.h"
#include "router/RouterPin.h"
#include "router/RouterValues.h"
#include "router/TimeCheckSettings.h"
#include "engine/BlockWindow.h"
#include "engine/RepeatFilter.h"
#include "intake/AlertLineParser.h"
#include "intake/AlertReceiver.h"
#include "intake/Responder.h"
#include "notify/NoticeMaker.h"
#include "platform/Clock.h"
#include "platform/Timers.h"

namespace torvane {

// Decides what becomes of each router line and makes its one outcome. The sender is weighed
// against the router pin before the line is read, so that a flood from elsewhere costs no
// cipher work; then its token, the replay memory, the clock verdict, the block window, the
// notice switches and the repeat filter. Queries go to the responder, notices are composed and
// shown through the notice maker, and every outcome, in arrival order, goes to the outcomes.
// Owns the pin, the switches, the block window, the repeat filters, the threat count and the
// counts of lines.
class LineGate : public IRouterDatagrams {
public:
    struct Services {
        const TimeCheckSettings& timeCheck;
        const RouterValues& router;
        const int& interval;  // the repeat threshold in seconds, 0 = none
        const IClock& clock;
        ITimers& timers;
        INoticeMaker& notices;
        Responder& responder;
        ILineOutcomes& outcomes;
    };
    explicit LineGate(Services services);

    void Take(const SyslogDatagram& datagram) override;
    // Decides the fate of a line read elsewhere with a good token, past the replay memory (as
    // Take does for each line it reads), hands its outcome on and returns it.
    LineOutcome Judge(RouterLine line);

    // The pin, and the count of router list entries that are no address.
    void SetPin(RouterPin pin, std::size_t invalidEntries);
    const RouterPin& Pin() const { return m_pin; }
    // Whether alerts ("ATK") and blocks ("BLK") are shown at all.
    void SetSwitches(bool alertNotice, bool blockNotice);
    bool AlertNotice() const { return m_alertNotice; }
    bool BlockNotice() const { return m_blockNotice; }
    const BlockWindow& Block() const { return m_block; }
    // Attacks on this host so far; the notices show it.
    int ThreatCount() const { return m_threatCount; }
    // The counts of lines; those of the socket and the answers stay 0.
    const IntakeCounters& Counters() const { return m_counters; }
    // An alert shown before this run (the archive keeps it): the last alert unless a later one came.
    void KnowShownBefore(std::int64_t unixSeconds) {
        m_counters.lastAlertUnix = std::max(m_counters.lastAlertUnix, unixSeconds);
    }
    // The peer of the last line with a good token, "" for none yet.
    const std::string& LastSignedSender() const { return m_lastSignedSender; }
    // Runs for the first signed line of a run that comes from a sender outside the pin,
    // with that sender's address.
    void SetForeignSenderWarning(std::function<void(const std::string&)> warn) { m_warnForeign = std::move(warn); }

private:
    // The router pin, for the datagram's peer and the sender its relay prefix names; false
    // (counted, warned once) for a sender outside it.
    bool PassesPin(const std::string& peer, const std::string& sender);
    // Why a line read goes no further than its signature; None when it acts.
    Rejection Refusal(const RouterLine& line);
    // Decides the fate of a line with a good token, past the replay memory.
    void Decide(LineOutcome& outcome);
    // Acts on a signed line by its kind; sets the outcome's why and notice.
    LineFate Act(LineOutcome& outcome);
    LineFate FileAlert(LineOutcome& outcome, bool blocked);
    LineFate ShowAlert(LineOutcome& outcome);

    Services m_s;
    AlertLineParser m_parser;
    RouterPin m_pin;  // empty: signed lines from any sender
    bool m_alertNotice = true;
    bool m_blockNotice = true;
    BlockWindow m_block;
    RepeatFilter m_shownRepeats;
    RepeatFilter m_staleRepeats;
    std::string m_key;  // the repeat filters' key, its room kept from line to line
    int m_threatCount = 0;
    IntakeCounters m_counters;
    std::string m_lastSignedSender;
    bool m_foreignSenderWarned = false;  // the one warning per run about a foreign sender was given
    std::function<void(const std::string&)> m_warnForeign;
};

}  // namespace torvane
