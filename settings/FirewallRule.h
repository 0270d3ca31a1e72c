// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <vector>

#include "platform/System.h"

namespace torvane {

inline constexpr int kWindowsVistaCode = 7;

// 7 when the system is Windows Vista (NT 6.0), else 0; on Linux always 0.
int GetOsVersionCode(ISystemVersion& system);

// The inbound rule "allowkivo" for the program's own executable, through netsh.
class FirewallRule {
public:
    FirewallRule(IProcessRunner& runner, std::string executablePath);

    // Adds (on) or deletes the rule and waits for netsh. False when netsh could not be
    // started: the program must then end with exit code 1.
    bool SetFirewallRule(bool on);
    std::vector<std::string> CommandFor(bool on) const;

private:
    IProcessRunner& m_runner;
    std::string m_executablePath;
};

}  // namespace torvane
