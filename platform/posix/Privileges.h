// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <vector>

namespace torvane {

// Whether the program was started with more rights than its caller, as the kernel tells the
// loader (AT_SECURE): a file capability, a set-user-ID bit.
bool StartedWithMoreRights();

// The environment variables that make Qt, or a toolkit it loads, take code or plugins from a
// path of the caller's choice.
const std::vector<std::string>& PluginVariables();
// Unsets every variable of PluginVariables() that is set; the names it unset.
std::vector<std::string> ClearPluginVariables();

// Whether the process may bind ports below 1024 now (CAP_NET_BIND_SERVICE effective).
bool MayBindLowPorts();

// Gives up every capability (permitted, effective, inheritable, ambient) and sets
// no_new_privs, so neither this process nor a program it starts can take any back. False,
// with the reason, when the kernel refused or a capability is left.
bool DropCapabilities(std::string& reason);

// Whether the permitted, effective, inheritable and ambient sets are all empty.
bool HoldsNoCapability();

}  // namespace torvane
