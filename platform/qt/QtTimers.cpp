// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtTimers.h"

#include <QTimer>

namespace torvane {

namespace {

// Runs a callback on each timeout of a repeating QTimer, which ticks only while its thread's event
// loop is being turned.
class QtTimer : public ITimer {
public:
    explicit QtTimer(std::function<void()> onTick) {
        m_timer.setTimerType(Qt::PreciseTimer);
        // The timer is also the connection's context, so the callback goes away together with it.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(onTick));
    }
    void Start(int periodMs) override { m_timer.start(periodMs); }
    void Stop() override { m_timer.stop(); }
    bool IsRunning() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

}  // namespace

std::unique_ptr<ITimer> QtTimers::MakeTimer(std::function<void()> onTick) {
    return std::make_unique<QtTimer>(std::move(onTick));
}

}  // namespace torvane
