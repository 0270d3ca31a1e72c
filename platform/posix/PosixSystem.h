// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/System.h"

namespace torvane {

// posix_spawnp and waitpid; the child inherits no descriptors beyond the standard three.
class PosixProcessRunner : public IProcessRunner {
public:
    bool RunAndWait(const std::vector<std::string>& argv) override;
};

// This is not Windows: the version never reads as Vista.
class PosixSystemVersion : public ISystemVersion {
public:
    std::optional<SystemVersion> Query() override;
};

}  // namespace torvane
