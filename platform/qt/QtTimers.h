// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/Timers.h"

namespace torvane {

// QTimers, precise to the millisecond.
class QtTimers : public ITimers {
public:
    std::unique_ptr<ITimer> MakeTimer(std::function<void()> onTick) override;
};

}  // namespace torvane
