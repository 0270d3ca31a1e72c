// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <deque>

#include "FirewallRule.h"
#include "HostIdentity.h"
#include "PortCheck.h"
#include "SettingsPanel.h"
#include "fakes/FakeSystem.h"
#include "platform/posix/PosixHostInfo.h"
#include "platform/posix/PosixUdpSocket.h"

using namespace torvane;

namespace {

NetworkAdapter Adapter(std::array<unsigned char, 6> mac, std::vector<std::string> ipv4) {
    return {"eth", mac, std::move(ipv4)};
}

TEST(HostIdentity, TakesLastAddressAndLastAdapter) {
    const std::array<unsigned char, 6> a{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    const std::array<unsigned char, 6> b{0xAA, 0xBB, 0xCC, 0x00, 0x01, 0x02};
    constexpr std::uint32_t edx = 0xBFEBFBFF;
    struct Case {
        const char* name;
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
        ComputeHostIdentity(c.adapters, edx, "01", state);
        EXPECT_EQ(state.m_strIpCode, c.ip);
        EXPECT_EQ(state.m_strMacCode, c.mac);
        EXPECT_EQ(state.m_strCpuCode, c.cpu);
    }
}

TEST(HostIdentity, RealAdaptersGiveWellFormedTexts) {
    PosixNetworkInterfaces interfaces;
    PosixCpuId cpu;
    ReceiverState state;
    const auto adapters = interfaces.ListAdapters();
    ASSERT_TRUE(adapters.has_value());
    for (const auto& adapter : *adapters)
        EXPECT_NE(adapter.name, "lo");
    ComputeHostIdentity(adapters, cpu.FeatureWordEdx(), "01", state);
    if (adapters->empty()) GTEST_SKIP() << "no network adapter besides loopback";
    EXPECT_EQ(state.m_strMacCode.size(), 12u);
    EXPECT_TRUE(state.m_strIpCode.empty() || state.m_strIpCode.size() == 8u);
    EXPECT_EQ(state.m_strCpuCode.size(), 10u);
}

TEST(Firewall, OnlyWindowsVistaReadsAsVista) {
    struct Case {
        std::optional<SystemVersion> version;
        int code;
    } cases[] = {
        {SystemVersion{2, 6, 0}, 7}, {SystemVersion{2, 5, 1}, 0}, {SystemVersion{2, 6, 1}, 0},
        {SystemVersion{1, 6, 0}, 0}, {std::nullopt, 0},
    };
    for (const auto& c : cases) {
        test::FakeSystemVersion v;
        v.version = c.version;
        EXPECT_EQ(GetOsVersionCode(v), c.code);
    }
    PosixSystemVersion posix;
    EXPECT_EQ(GetOsVersionCode(posix), 0);
}

TEST(Firewall, BuildsTheNetshCommandsAsArgumentVectors) {
    test::FakeProcessRunner runner;
    FirewallRule rule(runner, "/opt/my dir/torvane-alert");
    EXPECT_TRUE(rule.SetFirewallRule(true));
    EXPECT_TRUE(rule.SetFirewallRule(false));
    ASSERT_EQ(runner.runs.size(), 2u);
    EXPECT_EQ(runner.runs[0], (std::vector<std::string>{"netsh", "advfirewall", "firewall", "add", "rule",
                                                        "name=allowkivo", "dir=in", "action=allow", "profile=public",
                                                        "protocol=UDP", "program=/opt/my dir/torvane-alert"}));
    EXPECT_EQ(runner.runs[1],
              (std::vector<std::string>{"netsh", "advfirewall", "firewall", "delete", "rule", "name=allowkivo"}));
    runner.canStart = false;
    EXPECT_FALSE(rule.SetFirewallRule(true)) << "the caller must end the program with exit code 1";
}

TEST(ProcessRunner, StartsWithoutAShellAndReportsAMissingProgram) {
    PosixProcessRunner runner;
    EXPECT_TRUE(runner.RunAndWait({"true"}));
    EXPECT_TRUE(runner.RunAndWait({"sh", "-c", "exit 3"})) << "the exit status is not examined";
    EXPECT_FALSE(runner.RunAndWait({"/nonexistent/netsh"}));
    EXPECT_FALSE(runner.RunAndWait({"true; touch /tmp/torvane-injected"}));
}

TEST(PortCheck, ParsesProcNetUdpAndIgnoresOwnSockets) {
    const char* table =
        "   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode ref pointer "
        "drops\n"
        "  123: 00000000:0202 00000000:0000 07 00000000:00000000 00:00000000 00000000     0        0 4242 2 "
        "0000000000000000 0\n"
        "  124: 0100007F:1582 00000000:0000 07 00000000:00000000 00:00000000 00000000  1000        0 777 2 "
        "0000000000000000 0\n";
    const auto endpoints = ParseProcNetUdp(table);
    ASSERT_EQ(endpoints.size(), 2u);
    EXPECT_EQ(endpoints[0].localPort, 514);
    EXPECT_EQ(endpoints[0].inode, 4242u);
    EXPECT_EQ(endpoints[1].localPort, 5506);

    test::FakeUdpTable fake;
    fake.endpoints = endpoints;
    EXPECT_FALSE(PortIsFreeOfOthers(fake, 514));
    fake.own = {4242};
    EXPECT_TRUE(PortIsFreeOfOthers(fake, 514));
    EXPECT_TRUE(PortIsFreeOfOthers(fake, 6000));
    fake.endpoints.reset();
    EXPECT_TRUE(PortIsFreeOfOthers(fake, 5506)) << "an unreadable table counts as free";
}

TEST(PortCheck, RealTableTellsOwnSocketsFromOthers) {
    ProcUdpTable table;
    PosixUdpSocket mine;
    ASSERT_EQ(mine.OpenOn("127.0.0.1", 0, nullptr), SocketError::None);
    EXPECT_TRUE(PortIsFreeOfOthers(table, mine.LocalPort()));
    // A socket held by another process.
    FILE* child = ::popen(
        "exec python3 -c \"import socket,sys,time;s=socket.socket(socket.AF_INET,"
        "socket.SOCK_DGRAM);s.bind(('127.0.0.1',0));print(s.getsockname()[1],flush=True);"
        "time.sleep(30)\"",
        "r");
    ASSERT_NE(child, nullptr);
    int port = 0;
    ASSERT_EQ(std::fscanf(child, "%d", &port), 1);
    EXPECT_FALSE(PortIsFreeOfOthers(table, port));
    std::system(("pkill -f 'time.sleep\\(30\\)' 2>/dev/null; true"));
    ::pclose(child);
}

TEST(SettingsPanelRules, PortTextReadsLikeAtoi) {
    struct Case {
        const char* text;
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

    struct Parse {
        const char* text;
        int value;
    } parses[] = {{"150", 150}, {" 30", 30}, {"NONE", 0}, {"1 0", 10}, {"10s", 0}};
    for (const auto& p : parses)
        EXPECT_EQ(ParseIntervalItem(p.text), p.value) << p.text;
}

}  // namespace
