// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>

namespace torvane {

// Periodic timers of one window, by id, as SetTimer and KillTimer give them.
class ITimers {
public:
    ITimers() = default;
    ITimers(const ITimers&) = delete;
    ITimers& operator=(const ITimers&) = delete;
    virtual ~ITimers() = default;

    // Starts (or restarts) timer id: onTick runs every periodMs on the UI thread.
    virtual void SetTimer(int id, int periodMs, std::function<void()> onTick) = 0;
    // Stops timer id; stopping a timer that does not run is no error.
    virtual void KillTimer(int id) = 0;
};

}  // namespace torvane
