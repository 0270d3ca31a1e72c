// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/AlertLineParser.h"

#include "decoding/RouterProtocol.h"
#include "decoding/TextCut.h"
#include "decoding/TokenCipher.h"

namespace torvane {

AlertLineParser::AlertLineParser(ReceiverState& state, const TimeCheckSettings& timeCheck, const RouterValues& router,
                                 const IClock& clock, IDatagramSender& sender, INoticeSink& notices)
    : m_state(state), m_timeCheck(timeCheck), m_router(router), m_clock(clock), m_sender(sender), m_notices(notices) {
}

bool AlertLineParser::PassesGate(const SyslogDatagram& datagram) {
    IntakeCounters& counters = m_state.m_counters;
    // Checked before anything else, so that a forged line is never answered nor shown.
    const std::string& peer = datagram.peerAddress.empty() ? datagram.sourceAddress : datagram.peerAddress;
    if (!SenderAllowed(m_state.m_routerPin, peer, datagram.sourceAddress)) {
        ++counters.rejectedSender;
        if (!m_state.m_bForeignSenderWarned) {
            m_state.m_bForeignSenderWarned = true;
            // Name the address that is not pinned: the relay-named one when the peer is.
            const std::string& foreign = SenderAllowed(m_state.m_routerPin, peer, peer) ? datagram.sourceAddress : peer;
            if (m_warnForeign) m_warnForeign(foreign);
        }
        return false;
    }
    return true;
}

void AlertLineParser::ParseAlertLine(SourceEntry& source, const SyslogDatagram& datagram) {
    source.key = datagram.sourceAddress;
    IntakeCounters& counters = m_state.m_counters;
    RouterLine line = ReadRouterLine(datagram, m_router, m_timeCheck, m_clock, m_cipher);
    if (line.signature == LineSignature::NoAlertTag) {
        ++counters.rejectedNoAlert;
        return;
    }
    // Checked before anything else, so that a forged line is never answered nor shown.
    if (!PassesGate(datagram)) return;
    // The token comes next: only a signed line is worth keeping, even during a block.
    if (line.signature == LineSignature::NoCipher) return;
    if (line.signature == LineSignature::BadToken) {
        ++counters.rejectedToken;
        return;
    }
    // A stale time code is refused by the clock already; a current one must not have been
    // seen long before.
    if (m_timeCheck.m_bTimeCheck && line.current) {
        const ReplayMemory::Sight sight = m_replays.See(line.token, m_clock.NowUnix(), line.expiresUnix);
        if (sight == ReplayMemory::Sight::Replay || sight == ReplayMemory::Sight::Full) {
            ++counters.rejectedReplay;
            return;
        }
    }
    // Past the replay check: a line captured and played back from elsewhere does not count,
    // nor does it name the router of the notice.
    m_state.m_strRouter = line.sender;
    m_state.m_lastSignedSender = line.peer;
    Act(source, std::move(line));
}

void AlertLineParser::Act(SourceEntry& source, RouterLine line) {
    IntakeCounters& counters = m_state.m_counters;
    const LineKind kind = line.kind;
    const bool blocked = m_state.m_bBlocked && kind != LineKind::Unblock;
    // A stale alert goes on to be filed, withheld; any other stale kind is refused.
    if (!line.current && kind != LineKind::Alert) {
        ++counters.rejectedClock;
        return;
    }
    switch (kind) {
        case LineKind::Query:
            if (blocked) {
                ++counters.rejectedBlocked;
                return;
            }
            ++counters.accepted;
            AnswerCommand(source, line.relayed, std::move(line.message));
            return;
        case LineKind::Message:
            if (blocked) {
                ++counters.rejectedBlocked;
                m_notices.FileMessageDuringBlock(line.message);
                return;
            }
            ++counters.accepted;
            m_notices.ShowMessage(line.message);
            return;
        case LineKind::Unblock:
            ++counters.accepted;
            m_notices.EndBlockNotice();
            m_state.m_bBlocked = false;
            return;
        case LineKind::Alert:
            FileAlert(source, std::move(line.alert), line.current ? 1 : 0, blocked);
            return;
    }
}

void AlertLineParser::AnswerCommand(const SourceEntry& source, bool relayed, std::string message) {
    // The answer's tokens go on in the cipher chain the line's token began.
    TokenCipher& cipher = m_cipher;
    const CivilTime now = m_clock.ToLocal(m_clock.NowUnix());
    const std::string ownCode = TimeCode(now);
    const CipherBlock ownToken = cipher.EncryptText(ownCode + m_router.tokenSuffix);
    const std::string head = "[Alert][p=" + ownCode + "][t=" + TokenOfBlock(ownToken.data());

    if (Contains(message, "[s=ID]")) {
        const std::string payload = m_state.m_strIpCode + m_state.m_strMacCode + m_state.m_strCpuCode;
        const CipherBlock value = cipher.EncryptText(payload);
        message += head + "][c=CMD][s=ID][m=" + HexOfBytes(value.data(), value.size()) + "]";
    } else if (Contains(message, "[s=PORT]")) {
        const std::string payload =
            m_state.m_strIpCode + m_state.m_strMacCode + DecimalToHex(LastEqualsValue(message)) + m_router.portFiller;
        const CipherBlock value = cipher.EncryptText(payload);
        message += head + "][c=CMD][s=PORT][m=" + HexOfBytes(value.data(), value.size()) + "]";
    }

    switch (m_answers.Decide(source.key, relayed, m_state.m_routerPin.IsSet(), m_clock.MonotonicMs())) {
        case AnswerVerdict::Refused:
            ++m_state.m_counters.answersRefused;
            return;
        case AnswerVerdict::Limited:
            ++m_state.m_counters.answersLimited;
            return;
        case AnswerVerdict::Send:
            break;
    }
    const std::vector<unsigned char> frame = FrameAnswer(message);
    if (frame.empty()) return;
    if (m_sender.SendTo(frame.data(), frame.size(), kAnswerPort, source.key)) ++m_state.m_counters.answered;
}

void AlertLineParser::FileAlert(SourceEntry& source, AlertRecord alert, int showFlag, bool blocked) {
    if ((alert.category == "BLK" && !m_state.m_bBlockNotice) || (alert.category == "ATK" && !m_state.m_bAlertNotice)) {
        ++m_state.m_counters.rejectedSwitchedOff;
        return;
    }
    source.alert = alert;
    if (blocked) {
        // Kept on record, shown to nobody: a block re-sent every second must not erase what
        // else the router reports.
        ++m_state.m_counters.rejectedBlocked;
        m_notices.FileDuringBlock(alert, showFlag);
        return;
    }
    if (showFlag)
        ++m_state.m_counters.accepted;
    else
        ++m_state.m_counters.rejectedClock;
    m_notices.ComposeNotice(alert, showFlag);
}

}  // namespace torvane
