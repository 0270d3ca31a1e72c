// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace torvane {

// Starts a program from an argument vector (never through a shell) and waits for it.
class IProcessRunner {
public:
    IProcessRunner() = default;
    IProcessRunner(const IProcessRunner&) = delete;
    IProcessRunner& operator=(const IProcessRunner&) = delete;
    virtual ~IProcessRunner() = default;

    // False when the program could not be started; its exit status is not reported.
    virtual bool RunAndWait(const std::vector<std::string>& argv) = 0;
};

struct SystemVersion {
    int platformId = 0;  // 2: the Windows NT family; 0 elsewhere
    int major = 0;
    int minor = 0;
};

class ISystemVersion {
public:
    ISystemVersion() = default;
    ISystemVersion(const ISystemVersion&) = delete;
    ISystemVersion& operator=(const ISystemVersion&) = delete;
    virtual ~ISystemVersion() = default;

    // Nothing when the system cannot tell.
    virtual std::optional<SystemVersion> Query() = 0;
};

// Plays a sound file fire-and-forget; never blocks. A missing file plays the theme's default.
class ISound {
public:
    ISound() = default;
    ISound(const ISound&) = delete;
    ISound& operator=(const ISound&) = delete;
    virtual ~ISound() = default;

    // name: a file name within the program's sound directory, e.g. "tada.wav".
    virtual void Play(const std::string& name) = 0;
};

}  // namespace torvane
