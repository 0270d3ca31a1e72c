// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace torvane {

// Plays a sound file fire-and-forget; never blocks. A missing file plays the theme's default.
class ISound {
public:
    ISound() = default;
    ISound(const ISound&) = delete;
    ISound& operator=(const ISound&) = delete;
    virtual ~ISound() = default;

    // name: a file name within the program's sound directory, e.g. "tada.wav".
    virtual void Play(const std::string& name) = 0;
    // Whether the named sound, started by Play, is still being heard.
    virtual bool IsPlaying(const std::string& name) const {
        (void)name;
        return false;
    }
};

}  // namespace torvane
