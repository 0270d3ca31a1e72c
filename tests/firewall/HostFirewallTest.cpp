// SPDX-License-Identifier: GPL-3.0-or-later
#include "firewall/HostFirewall.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/posix/PosixFileStore.h"
#include "settings/TempDir.h"

namespace torvane {
namespace {

// Checks how the firewall's state is worked out for a UDP port, from ufw files written under a
// temporary root and from ready-made firewalld answers. All tests but one run a table of cases
// through the functions under test and compare the status text or result, with SCOPED_TRACE naming
// the row that failed. The host's own firewall plays no part.
void Write(const std::string& path, const std::string& text) {
    // A failed open is silent, so the directory must exist first; otherwise the case runs as if
    // the file had been left out. The temporary stream closes at the end of the statement, which
    // puts the text in the file before the next read.
    std::ofstream(path, std::ios::binary) << text;
}

// The same permission in both forms, the tuple comment and the iptables line. A later case has the
// iptables line alone and is still allowed.
const char* const kTupleV4 =
    "*filter\n### tuple ### allow udp 514 0.0.0.0/0 any 0.0.0.0/0 in\n"
    "-A ufw-user-input -p udp --dport 514 -j ACCEPT\nCOMMIT\n";
// Near misses for incoming 514/udp: another port, another protocol, a deny and an outgoing rule.
// Each tuple differs from an accepted one in a single field, so a check that ignored that field
// would report the port as allowed.
const char* const kOtherPort =
    "### tuple ### allow udp 515 0.0.0.0/0 any 0.0.0.0/0 in\n"
    "-A ufw-user-input -p udp --dport 515 -j ACCEPT\n"
    "### tuple ### allow tcp 514 0.0.0.0/0 any 0.0.0.0/0 in\n"
    "### tuple ### deny udp 514 0.0.0.0/0 any 0.0.0.0/0 in\n"
    "### tuple ### allow udp 514 0.0.0.0/0 any 0.0.0.0/0 out\n";

namespace {
// One store serves all the tests; the root passed with each call keeps their files apart.
PosixFileStore g_files;
}  // namespace

// Rules count only while ufw is enabled: with ENABLED=no, the same kTupleV4 that allows 514
// elsewhere gives "none found". Once enabled, an allow in either rules file is enough.
TEST(HostFirewall, UfwFilesDecide) {
    struct Case {
        const char* name;
        const char* conf;    // nullptr: no ufw
        const char* rules;   // nullptr: no user.rules
        const char* rules6;  // nullptr: no user6.rules
        bool unreadable;     // the rules exist but this user may not read them
        int port;
        const char* expected;
    } cases[] = {
        {"no ufw", nullptr, nullptr, nullptr, false, 514, "none found"},
        {"disabled", "ENABLED=no\n", kTupleV4, nullptr, false, 514, "none found"},
        {"enabled, allowed v4", "# comment\nENABLED=yes\n", kTupleV4, "", false, 514, "ufw: allowed"},
        {"enabled, allowed v6 only", "ENABLED=yes\n", "",
         "-A ufw6-user-input -p udp --dport 514 -j ACCEPT\n"
         "### tuple ### allow any 514 ::/0 any ::/0 in\n",
         false, 514, "ufw: allowed"},
        {"iptables line only", "ENABLED=\"yes\"\n", "-A ufw-user-input -p udp --dport 514 -j ACCEPT\n", nullptr, false,
         514, "ufw: allowed"},
        {"range holds the port", "ENABLED=yes\n", "### tuple ### allow udp 500:600 0.0.0.0/0 any 0.0.0.0/0 in\n",
         nullptr, false, 514, "ufw: allowed"},
        {"only other ports and directions", "ENABLED=yes\n", kOtherPort, kOtherPort, false, 514,
         "ufw: not allowed (sudo ufw allow 514/udp)"},
        {"the command names the real port", "ENABLED=yes\n", kTupleV4, nullptr, false, 5514,
         "ufw: not allowed (sudo ufw allow 5514/udp)"},
        {"rules not readable", "ENABLED=yes\n", kTupleV4, kTupleV4, true, 514,
         "ufw: rules not readable (if needed: sudo ufw allow 514/udp)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh root for each case, so a file left out here cannot be one that an earlier case
        // wrote.
        test::TempDir root;
        // mkdir makes one level at a time, so the parent comes first. ASSERT ends the whole test,
        // as later writes would fail without a word.
        ASSERT_EQ(::mkdir((root.Path() + "/etc").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((root.Path() + "/etc/ufw").c_str(), 0755), 0);
        // A null leaves the file out, while "" creates an empty one; user6.rules is tried both
        // ways.
        if (c.conf) Write(root.Path() + "/etc/ufw/ufw.conf", c.conf);
        if (c.rules) Write(root.Path() + "/etc/ufw/user.rules", c.rules);
        if (c.rules6) Write(root.Path() + "/etc/ufw/user6.rules", c.rules6);
        // Both files are made unreadable, so the allow rule in kTupleV4 cannot be found through
        // either.
        if (c.unreadable) {
            if (::geteuid() == 0) {
                // root reads any file; a directory in place of the file cannot be read as one.
                for (const char* name : {"/etc/ufw/user.rules", "/etc/ufw/user6.rules"}) {
                    ::unlink((root.Path() + name).c_str());
                    ::mkdir((root.Path() + name).c_str(), 0755);
                }
            } else {
                ::chmod((root.Path() + "/etc/ufw/user.rules").c_str(), 0);
                ::chmod((root.Path() + "/etc/ufw/user6.rules").c_str(), 0);
            }
        }
        // std::nullopt leaves the decision to ufw's files. It differs from a FirewalldAnswer
        // marked as failed, which has a status of its own.
        const FirewallState state = DecideFirewall(std::nullopt, g_files, root.Path(), c.port);
        EXPECT_EQ(FirewallStatusValue(state), c.expected);
        // The expected flag comes from the text: "ufw: not allowed (...)" must block, while "rules
        // not readable" must not, since nothing is known to be closed.
        EXPECT_EQ(FirewallBlocks(state), std::string(c.expected).find("not allowed") != std::string::npos);
    }
}

// The default policy decides where no rule matches: user.rules stays empty throughout, and only
// the change from DROP to ACCEPT turns not allowed into allowed.
TEST(HostFirewall, UfwAcceptingByDefaultAllows) {
    test::TempDir root;
    ::mkdir((root.Path() + "/etc").c_str(), 0755);
    ::mkdir((root.Path() + "/etc/ufw").c_str(), 0755);
    ::mkdir((root.Path() + "/etc/default").c_str(), 0755);
    Write(root.Path() + "/etc/ufw/ufw.conf", "ENABLED=yes\n");
    Write(root.Path() + "/etc/ufw/user.rules", "");
    Write(root.Path() + "/etc/default/ufw", "DEFAULT_INPUT_POLICY=\"DROP\"\n");
    EXPECT_EQ(UfwFirewall(g_files, root.Path(), 514).kind, FirewallKind::UfwNotAllowed);
    // Opening the stream truncates the file, so this line replaces the DROP policy instead of
    // following it.
    Write(root.Path() + "/etc/default/ufw", "DEFAULT_INPUT_POLICY=\"ACCEPT\"\n");
    EXPECT_EQ(UfwFirewall(g_files, root.Path(), 514).kind, FirewallKind::UfwAllowed);
}

// The port is open only if each listed zone lets it in, and a closed result names just the closed
// zones: home open and work closed gives "firewalld zone work: closed".
TEST(HostFirewall, FirewalldAnswersDecideOverUfw) {
    using Zones = std::vector<FirewalldZone>;
    struct Case {
        const char* name;
        // After the name come the flags for port open, syslog service, accepts everything and rich
        // rule. The syslog flag helps only at 514; the same zone is closed at 5514.
        Zones zones;
        bool failed;
        int port;
        const char* expected;
    } cases[] = {
        {"port open", {{"public", true, false}}, false, 514, "firewalld zone public: open"},
        {"closed", {{"public", false, false}}, false, 514, "firewalld zone public: closed"},
        {"service syslog", {{"home", false, true}}, false, 514, "firewalld zone home: open"},
        {"service syslog is 514 only", {{"home", false, true}}, false, 5514, "firewalld zone home: closed"},
        {"open in every zone",
         {{"home", true, false}, {"work", false, true}},
         false,
         514,
         "firewalld zones home, work: open"},
        {"closed in one zone of two",
         {{"home", true, false}, {"work", false, false}},
         false,
         514,
         "firewalld zone work: closed"},
        {"closed in both",
         {{"home", false, false}, {"work", false, false}},
         false,
         6000,
         "firewalld zones home, work: closed"},
        {"a zone that accepts everything",
         {{"trusted", false, false, true}},
         false,
         6000,
         "firewalld zone trusted: open"},
        {"a rich rule lets a router in",
         {{"home", false, false, false, true}},
         false,
         6000,
         "firewalld zone home: open"},
        {"a question failed", {}, true, 514, "firewalld: no answer"},
    };
    test::TempDir root;  // an enabled ufw that allows nothing, which firewalld's answer overrides
    ::mkdir((root.Path() + "/etc").c_str(), 0755);
    ::mkdir((root.Path() + "/etc/ufw").c_str(), 0755);
    Write(root.Path() + "/etc/ufw/ufw.conf", "ENABLED=yes\n");
    Write(root.Path() + "/etc/ufw/user.rules", "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FirewallState state = DecideFirewall(FirewalldAnswer{c.zones, c.failed}, g_files, root.Path(), c.port);
        EXPECT_EQ(FirewallStatusValue(state), c.expected);
        // A failed question yields "no answer" and must not count as blocking.
        EXPECT_EQ(FirewallBlocks(state), state.kind == FirewallKind::FirewalldClosed);
    }
}

// The rule Open port adds holds the router's address as digits and dots only, whatever it was
// handed; the check finds such rules (and ranges) among a zone's rich rules.
TEST(HostFirewall, RichRulesForTheRouterAlone) {
    struct Case {
        const char* address;
        int port;
        const char* rule;  // "" for none written
    } cases[] = {
        {"192.0.2.1", 514, R"(rule family="ipv4" source address="192.0.2.1" port port="514" protocol="udp" accept)"},
        {"010.000.000.001", 6000,
         R"(rule family="ipv4" source address="10.0.0.1" port port="6000" protocol="udp" accept)"},
        {"192.0.2.1\" accept rule family=\"ipv4", 514, ""},
        {"192.0.2.0/24", 514, ""},
        {"::1", 514, ""},
        {"", 514, ""},
        {"192.0.2.1", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(RouterRichRule(c.address, c.port), c.rule);
        // A rule that was written must also be found by the check, even behind an unrelated one,
        // so writer and reader have to agree on the format.
        if (*c.rule) {
            EXPECT_TRUE(RichRulesAccept({"rule service name=\"ssh\" accept", c.rule}, c.port));
        }
    }
    // Port, protocol and action must all fit; 500-600 holds 514, and "log" before "accept" does no
    // harm. The check is given no router address, so a rule limited to a source still counts.
    struct Listed {
        const char* rule;
        int port;
        bool accepts;
    } listed[] = {
        {R"(rule family="ipv4" source address="192.0.2.1" port port="514" protocol="udp" accept)", 515, false},
        {R"(rule family="ipv4" source address="192.0.2.1" port port="514" protocol="tcp" accept)", 514, false},
        {R"(rule family="ipv4" source address="192.0.2.1" port port="514" protocol="udp" drop)", 514, false},
        {R"(rule family="ipv4" port port="500-600" protocol="udp" accept)", 514, true},
        {R"(rule family="ipv4" source address="192.0.2.0/24" port port="514" protocol="udp" log accept)", 514, true},
    };
    for (const Listed& l : listed) {
        SCOPED_TRACE(l.rule);
        EXPECT_EQ(RichRulesAccept({l.rule}, l.port), l.accepts);
    }
    // wlan0 matches by its second address, so looking at only the first of each adapter would
    // fail.
    const std::vector<NetworkAdapter> adapters{{"eth0", {}, {"192.0.2.9"}}, {"wlan0", {}, {"10.0.0.2", "10.1.0.2"}}};
    EXPECT_EQ(AdapterWithAddress(adapters, "10.1.0.2"), "wlan0");
    EXPECT_EQ(AdapterWithAddress(adapters, "192.0.2.9"), "eth0");
    EXPECT_EQ(AdapterWithAddress(adapters, ""), "");
}

// Each interface adds its zone, or the default if it has none, and repeats are dropped at their
// first place: home, unbound, home gives home, public.
TEST(HostFirewall, ListeningZonesFollowTheInterfaces) {
    using Names = std::vector<std::string>;
    struct Case {
        const char* name;
        Names bound;  // firewalld's zone of each interface, "" for none
        Names expected;
    } cases[] = {
        {"no interface: the default zone", {}, {"public"}},
        {"unbound interfaces: the default zone once", {"", ""}, {"public"}},
        {"bound and unbound", {"home", "", "home"}, {"home", "public"}},
        {"order of the interfaces kept", {"work", "home"}, {"work", "home"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ListeningZones(c.bound, "public"), c.expected);
    }
}

}  // namespace
}  // namespace torvane
