// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "intake/AnswerRate.h"
#include "platform/HostInfo.h"

namespace torvane {

// One IPv4 subnet of the workstation: the network address (host order, host bits zero),
// the prefix length and the workstation's own address in it.
struct Ipv4Subnet {
    std::uint32_t network = 0;
    int prefixLength = 32;
    std::uint32_t own = 0;
};

// The subnets of the adapters' IPv4 addresses; an address without a prefix length counts
// as a subnet of itself alone. 0.0.0.0 is left out.
std::vector<Ipv4Subnet> OwnIpv4Subnets(const std::vector<NetworkAdapter>& adapters);

// Whether a relay prefix may name text as the destination of an answer: a unicast address
// (IPv4, IPv6 or IPv4-mapped) that is not loopback, link-local, multicast, broadcast or
// unspecified. A relay prefix can name any address, so none of these is ever answered there.
bool IsRoutableUnicast(std::string_view text);

enum class AnswerVerdict {
    Send,
    Refused,  // a destination answers never go to
    Limited,  // a budget is spent for now
};

// Decides where an answer to a query may go. A peer that sent the query itself is answered
// (loopback included: a router simulator on the same host); an address named by a relay
// prefix only when IsRoutableUnicast, and without a router pin also only inside one of the
// workstation's own IPv4 subnets (not its network, broadcast or own address). Every answer
// draws from the destination's AnswerRate and from a total budget of kTotalPerSecond after
// a burst of kTotalBurst, so that queries from many forged prefixes cannot make a stream.
class AnswerPolicy {
public:
    static constexpr std::int64_t kTotalPerSecond = 100;
    static constexpr std::int64_t kTotalBurst = 100;

    // The workstation's subnets, taken once at start; none: relay-named destinations are
    // answered only with a pin.
    void SetOwnSubnets(std::vector<Ipv4Subnet> subnets) { m_subnets = std::move(subnets); }
    // relayed: destination came from a relay prefix; pinned: a router pin is in force (and
    // has already taken the address). nowMs: a monotonic clock. Send takes the tokens.
    AnswerVerdict Decide(const std::string& destination, bool relayed, bool pinned, std::int64_t nowMs);

private:
    bool InOwnSubnet(std::string_view address) const;

    std::vector<Ipv4Subnet> m_subnets;
    AnswerRate m_perDestination;
    std::int64_t m_totalMilliTokens = kTotalBurst * 1000;
    std::int64_t m_totalUpdatedMs = 0;
    bool m_totalStarted = false;
};

}  // namespace torvane
