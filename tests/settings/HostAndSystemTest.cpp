// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <deque>

#include "settings/HostIdentity.h"
#include "settings/PortCheck.h"
#include "settings/PanelTextRules.h"
#include "fakes/FakeSystem.h"

using namespace torvane;

namespace {

// Checks how network adapters and a processor value become the codes in ReceiverState, and how
// texts of the settings panel become ports and intervals. Adapter builds one adapter from its
// hardware address and its IPv4 texts. ComputeHostIdentity writes into the state it is given, so
// each case starts with a new one. In the panel tests the result of one function is the input of
// the next: ParsePortText feeds IsValidPort, and IntervalDisplayText feeds the prefix search.
NetworkAdapter Adapter(std::array<unsigned char, 6> mac, std::vector<std::string> ipv4) {
    return {"eth", mac, std::move(ipv4)};
}

TEST(HostIdentity, TakesLastAddressAndLastAdapter) {
    const std::array<unsigned char, 6> a{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    const std::array<unsigned char, 6> b{0xAA, 0xBB, 0xCC, 0x00, 0x01, 0x02};
    // Its bytes appear in the code lowest first: BFEBFBFF becomes FF FB EB BF, followed by the
    // "01" that is passed in.
    constexpr std::uint32_t kEdx = 0xBFEBFBFF;
    struct Case {
        const char* name;
        // No value means the adapters could not be asked for, which differs from an empty list.
        // Both leave the three codes empty, the processor code too, although kEdx is there.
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
        ReceiverState state;
        ComputeHostIdentity(c.adapters, kEdx, "01", state);
        EXPECT_EQ(state.m_ipCode, c.ip);
        EXPECT_EQ(state.m_macCode, c.mac);
        EXPECT_EQ(state.m_cpuCode, c.cpu);
    }
}

TEST(SettingsPanelRules, PortTextReadsLikeAtoi) {
    struct Case {
        const char* text;
        // Fourteen nines come out as 9999999999. A huge number therefore stays far out of range
        // instead of wrapping round to something that looks like a port.
        long port;
        bool valid;
    } cases[] = {
        {"514", 514, true},     {"  8080", 8080, true},
        {"+99", 99, true},      {"12ab", 12, true},
        {"abc", 0, false},      {"", 0, false},
        {"65535", 65535, true}, {"65536", 65536, false},
        {"-5", -5, false},      {"99999999999999", 9999999999, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParsePortText(c.text), c.port);
        EXPECT_EQ(IsValidPort(ParsePortText(c.text)), c.valid);
    }
}

TEST(SettingsPanelRules, IntervalListSelectsByPrefixAfterTheFirstItem) {
    const auto items = IntervalItems("NONE");
    // The shown text only has to begin an item: 15 selects 150 at index 4, and 1 selects 10 at
    // index 1. With 5 nothing matches, which gives -1. The search starts after index 0 but still
    // reaches it, as 0 selects the first item.
    struct Case {
        int interval;
        int index;
    } cases[] = {{10, 1}, {30, 2}, {60, 3}, {150, 4}, {15, 4}, {0, 0}, {5, -1}, {1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        EXPECT_EQ(FindStringPrefix(items, IntervalDisplayText(c.interval, "NONE"), 0), c.index);
    }
    EXPECT_EQ(FindStringPrefix(items, "none", 0), 0) << "case-insensitive";
    EXPECT_EQ(FindStringPrefix(TimeCheckItems(), "10", 0), 2);

    // Blanks are skipped even between digits, so "1 0" is 10. A text with other characters, such
    // as "10s", reads as 0 instead of as its leading number.
    struct Parse {
        const char* text;
        int value;
    } parses[] = {{"150", 150}, {" 30", 30}, {"NONE", 0}, {"1 0", 10}, {"10s", 0}};
    for (const auto& p : parses)
        EXPECT_EQ(ParseIntervalItem(p.text), p.value) << p.text;
}

}  // namespace
