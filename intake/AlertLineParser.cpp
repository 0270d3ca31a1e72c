// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/AlertLineParser.h"

#include <algorithm>
#include <optional>

#include "decoding/RouterProtocol.h"
#include "decoding/TextCut.h"
#include "decoding/TokenCipher.h"

namespace torvane {

namespace {

// Value of tag X in T: from behind the first X to the first ']' of the whole of T.
std::string TagValue(const std::string& text, std::string_view tag) {
    const int a = Find(text, tag) + static_cast<int>(tag.size());
    const int b = Find(text, "]");
    return Mid(text, a, b - a);
}

// T without its leading element (everything up to and including the first ']').
std::string DropFirst(const std::string& text) {
    return Mid(text, Find(text, "]") + 1);
}

// Text between the last '=' and the last ']' of the message.
std::string LastEqualsValue(const std::string& message) {
    const int e = FindLast(message, '=');
    const int f = FindLast(message, ']');
    return Mid(message, e + 1, f - e - 1);
}

std::optional<int> HexPair(const std::string& text) {
    if (text.size() != 2) return std::nullopt;
    int value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return std::nullopt;
        value = value * 16 + digit;
    }
    return value;
}

}  // namespace

AlertLineParser::AlertLineParser(ReceiverState& state, const TimeCheckSettings& timeCheck, const RouterValues& router,
                                 const IClock& clock, IDatagramSender& sender, INoticeSink& notices)
    : m_state(state), m_timeCheck(timeCheck), m_router(router), m_clock(clock), m_sender(sender), m_notices(notices) {
}

AlertLineParser::Freshness AlertLineParser::ClockCheck(const std::string& timeCode, const CivilTime& now,
                                                       std::int64_t nowUnix) const {
    Freshness fresh;
    if (Left(timeCode, 6) != DateCode(now)) fresh.current = false;
    const auto hour = HexPair(Mid(timeCode, 6, 2));
    const auto minute = HexPair(Mid(timeCode, 8, 2));
    const auto second = HexPair(Mid(timeCode, 10, 2));
    // A part that does not read as hexadecimal has no time to compare. Parts beyond the day's
    // range count on from today's midnight (hour 24 is the end of today), as the local time
    // conversion normalises them.
    if (!hour || !minute || !second) return {false, 0};
    CivilTime router = now;
    router.hour = *hour;
    router.minute = *minute;
    router.second = *second;
    const std::int64_t routerUnix = m_clock.FromLocal(router);
    const std::int64_t behind = nowUnix - routerUnix;
    if (behind > static_cast<std::int64_t>(m_timeCheck.m_nTimeCheckMinutes) * 60) fresh.current = false;
    // Current at most until the longest threshold has passed, and never past today.
    CivilTime midnight = now;
    midnight.hour = 24;
    midnight.minute = midnight.second = 0;
    fresh.expiresUnix =
        std::min(routerUnix + std::int64_t{kTimeCheckMinuteChoices.back()} * 60, m_clock.FromLocal(midnight));
    return fresh;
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

    const std::string& message = datagram.message;
    IntakeCounters& counters = m_state.m_counters;
    const int alertAt = Find(message, "[Alert]");
    if (alertAt < 0) {
        ++counters.rejectedNoAlert;
        return;
    }
    if (!PassesGate(datagram)) return;

    const std::int64_t nowUnix = m_clock.NowUnix();
    const CivilTime now = m_clock.ToLocal(nowUnix);
    std::string work = Mid(message, alertAt + 7);

    // The token comes first: only a signed line is worth keeping, even during a block.
    const std::string timeCode = TagValue(work, "[p=");
    TokenCipher& cipher = m_cipher;
    if (!cipher.Begin(m_router.tokenKey, m_router.tokenIv)) return;
    const CipherBlock expected = cipher.EncryptText(timeCode + m_router.tokenSuffix);
    work = DropFirst(work);
    if (TagValue(work, "[t=") != TokenOfBlock(expected.data())) {
        ++counters.rejectedToken;
        return;
    }

    bool current = true;
    if (m_timeCheck.m_bTimeCheck) {
        const Freshness fresh = ClockCheck(timeCode, now, nowUnix);
        current = fresh.current;
        // A stale time code is refused by the clock already; a current one must not have
        // been seen long before.
        if (current) {
            const ReplayMemory::Sight sight = m_replays.See(expected, nowUnix, fresh.expiresUnix);
            if (sight == ReplayMemory::Sight::Replay || sight == ReplayMemory::Sight::Full) {
                ++counters.rejectedReplay;
                return;
            }
        }
    }
    // Past the replay check: a line captured and played back from elsewhere does not count,
    // nor does it name the router of the notice.
    m_state.m_strRouter = datagram.sourceAddress;
    m_state.m_lastSignedSender = datagram.peerAddress.empty() ? datagram.sourceAddress : datagram.peerAddress;
    Act(source, datagram, work, current, cipher, now);
}

