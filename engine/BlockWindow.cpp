// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/BlockWindow.h"

#include "notify/Notice.h"

namespace torvane {

// Counts a block's seconds on a timer.
BlockWindow::BlockWindow(ITimers& timers, std::function<void(int)> onTick)
    : m_onTick(std::move(onTick)), m_timer(timers.MakeTimer([this] { Tick(); })) {
}

void BlockWindow::Open() {
    m_open = true;
    m_seconds = 1;
    m_timer->Start(1000);
}

void BlockWindow::Close() {
    m_open = false;
    m_timer->Stop();
}

void BlockWindow::Tick() {
    // Closes before the callback, so LineGate's TellJudged, run from it, already stores the window
    // as shut at the last second.
    if (++m_seconds >= kBlockSeconds) Close();
    m_onTick(m_seconds);
}

}  // namespace torvane
