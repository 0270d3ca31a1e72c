// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <memory>

namespace torvane {

// One repeating timer on the event loop's thread. Destroying it stops it.
class ITimer {
public:
    ITimer() = default;
    ITimer(const ITimer&) = delete;
    ITimer& operator=(const ITimer&) = delete;
    virtual ~ITimer() = default;

    // Starts, or starts over, ticking every periodMs (0: at the next turn of the event loop).
    virtual void Start(int periodMs) = 0;
    // Stopping a timer that does not run is no error; a tick may stop its own timer.
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;
};

// Makes the timers of the event loop's thread.
class ITimers {
public:
    ITimers() = default;
    ITimers(const ITimers&) = delete;
    ITimers& operator=(const ITimers&) = delete;
    virtual ~ITimers() = default;

    // A stopped timer that runs onTick at each tick.
    virtual std::unique_ptr<ITimer> MakeTimer(std::function<void()> onTick) = 0;
};

}  // namespace torvane
