// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "platform/FileStore.h"
#include "platform/HostInfo.h"
#include "firewall/HostFirewall.h"
#include "firewall/dbus/FirewalldClient.h"

namespace torvane {

// Where Open port would let the router in: one rich rule per router, in the zone of the
// interface that reaches it.
struct FirewallOpening {
    struct Rule {
        std::string zone, address, rule;
    };
    std::vector<Rule> rules;
    enum class Problem { None, NoRouter, NoRoute, NoAnswer } problem = Problem::None;
    std::string unreachable;  // the router no interface reaches, with NoRoute

    // True when a rule would go into firewalld's zone "public", meant for untrusted networks.
    bool TouchesPublic() const;
    // The routers' addresses joined by ", ".
    std::string Addresses() const;
};

// What the host's firewall does with the listening port, asked when told to (at start, when
// the port changes, on a reload), never polled. firewalld is asked on `bus`; without it,
// ufw's files under `root` decide. With routers known, only the zones of the interfaces that
// reach them count.
class FirewallCheck : public QObject {
    Q_OBJECT
public:
    FirewallCheck(QDBusConnection bus, INetworkInterfaces& interfaces, IFileStore& files, std::string root = "/",
                  QObject* parent = nullptr);

    // Where the routers' addresses come from (the engine's pin, else its last signed sender).
    void SetRouters(std::function<std::vector<std::string>()> routers) { m_routers = std::move(routers); }
    // Asks about UDP `port` on the host's interfaces; State() is Checking until the answer.
    void Check(int port);
    const FirewallState& State() const { return m_state; }
    // Finds the zone of the interface toward each router; changes nothing.
    void PlanOpening(std::function<void(const FirewallOpening&)> done);
    // Adds the opening's rules; checks again once they are in.
    void Open(const FirewallOpening& opening, std::function<void(const FirewalldOpenResult&)> done);

signals:
    // Named as Qt names its own signals.
    // NOLINTNEXTLINE(readability-identifier-naming)
    void changed();

private:
    void Set(FirewallState state);
    // The adapters toward the known routers; with none known, every adapter with IPv4.
    std::vector<std::string> InterfacesToCheck();

    FirewalldClient m_firewalld;
    INetworkInterfaces& m_interfaces;
    IFileStore& m_files;
    std::string m_root;
    std::function<std::vector<std::string>()> m_routers;
    FirewallState m_state;
};

}  // namespace torvane
