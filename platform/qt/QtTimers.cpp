// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtTimers.h"

namespace torvane {

void QtTimers::SetTimer(int id, int periodMs, std::function<void()> onTick) {
    auto timer = std::make_unique<QTimer>();
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), std::move(onTick));
    timer->start(periodMs);
    // Replacing a running timer restarts it, as SetTimer with the same id does.
    m_timers[id] = std::move(timer);
}

void QtTimers::KillTimer(int id) {
    const auto it = m_timers.find(id);
    if (it == m_timers.end()) return;
    // A tick handler may kill its own timer: let Qt delete it once the handler returns.
    it->second->stop();
    it->second.release()->deleteLater();
    m_timers.erase(it);
}

}  // namespace torvane
