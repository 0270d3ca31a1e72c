// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/LineScreen.h"

#include "intake/LineReader.h"
#include "text/TextCut.h"

namespace torvane {

LineScreen::LineScreen(Services services)
    : m_s(services), m_responder(m_rules.router, services.clock, services.sender) {
}

void LineScreen::SetRules(const IntakeRules& rules) {
    m_rules = rules;
    m_responder.SetIdentity(m_rules.identity);
    m_responder.SetOwnSubnets(m_rules.ownSubnets);
}

bool LineScreen::PassesPin(const std::string& peer, const std::string& sender) {
    if (SenderAllowed(m_rules.pin, peer, sender)) return true;
    ++m_counters.rejectedSender;
    if (!m_foreignSenderWarned) {
        m_foreignSenderWarned = true;
        // Name the address that is not pinned: the relay-named one when the peer is.
        const std::string& foreign = SenderAllowed(m_rules.pin, peer, peer) ? sender : peer;
        if (m_warnForeign) m_warnForeign(foreign);
    }
    return false;
}

void LineScreen::Take(const SyslogDatagram& datagram) {
    const std::string& peer = datagram.peerAddress.empty() ? datagram.sourceAddress : datagram.peerAddress;
    Rejection why = Rejection::None;
    if (!Contains(datagram.message, "[Alert]")) {
        ++m_counters.rejectedNoAlert;
        why = Rejection::NotRouterLine;
    } else if (!PassesPin(peer, datagram.sourceAddress)) {
        why = Rejection::Sender;
    }
    if (why != Rejection::None) {
        if (m_s.kept != nullptr) Tell(ReadLineHead(datagram), LineFate::Rejected, why);
        return;
    }
    RouterLine line = m_parser.Read(datagram, m_rules.router, m_rules.timeCheck, m_s.clock, m_s.kept != nullptr);
    why = Refusal(line);
    if (why != Rejection::None) return Tell(line, LineFate::Rejected, why);
    if (line.kind == LineKind::Query) return Answer(std::move(line));
    NoteBlock(line);
    ++m_passed;
    m_s.passed.Pass(std::move(line));
}

Rejection LineScreen::Refusal(const RouterLine& line) {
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
    // Any stale kind but an alert, which the engine files withheld, is refused.
    if (line.clock == ClockVerdict::Stale && line.kind != LineKind::Alert) {
        ++m_counters.rejectedClock;
        return Rejection::Clock;
    }
    return Rejection::None;
}

void LineScreen::Tell(const RouterLine& line, LineFate fate, Rejection why) {
    if (m_s.kept != nullptr) m_s.kept->Take({line, fate, why});
}

void LineScreen::Answer(RouterLine line) {
    if (BlockOpen()) {
        ++m_counters.rejectedBlocked;
        return Tell(line, LineFate::Rejected, Rejection::Blocked);
    }
    ++m_counters.accepted;
    m_responder.Answer(line.sender, line.relayed, m_rules.pin.IsSet(), line.message, m_parser.Chain());
    // Answered, and still passed on: the engine files its outcome and knows its sender for a router.
    ++m_passed;
    m_s.passed.Pass(std::move(line));
}

void LineScreen::NoteBlock(const RouterLine& line) {
    // Past the checks above, a block line always leaves the window open (it opens it, starts
    // it over, or comes during it) unless its notices are off or it is stale; an unblock closes it.
    const bool block = line.kind == LineKind::Alert && line.alert.category == "BLK" && m_rules.blockNotices &&
                       line.clock != ClockVerdict::Stale;
    if (!block && line.kind != LineKind::Unblock) return;
    m_blockLine = m_passed + 1;
    m_blockOpens = block;
}

bool LineScreen::BlockOpen() const {
    if (m_s.judged == nullptr) return false;
    // Until the engine has judged the last line that moves the window, that line says.
    if (m_blockLine > m_s.judged->lines.load(std::memory_order_acquire)) return m_blockOpens;
    return m_s.judged->blockOpen.load(std::memory_order_acquire);
}

}  // namespace torvane
