// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtMessagePump.h"

#include <QAbstractEventDispatcher>
#include <QThread>
#include <QTimer>

namespace torvane {

namespace {

QAbstractEventDispatcher* Dispatcher() {
    return QThread::currentThread()->eventDispatcher();
}

}  // namespace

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
    dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace torvane
