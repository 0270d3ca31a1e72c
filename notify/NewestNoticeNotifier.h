// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <memory>

#include "notify/Notifier.h"
#include "platform/Timers.h"

namespace torvane {

// The pop-up in a storm of notices: Present is handed on once per event-loop turn, with the
// newest notice, instead of once per notice. Any other call first hands on a present still
// waiting, so the pop-up sees the same calls in the same order, only with the presents of
// one turn folded into the last of them.
class NewestNoticeNotifier : public INotifier {
public:
    NewestNoticeNotifier(INotifier& target, ITimers& timers);

    void Present(const Notice& notice) override;
    void Update(const Notice& notice) override;
    void Withdraw() override;

    // Hands on a present still waiting (the timer's work; also before any other call).
    void Flush();

private:
    INotifier& m_target;
    std::unique_ptr<ITimer> m_nextTurn;
    bool m_waiting = false;
    Notice m_notice;
};

}  // namespace torvane
