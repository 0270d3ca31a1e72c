// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/AlertLineParser.h"

#include "decoding/TextCut.h"

namespace torvane {

AlertLineParser::AlertLineParser(ReceiverState& state, const TimeCheckSettings& timeCheck, const RouterValues& router,
                                 const IClock& clock, IDatagramSender& sender, INoticeSink& notices,
                                 ILineOutcomes* outcomes)
    : m_state(state),
      m_timeCheck(timeCheck),
      m_router(router),
      m_clock(clock),
      m_notices(notices),
      m_outcomes(outcomes),
      m_responder(state, router, clock, sender) {
}

bool AlertLineParser::PassesGate(const RouterLine& line) {
    if (SenderAllowed(m_state.m_routerPin, line.peer, line.sender)) return true;
    ++m_state.m_counters.rejectedSender;
    if (!m_state.m_foreignSenderWarned) {
        m_state.m_foreignSenderWarned = true;
        // Name the address that is not pinned: the relay-named one when the peer is.
        const std::string& foreign = SenderAllowed(m_state.m_routerPin, line.peer, line.peer) ? line.sender : line.peer;
        if (m_warnForeign) m_warnForeign(foreign);
    }
    return false;
}

void AlertLineParser::ParseAlertLine(SourceEntry& source, const SyslogDatagram& datagram) {
    source.key = datagram.sourceAddress;
    LineOutcome outcome{ReadLineHead(datagram)};
    // The sender is weighed before the token is computed: a flood from outside the pin costs
    // no cipher work.
    if (!Contains(datagram.message, "[Alert]")) {
        ++m_state.m_counters.rejectedNoAlert;
        outcome.why = Rejection::NotRouterLine;
    } else if (!PassesGate(outcome.line)) {
        outcome.why = Rejection::Sender;
    } else {
        outcome.line = ReadRouterLine(datagram, m_router, m_timeCheck, m_clock, m_cipher);
        outcome.why = Refusal(outcome.line);
    }
    if (outcome.why == Rejection::None) {
        // Past the replay check: a line captured and played back from elsewhere does not
        // count, nor does it name the router of the notice.
        m_state.m_router = outcome.line.sender;
        m_state.m_lastSignedSender = outcome.line.peer;
        outcome.fate = Act(source, outcome.line, outcome.why);
    }
    if (m_outcomes) m_outcomes->Take(outcome);
}

Rejection AlertLineParser::Refusal(const RouterLine& line) {
    IntakeCounters& counters = m_state.m_counters;
    // Only a signed line is worth keeping, even during a block.
    if (line.signature == LineSignature::NoCipher) return Rejection::NoCipher;
    if (line.signature == LineSignature::BadToken) {
        ++counters.rejectedToken;
        return Rejection::Token;
    }
    // A stale time code is refused by the clock already; a current one must not have been
    // seen long before.
    if (m_timeCheck.m_enabled && line.current) {
        const ReplayMemory::Sight sight = m_replays.See(line.token, m_clock.NowUnix(), line.expiresUnix);
        if (sight == ReplayMemory::Sight::Replay || sight == ReplayMemory::Sight::Full) {
            ++counters.rejectedReplay;
            return Rejection::Replay;
        }
    }
    return Rejection::None;
}

LineFate AlertLineParser::Act(SourceEntry& source, const RouterLine& line, Rejection& why) {
    IntakeCounters& counters = m_state.m_counters;
    const LineKind kind = line.kind;
    const bool blocked = m_state.m_blocked && kind != LineKind::Unblock;
    // A stale alert goes on to be filed, withheld; any other stale kind is refused.
    if (!line.current && kind != LineKind::Alert) {
        ++counters.rejectedClock;
        why = Rejection::Clock;
        return LineFate::Rejected;
    }
    if (blocked && kind == LineKind::Query) {
        ++counters.rejectedBlocked;
        why = Rejection::Blocked;
        return LineFate::Rejected;
    }
    switch (kind) {
        case LineKind::Query:
            ++counters.accepted;
            // The answer's tokens go on in the cipher chain the line's token began.
            m_responder.Answer(source.key, line.relayed, m_state.m_routerPin.IsSet(), line.message, m_cipher);
            return LineFate::Answered;
        case LineKind::Message:
            if (blocked) {
                ++counters.rejectedBlocked;
                return LineFate::DuringBlock;
            }
            ++counters.accepted;
            m_notices.ShowMessage(line.message);
            return LineFate::Shown;
        case LineKind::Unblock:
            ++counters.accepted;
            m_notices.EndBlockNotice();
            m_state.m_blocked = false;
            return LineFate::Shown;
        case LineKind::Alert:
            break;
    }
    return FileAlert(source, line.alert, line.current ? 1 : 0, blocked);
}

LineFate AlertLineParser::FileAlert(SourceEntry& source, const AlertRecord& alert, int showFlag, bool blocked) {
    if ((alert.category == "BLK" && !m_state.m_blockNotice) || (alert.category == "ATK" && !m_state.m_alertNotice)) {
        ++m_state.m_counters.rejectedSwitchedOff;
        return LineFate::SwitchedOff;
    }
    source.alert = alert;
    if (blocked) {
        // Kept on record, shown to nobody: a block re-sent every second must not erase what
        // else the router reports.
        ++m_state.m_counters.rejectedBlocked;
        return LineFate::DuringBlock;
    }
    if (showFlag)
        ++m_state.m_counters.accepted;
    else
        ++m_state.m_counters.rejectedClock;
    return m_notices.ComposeNotice(alert, showFlag);
}

}  // namespace torvane
