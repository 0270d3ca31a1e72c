// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/LineGate.h"

#include "text/TextCut.h"
#include "intake/LineReader.h"

namespace torvane {

LineGate::LineGate(Services services)
    : m_s(services),
      m_block(m_s.timers, [this](int seconds) { m_s.notices.OnBlockTick(seconds); }),
      m_shownRepeats(m_s.interval),
      m_staleRepeats(m_s.interval) {
}

void LineGate::SetPin(RouterPin pin, std::size_t invalidEntries) {
    m_pin = std::move(pin);
    m_counters.routerPinErrors = invalidEntries;
}

void LineGate::SetSwitches(bool alertNotice, bool blockNotice) {
    m_alertNotice = alertNotice;
    m_blockNotice = blockNotice;
}

bool LineGate::PassesPin(const std::string& peer, const std::string& sender) {
    if (SenderAllowed(m_pin, peer, sender)) return true;
    ++m_counters.rejectedSender;
    if (!m_foreignSenderWarned) {
        m_foreignSenderWarned = true;
        // Name the address that is not pinned: the relay-named one when the peer is.
        const std::string& foreign = SenderAllowed(m_pin, peer, peer) ? sender : peer;
        if (m_warnForeign) m_warnForeign(foreign);
    }
    return false;
}

void LineGate::Take(const SyslogDatagram& datagram) {
    Rejection why = Rejection::None;
    const std::string& peer = datagram.peerAddress.empty() ? datagram.sourceAddress : datagram.peerAddress;
    if (!Contains(datagram.message, "[Alert]")) {
        ++m_counters.rejectedNoAlert;
        why = Rejection::NotRouterLine;
    } else if (!PassesPin(peer, datagram.sourceAddress)) {
        why = Rejection::Sender;
    }
    if (why != Rejection::None) {
        m_s.outcomes.Take({ReadLineHead(datagram), LineFate::Rejected, why});
        return;
    }
    LineOutcome outcome{m_parser.Read(datagram, m_s.router, m_s.timeCheck, m_s.clock)};
    outcome.why = Refusal(outcome.line);
    if (outcome.why == Rejection::None) Decide(outcome);
    m_s.outcomes.Take(outcome);
}

LineOutcome LineGate::Judge(RouterLine line) {
    LineOutcome outcome{std::move(line)};
    Decide(outcome);
    m_s.outcomes.Take(outcome);
    return outcome;
}

void LineGate::Decide(LineOutcome& outcome) {
    // Past the replay check: a line captured and played back from elsewhere does not count,
    // nor does it name the router of a notice.
    m_lastSignedSender = outcome.line.peer;
    outcome.fate = Act(outcome);
}

Rejection LineGate::Refusal(const RouterLine& line) {
    switch (line.signature) {
        case LineSignature::NoAlertTag:
            ++m_counters.rejectedNoAlert;
            return Rejection::NotRouterLine;
        case LineSignature::NoCipher:
            return Rejection::NoCipher;
        case LineSignature::BadToken:
            ++m_counters.rejectedToken;
            return Rejection::Token;
        case LineSignature::Replayed:
            ++m_counters.rejectedReplay;
            return Rejection::Replay;
        case LineSignature::Signed:
            break;
    }
    return Rejection::None;
}

LineFate LineGate::Act(LineOutcome& outcome) {
    const RouterLine& line = outcome.line;
    const LineKind kind = line.kind;
    const bool blocked = m_block.IsOpen() && kind != LineKind::Unblock;
    // A stale alert goes on to be filed, withheld; any other stale kind is refused.
    if (line.clock == ClockVerdict::Stale && kind != LineKind::Alert) {
        ++m_counters.rejectedClock;
        outcome.why = Rejection::Clock;
        return LineFate::Rejected;
    }
    if (blocked && kind == LineKind::Query) {
        ++m_counters.rejectedBlocked;
        outcome.why = Rejection::Blocked;
        return LineFate::Rejected;
    }
    switch (kind) {
        case LineKind::Query:
            ++m_counters.accepted;
            m_s.responder.Answer(line.sender, line.relayed, m_pin.IsSet(), line.message, m_parser.Chain());
            return LineFate::Answered;
        case LineKind::Message:
            if (blocked) {
                ++m_counters.rejectedBlocked;
                return LineFate::DuringBlock;
            }
            ++m_counters.accepted;
            ++m_counters.shown;
            outcome.notice = std::make_shared<const Notice>(m_s.notices.ShowMessage(line.message, line.sender));
            return LineFate::Shown;
        case LineKind::Unblock:
            ++m_counters.accepted;
            m_block.Close();
            m_s.notices.EndBlockNotice();
            return LineFate::Shown;
        case LineKind::Alert:
            break;
    }
    return FileAlert(outcome, blocked);
}

LineFate LineGate::FileAlert(LineOutcome& outcome, bool blocked) {
    const AlertRecord& alert = outcome.line.alert;
    if ((alert.category == "BLK" && !m_blockNotice) || (alert.category == "ATK" && !m_alertNotice)) {
        ++m_counters.rejectedSwitchedOff;
        return LineFate::SwitchedOff;
    }
    if (blocked) {
        // Kept on record, shown to nobody: a block re-sent every second must not erase what
        // else the router reports.
        ++m_counters.rejectedBlocked;
        return LineFate::DuringBlock;
    }
    if (outcome.line.clock == ClockVerdict::Stale) {
        // Perhaps a captured line played again: it starts no block and moves no threat count,
        // repeat filter or last-alert time; it is only filed.
        ++m_counters.rejectedClock;
        return m_staleRepeats.Repeats(StaleAlertKey(alert, m_key), m_s.clock.NowUnix()) ? LineFate::Repeat
                                                                                        : LineFate::Withheld;
    }
    ++m_counters.accepted;
    return ShowAlert(outcome);
}

LineFate LineGate::ShowAlert(LineOutcome& outcome) {
    const AlertRecord& alert = outcome.line.alert;
    const bool block = alert.category == "BLK";
    if (!block && alert.direction != "L2W") ++m_threatCount;
    Notice notice = m_s.notices.ComposeNotice(alert, outcome.line.sender, m_threatCount);
    // A block the repeat filter holds back still blocks, and starts over.
    if (block) m_block.Open();
    const std::int64_t now = m_s.clock.NowUnix();
    if (m_shownRepeats.Repeats(ShownAlertKey(alert, m_threatCount, m_key), now)) {
        ++m_counters.repeats;
        return LineFate::Repeat;
    }
    m_counters.lastAlertUnix = now;
    ++m_counters.shown;
    outcome.notice = std::make_shared<const Notice>(m_s.notices.ShowNotice(std::move(notice)));
    return LineFate::Shown;
}

}  // namespace torvane
