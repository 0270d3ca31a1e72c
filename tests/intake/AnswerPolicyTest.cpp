// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "intake/AnswerPolicy.h"

using namespace torvane;

namespace {

// A workstation on 192.168.1.10/24 and 10.20.0.5/16, with an address whose prefix length
// the system did not give.
std::vector<Ipv4Subnet> Subnets() {
    return OwnIpv4Subnets({{"eth0", {}, {"192.168.1.10", "0.0.0.0"}, {24, 8}},
                           {"wlan0", {}, {"10.20.0.5"}, {16}},
                           {"tun0", {}, {"172.16.0.9"}, {}}});
}

TEST(AnswerPolicy, RelayNamedDestinationsAreOrdinaryHostsOfTheOwnSubnets) {
    struct Case {
        const char* destination;
        bool relayed, pinned;
        AnswerVerdict verdict;
    } cases[] = {
        // The peer that sent the query itself is answered, on the same host too.
        {"127.0.0.1", false, false, AnswerVerdict::Send},
        {"::1", false, false, AnswerVerdict::Send},
        {"198.51.100.7", false, false, AnswerVerdict::Send},
        {"255.255.255.255", false, false, AnswerVerdict::Refused},
        // A relay prefix never aims an answer at the host itself, a link or a group.
        {"127.0.0.5", true, false, AnswerVerdict::Refused},
        {"127.0.0.5", true, true, AnswerVerdict::Refused},
        {"169.254.1.1", true, true, AnswerVerdict::Refused},
        {"224.0.0.1", true, true, AnswerVerdict::Refused},
        {"239.255.255.250", true, true, AnswerVerdict::Refused},
        {"255.255.255.255", true, true, AnswerVerdict::Refused},
        {"0.0.0.0", true, true, AnswerVerdict::Refused},
        {"::1", true, true, AnswerVerdict::Refused},
        {"fe80::1%eth0", true, true, AnswerVerdict::Refused},
        {"ff02::1", true, true, AnswerVerdict::Refused},
        {"::ffff:127.0.0.1", true, true, AnswerVerdict::Refused},
        {"::ffff:169.254.3.4", true, true, AnswerVerdict::Refused},
        {"::", true, true, AnswerVerdict::Refused},
        // Without a pin, only hosts of the workstation's own subnets.
        {"192.168.1.20", true, false, AnswerVerdict::Send},
        {"10.20.255.1", true, false, AnswerVerdict::Send},
        {"198.51.100.7", true, false, AnswerVerdict::Refused},
        {"10.21.0.1", true, false, AnswerVerdict::Refused},
        {"192.168.1.255", true, false, AnswerVerdict::Refused},  // the subnet's broadcast
        {"192.168.1.0", true, false, AnswerVerdict::Refused},
        {"192.168.1.10", true, false, AnswerVerdict::Refused},  // the workstation itself
        {"172.16.0.10", true, false, AnswerVerdict::Refused},   // a subnet of one address
        {"2001:db8::5", true, false, AnswerVerdict::Refused},
        // A pin has already taken the address; it need not be on a subnet of ours.
        {"198.51.100.7", true, true, AnswerVerdict::Send},
        {"::ffff:198.51.100.7", true, true, AnswerVerdict::Send},
        {"2001:db8::5", true, true, AnswerVerdict::Send},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.destination) + (c.relayed ? " relayed" : "") + (c.pinned ? " pinned" : ""));
        AnswerPolicy policy;
        policy.SetOwnSubnets(Subnets());
        EXPECT_EQ(policy.Decide(c.destination, c.relayed, c.pinned, 0), c.verdict);
    }
    // With no subnets known (the system could not be asked), no relay-named host unpinned.
    AnswerPolicy unknown;
    EXPECT_EQ(unknown.Decide("192.168.1.20", true, false, 0), AnswerVerdict::Refused);
    EXPECT_EQ(unknown.Decide("192.168.1.20", false, false, 0), AnswerVerdict::Send);
}

// Many destinations, each within its own rate, draw from one budget of about 100 a second.
TEST(AnswerPolicy, TotalBudgetHoldsAnswersToManyDestinations) {
    struct Case {
        const char* what;
        int queries;
        std::int64_t spacingMs;
        int sent;
    } cases[] = {
        {"a burst over 50 addresses", 1000, 0, 100},
        {"1000 a second for 2 s over 50 addresses", 2000, 1, 299},
        {"50 routers once a second each for 10 s", 500, 20, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnswerPolicy policy;
        std::int64_t now = 5'000'000;
        int sent = 0, limited = 0;
        for (int i = 0; i < c.queries; ++i) {
            const std::string to = "192.0.2." + std::to_string(1 + i % 50);
            const AnswerVerdict verdict = policy.Decide(to, false, false, now);
            sent += verdict == AnswerVerdict::Send;
            limited += verdict == AnswerVerdict::Limited;
            now += c.spacingMs;
        }
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(limited, c.queries - c.sent);
    }
}

}  // namespace
