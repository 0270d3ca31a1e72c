// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/EventLoop.h"

namespace torvane {

// Turns the current thread's Qt event dispatcher.
class QtMessagePump : public IMessagePump {
public:
    bool DispatchWaiting() override;
    void WaitAndDispatch(std::int64_t timeoutMs) override;
};

}  // namespace torvane
