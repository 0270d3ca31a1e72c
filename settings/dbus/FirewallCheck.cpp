// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/dbus/FirewallCheck.h"

namespace torvane {

FirewallCheck::FirewallCheck(QDBusConnection bus, INetworkInterfaces& interfaces, IFileStore& files, std::string root,
                             QObject* parent)
    : QObject(parent), m_firewalld(std::move(bus)), m_interfaces(interfaces), m_files(files), m_root(std::move(root)) {
}

void FirewallCheck::Check(int port) {
    std::vector<std::string> names;
    if (const auto adapters = m_interfaces.ListAdapters())
        for (const NetworkAdapter& adapter : *adapters)
            // The router reaches us over IPv4: an interface without an address receives nothing.
            if (!adapter.ipv4.empty()) names.push_back(adapter.name);
    // Must come before the question: without a bus connection the client answers inside its Check
    // call, and Checking would then overwrite that answer.
    Set({FirewallKind::Checking, {}, port});
    m_firewalld.Check(port, names, [this, port](const std::optional<FirewalldAnswer>& answer) {
        Set(DecideFirewall(answer, m_files, m_root, port));
    });
}

void FirewallCheck::OpenPort(std::function<void(const FirewalldOpenResult&)> done) {
    // Only the FirewalldClosed state carries zones to open, so any other state is answered at once
    // without a call.
    if (m_state.kind != FirewallKind::FirewalldClosed)
        return done({FirewalldOpenResult::Outcome::Failed, "firewalld keeps no zone closed"});
    // Copied because m_state may move to another port while the administrator is being asked; the
    // new check below runs only if it has not.
    const int port = m_state.port;
    m_firewalld.OpenPort(port, m_state.zones, [this, port, done](const FirewalldOpenResult& result) {
        if (result.outcome == FirewalldOpenResult::Outcome::Opened && port == m_state.port) Check(port);
        done(result);
    });
}

void FirewallCheck::Set(FirewallState state) {
    // An equal state emits nothing. m_state is replaced before the signal, so slots calling
    // State() see the new one.
    if (state == m_state) return;
    m_state = std::move(state);
    emit changed();
}

}  // namespace torvane
