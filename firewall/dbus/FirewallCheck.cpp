// SPDX-License-Identifier: GPL-3.0-or-later
#include "firewall/dbus/FirewallCheck.h"

#include <algorithm>

namespace torvane {

// Keeps the current firewall state and turns router addresses into rules that let them in. Check
// picks the interfaces, asks firewalld, passes the answer to DecideFirewall and stores the outcome
// through Set, which signals changes. PlanOpening builds one rule per router and then fills in the
// zones; Open sends such a plan and checks again on success. Both use the port in the stored
// state, so Check has to come first: with port 0 no rule can be made and the plan ends in NoRoute.
bool FirewallOpening::TouchesPublic() const {
    return std::any_of(rules.begin(), rules.end(), [](const Rule& r) { return r.zone == "public"; });
}

std::string FirewallOpening::Addresses() const {
    std::string text;
    for (const Rule& r : rules)
        text += (text.empty() ? "" : ", ") + r.address;
    return text;
}

FirewallCheck::FirewallCheck(QDBusConnection bus, INetworkInterfaces& interfaces, IFileStore& files, std::string root,
                             QObject* parent)
    : QObject(parent), m_firewalld(std::move(bus)), m_interfaces(interfaces), m_files(files), m_root(std::move(root)) {
}

std::vector<std::string> FirewallCheck::InterfacesToCheck() {
    std::vector<std::string> names;
    const auto adapters = m_interfaces.ListAdapters();
    if (!adapters) return names;
    // Two routers behind one adapter add its name once. A router with no matching adapter is
    // skipped here, whereas PlanOpening stops at it.
    for (const std::string& router : m_routers ? m_routers() : std::vector<std::string>{}) {
        const std::string name = AdapterWithAddress(*adapters, m_interfaces.LocalAddressToward(router));
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    if (!names.empty()) return names;
    for (const NetworkAdapter& adapter : *adapters)
        // The router reaches us over IPv4: an interface without an address receives nothing.
        if (!adapter.ipv4.empty()) names.push_back(adapter.name);
    return names;
}

void FirewallCheck::Check(int port) {
    const std::vector<std::string> names = InterfacesToCheck();
    Set({FirewallKind::Checking, {}, port});
    // A missing answer is passed on as well: it sends DecideFirewall to ufw's files. The port is
    // captured, so the result names the port that was asked about.
    m_firewalld.Check(port, names, [this, port](const std::optional<FirewalldAnswer>& answer) {
        Set(DecideFirewall(answer, m_files, m_root, port));
    });
}

void FirewallCheck::PlanOpening(std::function<void(const FirewallOpening&)> done) {
    FirewallOpening opening;
    const std::vector<std::string> routers = m_routers ? m_routers() : std::vector<std::string>{};
    if (routers.empty()) {
        opening.problem = FirewallOpening::Problem::NoRouter;
        return done(opening);
    }
    const auto adapters = m_interfaces.ListAdapters().value_or(std::vector<NetworkAdapter>{});
    std::vector<std::string> names;
    for (const std::string& router : routers) {
        const std::string name = AdapterWithAddress(adapters, m_interfaces.LocalAddressToward(router));
        const std::string rule = RouterRichRule(router, m_state.port);
        if (name.empty() || rule.empty()) {
            opening.problem = FirewallOpening::Problem::NoRoute;
            opening.unreachable = router;
            return done(opening);
        }
        // Names are not deduplicated: entry i must belong to rule i, because the zones come back
        // by position.
        names.push_back(name);
        opening.rules.push_back({{}, router, rule});
    }
    m_firewalld.ZonesOf(names, [opening, done](std::optional<std::vector<std::string>> zones) mutable {
        if (!zones) {
            opening.problem = FirewallOpening::Problem::NoAnswer;
            opening.rules.clear();
        } else {
            for (std::size_t i = 0; i < opening.rules.size(); ++i)
                opening.rules[i].zone = (*zones)[i];
        }
        done(opening);
    });
}

void FirewallCheck::Open(const FirewallOpening& opening, std::function<void(const FirewalldOpenResult&)> done) {
    if (opening.rules.empty()) return done({FirewalldOpenResult::Outcome::Failed, "no router to let in"});
    std::vector<std::pair<std::string, std::string>> rules;
    for (const FirewallOpening::Rule& r : opening.rules)
        rules.emplace_back(r.zone, r.rule);
    const int port = m_state.port;
    m_firewalld.AddRichRules(rules, [this, port, done](const FirewalldOpenResult& result) {
        // The administrator may take minutes to answer, and the port can change meanwhile.
        // Checking the old port then would overwrite the state of the new one.
        if (result.outcome == FirewalldOpenResult::Outcome::Opened && port == m_state.port) Check(port);
        done(result);
    });
}

void FirewallCheck::Set(FirewallState state) {
    // An equal state raises no signal, so listeners hear of real changes only.
    if (state == m_state) return;
    m_state = std::move(state);
    emit changed();
}

}  // namespace torvane
