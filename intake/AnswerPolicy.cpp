// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/AnswerPolicy.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>

#include "router/RouterProtocol.h"

namespace torvane {

namespace {

// Length 0 is handled apart because shifting a 32-bit value by 32 is undefined in C++. Lengths
// above 32 count as 32; 24 gives 0xFFFFFF00.
std::uint32_t MaskOf(int prefixLength) {
    return prefixLength <= 0 ? 0 : ~std::uint32_t{0} << (32 - std::min(prefixLength, 32));
}

bool RoutableIPv4(std::uint32_t address) {
    const std::uint32_t first = address >> 24;
    // 0/8 (this network), 127/8 (loopback), 169.254/16 (link-local), 224/4 (multicast) and
    // 240/4, which holds 255.255.255.255.
    return first != 0 && first != 127 && (address >> 16) != 0xA9FE && first < 224;
}

}  // namespace

std::vector<Ipv4Subnet> OwnIpv4Subnets(const std::vector<NetworkAdapter>& adapters) {
    std::vector<Ipv4Subnet> subnets;
    for (const NetworkAdapter& adapter : adapters) {
        for (std::size_t i = 0; i < adapter.ipv4.size(); ++i) {
            const auto address = ParseDottedIPv4(adapter.ipv4[i]);
            if (!address || *address == 0) continue;
            // An address with no matching prefix length gets /32, so its network equals its own
            // address and InOwnSubnet, which skips the own address, matches nothing in it.
            const int length = i < adapter.ipv4PrefixLength.size() ? adapter.ipv4PrefixLength[i] : 32;
            subnets.push_back({*address & MaskOf(length), std::clamp(length, 0, 32), *address});
        }
    }
    return subnets;
}

bool IsRoutableUnicast(std::string_view text) {
    if (text.find(':') == std::string_view::npos) {
        const auto address = ParseDottedIPv4(text);
        return address && RoutableIPv4(*address);
    }
    // The zone suffix, as in fe80::1%eth0, is cut off because inet_pton does not accept it.
    const std::string address(text.substr(0, text.find('%')));
    in6_addr v6{};
    if (::inet_pton(AF_INET6, address.c_str(), &v6) != 1) return false;
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        const std::uint32_t v4 = std::uint32_t{v6.s6_addr[12]} << 24 | std::uint32_t{v6.s6_addr[13]} << 16 |
                                 std::uint32_t{v6.s6_addr[14]} << 8 | v6.s6_addr[15];
        return RoutableIPv4(v4);
    }
    return !IN6_IS_ADDR_UNSPECIFIED(&v6) && !IN6_IS_ADDR_LOOPBACK(&v6) && !IN6_IS_ADDR_MULTICAST(&v6) &&
           !IN6_IS_ADDR_LINKLOCAL(&v6) && !IN6_IS_ADDR_V4COMPAT(&v6);
}

bool AnswerPolicy::InOwnSubnet(std::string_view text) const {
    const auto address = ParseDottedIPv4(text);
    if (!address) return false;
    for (const Ipv4Subnet& subnet : m_subnets) {
        const std::uint32_t mask = MaskOf(subnet.prefixLength);
        // A miss moves on to the next subnet instead of returning, since subnets may overlap and a
        // later one may still match.
        if ((*address & mask) != subnet.network || *address == subnet.own) continue;
        // The network and broadcast addresses of a subnet with room for hosts reach many.
        if (subnet.prefixLength <= 30 && (*address == subnet.network || *address == (subnet.network | ~mask))) continue;
        return true;
    }
    return false;
}

AnswerVerdict AnswerPolicy::Decide(const std::string& destination, bool relayed, bool pinned, std::int64_t nowMs) {
    // Refusals come before the budgets, so a refused destination uses up no tokens.
    if (!IsUnicastAddress(destination)) return AnswerVerdict::Refused;
    if (relayed && (!IsRoutableUnicast(destination) || (!pinned && !InOwnSubnet(destination))))
        return AnswerVerdict::Refused;

    constexpr std::int64_t kFull = kTotalBurst * 1000;
    constexpr std::int64_t kCost = 1000;
    if (!m_totalStarted) {
        m_totalStarted = true;
        m_totalUpdatedMs = nowMs;
    }
    // Capped before multiplying: a bucket untouched for days must not overflow.
    const std::int64_t elapsed = std::clamp<std::int64_t>(nowMs - m_totalUpdatedMs, 0, kFull);
    // Milliseconds times answers per second gives thousandths of an answer: 10 ms add 10 * 100 =
    // 1000, one whole answer. A clock that steps back adds nothing.
    m_totalMilliTokens = std::min(kFull, m_totalMilliTokens + elapsed * kTotalPerSecond);
    m_totalUpdatedMs = nowMs;
    // The total is tested first, so when it is spent Allow is not called and the destination keeps
    // its token; when Allow declines, the total stays undiminished.
    if (m_totalMilliTokens < kCost || !m_perDestination.Allow(destination, nowMs)) return AnswerVerdict::Limited;
    m_totalMilliTokens -= kCost;
    return AnswerVerdict::Send;
}

}  // namespace torvane
