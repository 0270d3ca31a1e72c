// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QObject>
#include <functional>

#include "platform/EventLoop.h"

namespace torvane {

// Posted calls as queued invocations on this object: they run on its thread, in order, and
// those still queued when it goes are dropped with it.
class QtCallPoster : public QObject, public ICallPoster {
public:
    void PostCall(std::function<void()> call) override;
};

}  // namespace torvane
