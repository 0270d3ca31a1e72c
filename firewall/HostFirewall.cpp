// SPDX-License-Identifier: GPL-3.0-or-later
#include "firewall/HostFirewall.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "router/RouterProtocol.h"
#include "text/TextCut.h"

namespace torvane {
namespace {

// ufw's settings and rules files; anything larger reads as unreadable.
constexpr std::size_t kMaxUfwFileBytes = 8 << 20;

// Any status other than Read becomes nullopt, so callers cannot tell a missing file from an
// unreadable or oversized one. An empty file that was read still gives a string.
std::optional<std::string> ReadFile(IFileStore& files, const std::string& path) {
    FileRead read = ReadRegularFile(files, path, kMaxUfwFileBytes);
    if (read.status != ReadStatus::Read) return std::nullopt;
    return std::move(read.bytes);
}

// A line of a shell-style file without its blanks and quotes at either end.
std::string Unquoted(const std::string& s) {
    return std::string(Trim(s, " \t\r\"'"));
}

// The value of `NAME=value` in a shell-style settings file, quotes stripped.
std::string ConfValue(const std::string& text, const std::string& name) {
    std::istringstream lines(text);
    std::string line, value;
    while (std::getline(lines, line)) {
        const std::string t = Unquoted(line);
        // The name must open the trimmed line, so a commented-out "# ENABLED=yes" does not match.
        // A later assignment replaces an earlier one, as it would in a shell, and no match at all
        // leaves the value empty.
        if (t.rfind(name + "=", 0) == 0) value = Unquoted(t.substr(name.size() + 1));
    }
    return value;
}

// Splits at runs of whitespace and gives quotes no special meaning, so callers compare whole
// words, quotes included.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// ufw writes a port as "514", "514,515" or a range "500:600".
bool PortListHas(const std::string& list, int port) {
    std::istringstream items(list);
    for (std::string item; std::getline(items, item, ',');) {
        const auto colon = item.find(':');
        // stoi throws on an item that starts with no number, such as "any", or that overflows int.
        // That item is skipped and the rest of the list still counts.
        try {
            const int low = std::stoi(item.substr(0, colon));
            // A single port is a range of one: "514" gives 514 to 514, while "500:600" gives 500
            // to 600 and so holds 514.
            const int high = colon == std::string::npos ? low : std::stoi(item.substr(colon + 1));
            if (port >= low && port <= high) return true;
        } catch (...) {
        }
    }
    return false;
}

bool ProtocolFits(const std::string& proto) {
    return proto == "udp" || proto == "any";
}

// An incoming allow of the UDP port in a user.rules file: the "### tuple ###" comments ufw keeps
// of each rule, or the iptables lines themselves.
bool RulesAllow(const std::string& text, int port) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string> w = Words(line);
        if (w.size() >= 7 && w[0] == "###" && w[1] == "tuple" && w[2] == "###") {
            const bool allow = w[3] == "allow" || w[3] == "limit";
            if (allow && ProtocolFits(w[4]) && PortListHas(w[5], port) && w.back() == "in") return true;
            continue;
        }
        if (w.size() < 2 || w[0] != "-A" || w[1] != "ufw-user-input") continue;
        // The starting "any" matches neither protocol accepted below, so a rule line without -p
        // never passes.
        std::string proto = "any", ports, target;
        // Each option is read together with the word after it, which is why the loop stops one
        // short of the end. "-p udp --dport 514 -j ACCEPT" yields udp, 514 and ACCEPT.
        for (std::size_t i = 2; i + 1 < w.size(); ++i) {
            if (w[i] == "-p") proto = w[i + 1];
            if (w[i] == "--dport" || w[i] == "--dports") ports = w[i + 1];
            if (w[i] == "-j") target = w[i + 1];
        }
        if ((proto == "udp" || proto == "all") && PortListHas(ports, port) && target == "ACCEPT") return true;
    }
    return false;
}

}  // namespace

FirewallState UfwFirewall(IFileStore& files, const std::string& root, int port) {
    // The paths below are appended directly, so base must end in a slash: "/" stays as it is,
    // "/tmp/x" becomes "/tmp/x/" and an empty root becomes "/".
    const std::string base = root.empty() || root.back() != '/' ? root + "/" : root;
    const auto conf = ReadFile(files, base + "etc/ufw/ufw.conf");
    // Without a readable ufw.conf, ufw counts as not enabled; UfwUnknown is kept for an enabled
    // ufw whose rules cannot be read.
    if (!conf || ConfValue(*conf, "ENABLED") != "yes") return {FirewallKind::None, {}, port};
    // A default policy of ACCEPT settles the answer before any rules file is opened. If this file
    // cannot be read, the rules decide.
    if (const auto defaults = ReadFile(files, base + "etc/default/ufw");
        defaults && ConfValue(*defaults, "DEFAULT_INPUT_POLICY") == "ACCEPT")
        return {FirewallKind::UfwAllowed, {}, port};
    // Separates "read, and no rule matched" from "nothing could be read". One readable file of the
    // two is enough for UfwNotAllowed.
    bool readable = false;
    for (const char* name : {"etc/ufw/user.rules", "etc/ufw/user6.rules"}) {
        const auto rules = ReadFile(files, base + name);
        if (!rules) continue;
        readable = true;
        if (RulesAllow(*rules, port)) return {FirewallKind::UfwAllowed, {}, port};
    }
    return {readable ? FirewallKind::UfwNotAllowed : FirewallKind::UfwUnknown, {}, port};
}

