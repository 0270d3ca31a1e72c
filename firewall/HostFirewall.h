// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/FileStore.h"
#include "platform/HostInfo.h"

namespace torvane {

// What the host's firewall says about the listening UDP port.
enum class FirewallKind {
    Checking,          // firewalld was asked and has not answered yet
    None,              // neither firewalld nor an enabled ufw
    FirewalldOpen,     // firewalld lets the port in, in every zone of `zones`
    FirewalldClosed,   // firewalld runs and the port is closed in the `zones` listed
    FirewalldUnknown,  // firewalld runs and did not answer the questions
    UfwAllowed,        // ufw is enabled and allows the port
    UfwNotAllowed,     // ufw is enabled and no rule allows the port
    UfwUnknown,        // ufw is enabled; its rules cannot be read by this user
};

struct FirewallState {
    FirewallKind kind = FirewallKind::None;
    std::vector<std::string> zones;
    int port = 0;
    bool operator==(const FirewallState&) const = default;
};

// firewalld's answers for one zone.
struct FirewalldZone {
    std::string name;
    bool portOpen = false;       // queryPort(zone, port, "udp")
    bool syslogService = false;  // queryService(zone, "syslog"): 514/udp
    bool acceptsAll = false;     // the zone's target is ACCEPT (trusted, docker)
    bool richRuleOpen = false;   // one of its rich rules accepts the UDP port (from a router)
};

// firewalld's answers for the zones of the interfaces the program listens on; `failed`
// when firewalld runs but one of the questions came back as an error.
struct FirewalldAnswer {
    std::vector<FirewalldZone> zones;
    bool failed = false;
};

// The zones to ask about: for each interface the zone firewalld binds it to, or the default
// zone for one bound to none (""); each once, in the interfaces' order. No interface: the
// default zone.
std::vector<std::string> ListeningZones(const std::vector<std::string>& zonesOfInterfaces,
                                        const std::string& defaultZone);

// firewalld, when it runs (`firewalld` holds an answer), decides; else ufw from its files
// under `root` ("/" on a host).
FirewallState DecideFirewall(const std::optional<FirewalldAnswer>& firewalld, IFileStore& files,
                             const std::string& root, int port);

// ufw alone, from `root`/etc/ufw/ufw.conf, user.rules and user6.rules, and `root`/etc/default/ufw.
FirewallState UfwFirewall(IFileStore& files, const std::string& root, int port);

// True when the firewall is known to keep the router's datagrams out.
bool FirewallBlocks(const FirewallState& state);

// The value of the `firewall:` status line, e.g. "firewalld zone public: closed".
std::string FirewallStatusValue(const FirewallState& state);

// firewalld's rich rule that lets UDP `port` in from `address` alone, e.g. rule family="ipv4"
// source address="192.0.2.1" port port="514" protocol="udp" accept. Empty when address is no
// dotted IPv4 address: nothing else is ever written into a rule.
std::string RouterRichRule(const std::string& address, int port);
// True when one of a zone's rich rules (as firewalld lists them) accepts UDP `port`.
bool RichRulesAccept(const std::vector<std::string>& rules, int port);
// The name of the adapter that holds the IPv4 address `local`, "" for none.
std::string AdapterWithAddress(const std::vector<NetworkAdapter>& adapters, const std::string& local);

// The command an administrator types to let the port in through ufw.
std::string UfwAllowCommand(int port);

}  // namespace torvane
