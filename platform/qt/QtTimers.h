// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QTimer>
#include <map>
#include <memory>

#include "platform/Timers.h"

namespace torvane {

// One QTimer per id, precise to the millisecond.
class QtTimers : public ITimers {
public:
    void SetTimer(int id, int periodMs, std::function<void()> onTick) override;
    void KillTimer(int id) override;

private:
    std::map<int, std::unique_ptr<QTimer>> m_timers;
};

}  // namespace torvane
