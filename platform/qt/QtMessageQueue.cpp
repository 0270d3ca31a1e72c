// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtMessageQueue.h"

#include <QCoreApplication>
#include <QEvent>

namespace torvane {

namespace {

// Delivers window messages and deferred calls through one Qt event queue. Both posting methods
// wrap their payload in an event for the queue object, and event() later unpacks it by type in the
// thread that object lives in. Sharing one receiver and the default priority keeps messages and
// calls in posting order.
const QEvent::Type kWindowMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

const QEvent::Type kCallEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class WindowMessageEvent : public QEvent {
public:
    explicit WindowMessageEvent(WindowMessage message) : QEvent(kWindowMessageEvent), m_message(message) {}
    WindowMessage m_message;
};

class CallEvent : public QEvent {
public:
    explicit CallEvent(std::function<void()> call) : QEvent(kCallEvent), m_call(std::move(call)) {}
    std::function<void()> m_call;
};

}  // namespace

void QtMessageQueue::Post(WindowMessage message) {
    QCoreApplication::postEvent(this, new WindowMessageEvent(message));
}

void QtMessageQueue::PostCall(std::function<void()> call) {
    // postEvent is safe from any thread and drops what is queued for a receiver that is gone.
    QCoreApplication::postEvent(this, new CallEvent(std::move(call)));
}

bool QtMessageQueue::event(QEvent* e) {
    if (e->type() == kCallEvent) {
        // An empty function is skipped, since calling it would throw, but its event still counts
        // as handled.
        if (const auto& call = static_cast<CallEvent*>(e)->m_call) call();
        return true;
    }
    if (e->type() != kWindowMessageEvent) return QObject::event(e);
    // Without a handler the message is dropped.
    if (m_handler) m_handler(static_cast<WindowMessageEvent*>(e)->m_message);
    return true;
}

}  // namespace torvane
