// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtEventLoop.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimer>

namespace torvane {

namespace {

// Carries window messages through Qt's event queue and turns the current thread's dispatcher by
// hand. Post wraps a message in an event addressed to the queue object itself; a later dispatcher
// pass, such as one made by the two pump methods, brings it to event(), which calls the handler.
// The event type is registered once, so posting and receiving compare the same number.
const QEvent::Type kWindowMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class WindowMessageEvent : public QEvent {
public:
    explicit WindowMessageEvent(WindowMessage message) : QEvent(kWindowMessageEvent), m_message(message) {}
    WindowMessage m_message;
};

QAbstractEventDispatcher* Dispatcher() {
    return QThread::currentThread()->eventDispatcher();
}

}  // namespace

void QtMessageQueue::Post(WindowMessage message) {
    // The event must be on the heap: postEvent takes ownership and deletes it after delivery.
    QCoreApplication::postEvent(this, new WindowMessageEvent(message));
}

bool QtMessageQueue::event(QEvent* e) {
    if (e->type() != kWindowMessageEvent) return QObject::event(e);
    if (m_handler) m_handler(static_cast<WindowMessageEvent*>(e)->m_message);
    return true;
}

bool QtMessagePump::DispatchWaiting() {
    QAbstractEventDispatcher* dispatcher = Dispatcher();
    return dispatcher != nullptr && dispatcher->processEvents(QEventLoop::AllEvents);
}

void QtMessagePump::WaitAndDispatch(std::int64_t timeoutMs) {
    QAbstractEventDispatcher* dispatcher = Dispatcher();
    if (dispatcher == nullptr || timeoutMs <= 0) return;
    // The timer only wakes the dispatcher when nothing else does within the wait.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(static_cast<int>(timeoutMs));
    // This blocks while nothing is pending, so the timer must already be running or a quiet thread
    // would sleep past the timeout.
    dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace torvane
