// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/LineReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>

#include "router/RouterProtocol.h"
#include "text/TextCut.h"

namespace torvane {

namespace {

// A tag that is missing counts as found one place before the start, so its cut starts at
// tag.size() - 1: a line that lacks tags reads as it always has (files hold such cuts).
std::size_t BehindTag(std::string_view text, std::string_view tag) {
    const std::size_t at = text.find(tag);
    return at == std::string_view::npos ? tag.size() - 1 : at + tag.size();
}

// Value of tag X in T: from behind the first X to the first ']' of the whole of T.
std::string_view TagValue(std::string_view text, std::string_view tag) {
    const std::size_t from = BehindTag(text, tag);
    const std::size_t end = text.find(']');
    if (end == std::string_view::npos || end <= from) return {};
    return text.substr(from, end - from);
}

// T from behind the first X (behind the tag's cut when X is missing).
std::string_view AfterTag(std::string_view text, std::string_view tag) {
    const std::size_t from = BehindTag(text, tag);
    return from >= text.size() ? std::string_view() : text.substr(from);
}

// T before the first X; nothing when T has no X.
std::string_view UpTo(std::string_view text, std::string_view mark) {
    const std::size_t end = text.find(mark);
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end);
}

// T without its leading element (everything up to and including the first ']').
std::string_view DropFirst(std::string_view text) {
    const std::size_t end = text.find(']');
    return end == std::string_view::npos ? text : text.substr(end + 1);
}

// A field without the bytes that start no whole UTF-8 character; nearly every one is ASCII,
// copied as it is.
std::string WholeField(std::string_view text) {
    unsigned char high = 0;
    for (const char c : text)
        high |= static_cast<unsigned char>(c);
    return high < 0x80 ? std::string(text) : WholeUtf8(text);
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
    // A code too short for its three time parts, or a part that does not read as hexadecimal,
    // has no time to compare. Parts beyond the day's range count on from today's midnight
    // (hour 24 is the end of today), as the local time conversion normalises them.
    if (timeCode.size() < 12) return {false, 0};
    if (timeCode.compare(0, 6, DateCode(now)) != 0) fresh.current = false;
    const auto hour = HexPair(timeCode.substr(6, 2));
    const auto minute = HexPair(timeCode.substr(8, 2));
    const auto second = HexPair(timeCode.substr(10, 2));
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

// The fields of an alert line; work starts behind its token. Each field is cut from views
// of the message and copied once. A tag the line lacks moves a cut by its length, which can
// land inside a character: every field is made whole.
AlertRecord CutAlert(const SyslogDatagram& datagram, std::string_view work) {
    AlertRecord alert;
    const std::string_view message = datagram.message;
    work = DropFirst(work);
    alert.category = WholeField(TagValue(work, "[c="));
    work = DropFirst(work);
    const std::string_view direction = TagValue(work, "[v1=");
    work = DropFirst(work);
    alert.name = WholeField(TagValue(work, "[v2="));
    work = DropFirst(work);
    alert.action = WholeField(TagValue(work, "[v3="));
    alert.actionKey = "L2_" + alert.action;
    work = DropFirst(work);
    if (work.find("[v4=") != std::string_view::npos) alert.severity = WholeField(TagValue(work, "[v4="));
    alert.direction = direction == "L->W" ? "L2W" : "W2L";
    alert.systemTime = datagram.receiveTime;
    alert.routerTime = datagram.routerTime;

    const std::string_view x = AfterTag(message, "SID=");
    alert.sid = WholeField(UpTo(x, ","));
    const std::string_view y = AfterTag(x, "AttackType=");
    alert.attackType = WholeField(UpTo(y, ","));
    const std::size_t route = message.find("S:R=");
    const std::string_view z = TagValue(route == std::string_view::npos ? message : message.substr(route), ", ");
    alert.source = WholeField(UpTo(z, "->"));
    alert.destination = WholeField(AfterTag(z, "->"));
    return alert;
}

// A "[c=CMD]" anywhere makes a query, else a "[c=MSG]" a message, else a "[c=UBLK]" an
// unblock: every "[c=" of the line is looked at once.
LineKind KindOf(std::string_view message) {
    constexpr std::string_view kTag = "[c=";
    bool isMessage = false;
    bool isUnblock = false;
    for (std::size_t at = message.find(kTag); at != std::string_view::npos; at = message.find(kTag, at + 1)) {
        const std::string_view rest = message.substr(at + kTag.size());
        if (rest.starts_with("CMD]")) return LineKind::Query;
        isMessage = isMessage || rest.starts_with("MSG]");
        isUnblock = isUnblock || rest.starts_with("UBLK]");
    }
    if (isMessage) return LineKind::Message;
    return isUnblock ? LineKind::Unblock : LineKind::Alert;
}

}  // namespace

std::string LastEqualsValue(const std::string& line) {
    const std::size_t end = line.rfind(']');
    if (end == std::string::npos) return {};
    const std::size_t equals = line.rfind('=');
    const std::size_t from = equals == std::string::npos ? 0 : equals + 1;
    return end > from ? line.substr(from, end - from) : std::string();
}

RouterLine ReadLineHead(const SyslogDatagram& datagram) {
    RouterLine line;
    line.sender = datagram.sourceAddress;
    line.peer = datagram.peerAddress.empty() ? datagram.sourceAddress : datagram.peerAddress;
    line.relayed = datagram.relayed;
    line.received = datagram.receiveTime;
    line.routerTime = datagram.routerTime;
    return line;
}

namespace {

std::string_view AfterAlertTag(std::string_view message) {
    constexpr std::string_view kAlertTag = "[Alert]";
    const std::size_t alertAt = message.find(kAlertTag);
    return alertAt == std::string_view::npos ? std::string_view() : message.substr(alertAt + kAlertTag.size());
}

// The line behind its time code: where the token, then the fields, start.
std::string_view BehindToken(std::string_view message) {
    std::string_view rest = AfterAlertTag(message);
    const std::size_t close = rest.find(']');
    return close == std::string_view::npos ? rest : rest.substr(close + 1);
}

// The token as the line carries it (TokenOfBlock's text), made on the stack.
struct TokenText {
    explicit TokenText(const CipherBlock& block) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        for (std::size_t i = 0; i < kTokenBytes; ++i) {
            text[2 * i] = kDigits[block[i] >> 4];
            text[2 * i + 1] = kDigits[block[i] & 0xF];
        }
    }
    operator std::string_view() const { return {text.data(), text.size()}; }
    static constexpr std::size_t kTokenBytes = 6;
    std::array<char, 2 * kTokenBytes> text{};
};

// The token of a line and its signature, nothing else read.
RouterLine ReadSignature(const SyslogDatagram& datagram, const RouterValues& router, TokenCipher& cipher) {
    RouterLine line;
    const std::string& message = datagram.message;
    constexpr std::string_view kAlertTag = "[Alert]";
    const std::size_t alertAt = message.find(kAlertTag);
    if (alertAt == std::string::npos) return line;
    // Nothing is copied until the token is known good: a forged flood costs its cipher block only.
    std::string_view rest = std::string_view(message).substr(alertAt + kAlertTag.size());
    const std::string_view timeCode = TagValue(rest, "[p=");
    line.signature = LineSignature::NoCipher;
    if (!cipher.Begin(router.tokenKey, router.tokenIv)) return line;
    CipherBlock plain{};
    const std::string_view parts[] = {timeCode, router.tokenSuffix};
    std::size_t filled = 0;
    for (const std::string_view part : parts) {
        const std::size_t n = std::min(part.size(), plain.size() - filled);
        if (n == 0) continue;  // an empty view may hold no pointer, which memcpy must not get
        std::memcpy(plain.data() + filled, part.data(), n);
        filled += n;
    }
    line.token = cipher.EncryptBlock(plain);
    const std::size_t close = rest.find(']');
    rest = close == std::string_view::npos ? rest : rest.substr(close + 1);
    line.signature = TagValue(rest, "[t=") == TokenText(line.token) ? LineSignature::Signed : LineSignature::BadToken;
    return line;
}

void FillHead(RouterLine& line, const SyslogDatagram& datagram) {
    line.sender = datagram.sourceAddress;
    line.peer = datagram.peerAddress.empty() ? datagram.sourceAddress : datagram.peerAddress;
    line.relayed = datagram.relayed;
    line.received = datagram.receiveTime;
    line.routerTime = datagram.routerTime;
}

}  // namespace

RouterLine ReadRouterLine(const SyslogDatagram& datagram, const RouterValues& router,
                          const TimeCheckSettings& timeCheck, const IClock& clock, TokenCipher& cipher,
                          bool headWhenRefused) {
    RouterLine line = ReadSignature(datagram, router, cipher);
    if (line.signature == LineSignature::Signed || headWhenRefused) FillHead(line, datagram);
    if (line.signature != LineSignature::Signed) return line;
    const std::string& message = datagram.message;
    if (timeCheck.m_enabled) {
        const Freshness fresh =
            ClockCheck(std::string(TagValue(AfterAlertTag(message), "[p=")), timeCheck, clock, clock.NowUnix());
        line.clock = fresh.current ? ClockVerdict::Current : ClockVerdict::Stale;
        line.expiresUnix = fresh.expiresUnix;
    }
    line.kind = KindOf(message);
    if (line.kind == LineKind::Alert) line.alert = CutAlert(datagram, BehindToken(message));
    if (line.kind == LineKind::Message) line.message = LastEqualsValue(message);
    if (line.kind == LineKind::Query) line.message = message;
    return line;
}

}  // namespace torvane
