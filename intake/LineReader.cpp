// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/LineReader.h"

#include <algorithm>
#include <optional>

#include "decoding/RouterProtocol.h"
#include "decoding/TextCut.h"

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

struct Freshness {
    bool current = true;           // the clock check lets it act
    std::int64_t expiresUnix = 0;  // from when no threshold can call the time code current
};

Freshness ClockCheck(const std::string& timeCode, const TimeCheckSettings& timeCheck, const IClock& clock,
                     std::int64_t nowUnix) {
    const CivilTime now = clock.ToLocal(nowUnix);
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
    const std::int64_t routerUnix = clock.FromLocal(router);
    const std::int64_t behind = nowUnix - routerUnix;
    if (behind > static_cast<std::int64_t>(timeCheck.m_minutes) * 60) fresh.current = false;
    // Current at most until the longest threshold has passed, and never past today.
    CivilTime midnight = now;
    midnight.hour = 24;
    midnight.minute = midnight.second = 0;
    fresh.expiresUnix =
        std::min(routerUnix + std::int64_t{kTimeCheckMinuteChoices.back()} * 60, clock.FromLocal(midnight));
    return fresh;
}

// The fields of an alert line; work starts behind its token.
AlertRecord CutAlert(const SyslogDatagram& datagram, std::string work) {
    AlertRecord alert;
    const std::string& message = datagram.message;
    work = DropFirst(work);
    alert.category = TagValue(work, "[c=");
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
    return alert;
}

LineKind KindOf(const std::string& message) {
    if (Contains(message, "[c=CMD]")) return LineKind::Query;
    if (Contains(message, "[c=MSG]")) return LineKind::Message;
    if (Contains(message, "[c=UBLK]")) return LineKind::Unblock;
    return LineKind::Alert;
}

}  // namespace

std::string LastEqualsValue(const std::string& line) {
    const int e = FindLast(line, '=');
    const int f = FindLast(line, ']');
    return Mid(line, e + 1, f - e - 1);
}

RouterLine ReadLineHead(const SyslogDatagram& datagram) {
    RouterLine line;
    line.sender = datagram.sourceAddress;
    line.peer = datagram.peerAddress.empty() ? datagram.sourceAddress : datagram.peerAddress;
    line.relayed = datagram.relayed != 0;
    line.received = datagram.receiveTime;
    line.routerTime = datagram.routerTime;
    return line;
}

RouterLine ReadRouterLine(const SyslogDatagram& datagram, const RouterValues& router,
                          const TimeCheckSettings& timeCheck, const IClock& clock, TokenCipher& cipher) {
    RouterLine line = ReadLineHead(datagram);
    const std::string& message = datagram.message;
    const int alertAt = Find(message, "[Alert]");
    if (alertAt < 0) return line;
    std::string work = Mid(message, alertAt + 7);
    const std::string timeCode = TagValue(work, "[p=");
    line.signature = LineSignature::NoCipher;
    if (!cipher.Begin(router.tokenKey, router.tokenIv)) return line;
    line.token = cipher.EncryptText(timeCode + router.tokenSuffix);
    work = DropFirst(work);
    line.signature =
        TagValue(work, "[t=") == TokenOfBlock(line.token.data()) ? LineSignature::Signed : LineSignature::BadToken;
    if (line.signature != LineSignature::Signed) return line;
    if (timeCheck.m_enabled) {
        const Freshness fresh = ClockCheck(timeCode, timeCheck, clock, clock.NowUnix());
        line.clock = fresh.current ? ClockVerdict::Current : ClockVerdict::Stale;
        line.expiresUnix = fresh.expiresUnix;
    }
    line.kind = KindOf(message);
    if (line.kind == LineKind::Alert) line.alert = CutAlert(datagram, work);
    if (line.kind == LineKind::Message) line.message = LastEqualsValue(message);
    if (line.kind == LineKind::Query) line.message = message;
    return line;
}

}  // namespace torvane
