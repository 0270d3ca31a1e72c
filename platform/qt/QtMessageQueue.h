// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QObject>
#include <functional>

#include "platform/EventLoop.h"

namespace torvane {

// Posts window messages as Qt events to itself and hands them to one handler; posted calls
// run as events of their own, in the same order.
class QtMessageQueue : public QObject, public IMessagePoster {
public:
    using Handler = std::function<void(WindowMessage)>;

    void SetHandler(Handler handler) { m_handler = std::move(handler); }
    void Post(WindowMessage message) override;
    void PostCall(std::function<void()> call) override;

protected:
    bool event(QEvent* e) override;

private:
    Handler m_handler;
};

}  // namespace torvane
