// SPDX-License-Identifier: GPL-3.0-or-later
#include "router/RouterProtocol.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include "text/TextCut.h"

namespace torvane {

// Encodes and decodes small pieces of the router channel: time codes in hex, answer frames with a
// length field, and address text. TimeCode extends DateCode, UnframeAnswer reads back the length
// FrameAnswer writes, and IsUnicastAddress hands dotted and IPv4-mapped addresses to the IPv4
// check. No state is kept between calls.
std::string DateCode(const CivilTime& t) {
    // The year's last two hex digits; DecimalToHex prints at least two.
    const std::string year = DecimalToHex(std::to_string(t.year));
    // 2009 is 7D9 in hex, of which D9 stays; month 5 adds 05 and day 14 adds 0E.
    return year.substr(year.size() - 2) + DecimalToHex(std::to_string(t.month)) + DecimalToHex(std::to_string(t.day));
}

std::string TimeCode(const CivilTime& t) {
    return DateCode(t) + DecimalToHex(std::to_string(t.hour)) + DecimalToHex(std::to_string(t.minute)) +
           DecimalToHex(std::to_string(t.second));
}

std::string TokenOfBlock(const unsigned char* block16) {
    return HexOfBytes(block16, 6);
}

std::vector<unsigned char> FrameAnswer(std::string_view text) {
    // An empty vector means refusal; an empty text still gives a frame of four bytes.
    if (text.size() > 0xFFFF) return {};
    std::vector<unsigned char> out(4 + text.size());
    out[0] = 0;
    out[1] = 0;
    // Low byte first: 300 characters are 0x012C, sent as 2C 01.
    out[2] = static_cast<unsigned char>(text.size() & 0xFF);
    out[3] = static_cast<unsigned char>((text.size() >> 8) & 0xFF);
    for (std::size_t i = 0; i < text.size(); ++i)
        out[4 + i] = static_cast<unsigned char>(text[i]);
    return out;
}

std::optional<std::string> UnframeAnswer(const unsigned char* data, std::size_t size) {
    if (size < 4) return std::nullopt;
    const std::size_t length = static_cast<std::size_t>(data[2]) | (static_cast<std::size_t>(data[3]) << 8);
    // The length must account for the whole datagram, so a truncated one or one with trailing
    // bytes is refused before the text is read.
    if (4 + length != size) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(data + 4), length);
}

std::optional<std::uint32_t> ParseDottedIPv4(std::string_view text) {
    std::uint32_t value = 0;
    int parts = 0;
    std::size_t i = 0;
    while (parts < 4) {
        std::size_t digits = 0;
        unsigned part = 0;
        // Reading up to four digits lets a fourth be noticed and refused below, while part stays
        // at 9999 or less and cannot overflow.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 4) {
            part = part * 10 + static_cast<unsigned>(text[i] - '0');
            ++i;
            ++digits;
        }
        if (digits == 0 || digits > 3 || part > 255) return std::nullopt;
        value = (value << 8) | part;
        ++parts;
        if (parts < 4) {
            if (i >= text.size() || text[i] != '.') return std::nullopt;
            ++i;
        }
    }
    if (i != text.size()) return std::nullopt;
    return value;
}

bool IsUnicastIPv4(std::string_view text) {
    const auto address = ParseDottedIPv4(text);
    if (!address) return false;
    const std::uint32_t first = *address >> 24;
    return first != 0 && first < 224;
}

bool IsUnicastAddress(std::string_view text) {
    if (text.find(':') == std::string_view::npos) return IsUnicastIPv4(text);
    // inet_pton takes no scope, so "%eth0" is cut off first; without a "%" the whole text stays.
    const std::string address(text.substr(0, text.find('%')));
    in6_addr v6{};
    if (::inet_pton(AF_INET6, address.c_str(), &v6) != 1) return false;
    if (IN6_IS_ADDR_UNSPECIFIED(&v6) || IN6_IS_ADDR_MULTICAST(&v6)) return false;
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        const std::string v4 = std::to_string(v6.s6_addr[12]) + "." + std::to_string(v6.s6_addr[13]) + "." +
                               std::to_string(v6.s6_addr[14]) + "." + std::to_string(v6.s6_addr[15]);
        return IsUnicastIPv4(v4);
    }
    return true;
}

}  // namespace torvane