std::vector<std::string> ListeningZones(const std::vector<std::string>& zonesOfInterfaces,
                                        const std::string& defaultZone) {
    std::vector<std::string> zones;
    for (const std::string& bound : zonesOfInterfaces) {
        const std::string& zone = bound.empty() ? defaultZone : bound;
        // Several interfaces often share a zone. Bound zones "", "home", "" with default "public"
        // give public, home.
        if (std::find(zones.begin(), zones.end(), zone) == zones.end()) zones.push_back(zone);
    }
    if (zones.empty()) zones.push_back(defaultZone);
    return zones;
}

FirewallState DecideFirewall(const std::optional<FirewalldAnswer>& firewalld, IFileStore& files,
                             const std::string& root, int port) {
    if (!firewalld) return UfwFirewall(files, root, port);
    // An answer without zones proves nothing about the port, so it is reported as unknown, not as
    // open.
    if (firewalld->failed || firewalld->zones.empty()) return {FirewallKind::FirewalldUnknown, {}, port};
    std::vector<std::string> all, closed;
    for (const FirewalldZone& zone : firewalld->zones) {
        all.push_back(zone.name);
        // One way in is enough for a zone, but each zone needs one. The syslog service covers 514
        // only, so it does not help when another port is listened on. With "home" open and
        // "public" not, the result is FirewalldClosed listing just "public".
        if (!zone.acceptsAll && !zone.portOpen && !zone.richRuleOpen && !(port == 514 && zone.syslogService))
            closed.push_back(zone.name);
    }
    if (closed.empty()) return {FirewallKind::FirewalldOpen, all, port};
    return {FirewallKind::FirewalldClosed, closed, port};
}

// Checking and the two unknown kinds give false: only a definite negative answer counts as
// blocking.
bool FirewallBlocks(const FirewallState& state) {
    return state.kind == FirewallKind::FirewalldClosed || state.kind == FirewallKind::UfwNotAllowed;
}

std::string RouterRichRule(const std::string& address, int port) {
    const auto value = ParseDottedIPv4(address);
    // Callers take the empty string as "no rule possible", which also covers a port still at 0.
    if (!value || port <= 0 || port > 65535) return {};
    // Printed from the parsed value: the rule holds digits and dots only.
    const std::string dotted = std::to_string(*value >> 24) + '.' + std::to_string((*value >> 16) & 255) + '.' +
                               std::to_string((*value >> 8) & 255) + '.' + std::to_string(*value & 255);
    return "rule family=\"ipv4\" source address=\"" + dotted + "\" port port=\"" + std::to_string(port) +
           "\" protocol=\"udp\" accept";
}

bool RichRulesAccept(const std::vector<std::string>& rules, int port) {
    for (const std::string& rule : rules) {
        const std::vector<std::string> w = Words(rule);
        const bool accepts = std::find(w.begin(), w.end(), "accept") != w.end();
        // The bound keeps w[i + 2] in range. Matching "port" as a whole word passes over
        // source-port and forward-port elements, whose port= attribute means something else.
        for (std::size_t i = 0; accepts && i + 2 < w.size(); ++i) {
            if (w[i] != "port" || w[i + 1].rfind("port=", 0) != 0 || w[i + 2] != "protocol=\"udp\"") continue;
            // Skips the five characters of port= and then the quotes, so port="514" leaves 514.
            std::string ports = Unquoted(w[i + 1].substr(5));
            // firewalld writes a range as 500-600, while PortListHas expects 500:600.
            std::replace(ports.begin(), ports.end(), '-', ':');
            if (PortListHas(ports, port)) return true;
        }
    }
    return false;
}

// Addresses are compared as text, so local must be spelled the way the adapter list spells it. The
// first adapter holding it wins.
std::string AdapterWithAddress(const std::vector<NetworkAdapter>& adapters, const std::string& local) {
    for (const NetworkAdapter& adapter : adapters)
        if (std::find(adapter.ipv4.begin(), adapter.ipv4.end(), local) != adapter.ipv4.end()) return adapter.name;
    return {};
}

std::string UfwAllowCommand(int port) {
    return "sudo ufw allow " + std::to_string(port) + "/udp";
}

namespace {

// Gives "zone public" for one zone and "zones home, public" for two.
std::string ZonesText(const std::vector<std::string>& zones) {
    std::string text = zones.size() == 1 ? "zone " : "zones ";
    for (std::size_t i = 0; i < zones.size(); ++i)
        text += (i ? ", " : "") + zones[i];
    return text;
}

}  // namespace

std::string FirewallStatusValue(const FirewallState& state) {
    switch (state.kind) {
        case FirewallKind::Checking:
            return "checking";
        case FirewallKind::None:
            return "none found";
        case FirewallKind::FirewalldOpen:
            return "firewalld " + ZonesText(state.zones) + ": open";
        case FirewallKind::FirewalldClosed:
            return "firewalld " + ZonesText(state.zones) + ": closed";
        case FirewallKind::FirewalldUnknown:
            return "firewalld: no answer";
        case FirewallKind::UfwAllowed:
            return "ufw: allowed";
        case FirewallKind::UfwNotAllowed:
            return "ufw: not allowed (" + UfwAllowCommand(state.port) + ")";
        case FirewallKind::UfwUnknown:
            return "ufw: rules not readable (if needed: " + UfwAllowCommand(state.port) + ")";
    }
    // Reached only by a value outside the enumerators; each of those returns above.
    return "none found";
}

}  // namespace torvane
