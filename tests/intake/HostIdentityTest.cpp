// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "intake/HostIdentity.h"

using namespace torvane;

namespace {

// Checks how the adapter list and a CPU word become the three codes of a HostIdentity. Adapter
// builds one adapter under a fixed name, so a row varies just in MAC and IPv4 list. Each row goes
// through ComputeHostIdentity into a fresh identity, and its IP, MAC and CPU codes are compared as
// text.
NetworkAdapter Adapter(std::array<unsigned char, 6> mac, std::vector<std::string> ipv4) {
    return {"eth", mac, std::move(ipv4)};
}

TEST(HostIdentity, TakesLastAddressAndLastAdapter) {
    const std::array<unsigned char, 6> a{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    const std::array<unsigned char, 6> b{0xAA, 0xBB, 0xCC, 0x00, 0x01, 0x02};
    // The expected CPU code lists these bytes lowest first, FF FB EB BF, then the suffix "01"
    // passed below, giving "FFFBEBBF01".
    constexpr std::uint32_t kEdx = 0xBFEBFBFF;
    struct Case {
        const char* name;
        // An empty list and nullopt are separate inputs with one result: all codes empty, the CPU
        // code included.
        std::optional<std::vector<NetworkAdapter>> adapters;
        const char *ip, *mac, *cpu;
    } cases[] = {
        {"the worked example", std::vector{Adapter(a, {"10.0.0.7"})}, "0A000007", "001A2B3C4D5E", "FFFBEBBF01"},
        {"second adapter without IPv4", std::vector{Adapter(a, {"192.168.1.10"}), Adapter(b, {})}, "C0A8010A",
         "AABBCC000102", "FFFBEBBF01"},
        {"two addresses: the second wins", std::vector{Adapter(a, {"10.0.0.7", "255.255.255.0"})}, "FFFFFF00",
         "001A2B3C4D5E", "FFFBEBBF01"},
        {"not connected", std::vector{Adapter(a, {"0.0.0.0"})}, "", "001A2B3C4D5E", "FFFBEBBF01"},
        {"no adapter", std::vector<NetworkAdapter>{}, "", "", ""},
        {"system cannot be asked", std::nullopt, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostIdentity identity;
        ComputeHostIdentity(c.adapters, kEdx, "01", identity);
        EXPECT_EQ(identity.ipCode, c.ip);
        EXPECT_EQ(identity.macCode, c.mac);
        EXPECT_EQ(identity.cpuCode, c.cpu);
    }
}

}  // namespace
