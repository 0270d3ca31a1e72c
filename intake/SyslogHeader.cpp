// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/SyslogHeader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "router/RouterProtocol.h"
#include "router/RouterText.h"
#include "text/TextCut.h"

namespace torvane {

namespace {

// Port digits of a relay prefix: optional leading blanks, an optional '+', 1 to 5 digits.
bool ParsePort(std::string_view text, std::int32_t& port) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i < text.size() && text[i] == '+') ++i;
    if (i == text.size() || text.size() - i > 5) return false;
    std::int32_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    if (value > 65535) return false;
    port = value;
    return true;
}

bool Printable(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte <= 0x7E;
}

// Whether every byte is 0x20 to 0x7E, eight at a time: a byte below 0x20 borrows into its top
// bit when 0x20 is taken from it, one above 0x7E carries into it when 1 is added (or has it).
bool AllPrintableAscii(std::string_view text) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kTops = 0x8080808080808080ULL;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        const std::uint64_t below = (word - kOnes * 0x20) & ~word;
        const std::uint64_t above = (word + kOnes) | word;
        if (((below | above) & kTops) != 0) return false;
    }
    for (; i < text.size(); ++i)
        if (!Printable(text[i])) return false;
    return true;
}

// The message as the record keeps it: printable ASCII, nearly every line, as it is. A Chinese
// router may send its names and messages in GBK: converted before any cut, so that a trail
// byte is never taken for a bracket. UTF-8 is not copied.
void AssignMessage(std::string& out, std::string_view message);

// A multi-byte UTF-8 character that is no C1 control and no direction or line control: names
// like "Café" stay whole; stray high bytes go, and so do characters that would turn or break
// the text around them in a notice, a terminal or a history line.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t i) {
    const std::size_t length = Utf8CharacterAt(text, i);
    if (length < 2) return 0;
    if (static_cast<unsigned char>(text[i]) == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) return 0;
    if (DirectionOrLineControlAt(text, i)) return 0;
    return length;
}

// Only printable ASCII and whole UTF-8 characters stay: every field ends up in a history
// line, where a CR, LF or NUL from the network would split or forge records.
// Written into the record's own string, in runs: a reused record keeps its buffer.
void AssignPrintable(std::string& out, std::string_view text) {
    if (AllPrintableAscii(text)) {
        out.assign(text);
        return;
    }
    out.clear();
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (Printable(text[i])) continue;
        if (const std::size_t length = Utf8SequenceAt(text, i); length != 0) {
            i += length - 1;
            continue;
        }
        out.append(text.data() + run, i - run);
        run = i + 1;
    }
    out.append(text.data() + run, text.size() - run);
}

void AssignMessage(std::string& out, std::string_view message) {
    if (AllPrintableAscii(message))
        out.assign(message);
    else if (IsUtf8(message))
        AssignPrintable(out, message);
    else
        AssignPrintable(out, RouterTextToUtf8(message));
}

}  // namespace

RelayResult ParseRelayPrefix(const unsigned char* data, std::size_t size, RelaySource& out) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    if (all.substr(0, 3) != "[RI") return RelayResult::None;
    const auto close = all.find(']');
    if (close == std::string_view::npos) return RelayResult::Malformed;
    const std::string_view prefix = all.substr(0, close);  // without the ']'
    constexpr std::string_view kHead = "[RIP=";
    constexpr std::string_view kPort = " RPORT=";
    if (prefix.substr(0, kHead.size()) != kHead) return RelayResult::Malformed;
    const auto blank = prefix.find(' ');
    if (blank == std::string_view::npos || prefix.substr(blank, kPort.size()) != kPort) return RelayResult::Malformed;
    const std::string_view address = prefix.substr(kHead.size(), blank - kHead.size());
    const std::string_view port = prefix.substr(blank + kPort.size());
    if (address.size() > kRelayValueMax || port.size() > kRelayValueMax) return RelayResult::Malformed;
    const auto value = ParseDottedIPv4(address);
    if (!value) return RelayResult::Malformed;
    if (!ParsePort(port, out.port)) return RelayResult::Malformed;
    // In its plain form: "127.000.000.001" is 127.0.0.1, to be filed, pinned and answered so.
    out.address = std::to_string(*value >> 24) + '.' + std::to_string((*value >> 16) & 255) + '.' +
                  std::to_string((*value >> 8) & 255) + '.' + std::to_string(*value & 255);
    out.textStart = close + 1;
    return RelayResult::Relayed;
}

bool DecodeSyslogHeader(const unsigned char* text, std::size_t size, SyslogDatagram& out) {
    if (size == 0) return false;
    const std::string_view t(reinterpret_cast<const char*>(text), size);

    // The first '>' and the last '<' before it.
    const std::size_t close = t.find('>');
    if (close == std::string_view::npos || close == 0) return false;
    const std::size_t open = t.rfind('<', close - 1);
    if (open == std::string_view::npos) return false;

    // Digits weigh 1, 10, 100, ... from the right, unchecked. Unsigned arithmetic wraps
    // instead of overflowing, so a long run is harmless and short ones keep their value.
    std::uint32_t pri = 0;
    std::uint32_t weight = 1;
    for (std::size_t i = close; i-- > open + 1;) {
        pri += static_cast<std::uint32_t>(static_cast<unsigned char>(t[i]) - static_cast<unsigned>('0')) * weight;
        weight *= 10;
    }
    const auto signedPri = static_cast<std::int32_t>(pri);
    out.facility = signedPri >> 3;
    out.syslogSeverity = signedPri & 7;

    // The second ':' of the text, else its only one, else the '>'.
    std::size_t anchor = close;
    if (const std::size_t first = t.find(':'); first != std::string_view::npos) {
        const std::size_t second = t.find(':', first + 1);
        anchor = second == std::string_view::npos ? first : second;
    }
    // Fewer than two blanks behind the anchor: the missing bounds fall at the end of the text.
    const std::size_t b1 = std::min(t.find(' ', anchor), t.size());
    const std::size_t b2 = b1 < t.size() ? std::min(t.find(' ', b1 + 1), t.size()) : t.size();

    if (b1 > close + 1)
        AssignPrintable(out.routerTime, t.substr(close + 1, b1 - close - 1));
    else
        out.routerTime.clear();
    out.hostTag.clear();
    for (std::size_t i = b1 + 1; i < b2; ++i)
        if (t[i] != ':' && Printable(t[i])) out.hostTag.push_back(t[i]);

    std::size_t start = b2 + 1;
    while (start < t.size() && (t[start] == ' ' || t[start] == '\0'))
        ++start;
    if (start >= t.size()) start = b2 + 1;
    AssignMessage(out.message, t.substr(std::min(start, t.size())));
    return true;
}

bool DecodeDatagram(const unsigned char* data, std::size_t size, const std::string& senderAddress,
                    std::int32_t senderPort, SyslogDatagram& out) {
    out.peerAddress = senderAddress;
    out.sourceAddress = senderAddress;
    out.sourcePort = senderPort;
    out.relayed = false;
    const unsigned char* text = data;
    std::size_t length = size;
    RelaySource relay;
    switch (ParseRelayPrefix(data, size, relay)) {
        case RelayResult::Malformed:
            return false;
        case RelayResult::Relayed:
            out.relayed = true;
            out.sourceAddress = relay.address;
            out.sourcePort = relay.port;
            text += relay.textStart;
            length -= relay.textStart;
            break;
        case RelayResult::None:
            break;
    }
    return DecodeSyslogHeader(text, length, out);
}

}  // namespace torvane
