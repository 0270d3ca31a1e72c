// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDBusConnection>
#include <QObject>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "firewall/HostFirewall.h"

namespace torvane {

// How a request to open the port ended.
struct FirewalldOpenResult {
    enum class Outcome { Opened, Refused, Failed } outcome = Outcome::Failed;
    std::string message;  // firewalld's or the bus's error text; empty when opened
};

// firewalld through its D-Bus API. Every call is asynchronous: the answers come back on
// the event loop, never waited for. Callbacks never run after the client is gone.
class FirewalldClient : public QObject {
public:
    explicit FirewalldClient(QDBusConnection bus, QObject* parent = nullptr);

    // Asks about UDP `port` in the zones of `interfaces` (the default zone for none).
    // `done` gets firewalld's answers, or nothing when firewalld does not run. The answer to
    // a check that a later one overtook is dropped.
    void Check(int port, const std::vector<std::string>& interfaces,
               std::function<void(std::optional<FirewalldAnswer>)> done);

    // The zone of each of `interfaces` (the default zone for one bound to none), in their
    // order; nothing when firewalld does not answer.
    void ZonesOf(const std::vector<std::string>& interfaces,
                 std::function<void(std::optional<std::vector<std::string>>)> done);

    // Adds each rich rule (zone, rule) at once and for the next boots. firewalld asks polkit,
    // which may ask the administrator; the answer may take minutes.
    void AddRichRules(const std::vector<std::pair<std::string, std::string>>& rules,
                      std::function<void(FirewalldOpenResult)> done);

private:
    QDBusConnection m_bus;
    unsigned m_check = 0;
};

}  // namespace torvane
