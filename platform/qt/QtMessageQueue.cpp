// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtMessageQueue.h"

#include <QCoreApplication>
#include <QEvent>

namespace torvane {

namespace {

const QEvent::Type kWindowMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class WindowMessageEvent : public QEvent {
public:
    explicit WindowMessageEvent(WindowMessage message) : QEvent(kWindowMessageEvent), m_message(message) {}
    WindowMessage m_message;
};

}  // namespace

void QtMessageQueue::Post(WindowMessage message) {
    QCoreApplication::postEvent(this, new WindowMessageEvent(message));
}

bool QtMessageQueue::event(QEvent* e) {
    if (e->type() != kWindowMessageEvent) return QObject::event(e);
    if (m_handler) m_handler(static_cast<WindowMessageEvent*>(e)->m_message);
    return true;
}

}  // namespace torvane
