// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QObject>
#include <functional>
#include <string>

#include "platform/FileStore.h"
#include "platform/HostInfo.h"
#include "settings/HostFirewall.h"
#include "settings/dbus/FirewalldClient.h"

namespace torvane {

// What the host's firewall does with the listening port, asked when told to (at start, when
// the port changes, on a reload), never polled. firewalld is asked on `bus`; without it,
// ufw's files under `root` decide.
class FirewallCheck : public QObject {
    Q_OBJECT
public:
    FirewallCheck(QDBusConnection bus, INetworkInterfaces& interfaces, IFileStore& files, std::string root = "/",
                  QObject* parent = nullptr);

    // Asks about UDP `port` on the host's interfaces; State() is Checking until the answer.
    void Check(int port);
    const FirewallState& State() const { return m_state; }
    // Opens the port in the zones where firewalld keeps it closed; checks again once opened.
    void OpenPort(std::function<void(const FirewalldOpenResult&)> done);

signals:
    void changed();

private:
    void Set(FirewallState state);

    FirewalldClient m_firewalld;
    INetworkInterfaces& m_interfaces;
    IFileStore& m_files;
    std::string m_root;
    FirewallState m_state;
};

}  // namespace torvane
