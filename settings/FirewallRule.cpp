// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/FirewallRule.h"

namespace torvane {

// Recognises Windows Vista and adds or deletes a firewall rule by running netsh. CommandFor builds
// the argument list; SetFirewallRule hands it to the runner and passes on the result. Both
// commands must carry the same rule name, since deletion finds the rule by that alone.
int GetOsVersionCode(ISystemVersion& system) {
    const auto version = system.Query();
    if (!version) return 0;
    // All three numbers must match: version 6.1 gives 0, just as a failed query does.
    return (version->platformId == 2 && version->major == 6 && version->minor == 0) ? kWindowsVistaCode : 0;
}

FirewallRule::FirewallRule(IProcessRunner& runner, std::string executablePath)
    : m_runner(runner), m_executablePath(std::move(executablePath)) {
}

std::vector<std::string> FirewallRule::CommandFor(bool on) const {
    // Argument vectors need no quoting: the name and the path travel as single arguments.
    if (on)
        return {"netsh",
                "advfirewall",
                "firewall",
                "add",
                "rule",
                "name=allowkivo",
                "dir=in",
                "action=allow",
                "profile=public",
                "protocol=UDP",
                "program=" + m_executablePath};
    return {"netsh", "advfirewall", "firewall", "delete", "rule", "name=allowkivo"};
}

bool FirewallRule::SetFirewallRule(bool on) {
    return m_runner.RunAndWait(CommandFor(on));
}

}  // namespace torvane
