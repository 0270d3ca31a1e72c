// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <memory>

#include "platform/Timers.h"

namespace torvane {

// The time after a block line during which only unblock lines are acted on: opened by a
// block, closed by an unblock or when its kBlockSeconds have run. Its one owner is the engine.
class BlockWindow {
public:
    // onTick runs each second the window runs on, with the seconds reached (2 to kBlockSeconds).
    BlockWindow(ITimers& timers, std::function<void(int)> onTick);

    // Opens the window at its first second, or starts it over.
    void Open();
    void Close();
    bool IsOpen() const { return m_open; }
    int Seconds() const { return m_seconds; }

private:
    void Tick();

    std::function<void(int)> m_onTick;
    std::unique_ptr<ITimer> m_timer;
    bool m_open = false;
    int m_seconds = 0;
};

}  // namespace torvane