void AlertLineParser::Act(SourceEntry& source, const SyslogDatagram& datagram, const std::string& work, bool current,
                          TokenCipher& cipher, const CivilTime& now) {
    const std::string& message = datagram.message;
    IntakeCounters& counters = m_state.m_counters;
    const bool command = Contains(message, "[c=CMD]");
    const bool adminMessage = !command && Contains(message, "[c=MSG]");
    const bool unblock = !command && !adminMessage && Contains(message, "[c=UBLK]");
    const bool blocked = m_state.m_bBlocked && !unblock;
    // A stale alert goes on to be filed, withheld; any other stale kind is refused.
    if (!current && (command || adminMessage || unblock)) {
        ++counters.rejectedClock;
        return;
    }
    if (blocked && command) {
        ++counters.rejectedBlocked;
        return;
    }
    if (command) {
        ++counters.accepted;
        AnswerCommand(source, datagram.relayed != 0, message, cipher, now);
    } else if (adminMessage && blocked) {
        ++counters.rejectedBlocked;
        m_notices.FileMessageDuringBlock(LastEqualsValue(message));
    } else if (adminMessage) {
        ++counters.accepted;
        m_notices.ShowMessage(LastEqualsValue(message));
    } else if (unblock) {
        ++counters.accepted;
        m_notices.EndBlockNotice();
        m_state.m_bBlocked = false;
    } else {
        CutAlert(source, datagram, work, current ? 1 : 0, blocked);
    }
}

void AlertLineParser::AnswerCommand(const SourceEntry& source, bool relayed, std::string message, TokenCipher& cipher,
                                    const CivilTime& now) {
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

void AlertLineParser::CutAlert(SourceEntry& source, const SyslogDatagram& datagram, std::string work, int showFlag,
                               bool blocked) {
    AlertRecord& alert = source.alert;
    const std::string& message = datagram.message;

    work = DropFirst(work);
    alert.category = TagValue(work, "[c=");
    if ((alert.category == "BLK" && !m_state.m_bBlockNotice) || (alert.category == "ATK" && !m_state.m_bAlertNotice)) {
        ++m_state.m_counters.rejectedSwitchedOff;
        return;
    }

    work = DropFirst(work);
    const std::string direction = TagValue(work, "[v1=");
    work = DropFirst(work);
    alert.name = TagValue(work, "[v2=");
    work = DropFirst(work);
    alert.action = TagValue(work, "[v3=");
    alert.actionKey = "L2_" + alert.action;
    work = DropFirst(work);
    const int g = Find(work, "[v4=");
    alert.severity = g == -1 ? std::string() : Mid(work, g + 4, Find(work, "]", 0) - (g + 4));
    alert.direction = direction == "L->W" ? "L2W" : "W2L";
    alert.systemTime = datagram.receiveTime;
    alert.routerTime = datagram.routerTime;

    const std::string x = Mid(message, Find(message, "SID=") + 4);
    alert.sid = Left(x, Find(x, ","));
    const std::string y = Mid(x, Find(x, "AttackType=") + 11);
    alert.attackType = Left(y, Find(y, ","));
    std::string z = Mid(message, Find(message, "S:R="));
    const int h = Find(z, ", ") + 2;
    z = Mid(z, h, Find(z, "]") - h);
    alert.source = Left(z, Find(z, "->"));
    alert.destination = Mid(z, Find(z, "->") + 2);

    // A tag the line lacks moves a cut by its length, which can land inside a character.
    for (std::string* field : {&alert.category, &alert.name, &alert.action, &alert.actionKey, &alert.severity,
                               &alert.sid, &alert.attackType, &alert.source, &alert.destination})
        *field = WholeUtf8(*field);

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
